// The play-through bot on the shipped game: from the menu, through the screens, quests
// played by input alone. A run is deterministic, so the same seed gives the same lines.
#include <gtest/gtest.h>

#include "game/bot/Autoplay.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {
namespace {

std::vector<QuestResult> play(int lastQuest, std::uint64_t seed) {
    RuntimeOptions o;
    o.temporaryDataDir = true;
    o.seed = seed;
    Runtime rt(o);
    EXPECT_TRUE(rt.start());
    AutoplayOptions a;
    a.lastQuest = lastQuest;
    a.maxGameSeconds = 900.0;
    Autoplay bot(rt, a);
    EXPECT_EQ(bot.run(), 0) << "stopped: " << bot.activity();
    return bot.results();
}

TEST(AutoplayTest, FromTheMenuTheFirstSevenQuestsAreDoneByInputAlone) {
    // Flying, hunting with the special attack, eating a kill, drinking, carrying prey
    // home and meeting the family: quests 0 to 6.
    std::vector<QuestResult> results = play(6, 1);
    ASSERT_EQ(results.size(), 7u);
    for (int q = 0; q < 7; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(results[q].quest, q);
        EXPECT_TRUE(results[q].success);
        EXPECT_EQ(results[q].revives, 0);
    }
    EXPECT_GT(results.back().coins, 0) << "quests pay";
}

TEST(AutoplayTest, TheSameSeedPlaysTheSameGame) {
    std::vector<QuestResult> a = play(0, 7);
    std::vector<QuestResult> b = play(0, 7);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].gameTime, b[i].gameTime);
        EXPECT_EQ(a[i].coins, b[i].coins);
    }
}

} // namespace
} // namespace talon::test

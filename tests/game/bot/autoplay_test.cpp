// The play-through bot on the shipped game: from the menu, through the screens, quests
// played by input alone. A run is deterministic, so the same seed gives the same lines.
#include <gtest/gtest.h>

#include "game/bot/Autoplay.h"
#include "game/flight/FlightController.h"
#include "game/world/GamePlay.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"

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

// A drink broken off into the air (as when something strong comes at the bird) waits
// for the bird on the ground: the bot lands back in the water and the drink fills.
// (It used to fly about "stepping back into the water" for as long as it pleased.)
TEST(AutoplayTest, ADrinkBrokenOffIntoTheAirIsFinishedOnTheGround) {
    RuntimeOptions o;
    o.temporaryDataDir = true;
    o.seed = 1;
    Runtime rt(o);
    ASSERT_TRUE(rt.start());
    AutoplayOptions a;
    a.lastQuest = 0;
    a.maxGameSeconds = 900.0;
    Autoplay bot(rt, a);
    auto now = [&] { return rt.engine().time().time; };
    GamePlay* gp = nullptr;
    bool thirsty = false, drinkAsked = false;
    double brokeOffAt = -1.0;
    float thirstThen = 0.0f;
    bool wasAirborne = false;
    while (!bot.finished()) {
        bot.think();
        rt.runFrame();
        FlightController* fc = FlightController::ins.get();
        gp = fc ? fc->gameObject().getComponent<GamePlay>() : nullptr;
        if (!gp) continue;
        if (!thirsty) {
            // Thirsty from the start: the bot goes to the lake first.
            gp->DrinkStatusBar->setFillAmount(0.2f);
            thirsty = true;
        }
        if (bot.activity() == "drinks") drinkAsked = true;
        if (brokeOffAt < 0.0 && drinkAsked && gp->Action && bot.activity() == "eats or drinks") {
            rt.scriptedInput().buttonTap(InputName::Jump);
            brokeOffAt = now();
            thirstThen = gp->DrinkStatusBar->fillAmount();
        }
        if (brokeOffAt >= 0.0) {
            wasAirborne = wasAirborne || fc->isFlying;
            if (!gp->Action || now() > brokeOffAt + 120.0) break;
        }
    }
    ASSERT_GE(brokeOffAt, 0.0) << "no drink in the first quest";
    EXPECT_TRUE(wasAirborne) << "the jump took the bird up";
    EXPECT_FALSE(gp->Action) << "stuck: " << bot.activity();
    // Down and drinking again soon, not by chance after a minute in the air.
    EXPECT_LT(now() - brokeOffAt, 30.0) << bot.activity();
    EXPECT_GT(gp->DrinkStatusBar->fillAmount(), thirstThen + 0.1f);
}

// The first quest from the menu with this many coins: which shop birds the bot owns
// after it, and the coins left.
struct Shopping {
    int bought = 0;
    std::vector<int> owned; // AmberHawk, FrostHawk, EmberHawk (1,500, 3,000, 5,000)
    int coins = 0;
};

Shopping shopWith(int coins) {
    RuntimeOptions o;
    o.temporaryDataDir = true;
    Runtime rt(o);
    rt.currency().set(CurrencyStore::coins, coins);
    EXPECT_TRUE(rt.start());
    AutoplayOptions a;
    a.lastQuest = 0;
    a.maxGameSeconds = 300.0;
    Autoplay bot(rt, a);
    EXPECT_EQ(bot.run(), 0) << "stopped: " << bot.activity();
    Shopping s{bot.birdsBought(), {}, rt.currency().balance(CurrencyStore::coins)};
    for (const char* bird : {"AmberHawk", "FrostHawk", "EmberHawk"})
        s.owned.push_back(rt.prefs().getInt(bird, 0));
    return s;
}

TEST(AutoplayTest, ItBuysTheDearestBirdsTheCoinsPayForAndKeepsARevivesReserve) {
    // 9,000 coins and a reserve of 1,500: the 5,000 bird, then the 1,500 one (3,000
    // would eat into the reserve), then the first quest.
    Shopping rich = shopWith(9000);
    EXPECT_EQ(rich.bought, 2);
    EXPECT_EQ(rich.owned, (std::vector<int>{1, 0, 1}));
    EXPECT_GE(rich.coins, 9000 - 6500);
    // 2,900: the cheapest bird would leave less than the reserve.
    Shopping poor = shopWith(2900);
    EXPECT_EQ(poor.bought, 0);
    EXPECT_EQ(poor.owned, (std::vector<int>{0, 0, 0}));
}

} // namespace
} // namespace talon::test

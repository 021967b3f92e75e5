// Plays a quest of the shipped play scene through the driver, from a script file.
#include <gtest/gtest.h>

#include "platform/packages/Localisation.h"
#include "tests/support/DriverSession.h"

namespace talon::test {
namespace {

TEST(QuestDriverScript, ConfirmSucceedAndNextAdvanceTheQuest) {
    DriverSession s;
    std::vector<Json> answers;
    for (auto& step : s.runScript(TALON_TEST_DATA_DIR "/quests/next_quest.jsonl"))
        answers.push_back(step.answer);
    ASSERT_EQ(answers.size(), 16u);
    EXPECT_EQ(answers[1]["value"], 0);              // starting quest
    EXPECT_EQ(answers[2]["clicked"], true);         // confirm
    EXPECT_EQ(answers[3]["value"], true);           // OkPressed
    EXPECT_GE(answers[6]["frames"].get<int>(), 85); // the success panel waits 1.5 s
    EXPECT_EQ(answers[7]["value"], 0);              // the completed quest is saved
    EXPECT_EQ(answers[8]["value"], 250);
    EXPECT_EQ(answers[9]["clicked"], true); // next
    EXPECT_EQ(answers[11]["value"], 1);
    EXPECT_EQ(answers[12]["value"], 1);
    EXPECT_EQ(answers[13]["value"], Localisation::instance().translate("Level 1 Ins").value_or("?"));
    expectNoErrorsOrWarnings(answers[14]["lines"]);
}

} // namespace
} // namespace talon::test

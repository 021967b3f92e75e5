// Plays a quest of the shipped play scene through the driver, from a script file.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/packages/Localisation.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {
namespace {

TEST(QuestDriverScript, ConfirmSucceedAndNextAdvanceTheQuest) {
    RuntimeOptions o;
    o.temporaryDataDir = true;
    Runtime rt(o);
    Driver driver(rt);
    std::ifstream in(TALON_TEST_DATA_DIR "/quests/next_quest.jsonl");
    ASSERT_TRUE(in);
    std::vector<Json> answers;
    std::string line;
    while (std::getline(in, line)) {
        std::string answer = driver.handleLine(line);
        if (answer.empty()) continue;
        Json a = Json::parse(answer);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << answer;
        answers.push_back(a);
    }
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
    for (const auto& l : answers[14]["lines"]) {
        std::string s = l.get<std::string>();
        EXPECT_EQ(s.find("error"), std::string::npos) << s;
        EXPECT_EQ(s.find("warning"), std::string::npos) << s;
    }
}

} // namespace
} // namespace talon::test

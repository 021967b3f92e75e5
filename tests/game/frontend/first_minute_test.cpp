// A fresh install's first minute through the driver, from a script: menu, shop, the
// loading screen, the tutorial scene, play and the first quest's instruction screen,
// then home from the failure panel back to the menu.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/packages/Localisation.h"
#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {
namespace {

TEST(FirstMinute, FromTheMenuIntoTheFirstQuestAndHomeAgain) {
    Runtime rt(RuntimeOptions::forTests());
    ASSERT_TRUE(rt.start());
    Driver driver(rt);
    std::ifstream in(TALON_TEST_DATA_DIR "/frontend/first_minute.jsonl");
    ASSERT_TRUE(in);
    std::vector<std::string> scenes;
    std::vector<Json> answers;
    std::string line;
    while (std::getline(in, line)) {
        std::string answer = driver.handleLine(line);
        if (answer.empty()) continue;
        Json a = Json::parse(answer);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << answer;
        if (line.find("\"cmd\":\"scene\"") != std::string::npos) scenes.push_back(a.value("name", ""));
        if (a.contains("clicked")) EXPECT_TRUE(a["clicked"].get<bool>()) << line;
        answers.push_back(a);
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"MainMenu", "Loading", "Tutorial", "Loading", "GamePlay",
                                                "LoadingBeforeMenu", "MainMenu"}));
    ASSERT_EQ(answers.size(), 38u);
    EXPECT_EQ(answers[4]["value"], true);  // the shop panel
    EXPECT_EQ(answers[16]["value"], 1);    // the tutorial is done
    EXPECT_EQ(answers[23]["value"], true); // the instruction screen
    EXPECT_EQ(answers[24]["value"], Localisation::instance().translate("Level 0 Ins").value_or("?"));
    EXPECT_EQ(answers[27]["value"], false); // no tutorial panel in play once it is done
    EXPECT_EQ(answers[30]["timeScale"], 0.0);
    EXPECT_EQ(answers[36]["timeScale"], 1.0);
    for (const auto& l : answers[37]["lines"]) {
        std::string s = l.get<std::string>();
        EXPECT_EQ(s.find("error"), std::string::npos) << s;
        EXPECT_EQ(s.find("warning"), std::string::npos) << s;
    }
}

} // namespace
} // namespace talon::test

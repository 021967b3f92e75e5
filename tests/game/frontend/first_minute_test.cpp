// A fresh install's first minute through the driver, from a script: menu, shop, the
// loading screen, the tutorial scene, play and the first quest's instruction screen,
// then home from the failure panel back to the menu.
#include <gtest/gtest.h>

#include "platform/packages/Localisation.h"
#include "tests/support/DriverSession.h"

namespace talon::test {
namespace {

TEST(FirstMinute, FromTheMenuIntoTheFirstQuestAndHomeAgain) {
    DriverSession s;
    ASSERT_TRUE(s.rt.start());
    std::vector<std::string> scenes;
    std::vector<Json> answers;
    for (auto& [line, a] : s.runScript(TALON_TEST_DATA_DIR "/frontend/first_minute.jsonl")) {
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
    expectNoErrorsOrWarnings(answers[37]["lines"]);
}

} // namespace
} // namespace talon::test

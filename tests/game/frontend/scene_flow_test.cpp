// Scene changes and loading screens: the held activation of the loading bar, the
// tutorial detour for new players, the simple loading screen and the overlay that
// removes itself.
#include <cmath>

#include "game/frontend/Loader.h"
#include "game/frontend/loading.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/core/Time.h"
#include "platform/input/InputSystem.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace talon::test {
namespace {

// Follows the game from scene to scene by stepping frames until the active scene's name changes,
// starting with the scene a plain start opens. The loading screens are checked for where they
// lead, how long they hold and what happens when the target cannot be loaded. Waits are measured
// in unscaled time, so they still end while a panel has stopped game time. Two small scenes are
// built from JSON to try the simple screen and the overlay on their own.
TEST(SceneFlow, TheGameOpensOnTheMenu) {
    Game g;
    EXPECT_EQ(g.scene(), "MainMenu");
    EXPECT_EQ(g.rt->engine().scenes().buildList().at(1), "Loading"); // the shop's stand-in plays through it
}

TEST(SceneFlow, LoadingScreenPicksTheTutorialOnlyWhileItIsPendingAndAsked) {
    struct Case {
        const char* name;
        bool useTutorial;
        int tutorialKey; // -1: absent
        const char* expected;
    };
    const Case cases[] = {
        {"new player", true, -1, "Tutorial"},
        {"tutorial done", true, 1, "GamePlay"},
        {"not asked", false, -1, "GamePlay"},
        {"not asked, done", false, 1, "GamePlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g("Loading", [&](Runtime& rt) {
            if (c.tutorialKey >= 0) rt.prefs().setInt(SavedState::tutorial, c.tutorialKey);
        });
        Loader& loader = g.get<Loader>("Loader");
        // The flag is set after the scene has opened but before the test steps a frame, so the
        // loader must read it later than its start. With the key absent, true leads to Tutorial
        // and false to GamePlay; with the key at 1 both lead to GamePlay.
        loader.UseTutorial = c.useTutorial;
        // The wait gives -1 when its time runs out, so zero or more means the scene was reached.
        EXPECT_GE(g.untilScene(c.expected), 0.0) << g.scene();
    }
}

// The bar fills in game time and the scene waits for it even though the load itself is done.
TEST(SceneFlow, LoadingBarHoldsActivationUntilItIsFull) {
    Game g("Loading", [](Runtime& rt) { rt.prefs().setInt(SavedState::tutorial, 1); });
    Loader& loader = g.get<Loader>("Loader");
    // At 0.2 of the bar per second the fill takes 1 / 0.2 = 5 seconds, which is where the bounds
    // of 5.0 and 5.2 come from.
    loader.speed = 0.2f;
    auto& percent = g.get<ui::Text>("Canvas/Bar/Fill/Percent");
    int last = -1;
    bool heldWhileLoaded = false;
    double opened = g.rt->engine().time().unscaledTime;
    while (g.scene() == "Loading" && g.rt->engine().time().unscaledTime - opened < 8.0) {
        g.rt->step(1);
        // Once the scene has changed, loader and percent refer to objects of the old scene and
        // must not be read.
        if (g.scene() != "Loading") break;
        // There may be no pending load yet, hence the null check. One frame with the load finished
        // and the screen still up is enough to prove the hold.
        heldWhileLoaded = heldWhileLoaded || (loader.pendingLoad() && loader.pendingLoad()->loadFinished());
        int shown = std::stoi(percent.text);
        EXPECT_GE(shown, last);
        EXPECT_LE(shown, 100);
        last = shown;
    }
    double took = g.rt->engine().time().unscaledTime - opened;
    EXPECT_TRUE(heldWhileLoaded);
    EXPECT_EQ(g.scene(), "GamePlay");
    EXPECT_EQ(last, 100);
    EXPECT_GE(took, 5.0);
    EXPECT_LT(took, 5.2);
}

TEST(SceneFlow, ASceneTheBuildLacksIsRefusedAndTheScreenStays) {
    Game g("Loading");
    g.get<Loader>("Loader").levelToLoad = "Nowhere";
    // On a fresh install the tutorial is still pending and would be chosen in place of
    // levelToLoad.
    g.get<Loader>("Loader").UseTutorial = false;
    g.rt->stepSeconds(10.0);
    EXPECT_EQ(g.scene(), "Loading");
    EXPECT_TRUE(g.find("Loader"));
    EXPECT_FLOAT_EQ(g.get<ui::Image>("Canvas/Bar/Fill").fillAmount(), 1.0f);
    bool reported = false;
    for (const std::string& line : g.rt->logLines())
        reported = reported || line.find("Failed to load scene 'Nowhere'") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(SceneFlow, HomeFromTheFailurePanelGoesThroughTheLoadingScreenToTheMenu) {
    Game g("GamePlay", [](Runtime& rt) { rt.prefs().setInt(SavedState::tutorial, 1); });
    g.rt->step(1);
    ASSERT_TRUE(g.click("Canvas/InstructionPanel/ConfirmButton"));
    g.rt->step(1);
    ASSERT_TRUE(QuestManager::ins);
    QuestManager::ins->QuestFail();
    g.rt->stepSeconds(1.5);
    EXPECT_EQ(Time::timeScale(), 0.0f); // the failure panel stops the game
    ASSERT_TRUE(g.click("Canvas/FailurePanel/HomeButton"));
    // Game time is stopped here, so this also shows that the way home does not depend on scaled
    // time.
    EXPECT_GE(g.untilScene("LoadingBeforeMenu", 1.0), 0.0);
    EXPECT_GE(g.untilScene("MainMenu", 5.0), 0.0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// Menus and loading screens have no play controls; play has them again.
TEST(SceneFlow, OnScreenControlsAreOffOutsidePlay) {
    Game g;
    InputSystem& input = g.rt->input();
    // Controls are switched on first, so that their absence comes from the scene and not from this
    // setting.
    input.setTouchControls(true);
    struct Stop {
        const char* scene;
        bool shown;
    };
    // The play scene opens on its instruction screen and the tutorial on its first step:
    // panels over the controls, which show once play starts.
    for (const Stop& s : {Stop{"MainMenu", false}, Stop{"Loading", false}, Stop{"GamePlay", false},
                          Stop{"LoadingBeforeMenu", false}, Stop{"Tutorial", false}}) {
        SCOPED_TRACE(s.scene);
        g.rt->engine().scenes().loadScene(s.scene);
        g.rt->step(1);
        ASSERT_EQ(g.scene(), s.scene);
        EXPECT_EQ(input.touchControlsShown(), s.shown);
    }
}

// The simple screen and the overlay, in a scene built here.
TEST(SceneFlow, SimpleLoadingScreenStepsItsBarPerFrameAndPlaysAfterOneSecond) {
    Game g;
    Json doc = {{"name", "Quick"},
                {"objects",
                 {{{"name", "Bar"},
                   {"components", {{{"type", "Image"}, {"imageType", "Filled"}, {"fillAmount", 0}}}}},
                  {{"name", "Screen"},
                   {"components", {{{"type", "loading"}, {"LoadingBar", "Bar"}, {"Tips", {"a", "b"}}}}}}}}};
    ASSERT_TRUE(g.rt->engine().scenes().loadSceneFromJson(doc, "Quick"));
    auto& bar = g.get<ui::Image>("Bar");
    g.rt->step(9);
    // Nine frames give 0.9, so each frame adds 0.1. Five more would reach 1.4, but the fill has to
    // stay within 1.
    EXPECT_NEAR(bar.fillAmount(), 0.9f, 1e-4f);
    g.rt->step(5);
    EXPECT_GT(bar.fillAmount(), 0.9f);
    EXPECT_LE(bar.fillAmount(), 1.0f);
    EXPECT_EQ(g.scene(), "Quick");
    EXPECT_GE(g.untilScene("GamePlay", 1.0), 0.0);
    // The clock has run since the game started, and no frame was stepped before this scene was
    // built, so the total is the screen's own one second.
    EXPECT_NEAR(g.rt->engine().time().unscaledTime, 1.0, 0.05);
}

TEST(SceneFlow, OverlayRestoresGameTimeAndGoesSevenSecondsLater) {
    Game g;
    Time::setTimeScale(0.0f);
    Json doc = {{"name", "Overlay"},
                {"objects", {{{"name", "Curtain"}, {"components", {{{"type", "loadingPanel"}}}}}}}};
    ASSERT_TRUE(g.rt->engine().scenes().loadSceneFromJson(doc, "Overlay"));
    g.rt->step(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // One frame and 6.9 seconds stay just short of seven, and the next 0.2 passes it. The object
    // is looked up by path each time, because a kept pointer would dangle once it is removed.
    g.rt->stepSeconds(6.9);
    EXPECT_TRUE(g.find("Curtain"));
    g.rt->stepSeconds(0.2);
    EXPECT_FALSE(g.find("Curtain"));
}

} // namespace
} // namespace talon::test

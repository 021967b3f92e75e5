// The menu scene as shipped: bird chooser locks, play through the shop panel, the demo,
// store links, the sound toggle, the exit dialog and the back key.
#include "game/frontend/MainMenu.h"

#include "game/frontend/gameStartPoint.h"
#include "game/quests/SavedState.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace talon::test {
namespace {

// Opens the shipped menu on prepared preferences, clicks its buttons by path and checks what
// follows: panels shown, keys stored, scenes loaded, links opened. Preferences are seeded before
// the scene opens, because the menu takes its locks from them as it starts. The panels form a
// chain in which a button can be clicked only while its panel is shown, so the order of clicks
// matters. Time scale and listener volume are static, so they outlive a scene.
const std::string MM = "Canvas/MainMenu/";

TEST(MainMenu, SecondAndThirdBirdsUnlockOnlyOnExactlyOne) {
    struct Case {
        const char* name;
        int p2, p3; // -1: not stored
        bool second, third;
    };
    const Case cases[] = {
        {"fresh install", -1, -1, false, false},
        {"any value but 1", 2, 0, false, false},
        {"second unlocked", 1, -1, true, false},
        {"both unlocked", 1, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g({}, [&](Runtime& rt) {
            // A value of -1 leaves the key absent, so the fresh install case covers a missing key
            // and not a stored number.
            if (c.p2 >= 0) rt.prefs().setInt(SavedState::activeP2, c.p2);
            if (c.p3 >= 0) rt.prefs().setInt(SavedState::activeP3, c.p3);
        });
        EXPECT_EQ(g.scene(), "MainMenu");
        EXPECT_TRUE(g.get<ui::Button>(MM + "ChoosePlayerPnl/Player1Btn").interactable);
        EXPECT_EQ(g.get<ui::Button>(MM + "ChoosePlayerPnl/Player2Btn").interactable, c.second);
        EXPECT_EQ(g.get<ui::Button>(MM + "ChoosePlayerPnl/Player3Btn").interactable, c.third);
    }
}

TEST(MainMenu, ChoosingTheThirdBirdStoresItAndShowsItsPicture) {
    {
        // A locked bird cannot be chosen at all.
        Game locked;
        EXPECT_FALSE(locked.click(MM + "ChoosePlayerPnl/Player2Btn"));
    }
    Game g({}, [](Runtime& rt) { rt.prefs().setInt(SavedState::activeP3, 1); });
    g.rt->step(1);
    ASSERT_TRUE(g.click(MM + "MainPanel/PlayButton"));
    EXPECT_TRUE(g.active(MM + "ChoosePlayerPnl"));
    EXPECT_FALSE(g.active(MM + "MainPanel"));
    ASSERT_TRUE(g.click(MM + "ChoosePlayerPnl/Player3Btn"));
    // Birds are stored counting from zero, so the third button stores 2, and the same 2 picks the
    // picture from playerImage below.
    EXPECT_EQ(g.rt->prefs().getInt(SavedState::player), 2);
    EXPECT_FALSE(g.active(MM + "ChoosePlayerPnl"));
    EXPECT_TRUE(g.active(MM + "chooseGame"));
    EXPECT_EQ(g.get<ui::Image>(MM + "chooseGame/SelectGameBtn").sprite.name,
              MainMenu::instance->playerImage.at(2).name);
}

TEST(MainMenu, PlayAndFreeModeOpenTheShopPanelWhoseReturnShowsTheMenu) {
    for (const char* button : {"PlayButton", "FreeModeButton"}) {
        SCOPED_TRACE(button);
        Game g;
        g.rt->step(1);
        EXPECT_TRUE(g.active("Canvas/MainMenu"));
        EXPECT_FALSE(g.active("Canvas/InApp"));
        // The panel is switched on by hand instead of going through the bird chooser, since a
        // button on a hidden panel refuses the click.
        g.obj(MM + "chooseGame").setActive(true);
        ASSERT_TRUE(g.click(MM + "chooseGame/" + button));
        EXPECT_FALSE(g.active("Canvas/MainMenu"));
        EXPECT_TRUE(g.active("Canvas/InApp"));
        // The shop's way home loads the menu scene again, which opens on the menu.
        ASSERT_TRUE(g.click("Canvas/InApp/HomeButton"));
        // The load replaces the objects, so they are looked up by path again after these frames; a
        // reference from before would belong to the old scene.
        g.rt->step(2);
        EXPECT_TRUE(g.active("Canvas/MainMenu"));
        EXPECT_FALSE(g.active("Canvas/InApp"));
        // Reopening the menu scene from the shop opens on the menu, never on the shop.
        g.obj(MM + "chooseGame").setActive(true);
        ASSERT_TRUE(g.click(MM + "chooseGame/" + button));
        // This load happens while the shop is showing and without its home button, so opening on
        // the menu cannot depend on anything that button does.
        g.rt->engine().scenes().loadScene("MainMenu");
        g.rt->step(2);
        EXPECT_TRUE(g.active("Canvas/MainMenu"));
        EXPECT_FALSE(g.active("Canvas/InApp"));
    }
}

TEST(MainMenu, DemoStartsWithTheFirstBirdAndSkinWhateverWasChosen) {
    Game g({}, [](Runtime& rt) {
        // Both keys start above zero, so the zeros read after the click cannot be values that were
        // simply left alone.
        rt.prefs().setInt(SavedState::setTexture, 2);
        rt.prefs().setInt(SavedState::player, 1);
    });
    // The default of -1 separates a stored 0 from a key that was never written; without it both
    // would read as 0.
    EXPECT_EQ(g.rt->prefs().getInt(SavedState::demo, -1), 0); // every menu set-up clears it
    ASSERT_TRUE(g.click(MM + "MainPanel/DemoButton"));
    EXPECT_EQ(g.rt->prefs().getInt(SavedState::demo), 1);
    EXPECT_EQ(g.rt->prefs().getInt(SavedState::player, -1), 0);
    EXPECT_EQ(g.rt->prefs().getInt(SavedState::setTexture, -1), 0);
    g.rt->step(1);
    EXPECT_EQ(g.scene(), "Loading");
}

TEST(MainMenu, ReturningFromAPausedGameRunsTimeAgain) {
    Game g("GamePlay");
    g.rt->step(1);
    // Time is stopped after the play scene has run a frame, as a pause would do. The scene change
    // still has to go through at scale 0, and the menu has to put the scale back to 1.
    Time::setTimeScale(0.0f);
    g.rt->engine().scenes().loadScene("MainMenu");
    g.rt->step(1);
    ASSERT_EQ(g.scene(), "MainMenu");
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(MainMenu, SoundToggleSwitchesTheListenerVolumeAndIcon) {
    Game g;
    auto& icon = g.get<ui::Image>(MM + "MainPanel/SoundButton");
    const auto& volImg = MainMenu::instance->volImg;
    // Starting at 1, the first click gives volume 0 with icon 0 and the second gives 1 again.
    // Starting at 0, the first click gives 1 with icon 1 and the second gives 0.
    for (float before : {1.0f, 0.0f}) {
        SCOPED_TRACE(before);
        AudioListener::volume = before;
        ASSERT_TRUE(g.click(MM + "MainPanel/SoundButton"));
        EXPECT_EQ(AudioListener::volume, before > 0.0f ? 0.0f : 1.0f);
        EXPECT_EQ(icon.sprite.name, volImg.at(before > 0.0f ? 0 : 1).name);
        ASSERT_TRUE(g.click(MM + "MainPanel/SoundButton"));
        EXPECT_EQ(AudioListener::volume, before > 0.0f ? 1.0f : 0.0f);
    }
    // The last pass ends on volume 0, which would carry over into later tests in the same process.
    AudioListener::volume = 1.0f;
}

TEST(MainMenu, BackKeyOpensTheExitDialogWhoseButtonsReturnOrQuit) {
    Game g;
    g.rt->step(1);
    for (int press = 0; press < 2; ++press) { // a second press leaves the dialog open
        // The tap is scripted input that is handled while frames run, so the dialog can be checked
        // only after the steps.
        g.rt->scriptedInput().keyTap(KeyCode::Escape);
        g.rt->step(3);
        EXPECT_TRUE(g.active(MM + "Exit"));
        EXPECT_FALSE(g.active(MM + "MainPanel"));
    }
    ASSERT_TRUE(g.click(MM + "Exit/Box/NoButton"));
    EXPECT_TRUE(g.active(MM + "MainPanel"));
    EXPECT_FALSE(g.active(MM + "Exit"));
    // Quitting is a request recorded by Device, so the test carries on and can read it. Each Game
    // resets Device at both ends.
    EXPECT_FALSE(Device::quitRequested());
    g.rt->scriptedInput().keyTap(KeyCode::Escape);
    g.rt->step(3);
    ASSERT_TRUE(g.click(MM + "Exit/Box/YesButton"));
    EXPECT_TRUE(Device::quitRequested());
}

TEST(MainMenu, StoreLinksComeFromTheSettingsWithTheirValuesEncoded) {
    {
        // The developer id holds a space and an ampersand, which must arrive as %20 and %26. A
        // bare ampersand would end the id there and begin another query parameter. This Game lives
        // in its own block so that its reset of Device comes before the next one starts.
        Game g({}, {},
               {"storeHost=store.example.org", "packageId=org.talon.game", "developerId=Talon Birds&more"});
        ASSERT_TRUE(g.click(MM + "MainPanel/RateButton"));
        ASSERT_TRUE(g.click(MM + "MainPanel/MoreButton"));
        EXPECT_EQ(Device::openedUrls(),
                  (std::vector<std::string>{
                      "https://store.example.org/store/apps/details?id=org.talon.game",
                      "https://store.example.org/store/apps/dev?id=Talon%20Birds%26more&hl=en"}));
    }
    // Without a store host there is no page to open.
    Game none({}, {}, {"storeHost="});
    // The button still accepts the click, so the empty list below means that nothing was opened
    // and not that the click was refused.
    ASSERT_TRUE(none.click(MM + "MainPanel/RateButton"));
    EXPECT_TRUE(Device::openedUrls().empty());
}

} // namespace
} // namespace talon::test

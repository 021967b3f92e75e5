// Pause and resume, and the quest tray's slide and button picture.
#include "tests/game/world/WorldFixture.h"

#include "game/quests/questOpenClose.h"

namespace talon::test {
namespace {

struct PauseTest : WorldTest {
    bool interactable(const std::string& path) {
        return find(path)->getComponent<ui::Button>()->interactable;
    }
    std::string trayPicture() { return image("Canvas/QuestPanel/OpenClose").sprite.name; }
};

TEST_F(PauseTest, PauseFreezesGameTimeAndResumeBringsTheControlsBack) {
    open(0);
    double before = Time::time();
    qm().Pause();
    // Frames still run for this second, but at scale 0 they add nothing to Time::time.
    rt.stepSeconds(1.0);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(Time::time(), before + 0.0) << "game time stands still";
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    EXPECT_FALSE(shown("Canvas/GameBtns"));
    EXPECT_FALSE(shown("Canvas/AttackBtn"));
    // The map is switched through its Canvas component, so the check reads enabled and not whether
    // the object is active.
    EXPECT_FALSE(find("Canvas/MiniMap")->getComponent<ui::Canvas>()->enabled());
    EXPECT_FALSE(interactable("Canvas/GameBtns/PauseBtn"));
    EXPECT_TRUE(interactable("Canvas/PausePanel/ResumeButton"));

    qm().Resume();
    // Game time moves on only with a frame, so one has to run before the times are compared.
    rt.step(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_GT(Time::time(), before);
    EXPECT_FALSE(shown("Canvas/PausePanel"));
    EXPECT_TRUE(shown("Canvas/GameBtns"));
    EXPECT_TRUE(shown("Canvas/AttackBtn"));
    EXPECT_TRUE(find("Canvas/MiniMap")->getComponent<ui::Canvas>()->enabled());
    EXPECT_TRUE(interactable("Canvas/GameBtns/PauseBtn"));
}

TEST_F(PauseTest, TheTrayButtonSlidesAndShowsThePictureOfTheNewStateLater) {
    open(0);
    find("Canvas/QuestPanel")->setActive(true); // the scene shows it with the start of the quest
    rt.step(1);
    auto& tray = *find("Canvas/QuestPanel")->getComponent<questOpenClose>();
    Animator& trayAnim = *find("Canvas/QuestPanel")->getComponent<Animator>();
    struct Case {
        const char* state;
        const char* picture;
    };
    // The order matters: the first press closes the tray and the second opens it again, so the
    // second case starts from the state the first one left.
    for (Case c : {Case{"QuestSlide", "tray_closed"}, Case{"QuestSlideR", "tray_open"}}) {
        SCOPED_TRACE(c.state);
        std::string before = trayPicture();
        tray.OpenClose();
        rt.step(1);
        EXPECT_TRUE(trayAnim.isInState(c.state));
        // One frame and 1.4 s are still too early for the new picture, and 0.2 s later it has to
        // be there, so the change falls roughly between 1.4 and 1.6 s after the press.
        rt.stepSeconds(1.4);
        EXPECT_EQ(trayPicture(), before) << "the picture waits for the slide";
        rt.stepSeconds(0.2);
        EXPECT_EQ(trayPicture(), c.picture);
    }
    // The manager's toggle flips the tray's "open" and back.
    bool open = trayAnim.GetBool("open");
    // No frame runs between the call and the check, so the parameter has to flip within the call
    // itself.
    qm().SlideInOutQuestPanel();
    EXPECT_EQ(trayAnim.GetBool("open"), !open);
    qm().SlideInOutQuestPanel();
    EXPECT_EQ(trayAnim.GetBool("open"), open);
}

} // namespace
} // namespace talon::test

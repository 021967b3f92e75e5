// The tutorial: its steps over the controls, next through every step, skip, the
// minimap step, and the saved completion; in a small scene and in the play scene.
#include "game/frontend/Tutorial.h"

#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/core/Time.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace talon::test {
namespace {

// Controls C0..C(n-1), of which the one at minimapAt is named so that it is the minimap.
Json tutorialScene(int steps, int minimapAt = -1) {
    // Three arrays grow in step, so control k, hand k and record k belong to the same tutorial
    // step. With tutorialScene(5, 2) the controls are C0, C1, BigMiniMapFrame, C3 and C4. The
    // default minimapAt of -1 never equals k, so such a scene has no minimap.
    Json controls = Json::array(), panel = Json::array(), records = Json::array();
    for (int k = 0; k < steps; ++k) {
        std::string name = k == minimapAt ? "BigMiniMapFrame" : "C" + std::to_string(k);
        Json c = {{"name", name}, {"components", Json::array()}};
        // The minimap gets a Canvas because it is hidden by switching that off while its object
        // stays active.
        if (k == minimapAt) c["components"].push_back({{"type", "Canvas"}});
        controls.push_back(c);
        panel.push_back(
            {{"name", "Hand" + std::to_string(k)}, {"active", false}, {"components", Json::array()}});
        // Records name objects by path, so these strings must match the names given above and the
        // InfoPnl nesting built after the loop.
        records.push_back({{"Obj", "Controls/" + name},
                           {"animatedHand", "Panel/Hand" + std::to_string(k)},
                           {"InfoTxt", "Panel/InfoPnl/Info" + std::to_string(k)}});
    }
    Json infos = Json::array();
    for (int k = 0; k < steps; ++k)
        infos.push_back(
            {{"name", "Info" + std::to_string(k)}, {"active", false}, {"components", Json::array()}});
    // The explanations, their panel and the next button all start inactive, so a test that finds
    // one active knows the tutorial opened it.
    panel.push_back(
        {{"name", "InfoPnl"}, {"active", false}, {"components", Json::array()}, {"children", infos}});
    panel.push_back({{"name", "Nextbtn"}, {"active", false}, {"components", Json::array()}});
    Json tutorial = {
        {"type", "Tutorial"}, {"InfoPnl", "Panel/InfoPnl"}, {"Nextbtn", "Panel/Nextbtn"}, {"ins", records}};
    // Controls and Panel are separate roots, so the controls outlive the panel when the finished
    // tutorial removes it.
    return {{"name", "Steps"},
            {"objects",
             {{{"name", "Controls"}, {"components", Json::array()}, {"children", controls}},
              {{"name", "Panel"}, {"components", {tutorial}}, {"children", panel}}}}};
}

struct Steps : Game {
    int n;
    int minimapAt;
    // A constructor cannot use ASSERT_TRUE, which returns from its function, so a failed load is
    // reported and the test runs on. The single frame lets the tutorial set up its first step
    // before a test looks.
    explicit Steps(int steps, int minimap = -1) : n(steps), minimapAt(minimap) {
        EXPECT_TRUE(rt->engine().scenes().loadSceneFromJson(tutorialScene(steps, minimap), "Steps"));
        rt->step(1);
    }
    std::string control(int k) const {
        return "Controls/" + (k == minimapAt ? std::string("BigMiniMapFrame") : "C" + std::to_string(k));
    }
    // For the minimap an active object is not enough: its Canvas must be enabled too. Other
    // controls are judged by activity alone.
    bool shown(int k) const {
        if (k == minimapAt) return active(control(k)) && get<ui::Canvas>(control(k)).enabled();
        return active(control(k));
    }
    // True when either the hand or the explanation of step k is active, so expecting false demands
    // that both are hidden.
    bool guideShown(int k) const {
        return active("Panel/Hand" + std::to_string(k)) || active("Panel/InfoPnl/Info" + std::to_string(k));
    }
    Tutorial& tutorial() const { return get<Tutorial>("Panel"); }
};

TEST(Tutorial, NextWalksThroughEveryStepAndTheLastPressCompletes) {
    Steps s(5, 2);
    EXPECT_TRUE(s.active(s.control(2))); // the minimap stays in place, only undrawn
    // The checks run before each press. Controls accumulate while guides replace one another: at
    // step 2, controls 0 to 2 are shown but only guide 2. The completion key must still be absent
    // before the fifth press, which proves that this press alone saves it.
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(s.shown(k), k <= step) << "control " << k;
            EXPECT_EQ(s.guideShown(k), k == step) << "hand or explanation " << k;
        }
        EXPECT_TRUE(s.active("Panel/InfoPnl"));
        EXPECT_TRUE(s.active("Panel/Nextbtn"));
        EXPECT_FALSE(s.rt->prefs().hasKey(SavedState::tutorial));
        s.tutorial().Next();
    }
    EXPECT_FALSE(s.active("Panel"));
    EXPECT_EQ(s.rt->prefs().getInt(SavedState::tutorial), 1);
    // The panel is hidden at once, but its removal is looked for only after a frame has run.
    s.rt->step(1);
    EXPECT_FALSE(s.find("Panel")); // removed
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(s.shown(k)) << k;
}

TEST(Tutorial, WithOneStepTheFirstNextCompletes) {
    Steps s(1);
    // Stopping time first makes the later check meaningful: a scale of 1 can then only come from
    // the completing press.
    Time::setTimeScale(0.0f);
    EXPECT_TRUE(s.guideShown(0));
    s.tutorial().Next();
    EXPECT_EQ(s.rt->prefs().getInt(SavedState::tutorial), 1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(s.active("Panel"));
}

TEST(Tutorial, SkipShowsEveryControlAndHidesEveryGuide) {
    // The minimap comes last here, so after two presses it is still undrawn and the skip has to
    // reveal controls 3 and 4 by itself.
    Steps s(5, 4);
    s.tutorial().Next();
    s.tutorial().Next();
    ASSERT_EQ(s.tutorial().step(), 2);
    EXPECT_FALSE(s.shown(4));
    s.tutorial().SkipTutorial();
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(s.shown(k)) << k;
        EXPECT_FALSE(s.guideShown(k)) << k;
    }
    EXPECT_EQ(s.rt->prefs().getInt(SavedState::tutorial), 1);
}

// In the play scene the panel opens with the quest; skipping plays the quest again without it.
TEST(Tutorial, PlaySceneOpensItForNewPlayersAndSkipReloadsWithoutIt) {
    Game g("GamePlay");
    g.rt->step(1);
    ASSERT_TRUE(g.click("Canvas/InstructionPanel/ConfirmButton"));
    g.rt->step(1);
    ASSERT_TRUE(g.active("Canvas/TutorialPanel"));
    Tutorial& t = g.get<Tutorial>("Canvas/TutorialPanel");
    // Three steps are the least this test can use: two presses then lead to index 2 with the panel
    // still open for the skip button.
    ASSERT_GE(t.ins.size(), 3u);
    for (const BtnsInfo& step : t.ins)
        EXPECT_TRUE(step.Obj && step.animatedHand && step.InfoTxt);
    EXPECT_TRUE(t.ins[0].animatedHand->activeInHierarchy());
    EXPECT_FALSE(t.ins[1].Obj->activeInHierarchy());
    ASSERT_TRUE(g.click("Canvas/TutorialPanel/Nextbtn"));
    ASSERT_TRUE(g.click("Canvas/TutorialPanel/Nextbtn"));
    EXPECT_EQ(t.step(), 2);
    // Kept only to compare addresses after the reload; it must not be dereferenced then.
    QuestManager* before = QuestManager::ins.get();
    ASSERT_TRUE(g.click("Canvas/TutorialPanel/SkipButton"));
    // These checks come before the next frame, while the old scene and the reference t still
    // exist. activeSelf is used so that an inactive parent does not affect the result.
    for (const BtnsInfo& step : t.ins) {
        if (Tutorial::isMiniMap(*step.Obj))
            EXPECT_TRUE(step.Obj->getComponent<ui::Canvas>()->enabled());
        else
            EXPECT_TRUE(step.Obj->activeSelf()) << step.Obj->name();
        EXPECT_FALSE(step.animatedHand->activeSelf());
        EXPECT_FALSE(step.InfoTxt->activeSelf());
    }
    EXPECT_EQ(g.rt->prefs().getInt(SavedState::tutorial), 1);
    g.rt->step(2);
    ASSERT_TRUE(QuestManager::ins);
    EXPECT_NE(QuestManager::ins.get(), before); // the scene loaded again
    // The reloaded quest waits at its instructions again, so it must be confirmed before a missing
    // tutorial proves anything.
    ASSERT_TRUE(g.click("Canvas/InstructionPanel/ConfirmButton"));
    g.rt->step(1);
    EXPECT_FALSE(g.active("Canvas/TutorialPanel"));
}

// The tutorial scene leads on to play whichever way it ends.
TEST(Tutorial, TutorialSceneLeadsOnToPlayAfterTheLastStepOrASkip) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skip" : "next");
        Game g("Tutorial");
        g.rt->step(1);
        if (skip) {
            ASSERT_TRUE(g.click("Canvas/TutorialPanel/SkipButton"));
        } else {
            int presses = 0;
            // The find comes first because the panel may already be removed. The cap of 20 ends
            // the loop if the panel never closes, and the count of 6 below then fails.
            while (g.find("Canvas/TutorialPanel") && g.active("Canvas/TutorialPanel") && presses < 20) {
                ASSERT_TRUE(g.click("Canvas/TutorialPanel/Nextbtn"));
                ++presses;
            }
            EXPECT_EQ(presses, 6);
            // Walking through to the end needs this extra click to go on, whereas a skip leaves
            // the scene without one.
            ASSERT_TRUE(g.click("Canvas/StartQuestButton"));
        }
        EXPECT_EQ(g.rt->prefs().getInt(SavedState::tutorial), 1);
        // A negative result counts as not arriving in time. Loading is awaited first because it
        // comes between the tutorial and play.
        EXPECT_GE(g.untilScene("Loading", 1.0), 0.0);
        EXPECT_GE(g.untilScene("GamePlay", 10.0), 0.0);
    }
}

} // namespace
} // namespace talon::test

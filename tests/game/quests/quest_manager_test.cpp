/*
 * Runs quests from scene load to success, failure or the end of the list and checks the manager's
 * effect on the scene, the counters, the wallet and the preferences. Play writes the saved state
 * first and then starts the scene; confirm presses the button that begins the quest, and before
 * that progress checks have no effect. Tests then set the counters, call CheckLevelProgress and
 * step time to follow the delayed parts of a sequence. The GamePlay counters, QuestManager::ins
 * and FbAnalytics::f_base are static, so they are shared by the tests of one process.
 */
#include "game/quests/QuestManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <glm/gtc/epsilon.hpp>

#include "game/ads/FbAnalytics.h"
#include "game/combat/PlayerHealth.h"
#include "game/quests/SavedState.h"
#include "game/world/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/runtime/Driver.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/game/quests/QuestFixture.h"

namespace talon::test {
namespace {

// What the quest manager reported through the analytics wrapper: (level, score) of
// the events of one name the analytics SDK recorded.
std::vector<std::pair<std::string, int>> reported(Runtime& rt, const std::string& event) {
    std::vector<std::pair<std::string, int>> out;
    // The name is compared first, so level_name and Score are read only from events of the wanted
    // kind; other events may lack them.
    for (const AnalyticsEvent& e : rt.analytics().events())
        if (e.name == event)
            out.emplace_back(e.params["level_name"].get<std::string>(), e.params["Score"].get<int>());
    return out;
}

// One run of the fixture scene.
struct Play {
    std::unique_ptr<Runtime> rt;
    // With the default of -1 no quest is written, so the run starts from what dataDir already
    // holds, or as a fresh install if it holds nothing. Preferences have to be set before start,
    // because the manager picks its quest while the scene loads.
    explicit Play(const QuestContent& content, const std::filesystem::path& dataDir = {}, int savedQuest = -1,
                  bool tutorialDone = false) {
        rt = std::make_unique<Runtime>(content.options(dataDir));
        if (savedQuest >= 0) rt->prefs().setInt(SavedState::currentQuest, savedQuest);
        if (tutorialDone) rt->prefs().setInt(SavedState::tutorial, 1);
        EXPECT_TRUE(rt->start("GamePlay"));
        EXPECT_EQ(rt->engine().scenes().lastLoadErrors(), 0u);
    }
    // Looked up through ins at each call. After a scene reload this gives the new manager, while a
    // reference taken earlier still means the old one, so call qm() again after Retry or Next.
    QuestManager& qm() const { return *QuestManager::ins; }
    GameObject& obj(const std::string& path) const {
        GameObject* go = rt->engine().findByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return *go;
    }
    bool active(const std::string& path) const { return obj(path).activeInHierarchy(); }
    // Gives back the result of the click, which tests assert so that a press that did not go
    // through is not mistaken for one without effect.
    bool click(const std::string& path) const { return obj(path).getComponent<ui::Button>()->click(); }
    std::string text(const std::string& path) const { return obj(path).getComponent<ui::Text>()->text; }
    bool mapShown() const { return obj("Canvas/MiniMap").getComponent<ui::Canvas>()->enabled(); }
    void seconds(double s) const { rt->stepSeconds(s); }
    // Confirm on the instruction screen, as the player does.
    void confirm() const {
        // A frame has to pass after the load before the button is pressed. The ASSERT below ends
        // only confirm, so a test goes on after a failed press and reports its own failures too.
        rt->step(1);
        ASSERT_TRUE(click("Canvas/InstructionPanel/Confirm"));
    }
    int coins() const { return rt->currency().balance(CurrencyStore::coins); }
};

// Sets the four counters that a quest's requirements are compared with. Three are static in
// GamePlay and the kills belong to the current manager, so a manager must exist. FindCount is not
// among them.
void raiseAll(int to) {
    GamePlay::CheckPoint = GamePlay::EatCount = GamePlay::DropCount = to;
    QuestManager::ins->enemyDead = to;
}

TEST(QuestManagerLoad, FreshInstallStartsQuestZeroAtItsPoseUnderTheEatCamera) {
    QuestContent content;
    Play p(content);
    QuestManager& qm = p.qm();
    EXPECT_EQ(qm.currentQuest, 0);
    // While temp is true, CheckLevelProgress does nothing. It is true from creation to the
    // confirmation, false during play, and true again once success has begun.
    EXPECT_TRUE(qm.temp);
    EXPECT_FALSE(p.active("Canvas/QuestEndPanel"));
    EXPECT_FALSE(p.active("Canvas/QuestPanel"));

    GameObject& bird = p.obj("Bird");
    GameObject& quest0 = p.obj("Quests/Quest0");
    EXPECT_TRUE(
        glm::all(glm::epsilonEqual(bird.transform().position(), quest0.transform().position(), 1e-4f)));
    // The dot product of two unit quaternions is 1 when they are the same rotation, so this
    // compares the facing without comparing four components.
    EXPECT_NEAR(glm::dot(bird.transform().rotation(), quest0.transform().rotation()), 1.0f, 1e-4f);
    EXPECT_EQ(qm.ActivePlayer.get(), &bird);

    EXPECT_FALSE(p.active("MainCamera"));
    EXPECT_TRUE(p.active("Bird/EatCam"));
    EXPECT_FALSE(p.active("Canvas/GameBtns"));
    EXPECT_FALSE(p.active("Canvas/AttackBtn"));
    EXPECT_FALSE(p.mapShown());
    EXPECT_TRUE(p.active("Canvas/InstructionPanel"));
    EXPECT_EQ(p.text("Canvas/InstructionPanel/Description"), "Do quest 0");
    // The quest's own objects stay hidden until the confirmation, though the bird already stands
    // at their pose.
    EXPECT_FALSE(p.active("Quests/Quest0"));

    p.confirm();
    EXPECT_TRUE(qm.OkPressed);
    EXPECT_FALSE(qm.temp);
    EXPECT_TRUE(p.active("Canvas/TutorialPanel"));
    EXPECT_TRUE(p.active("Quests/Quest0"));
    // The creature with the index of the quest comes up with it, and the one of the next quest
    // stays hidden.
    EXPECT_TRUE(p.active("Creatures/Creature0"));
    EXPECT_FALSE(p.active("Creatures/Creature1"));
    EXPECT_FALSE(p.active("Canvas/InstructionPanel"));
    EXPECT_TRUE(p.active("MainCamera"));
    EXPECT_FALSE(p.active("Bird/EatCam"));
    EXPECT_TRUE(p.active("Canvas/GameBtns"));
    EXPECT_TRUE(p.active("Canvas/AttackBtn"));
    EXPECT_TRUE(p.mapShown());
    EXPECT_TRUE(p.obj("Canvas/GameBtns/PauseBtn").getComponent<ui::Button>()->interactable);
    // The eat camera is back at its rest pose.
    Transform& cam = p.obj("Bird/EatCam").transform();
    // Compared in local space, since both are children of the bird and the bird's own pose must
    // not matter.
    Transform& rest = p.obj("Bird/EatCamRest").transform();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(cam.localPosition(), rest.localPosition(), 1e-5f)));
    EXPECT_NEAR(glm::dot(cam.localRotation(), rest.localRotation()), 1.0f, 1e-5f);
    // The coin display shows the wallet's starting balance.
    EXPECT_EQ(p.text("Canvas/CurrentScore"), std::to_string(p.coins()));
    EXPECT_EQ(qm.TotalScore, p.coins());
}

TEST(QuestManagerLoad, SavedQuestPicksItsStartAndText) {
    QuestContent content;
    // The last argument marks the tutorial as done, which is why its panel stays away after the
    // confirmation; the fresh install above shows it.
    Play p(content, {}, 12, true);
    EXPECT_EQ(p.qm().currentQuest, 12);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(p.obj("Bird").transform().position(),
                                           p.obj("Quests/Quest12").transform().position(), 1e-4f)));
    EXPECT_EQ(p.text("Canvas/InstructionPanel/Description"), "Do quest 12");
    p.confirm();
    EXPECT_FALSE(p.active("Canvas/TutorialPanel")) << "the tutorial is done";
}

TEST(QuestManagerLoad, SavedQuestOutsideTheListRestartsAtZero) {
    QuestContent content;
    // The quests run from 0 to 29, so 30 is the first index past the end.
    Play p(content, {}, 30);
    EXPECT_EQ(p.qm().currentQuest, 0);
    EXPECT_EQ(p.text("Canvas/InstructionPanel/Description"), "Do quest 0");
}

TEST(QuestManagerStart, HomeNestMateAndPackByQuest) {
    struct Case {
        int quest;
        bool home, mate, pack;
    };
    // The home appears from quest 4 and the mate from quest 5. The pack is no simple threshold: it
    // is there for 15, 24 and 29 but not for 26, so 26 guards against turning the rule into "from
    // 15 on".
    for (Case c : {Case{3, false, false, false}, Case{4, true, false, false}, Case{5, true, true, false},
                   Case{15, true, true, true}, Case{24, true, true, true}, Case{26, true, true, false},
                   Case{29, true, true, true}}) {
        SCOPED_TRACE("quest " + std::to_string(c.quest));
        QuestContent content;
        auto rt = std::make_unique<Runtime>(content.options());
        rt->prefs().setInt(SavedState::currentQuest, c.quest);
        // Nest 2 is saved rather than 0, so that a manager that ignored the preference and showed
        // the first nest would fail.
        rt->prefs().setInt(SavedState::nest, 2);
        rt->prefs().setInt(SavedState::tutorial, 1);
        ASSERT_TRUE(rt->start("GamePlay"));
        rt->step(1);
        ASSERT_TRUE(
            rt->engine().findByPath("Canvas/InstructionPanel/Confirm")->getComponent<ui::Button>()->click());
        auto shown = [&](const char* path) { return rt->engine().findByPath(path)->activeInHierarchy(); };
        EXPECT_EQ(shown("World/Home"), c.home);
        // The nest depends on the home: for quest 3 both are hidden although a nest is saved.
        EXPECT_EQ(shown("World/Nest2"), c.home) << "the saved nest";
        EXPECT_FALSE(shown("World/Nest0"));
        EXPECT_FALSE(shown("World/Nest1"));
        EXPECT_EQ(shown("World/Mate"), c.mate);
        EXPECT_EQ(shown("World/Pack"), c.pack);
    }
}

TEST(QuestManagerStart, SavedNestOutsideTheListShowsTheFirst) {
    // The scene has the nests 0 to 2, so the values are one below the range, the first one above
    // it and one far beyond.
    for (int saved : {-1, 3, 99}) {
        SCOPED_TRACE("saved nest " + std::to_string(saved));
        QuestContent content;
        auto rt = std::make_unique<Runtime>(content.options());
        // Quest 4 is the first with a home; in an earlier quest no nest would be shown and the
        // fallback could not be seen.
        rt->prefs().setInt(SavedState::currentQuest, 4);
        rt->prefs().setInt(SavedState::nest, saved);
        rt->prefs().setInt(SavedState::tutorial, 1);
        ASSERT_TRUE(rt->start("GamePlay"));
        rt->step(1);
        QuestManager::ins->StartGame();
        auto shown = [&](const char* path) { return rt->engine().findByPath(path)->activeInHierarchy(); };
        EXPECT_TRUE(shown("World/Home"));
        EXPECT_TRUE(shown("World/Nest0"));
        EXPECT_FALSE(shown("World/Nest1"));
        EXPECT_FALSE(shown("World/Nest2"));
        auto lines = rt->logLines();
        // The log has to name the rejected value, for example "saved nest 99", so that a bad
        // preference can be traced.
        std::string expected = "saved nest " + std::to_string(saved);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(expected) != std::string::npos; }));
    }
}

TEST(QuestManagerStart, HealthGrowsByTwoPerQuest) {
    // The start value is 100 plus 2 for each quest index: quest 10 gives 100 + 20 = 120, and quest
    // 29 gives 100 + 58 = 158.
    for (auto [quest, health] : {std::pair{0, 100.0f}, std::pair{10, 120.0f}, std::pair{29, 158.0f}}) {
        SCOPED_TRACE(quest);
        QuestContent content;
        Play p(content, {}, quest, true);
        PlayerHealth* h = p.obj("Bird").getComponent<PlayerHealth>();
        // Lowered first, so that the check after the confirmation proves a refill and not just a
        // raised maximum.
        h->currentHealth = 40.0f;
        p.confirm();
        EXPECT_FLOAT_EQ(h->startingHealth, health);
        EXPECT_FLOAT_EQ(h->currentHealth, health);
    }
}

TEST(QuestManagerStart, CountersRaisedBeforeTheStartKeepEatsAndDropsOnly) {
    QuestContent content({.requirements = {{1, 1, 1, 1}}});
    Play p(content);
    p.rt->step(1);
    // This meets all four requirements of quest 0, so only the closed check keeps the quest from
    // succeeding at once.
    raiseAll(1);
    GamePlay::FindCount = 3;
    p.qm().CheckLevelProgress();
    EXPECT_TRUE(p.qm().temp) << "checking is closed before the start";
    p.confirm();
    // Eats and drops made before the confirmation count towards the quest, while checkpoints and
    // kills start again from 0.
    EXPECT_EQ(GamePlay::EatCount, 1);
    EXPECT_EQ(GamePlay::DropCount, 1);
    EXPECT_EQ(GamePlay::CheckPoint, 0);
    EXPECT_EQ(p.qm().enemyDead, 0);
}

TEST(QuestManagerStart, CreationResetsTheCountersOfAnEarlierQuest) {
    // Set before the runtime exists: these counters are static and outlive a manager, so a new one
    // has to clear them or a quest would begin with the progress of the last.
    GamePlay::EatCount = GamePlay::DropCount = GamePlay::CheckPoint = 7;
    QuestContent content;
    Play p(content);
    EXPECT_EQ(GamePlay::EatCount, 0);
    EXPECT_EQ(GamePlay::DropCount, 0);
    EXPECT_EQ(GamePlay::CheckPoint, 0);
    EXPECT_EQ(p.qm().enemyDead, 0);
}

// Each counter alone short of its requirement holds success back.
TEST(QuestManagerProgress, EveryRequirementMustBeMet) {
    // A row holds the needs of one quest in the order checkpoints, kills, eats, drops: here 2, 3,
    // 4 and 5.
    QuestContent content({.requirements = {{2, 3, 4, 5}}});
    Play p(content);
    p.confirm();
    QuestManager& qm = p.qm();
    // Same order as the requirement row, so that index k means the same counter in both arrays.
    int* counters[] = {&GamePlay::CheckPoint, &qm.enemyDead, &GamePlay::EatCount, &GamePlay::DropCount};
    int need[] = {2, 3, 4, 5};
    // Each round fills all four counters and then takes one away from counter k. For k = 1 they
    // are 2, 2, 4, 5, and the two kills alone have to hold the quest open.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        for (int j = 0; j < 4; ++j)
            *counters[j] = need[j];
        *counters[k] = need[k] - 1;
        qm.CheckLevelProgress();
        EXPECT_FALSE(qm.temp);
        EXPECT_FALSE(qm.isCompleted);
    }
    // Above the requirement passes too.
    for (int j = 0; j < 4; ++j)
        *counters[j] = need[j] + 1;
    // The counters now stand at 3, 4, 5 and 6, so the comparison has to be "at least" and not
    // "equal".
    qm.CheckLevelProgress();
    EXPECT_TRUE(qm.temp);
    EXPECT_TRUE(qm.isCompleted);
}

TEST(QuestManagerProgress, NoRequirementsSucceedAtTheFirstCallAfterTheStart) {
    QuestContent content;
    Play p(content, {}, 3, true);
    // With no requirements there is nothing to wait for, but success still comes from a call to
    // CheckLevelProgress, not from the confirmation itself.
    p.confirm();
    p.qm().CheckLevelProgress();
    EXPECT_TRUE(p.qm().isCompleted);
}

TEST(QuestManagerProgress, FailurePanelAndReviveOfferHoldSuccessBack) {
    QuestContent content({.requirements = {{0, 1, 0, 0}}});
    Play p(content);
    p.confirm();
    QuestManager& qm = p.qm();

    // The revive offer is up: the last kill waits.
    qm.EventOpenRevive.addListener([&p] { p.obj("Canvas/RevivePnl").setActive(true); });
    // Raises the event, whose listener shows the panel here, takes the player tag off the bird and
    // stops time.
    qm.OpenRevive();
    EXPECT_EQ(p.obj("Bird").tag(), "Untagged");
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // The one kill the quest needs. The check below is refused because the revive panel is active,
    // and temp stays false so that a later call can still succeed.
    qm.enemyDead = 1;
    qm.CheckLevelProgress();
    EXPECT_FALSE(qm.temp);
    EXPECT_FALSE(qm.isCompleted);

    // Revived: the next call brings success, with the counter kept from before.
    p.obj("Canvas/RevivePnl").setActive(false);
    // Reviving is done by hand here: hide the panel, give the tag back, let time run. The kill is
    // not repeated, so the success below rests on the counter kept from before.
    qm.TagPlayer(true);
    Time::setTimeScale(1.0f);
    EXPECT_EQ(p.obj("Bird").tag(), "Player");
    qm.CheckLevelProgress();
    EXPECT_TRUE(qm.isCompleted);
    p.seconds(1.6);
    EXPECT_TRUE(p.active("Canvas/SuccessPanel"));
}

TEST(QuestManagerProgress, AKillAfterTheFailurePanelBringsNoSuccess) {
    QuestContent content({.requirements = {{0, 1, 0, 0}}});
    Play p(content);
    p.confirm();
    // The manager's reports reach the analytics store through this static pointer. The component
    // belongs to the scene of this runtime, so the pointer is set back to null at the end, or
    // later tests would hold a dangling one.
    FbAnalytics::f_base = &p.rt->engine().createObject("Analytics").addComponent<FbAnalytics>();
    QuestManager& qm = p.qm();
    // Kept as a value, since the manager itself is replaced when Retry reloads the scene; a
    // different id afterwards proves the reload.
    InstanceId first = qm.instanceId();
    qm.QuestFail();
    EXPECT_TRUE(p.active("Canvas/FailurePanel"));
    EXPECT_FALSE(p.active("Canvas/GameBtns"));
    EXPECT_FALSE(p.active("Canvas/AttackBtn"));
    EXPECT_FALSE(p.mapShown());
    EXPECT_FALSE(p.obj("Canvas/GameBtns/PauseBtn").getComponent<ui::Button>()->interactable);
    auto failures = reported(*p.rt, "level_fail");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "Level: 0");

    p.seconds(0.5);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "play freezes only after a second";
    // The kill falls between the failure and the freeze, when frames still run and the counter can
    // still reach its requirement.
    qm.enemyDead = 1;
    qm.CheckLevelProgress();
    EXPECT_FALSE(qm.isCompleted);
    // Together with the 0.5 s above this is 1.1 s after the failure, just past the second after
    // which time stops.
    p.seconds(0.6);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Longer than the 1.5 s a success panel takes, so a sequence started by mistake would show
    // itself here.
    p.seconds(3);
    EXPECT_FALSE(p.active("Canvas/SuccessPanel"));

    // Retry reloads the play scene at normal speed.
    ASSERT_TRUE(p.click("Canvas/FailurePanel/Retry"));
    // Checked before the next frame: the click itself has to restore the scale, and the scene is
    // replaced only in the step that follows.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    p.rt->step(1);
    EXPECT_NE(p.qm().instanceId(), first);
    EXPECT_TRUE(p.active("Canvas/InstructionPanel"));
    FbAnalytics::f_base = nullptr;
}

TEST(QuestManagerProgress, HomeLeavesForTheMenuLoader) {
    QuestContent content;
    Play p(content);
    p.confirm();
    p.qm().QuestFail();
    // Waits past the freeze, so that the scale is 0 when Home is pressed and the check below shows
    // it being restored.
    p.seconds(1.5);
    ASSERT_TRUE(p.click("Canvas/FailurePanel/Home"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    p.rt->step(1);
    EXPECT_EQ(p.rt->engine().scenes().activeSceneName(), "LoadingBeforeMenu");
}

TEST(QuestManagerSuccess, SequencePaysShowsThePanelAndNextAdvances) {
    // Rows go by quest index: quests 0 and 1 need nothing, and quest 2 needs one checkpoint.
    QuestContent content({.requirements = {{}, {}, {1, 0, 0, 0}}});
    Play p(content, {}, 2, true);
    p.confirm();
    FbAnalytics::f_base = &p.rt->engine().createObject("Analytics").addComponent<FbAnalytics>();
    QuestManager& qm = p.qm();
    int before = p.coins();
    GamePlay::CheckPoint = 1;
    // FindCount is no requirement; it is raised only to show that success clears it along with the
    // others.
    GamePlay::FindCount = 4;
    qm.CheckLevelProgress();
    // These changes happen within the call, before a frame has passed; the reward and the panel
    // come later.
    EXPECT_FALSE(p.active("Quests/Quest2"));
    EXPECT_TRUE(p.active("Bird/EatCam"));
    EXPECT_FALSE(p.active("MainCamera"));
    EXPECT_FALSE(p.active("Canvas/GameBtns"));
    EXPECT_FALSE(p.mapShown());

    p.seconds(1.4);
    EXPECT_FALSE(p.active("Canvas/SuccessPanel")) << "the panel waits 1.5 s";
    // A second pass is refused while the sequence runs.
    qm.CheckLevelProgress();
    // Brings the wait to 1.6 s, just past the 1.5 s. The reward, the save, the counter reset and
    // the report have all happened by now.
    p.seconds(0.2);
    EXPECT_TRUE(p.active("Canvas/SuccessPanel"));
    EXPECT_EQ(p.coins(), before + 250);
    EXPECT_EQ(qm.currentScore, 250);
    EXPECT_EQ(qm.TotalScore, before + 250);
    EXPECT_EQ(p.text("Canvas/ScoreOnSuccess"), "250");
    EXPECT_EQ(p.text("Canvas/CurrentScore"), std::to_string(before + 250));
    EXPECT_EQ(p.rt->prefs().getInt(SavedState::currentQuest), 2) << "the completed quest, not yet advanced";
    EXPECT_FALSE(p.obj("Canvas/GameBtns/PauseBtn").getComponent<ui::Button>()->interactable);
    EXPECT_EQ(GamePlay::CheckPoint, 0);
    EXPECT_EQ(GamePlay::FindCount, 0);
    EXPECT_FALSE(Input::cursorLocked());
    auto successes = reported(*p.rt, "level_success");
    // Exactly one report and one payment of 250 show that the second check above did not start a
    // second sequence.
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0], (std::pair<std::string, int>("Level: 2", 250)));

    // About 2.7 s after the success the main camera is back, but the play buttons stay hidden
    // because the panel is still waiting for the player.
    p.seconds(1.1);
    EXPECT_TRUE(p.active("MainCamera"));
    EXPECT_FALSE(p.active("Bird/EatCam"));
    EXPECT_FALSE(p.active("Canvas/GameBtns"));
    EXPECT_FALSE(p.active("Canvas/AttackBtn"));
    EXPECT_FALSE(p.active("Canvas/Eat"));

    ASSERT_TRUE(p.click("Canvas/SuccessPanel/Next"));
    // Only Next moves the saved quest on, from 2 to 3, and it does so before the reload, so that
    // the new manager starts with quest 3.
    EXPECT_EQ(p.rt->prefs().getInt(SavedState::currentQuest), 3);
    p.rt->step(1);
    EXPECT_EQ(p.qm().currentQuest, 3);
    EXPECT_EQ(p.qm().currentScore, 0);
    EXPECT_EQ(p.text("Canvas/InstructionPanel/Description"), "Do quest 3");
    FbAnalytics::f_base = nullptr;
}

TEST(QuestManagerSuccess, QuittingOnTheSuccessPanelReplaysTheQuest) {
    QuestContent content;
    TempDir data;
    {
        // The inner block ends this run before the next one opens the same data directory, as
        // quitting and starting again would.
        Play p(content, data.path(), 7, true);
        p.confirm();
        p.qm().CheckLevelProgress();
        p.seconds(2);
        ASSERT_TRUE(p.active("Canvas/SuccessPanel"));
    }
    // No quest is passed, so the index comes from the stored preferences. It is still 7 because
    // Next was not pressed.
    Play again(content, data.path());
    EXPECT_EQ(again.qm().currentQuest, 7);
    EXPECT_EQ(again.coins(), 250) << "the reward stays paid";
}

TEST(QuestManagerSuccess, LastQuestPaysAThousandShowsTheEndAndWipesTheStore) {
    QuestContent content;
    TempDir data;
    Play p(content, data.path(), 29, true);
    // The nest and a bird are saved only so that the wipe has more to remove than the manager's
    // own quest and tutorial keys.
    p.rt->prefs().setInt(SavedState::nest, 1);
    p.rt->prefs().setInt("Bird2", 1);
    p.confirm();
    FbAnalytics::f_base = &p.rt->engine().createObject("Analytics").addComponent<FbAnalytics>();
    int before = p.coins();
    p.qm().CheckLevelProgress();
    p.seconds(1.6);
    EXPECT_TRUE(p.active("Canvas/QuestEndPanel"));
    EXPECT_FALSE(p.active("Canvas/SuccessPanel"));
    EXPECT_EQ(p.coins(), before + 1000);
    EXPECT_EQ(p.text("Canvas/ScoreOnSuccess"), "1000");
    // The index goes back to 0 before the report is made, which is why the event below says
    // "Level: 0" and not 29.
    EXPECT_EQ(p.qm().currentQuest, 0);
    PreferenceStore& prefs = p.rt->prefs();
    for (const char* key : {SavedState::currentQuest, SavedState::tutorial, SavedState::nest, "Bird2"})
        EXPECT_FALSE(prefs.hasKey(key)) << key;
    EXPECT_EQ(prefs.size(), 1u) << "only the wallet's record is written back";
    auto successes = reported(*p.rt, "level_success");
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0], (std::pair<std::string, int>("Level: 0", 1000)));
    FbAnalytics::f_base = nullptr;
    {
        // Quitting on the end panel keeps the balance with the bonus.
        PreferenceStore reopened(data.path() / "prefs.db");
        // Opened on the same file while the first run is still alive, so the balance must already
        // be on disk and not wait for the shutdown.
        CurrencyStore wallet(reopened);
        EXPECT_EQ(wallet.balance(CurrencyStore::coins), before + 1000);
        EXPECT_FALSE(reopened.hasKey(SavedState::currentQuest));
    }

    // The next play starts over, tutorial included, with the balance.
    p.seconds(1.5);
    // Reloads the scene, and the new manager finds no tutorial key after the wipe, so the tutorial
    // panel shows again.
    p.qm().RetryQuest();
    p.rt->step(1);
    EXPECT_EQ(p.qm().currentQuest, 0);
    p.confirm();
    EXPECT_TRUE(p.active("Canvas/TutorialPanel"));
    EXPECT_EQ(p.coins(), before + 1000);
}

TEST(QuestManagerWallet, UpdateScoreAddsAndShowsTheBalance) {
    QuestContent content;
    Play p(content);
    // Goes straight to the store, past the manager. UpdateScore has to start from this balance:
    // 600 + 150 = 750, then 750 - 500 = 250.
    p.rt->currency().set(CurrencyStore::coins, 600);
    QuestManager& qm = p.qm();
    qm.UpdateScore(150);
    EXPECT_EQ(qm.TotalScore, 750);
    qm.UpdateScore(-500);
    EXPECT_EQ(qm.TotalScore, 250);
    EXPECT_EQ(p.coins(), 250);
    EXPECT_EQ(p.text("Canvas/CurrentScore"), "250");
}

TEST(QuestManagerPosition, SetDataWithoutASavedPositionUsesTheDefaults) {
    QuestContent content;
    Play p(content);
    // Nothing was saved before, so the bird goes to the built-in position and not to the start of
    // its quest.
    p.qm().SetData();
    glm::vec3 pos = p.obj("Bird").transform().position();
    EXPECT_FLOAT_EQ(pos.x, 525.8f);
    EXPECT_FLOAT_EQ(pos.y, 20.63f);
    EXPECT_FLOAT_EQ(pos.z, 523.0f);
}

TEST(QuestManagerPosition, SaveDataKeepsQuestPositionAndTheQuestsCoins) {
    QuestContent content;
    Play p(content, {}, 6);
    QuestManager& qm = p.qm();
    // saveData adds the coins of the running quest to the wallet, so the balance rises by 300 and
    // not to 300.
    qm.currentScore = 300;
    int before = p.coins();
    p.obj("Bird").transform().setPosition({1.0f, 2.0f, 3.0f});
    qm.saveData();
    EXPECT_EQ(p.rt->prefs().getInt(SavedState::currentQuest), 6);
    EXPECT_EQ(p.coins(), before + 300);
    EXPECT_EQ(qm.TotalScore, 0) << "saveData goes round the coin display";
    // Moved away first, so that the position after SetData can only come from the saved values.
    p.obj("Bird").transform().setPosition({9.0f, 9.0f, 9.0f});
    qm.SetData();
    EXPECT_EQ(p.obj("Bird").transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));

    // Without an active bird nothing is written.
    qm.ActivePlayer = nullptr;
    // A new index makes a write visible: the preference has to stay at 6, and the 300 coins must
    // not be paid again. Calling SetData without a bird must do no harm either.
    qm.currentQuest = 9;
    qm.saveData();
    qm.SetData();
    EXPECT_EQ(p.rt->prefs().getInt(SavedState::currentQuest), 6);
    EXPECT_EQ(p.coins(), before + 300);
}

TEST(QuestManagerHandOvers, GoToShopHidesTheBirdAndRaisesItsEvent) {
    QuestContent content;
    Play p(content);
    int shop = 0;
    // Counts the calls, so that an event raised twice fails the test as well as one not raised.
    p.qm().EventGoToShop.addListener([&shop] { ++shop; });
    p.qm().GoToShop();
    EXPECT_EQ(shop, 1);
    EXPECT_EQ(p.obj("Bird").tag(), "Untagged");
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(QuestManagerHandOvers, GoToShopBoundToItselfThroughTheDriverStops) {
    QuestContent content;
    Play p(content);
    Driver driver(*p.rt);
    auto ok = [&](const std::string& line) {
        Json a = Json::parse(driver.handleLine(line));
        EXPECT_EQ(a["ok"], true) << line << " -> " << a;
    };
    // Binds the event to the method that raises it, so each call would lead to another without
    // end.
    ok(R"({"cmd":"set","path":"QuestManager","component":"QuestManager","field":"EventGoToShop",)"
       R"("value":[{"target":"QuestManager","component":"QuestManager","method":"GoToShop"}]})");
    // Cleared after the binding, so that the count below covers only the call that follows.
    Log::capture().clear();
    ok(R"({"cmd":"call","path":"QuestManager","component":"QuestManager","method":"GoToShop"})");
    // The nesting is cut off at a limit and reported once, not at every level on the way back; the
    // step after it shows that the runtime still runs.
    EXPECT_EQ(Log::capture().count("calls itself more than"), 1u);
    ok(R"({"cmd":"step","frames":2})");
}

// Values near the integer limit come in through a damaged store or the driver; the
// health step, the score and the quest index stay at the limit instead of wrapping.
TEST(QuestManagerLimits, QuestAndScoreNearTheIntegerLimitDoNotOverflow) {
    QuestContent content;
    {
        // No quest list, so the saved index is kept as it is.
        QuestContent empty({.quests = 0});
        // With the normal list INT_MAX would be replaced by 0, and the health step would not meet
        // a large index.
        Play p(empty, {}, INT_MAX, true);
        PlayerHealth* h = p.obj("Bird").getComponent<PlayerHealth>();
        p.confirm();
        // Two health points per quest do not fit an int here: twice INT_MAX wraps to -2, which
        // would leave a start value of 98.
        EXPECT_GT(h->startingHealth, 1e9f);
    }
    Play p(content, {}, 3, true);
    p.confirm();
    QuestManager& qm = p.qm();
    // Leaves room for only 10 more, so a larger reward has to stop at INT_MAX instead of turning
    // negative.
    qm.currentScore = INT_MAX - 10;
    qm.QuestCompleted();
    EXPECT_EQ(qm.currentScore, INT_MAX);
    qm.currentQuest = INT_MAX;
    // One more than INT_MAX does not exist, so the saved index stays there. The reload then finds
    // it outside the list and starts from 0.
    qm.NextQuest();
    EXPECT_EQ(p.rt->prefs().getInt(SavedState::currentQuest), INT_MAX);
    p.rt->step(2);
    EXPECT_EQ(p.qm().currentQuest, 0) << "an index outside the list restarts it";
}

TEST(QuestManagerNests, UpdateNestShowsExactlyOne) {
    QuestContent content;
    Play p(content);
    p.qm().UpdateNest(1);
    EXPECT_TRUE(p.active("World/Nest1"));
    // Nest 1 is showing from the call before, so this also checks that the old nest is hidden when
    // another is chosen.
    p.qm().UpdateNest(0);
    EXPECT_TRUE(p.active("World/Nest0"));
    EXPECT_FALSE(p.active("World/Nest1"));
    EXPECT_FALSE(p.active("World/Nest2"));
    p.qm().UpdateNest(5); // not in the list: all hidden, no crash
    // Nest 0 was the one showing, so it is the one that tells whether the index outside the list
    // hid it.
    EXPECT_FALSE(p.active("World/Nest0"));
}

} // namespace
} // namespace talon::test

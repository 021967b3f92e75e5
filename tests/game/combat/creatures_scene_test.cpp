// The play scene's creatures: each kill quest brings a group that stands on walkable
// ground, and its kills can finish the quest.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/combat/spawnEnemy.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/packages/ai/CreatureWorld.h"
#include "platform/packages/ai/Crowd.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/packages/ai/NavMesh.h"
#include "platform/render/ModelRenderer.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"

namespace talon::test {
namespace {

// These tests boot the real GamePlay scene at a chosen quest and inspect the creatures it brings.
// start() writes the quest into the preferences, loads the scene and clicks away the instruction
// panel; after that the tests read the EnemyAI components and QuestManager::ins. Each start
// replaces the runtime, so pointers taken from the previous one must not be used again.
struct CreaturesScene : ::testing::Test {
    std::unique_ptr<Runtime> rt;
    void start(int quest) {
        rt.reset(); // one runtime at a time: the old one hands "current" back when it ends
        rt = std::make_unique<Runtime>(RuntimeOptions::forTests());
        // Both preferences are written before the scene starts, so that it comes up at this quest
        // from its first frame.
        rt->prefs().setInt(SavedState::currentQuest, quest);
        rt->prefs().setInt(SavedState::tutorial, 1);
        ASSERT_TRUE(rt->start("GamePlay"));
        ASSERT_EQ(rt->engine().scenes().lastLoadErrors(), 0u);
        // A few frames pass before and after the click, so the panel is up when it is pressed and
        // the click has taken effect when start() returns.
        rt->step(2);
        ASSERT_TRUE(rt->engine()
                        .findByPath("Canvas/InstructionPanel/ConfirmButton")
                        ->getComponent<ui::Button>()
                        ->click());
        rt->step(2);
    }
    // Searches the scene anew at each call, so the result fits the current frame; creatures may
    // come and go between calls.
    std::vector<EnemyAI*> creatures() { return rt->engine().findObjectsOfType<EnemyAI>(); }
};

TEST_F(CreaturesScene, EveryKillQuestBringsCreaturesThatStandOnWalkableGround) {
    const std::pair<int, const char*> quests[] = {{1, "rabbit"}, {20, "beetle"}, {22, "wolf"}, {29, "wolf"}};
    for (auto [quest, kind] : quests) {
        SCOPED_TRACE(quest);
        // Cleared before the load, because the messages checked below can be written while the
        // creatures are being placed.
        Log::capture().clear();
        start(quest);
        QuestManager& qm = *QuestManager::ins;
        std::vector<EnemyAI*> all = creatures();
        ASSERT_GE(static_cast<int>(all.size()), qm.KillsInLevel[quest]);
        // Just the first creature's kind is compared; the others may differ.
        EXPECT_EQ(all[0]->kind, kind);
        CreatureWorld& world = rt->engine().system<CreatureWorld>();
        ASSERT_NE(world.navMesh(), nullptr);
        int ground = 0;
        for (EnemyAI* ai : all)
            ground += !ai->flying;
        // Flying creatures are left out of the count because they do not walk on the mesh. A
        // ground creature that the crowd did not accept makes the two numbers differ.
        EXPECT_EQ(world.crowd()->activeCount(), ground) << "every ground creature is an agent";
        EXPECT_FALSE(Log::capture().contains("stands where no creature can walk"));
        EXPECT_FALSE(Log::capture().contains("not found"));
        rt->stepSeconds(3.0);
        // The list is fetched again after three seconds of movement. A height of 6 or less means
        // the creature has walked or sunk into the lake.
        for (EnemyAI* ai : creatures())
            EXPECT_GT(ai->transform().position().y, 6.0f) << ai->gameObject().path() << " is in the lake";
    }
}

TEST_F(CreaturesScene, EveryKindWearsItsOwnModelAndIsHeardWhereItStands) {
    // Maps each kind to the model its figure must name. The two are not always the same word: a
    // beetle uses the model Insect.
    const std::map<std::string, std::string> models = {
        {"rabbit", "Rabbit"}, {"deer", "Deer"},     {"fox", "Fox"},
        {"wolf", "Wolf"},     {"boar", "Boar"},     {"bear", "Bear"},
        {"snake", "Snake"},   {"beetle", "Insect"}, {"rival bird", "RivalBird"}};
    std::set<std::string> seen;
    // No single quest has to show all nine kinds; these five together must.
    for (int quest : {8, 17, 20, 27, 29}) {
        SCOPED_TRACE(quest);
        start(quest);
        for (EnemyAI* ai : creatures()) {
            SCOPED_TRACE(ai->gameObject().path());
            seen.insert(ai->kind);
            auto* figure = ai->gameObject().getComponentInChildren<ModelRenderer>(true);
            ASSERT_TRUE(figure);
            ASSERT_TRUE(models.count(ai->kind)) << ai->kind;
            EXPECT_EQ(figure->model, models.at(ai->kind));
            EXPECT_TRUE(figure->loadedModel()) << "drawn as the placeholder";
            auto* voice = ai->gameObject().getComponent<AudioSource>();
            ASSERT_TRUE(voice);
            EXPECT_EQ(voice->spatialBlend, 1.0f);
            // The sound checks place a listener around the creature, with +X as its right-hand
            // side.
            glm::vec3 at = ai->transform().position(), right(1, 0, 0);
            EXPECT_EQ(voice->placementFor(at, right).gain, 1.0f);
            // Volume must fall with distance: full at the creature, below half at 60 percent of
            // maxDistance, and zero one metre beyond it.
            EXPECT_LT(voice->placementFor(at + glm::vec3(voice->maxDistance * 0.6f, 0, 0), right).gain, 0.5f);
            // The listener is moved toward -X, which puts the creature on its right, so the pan
            // must be positive.
            EXPECT_GT(voice->placementFor(at + glm::vec3(-voice->minDistance * 2, 0, 0), right).pan, 0.0f)
                << "a creature on the right is heard on the right";
            EXPECT_EQ(voice->placementFor(at + glm::vec3(0, 0, voice->maxDistance + 1), right).gain, 0.0f);
        }
    }
    // Each kind in the set was found in the map above, so equal sizes mean that none of the nine
    // is missing.
    EXPECT_EQ(seen.size(), models.size()) << "every kind met";
}

// Exactly the required number of foxes is killed, so the quest must finish without a kill to
// spare.
TEST_F(CreaturesScene, AKillQuestIsFinishedByItsKills) {
    start(8);
    QuestManager& qm = *QuestManager::ins;
    int needed = qm.KillsInLevel[8];
    std::vector<EnemyAI*> foxes = creatures();
    ASSERT_GE(static_cast<int>(foxes.size()), needed);
    for (int i = 0; i < needed; ++i)
        foxes[i]->Damage(1000, Attacker::Player);
    // A kill is counted about five seconds after the death, so the wait has to be longer than
    // that. The success panel follows within two more seconds.
    rt->stepSeconds(5.2);
    EXPECT_EQ(qm.enemyDead, needed);
    rt->stepSeconds(2.0);
    EXPECT_TRUE(rt->engine().findByPath("Canvas/Results/SuccessPanel")->activeInHierarchy());
}

TEST_F(CreaturesScene, EachQuestsSpawnerSendsItsKindsUntilItsLimit) {
    start(24);
    // Spawn() is called directly below, so the test does not have to wait for the spawner's
    // period.
    spawnEnemy* s = rt->engine().findByPath("Creatures/Quest24/Spawner")->getComponent<spawnEnemy>();
    ASSERT_FALSE(s->enemy.empty());
    for (const Template& t : s->enemy)
        EXPECT_TRUE(t.asset) << t.name;
    for (const Ref<Transform>& p : s->spawnPoints)
        EXPECT_TRUE(p);
    // Children that the spawner already has are taken as the starting count, so the check measures
    // just the copies added.
    std::size_t before = s->transform().childCount();
    // Two calls more than the limit: with a limit of 3, five calls would add three children, and
    // the last two must add nothing because stopEnemy is set by then.
    for (int i = 0; i < s->SpawnLimit + 2; ++i)
        s->Spawn();
    EXPECT_EQ(s->transform().childCount(), before + s->SpawnLimit);
    EXPECT_TRUE(spawnEnemy::stopEnemy);
}

} // namespace
} // namespace talon::test

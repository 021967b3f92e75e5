// The creatures and the quest: a blow hurts the bird through PlayerHealth, a bird that
// goes down is forgotten by every creature, and every death counts as a kill with coins.
#include <gtest/gtest.h>

#include "game/combat/PlayerHealth.h"
#include "game/quests/QuestManager.h"
#include "platform/core/Engine.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/store/CurrencyStore.h"
#include "platform/ui/Button.h"
#include "tests/game/quests/QuestFixture.h"

namespace talon::test {
namespace {

// A small made-up quest links three parts: EnemyAI, the bird's PlayerHealth and QuestManager.
// open() builds the content, starts the runtime on it, confirms the instructions and puts the bird
// on flat terrain; creatures are added after that, because bird() needs QuestManager::ins. The
// tests then let time pass and read health, targets, kills and coins. Content is declared before
// the runtime, so it is destroyed after it.
struct EnemyHooks : ::testing::Test {
    std::unique_ptr<QuestContent> content;
    std::unique_ptr<Runtime> rt;
    void open(int kills) {
        QuestFixtureSetup setup;
        // One quest whose second number is the kills it needs; the tests that are not about kills
        // pass 0.
        setup.requirements = {{0, kills, 0, 0}};
        content = std::make_unique<QuestContent>(setup);
        rt = std::make_unique<Runtime>(content->options());
        ASSERT_TRUE(rt->start("GamePlay"));
        rt->step(1);
        ASSERT_TRUE(
            rt->engine().findByPath("Canvas/InstructionPanel/Confirm")->getComponent<ui::Button>()->click());
        bird().transform().setPosition({0, 0, 0});
        GameObject& field = rt->engine().createObject("Terrain");
        // Starting at -64 with a size of 128, the terrain is centred on the bird at the origin, so
        // creatures placed at 30 and -30 still stand on it.
        field.transform().setPosition({-64, 0, -64});
        TerrainCollider& t = field.addComponent<TerrainCollider>();
        t.resolution = 33;
        t.size = {128, 128};
    }
    GameObject& bird() { return *QuestManager::ins->Player; }
    PlayerHealth& health() { return *bird().getComponent<PlayerHealth>(); }
    EnemyAI& creature(const std::string& name, glm::vec3 at, int hp = 50) {
        GameObject& go = rt->engine().createObject(name);
        go.setTag("Respawn");
        go.transform().setPosition(at);
        // Health and damage are set before attach, so the creature starts with these values.
        auto ai = std::make_unique<EnemyAI>();
        ai->health = hp;
        ai->damage = 7;
        return static_cast<EnemyAI&>(go.attach(std::move(ai)));
    }
};

TEST_F(EnemyHooks, ABlowTakesTheCreaturesDamageFromTheBird) {
    open(0);
    health().healthRegen = 0.0f; // only the blows change the health here
    float before = health().currentHealth;
    EnemyAI& wolf = creature("Wolf", {2, 0, 0});
    rt->stepSeconds(3.0);
    ASSERT_EQ(wolf.currentTarget.get(), &bird());
    float lost = before - health().currentHealth;
    EXPECT_GT(lost, 0.0f);
    // The number of blows in three seconds is left open. Any whole number of them takes a multiple
    // of 7, such as 14 or 21, while a loss of 10 would leave 3. Zero is a multiple as well, hence
    // the check above.
    EXPECT_FLOAT_EQ(std::fmod(lost, 7.0f), 0.0f);
}

// Two living creatures pick the bird as their target by themselves. The third is tagged Dead and
// given the target by hand, as a control that must keep it.
TEST_F(EnemyHooks, ABirdGoingDownClearsTheTargetOfEveryLivingCreature) {
    open(0);
    EnemyAI& a = creature("Wolf", {2, 0, 0});
    EnemyAI& b = creature("Snake", {-2, 0, 1});
    EnemyAI& body = creature("Body", {0, 0, 3});
    rt->stepSeconds(1.0);
    ASSERT_EQ(a.currentTarget.get(), &bird());
    ASSERT_EQ(b.currentTarget.get(), &bird());
    body.gameObject().setTag("Dead");
    body.currentTarget = &bird();
    // Stands for the bird going down; the targets must be cleared within this call, before another
    // frame runs.
    QuestManager::ins->TagPlayer(false);
    EXPECT_EQ(a.currentTarget.get(), nullptr);
    EXPECT_EQ(b.currentTarget.get(), nullptr);
    EXPECT_EQ(body.currentTarget.get(), &bird()) << "only creatures tagged Respawn";
    float after = health().currentHealth;
    // Four seconds give the creatures time to strike or choose again. Unchanged health and an
    // empty target show that they did neither.
    rt->stepSeconds(4.0);
    EXPECT_FLOAT_EQ(health().currentHealth, after);
    EXPECT_EQ(a.currentTarget.get(), nullptr);
}

// The quest needs two kills, so the first must count and pay without finishing it, and the second
// must finish it.
TEST_F(EnemyHooks, EveryDeathCountsAKillWithItsCoinsAndCanFinishTheQuest) {
    open(2);
    QuestManager& qm = *QuestManager::ins;
    EnemyAI& a = creature("Hare", {30, 0, 0});
    EnemyAI& b = creature("Deer", {-30, 0, 0});
    // The starting balance is kept, so the check is on the coins gained, whatever the store held
    // before.
    int coins = rt->currency().balance(CurrencyStore::coins);
    a.Damage(50, Attacker::Player);
    // Checked on both sides of the five-second mark: at 4.9 s the creature is already tagged Dead
    // but not yet counted, and at 5.1 s it is.
    rt->stepSeconds(4.9);
    EXPECT_EQ(qm.enemyDead, 0);
    EXPECT_TRUE(a.gameObject().compareTag("Dead"));
    rt->stepSeconds(0.2);
    EXPECT_EQ(qm.enemyDead, 1);
    EXPECT_EQ(qm.currentScore, 150);
    EXPECT_EQ(rt->currency().balance(CurrencyStore::coins), coins + 150);
    EXPECT_FALSE(qm.temp);
    // Blows of 20 and 30 add up to the full health of 50. They come from Attacker::AI, not the
    // player, and the death must still count as a kill.
    b.Damage(20, Attacker::AI);
    b.Damage(30, Attacker::AI);
    rt->stepSeconds(5.1);
    EXPECT_EQ(qm.enemyDead, 2);
    EXPECT_TRUE(qm.temp) << "the second kill met the quest's requirement";
    rt->stepSeconds(2.0);
    EXPECT_TRUE(rt->engine().findByPath("Canvas/SuccessPanel")->activeInHierarchy());
}

} // namespace
} // namespace talon::test

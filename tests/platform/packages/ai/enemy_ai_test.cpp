/*
 * Runs creatures in a real engine, one frame of 1/60 s at a time, and checks how they notice,
 * chase, strike, flee and die; the object pool is tested at the end. The fixture lays out flat
 * terrain and swaps the static attack and death hooks of EnemyAI for functions that write
 * time-stamped entries into its logs. A test places birds and creatures, moves time on with
 * seconds() or until(), and compares states, positions and log times. The hooks are shared by the
 * whole process, so TearDown puts the old ones back.
 */
#include "platform/packages/ai/EnemyAI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/packages/MinimapIcon.h"
#include "platform/packages/ai/CreatureWorld.h"
#include "platform/packages/ai/ObjectPool.h"
#include "platform/physics/Collider.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/ModelRenderer.h"

namespace talon::test {
namespace {

struct Blow {
    double time;
    std::string target;
    float damage;
};

// recordBlow and recordDeath are free functions that cannot see the fixture, so SetUp points these
// at the running test's vectors before it installs the hooks.
std::vector<Blow>* blows = nullptr;
std::vector<double>* counted = nullptr;

void recordBlow(EnemyAI&, GameObject& target, float damage) {
    blows->push_back({Time::time(), target.name(), damage});
}
void recordDeath(EnemyAI*) {
    counted->push_back(Time::time());
}

// Creatures on a flat, open field of 128 m around the origin, and a bird.
struct CreatureTest : ::testing::Test {
    Engine engine;
    std::vector<Blow> blowLog;
    std::vector<double> deathLog;
    EnemyAI::AttackHook savedAttack = EnemyAI::attackLanded;
    EnemyAI::DeathHook savedDeath = EnemyAI::deathCounted;
    static constexpr float dt = 1.0f / 60.0f;

    void SetUp() override {
        Random::seed(7);
        Log::capture().clear();
        blows = &blowLog;
        counted = &deathLog;
        EnemyAI::attackLanded = &recordBlow;
        EnemyAI::deathCounted = &recordDeath;
        GameObject& field = engine.createObject("Terrain");
        // The position is the corner of the field: -64 + 128 = 64, so it spans -64 to 64 on x and
        // z. With 33 points a side, neighbours are 128 / 32 = 4 m apart.
        field.transform().setPosition({-64, 0, -64});
        TerrainCollider& t = field.addComponent<TerrainCollider>();
        t.resolution = 33;
        t.size = {128, 128};
    }
    // Runs before the members are destroyed. The logs go before the engine, which is declared
    // first, so a hook left in place could write into a vector that is gone.
    void TearDown() override {
        EnemyAI::attackLanded = savedAttack;
        EnemyAI::deathCounted = savedDeath;
    }
    void seconds(double s) {
        // Rounds up to whole frames: 0.5 s gives 30. The small subtraction keeps a quotient a hair
        // above a whole number from costing one frame more.
        for (int i = 0, n = static_cast<int>(std::ceil(s / dt - 1e-6)); i < n; ++i)
            engine.runFrame(dt);
    }
    // Runs frames until the condition holds; the seconds it took, or -1.
    double until(const std::function<bool()>& cond, double max) {
        double start = Time::time();
        // The condition is checked after a frame, not before, so even one that holds at the call
        // takes a frame and gives a time above 0. That is why callers can test for success with
        // "greater than 0".
        for (int i = 0; i < static_cast<int>(max / dt); ++i) {
            engine.runFrame(dt);
            if (cond()) return Time::time() - start;
        }
        return -1.0;
    }
    GameObject& bird(glm::vec3 at) {
        GameObject& b = engine.createObject("Bird");
        b.setTag("Player");
        b.transform().setPosition(at);
        return b;
    }
    EnemyAI& creature(const std::string& name, glm::vec3 at, bool prey, int health = 100) {
        GameObject& go = engine.createObject(name);
        go.setTag("Respawn");
        go.transform().setPosition(at);
        // The values go in before attach because the creature is checked there: the test with
        // health -5 finds its log line straight after this call, with no frame run.
        auto c = std::make_unique<EnemyAI>();
        c->flees = prey;
        c->health = health;
        c->damage = 12;
        c->attackReach = 1.8f;
        c->attackInterval = 1.5f;
        return static_cast<EnemyAI&>(go.attach(std::move(c)));
    }
    static float flat(const glm::vec3& a, const glm::vec3& b) {
        return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
    }
};

// 30 - 10 leaves 20; 0 and -5 change nothing, so a negative amount does not heal; 25 is more than
// the 20 left, and health stops at 0 instead of -5.
TEST_F(CreatureTest, DamageLowersHealthAndKillsAtZeroOnly) {
    EnemyAI& ai = creature("Wolf", {0, 0, 0}, false, 30);
    MinimapIcon& dot = ai.gameObject().addComponent<MinimapIcon>();
    EXPECT_EQ(EnemyAI::of(ai.gameObject()), &ai);
    EXPECT_EQ(EnemyAI::of(bird({50, 0, 0})), nullptr);
    ai.Damage(10, Attacker::Player);
    EXPECT_EQ(ai.health, 20);
    EXPECT_EQ(ai.state, CreatureState::Hit);
    ai.Damage(0, Attacker::Player);
    ai.Damage(-5, Attacker::AI);
    EXPECT_EQ(ai.health, 20);
    ai.Damage(25, Attacker::NonAITarget);
    EXPECT_EQ(ai.health, 0);
    EXPECT_TRUE(ai.isDead());
    EXPECT_FALSE(dot.enabled()) << "a body leaves the map";
    ai.Damage(10, Attacker::Player);
    EXPECT_EQ(ai.health, 0);
    // Only one death sequence for one creature.
    EXPECT_EQ(engine.system<CreatureWorld>().dyingCount(), 1u);
}

// Both delays run from the moment the body lies still, not from the killing blow. On the ground
// the two moments are the same; a flyer first has to fall 6 m.
TEST_F(CreatureTest, DeathTagsTheBodyAfterHalfASecondAndCountsFourAndAHalfSecondsLater) {
    struct Case {
        const char* name;
        bool flying;
        float height;
    };
    const Case cases[] = {{"on the ground", false, 0.0f}, {"a flyer 6 m up", true, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deathLog.clear();
        EnemyAI& ai = creature(c.name, {0, c.height, 0}, false, 40);
        ai.flying = c.flying;
        seconds(0.1);
        double killed = Time::time();
        ai.Damage(100, Attacker::Player);
        double rested = killed;
        if (c.flying) {
            EXPECT_TRUE(ai.gameObject().compareTag("Respawn"));
            double fall = until([&] { return ai.bodyAtRest(); }, 5.0);
            ASSERT_GT(fall, 0.0);
            rested = Time::time();
            EXPECT_NEAR(ai.transform().position().y, 0.0f, 1e-4f);
        }
        double tagged = until([&] { return ai.gameObject().compareTag("Dead"); }, 2.0);
        EXPECT_NEAR(Time::time() - rested, 0.5, 2 * dt) << tagged;
        EXPECT_TRUE(deathLog.empty());
        until([&] { return !deathLog.empty(); }, 6.0);
        ASSERT_EQ(deathLog.size(), 1u);
        // 0.5 s to the tag plus 4.5 s more makes 5.0 s after rest. The six further seconds show
        // that the death is counted once.
        EXPECT_NEAR(deathLog[0] - rested, 5.0, 4 * dt);
        seconds(6.0);
        EXPECT_EQ(deathLog.size(), 1u);
    }
}

// The count does not hang on the creature's object, which is destroyed after 1 s. Ten seconds of
// frames at time scale 0 add nothing; 1.0 + 4.5 = 5.5 s of running time is past the 5 s needed.
TEST_F(CreatureTest, ADeathCountsEvenWhenTheBodyIsGoneButNotWhileTimeIsFrozen) {
    EnemyAI& ai = creature("Hare", {0, 0, 0}, true, 10);
    seconds(0.1);
    ai.Damage(10, Attacker::Player);
    seconds(1.0);
    engine.destroy(ai.gameObject());
    Time::setTimeScale(0.0f);
    seconds(10.0);
    EXPECT_TRUE(deathLog.empty());
    Time::setTimeScale(1.0f);
    seconds(4.5);
    EXPECT_EQ(deathLog.size(), 1u);
}

TEST_F(CreatureTest, AnEnemyChasesABirdOnTheGroundStopsAtItsReachAndStrikesAtItsRhythm) {
    GameObject& b = bird({0, 0, 0});
    EnemyAI& wolf = creature("Wolf", {12, 0, 0}, false);
    wolf.transform().setForward({-1, 0, 0});
    double reached = until([&] { return wolf.state == CreatureState::Attack; }, 10.0);
    ASSERT_GT(reached, 0.0);
    EXPECT_EQ(wolf.currentTarget.get(), &b);
    seconds(6.0);
    float d = flat(wolf.transform().position(), b.transform().position());
    // With a reach of 1.8 m the wolf must end up between 0.9 and 1.8 m from the bird.
    EXPECT_LE(d, wolf.attackReach);
    EXPECT_GT(d, wolf.attackReach * 0.5f) << "it stops at its reach, not on top of the bird";
    ASSERT_GE(blowLog.size(), 4u);
    for (std::size_t i = 1; i < blowLog.size(); ++i)
        EXPECT_NEAR(blowLog[i].time - blowLog[i - 1].time, 1.5, 2 * dt);
    EXPECT_EQ(blowLog[0].target, "Bird");
    EXPECT_FLOAT_EQ(blowLog[0].damage, 12.0f);
}

TEST_F(CreatureTest, APackTakesTurnsAtTheBirdThreeAtATime) {
    GameObject& b = bird({0, 0, 0});
    std::vector<EnemyAI*> pack;
    for (int i = 0; i < 6; ++i) {
        // 1.047 rad is about 60 degrees, so six wolves stand evenly on a circle of 8 m. Hearing
        // reaches 12 m, so they notice the bird whichever way they face.
        float a = i * 1.047f;
        pack.push_back(&creature("Wolf", {8 * std::cos(a), 0, 8 * std::sin(a)}, false));
        pack.back()->hearingRadius = 12.0f;
    }
    int most = 0;
    for (int f = 0; f < 8 * 60; ++f) {
        engine.runFrame(dt);
        int striking = 0;
        for (EnemyAI* w : pack)
            striking += w->state == CreatureState::Attack;
        most = std::max(most, striking);
    }
    // Equality checks two things: the limit is not passed, and it is reached. Wolves that wait
    // their turn must still close in from 8 m to under 1.8 * 3 = 5.4 m.
    EXPECT_EQ(most, EnemyAI::maxAttackers);
    for (EnemyAI* w : pack)
        EXPECT_LT(flat(w->transform().position(), b.transform().position()), w->attackReach * 3.0f);
}

TEST_F(CreatureTest, ClearedTargetOrABirdOutOfReachStopsTheAttack) {
    struct Case {
        const char* name;
        std::function<void(EnemyAI&, GameObject&)> act;
    };
    const Case cases[] = {
        {"target cleared and bird untagged",
         [](EnemyAI& ai, GameObject& b) {
             b.setTag("Untagged");
             ai.currentTarget.reset();
         }},
        {"bird flies up",
         [](EnemyAI&, GameObject& b) {
             b.transform().setPosition({0, 12, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& b = bird({0, 0, 0});
        EnemyAI& wolf = creature("Wolf", {3, 0, 0}, false);
        ASSERT_GT(until([&] { return !blowLog.empty(); }, 10.0), 0.0);
        c.act(wolf, b);
        std::size_t before = blowLog.size();
        seconds(0.5); // a blow already wound up may still be missed, never landed
        std::size_t settled = blowLog.size();
        EXPECT_LE(settled - before, 0u);
        // 5 s is more than three attack intervals of 1.5 s, so a wolf that had not stopped would
        // have time to strike again.
        seconds(5.0);
        EXPECT_EQ(blowLog.size(), settled);
        engine.destroyImmediate(b);
        engine.destroyImmediate(wolf.gameObject());
        blowLog.clear();
    }
}

TEST_F(CreatureTest, PreyFleesABirdThatLandsNearAndCalmsDownLater) {
    EnemyAI& hare = creature("Hare", {0, 0, 0}, true);
    hare.runSpeed = 6.0f;
    hare.calmDelay = 3.0f;
    seconds(1.0);
    GameObject& b = bird({0, 40, 5}); // high overhead: no alarm
    seconds(1.0);
    EXPECT_NE(hare.state, CreatureState::Flee);
    b.transform().setPosition({0, 0, 5});
    ASSERT_GT(until([&] { return hare.state == CreatureState::Flee; }, 1.0), 0.0);
    seconds(2.0);
    EXPECT_GT(flat(hare.transform().position(), b.transform().position()), 12.0f);
    double calm = until([&] { return hare.state != CreatureState::Flee; }, 20.0);
    EXPECT_GT(calm, 0.0);
    EXPECT_EQ(hare.currentTarget.get(), nullptr);
}

// The bird is 15 m off, far past the 2 m of hearing, and only the first deer faces it. The others,
// up to 6 m from the first, learn of it through the alarm passed on within packRadius.
TEST_F(CreatureTest, TheHerdRunsWithTheOneThatSawTheBird) {
    std::vector<EnemyAI*> herd;
    for (int i = 0; i < 4; ++i) {
        EnemyAI& deer = creature("Deer", {2.0f * i, 0, 0}, true);
        deer.packRadius = 15.0f;
        deer.hearingRadius = 2.0f;
        deer.transform().setForward(i == 0 ? glm::vec3(0, 0, 1) : glm::vec3(0, 0, -1));
        herd.push_back(&deer);
    }
    bird({0, 0, 15});
    seconds(0.2);
    for (EnemyAI* d : herd)
        EXPECT_EQ(d->state, CreatureState::Flee);
}

TEST_F(CreatureTest, SightNeedsAClearViewOverTheGroundButHearingDoesNot) {
    TerrainCollider& t = *engine.findObjectOfType<TerrainCollider>();
    t.heights.assign(33 * 33, 0.0f);
    // Point 16 of 33 lies at -64 + 16 * 4 = 0, so the ridge is 6 m high at x = 0 and slopes to the
    // ground at x = -4 and 4.
    for (int iz = 0; iz < 33; ++iz)
        t.heights[iz * 33 + 16] = 6.0f; // a ridge along x = 0
    t.refresh();
    EnemyAI& hare = creature("Hare", {-12, 0, 0}, true);
    // The bird is 24 m away, then about 14 m, both past this radius, so sight alone decides.
    hare.hearingRadius = 5.0f;
    hare.transform().setForward({1, 0, 0});
    GameObject& b = bird({12, 0.5f, 0});
    seconds(1.0);
    EXPECT_NE(hare.state, CreatureState::Flee) << "the ridge hides the bird";
    b.transform().setPosition({0, 6.5f, 0});
    seconds(0.2);
    EXPECT_EQ(hare.state, CreatureState::Flee);
}

TEST_F(CreatureTest, ARivalBirdChasesTheBirdThroughTheAirAndStrikes) {
    GameObject& b = bird({0, 20, 0});
    EnemyAI& rival = creature("Rival", {20, 14, 0}, false);
    rival.flying = true;
    rival.sightRadius = 45.0f;
    rival.runSpeed = 12.0f;
    rival.transform().setForward({-1, 0, 0});
    ASSERT_GT(until([&] { return !blowLog.empty(); }, 10.0), 0.0);
    // A strike needs the bird, at 20 m, within 1.8 m in all three dimensions, so the rival must
    // have climbed from 14 m to at least 18.2 m.
    EXPECT_GT(rival.transform().position().y, 15.0f) << "it fought in the air";
    EXPECT_LE(glm::length(rival.transform().position() - b.transform().position()), rival.attackReach);
}

TEST_F(CreatureTest, BadKindsAndPositionsAreLoggedAndKeptOut) {
    // The check runs on attach, so the log line and the missing tag show at once. The object
    // itself is gone after the next frame, and this reference with it.
    EnemyAI& bad = creature("Broken", {0, 0, 0}, true, -5);
    EXPECT_TRUE(Log::capture().contains("health -5 is not positive"));
    EXPECT_FALSE(bad.gameObject().compareTag("Respawn"));
    engine.runFrame(dt);
    EXPECT_EQ(engine.findByName("Broken"), nullptr);

    GameObject& ghost = engine.createObject("Ghost");
    ghost.setActive(false);
    engine.createObject("Figure", &ghost.transform()).addComponent<ModelRenderer>().model = "NoSuchCreature";
    ghost.addComponent<EnemyAI>();
    ghost.setActive(true);
    EXPECT_TRUE(Log::capture().contains("model 'NoSuchCreature' does not load"));
    EXPECT_TRUE(ghost.getComponent<EnemyAI>()->isActiveAndEnabled()) << "it plays on as a placeholder";

    EnemyAI& ai = creature("Hare", {4, 0, 4}, true);
    seconds(0.2);
    ai.transform().setPosition({NAN, 0, 0});
    seconds(0.2);
    EXPECT_TRUE(isFinite(ai.transform().position()));
    EXPECT_TRUE(Log::capture().contains("not finite"));
}

// While a is in use, asking again gives a new object; once a is given back, the next spawn returns
// it with a new pose.
TEST(ObjectPoolTest, SpawnsAtThePoseAndReusesWhatWasGivenBack) {
    Engine engine;
    GameObject& proto = engine.createObject("Spark");
    proto.setActive(false);
    Template spark{"Spark", nullptr, Ref<GameObject>(&proto)};
    glm::quat turn = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    GameObject* a = ObjectPool::Spawn(spark, {1, 2, 3}, turn);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform().position(), glm::vec3(1, 2, 3));
    GameObject* b = ObjectPool::Spawn(spark, {0, 0, 0}, turn);
    EXPECT_NE(a, b);
    ObjectPool::Despawn(*a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(ObjectPool::freeCount(spark), 1);
    GameObject* c = ObjectPool::Spawn(spark, {5, 0, 5}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(c, a);
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(c->transform().position(), glm::vec3(5, 0, 5));

    // The delay is 1 s: after 30 frames (0.5 s) b is still out, after 70 (about 1.17 s) it is
    // back. By then a is in use again as c, so one object is free.
    ObjectPool::Despawn(*b, 1.0f);
    for (int i = 0; i < 30; ++i)
        engine.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(b->activeSelf());
    for (int i = 0; i < 40; ++i)
        engine.runFrame(1.0f / 60.0f);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(ObjectPool::freeCount(spark), 1);

    EXPECT_EQ(ObjectPool::Spawn(Template{}, {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(ObjectPool::Spawn(spark, {NAN, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
}

} // namespace
} // namespace talon::test

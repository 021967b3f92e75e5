// Spawners, timed activators, target marks, carried bodies, bullets and timed removal.
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/ActiveEnemyAfterTime.h"
#include "game/combat/Bullet.h"
#include "game/combat/DestroyObjectC.h"
#include "game/combat/EnemyPickedCheck.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/spawnEnemy.h"
#include "game/quests/QuestManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace talon::test {
namespace {

// Hand-built scenes drive one component at a time through simulated time. A test creates its
// objects on its own Engine, sets the component's public fields, runs fixed frames of 0.02 s and
// then reads back children, flags, positions or the captured log. The spawner helpers work as a
// chain: a prototype becomes a Template, the spawner copies from it, and the copies are counted as
// the spawner's children. The flag spawnEnemy::stopEnemy is static, so it is shared by all
// spawners and outlives a single test's engine.
struct Components : ::testing::Test {
    Engine engine;
    static constexpr float dt = 0.02f;
    void SetUp() override {
        // A fixed seed makes random picks repeat from run to run. The log is emptied so that a
        // later contains() check cannot match a message from an earlier test.
        Random::seed(3);
        Log::capture().clear();
    }
    // Rounds to the nearest whole frame, so 14.9 s runs 745 frames and 0.0 s runs none. The tests
    // leave a margin of several frames around a deadline, which keeps them clear of float drift.
    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(std::lround(s / dt)); i < n; ++i)
            engine.runFrame(dt);
    }
    GameObject& object(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
        GameObject& go = engine.createObject(name);
        go.transform().setPosition(at);
        return go;
    }
    // A prototype to spawn from, kept under an inactive root as scenes keep them, with
    // a disabled capsule on a child.
    Template prototype(const std::string& name, const std::string& tag) {
        // The first call in a test makes the root, and later calls hang their prototypes under the
        // same one.
        GameObject* root = engine.findByName("Prototypes", true);
        if (!root) {
            root = &object("Prototypes");
            root->setActive(false);
        }
        GameObject& go = engine.createObject(name, &root->transform());
        go.setTag(tag);
        GameObject& body = engine.createObject("Body", &go.transform());
        // Starts disabled so that a capsule found enabled on a copy must have been switched on
        // after the copying.
        body.addComponent<CapsuleCollider>().setEnabled(false);
        // The asset stays null: this template points at a live object in the scene as its source.
        return Template{name, nullptr, Ref<GameObject>(&go)};
    }
    spawnEnemy& spawner(const std::string& name, std::vector<Template> enemies, float period, int limit) {
        GameObject& go = object(name);
        GameObject& point = object(name + "Point", {3, 0, 4});
        // The fields are filled before attach, so the component has its list, period and limit
        // from its first callback on.
        auto s = std::make_unique<spawnEnemy>();
        s->enemy = std::move(enemies);
        s->spawnTime = period;
        s->spawnPoints = {Ref<Transform>(&point.transform())};
        s->SpawnLimit = limit;
        return static_cast<spawnEnemy&>(go.attach(std::move(s)));
    }
    // Copies are parented to the spawner, so its child count is the number spawned. The spawn
    // point is a separate object and does not add to it.
    static int spawned(const spawnEnemy& s) { return static_cast<int>(s.transform().childCount()); }
};

// With a period of 15 s the checks fall at 14.9, 15.1, 29.9 and 30.1 s, just before and after the
// first two deadlines. This shows that nothing is spawned at time zero and that the rhythm does
// not drift after the first copy.
TEST_F(Components, SpawnerStartsAfterItsPeriodAndKeepsItsRhythm) {
    spawnEnemy& s = spawner("Spawner", {prototype("Hare", "Respawn")}, 15.0f, 0);
    seconds(14.9);
    EXPECT_EQ(spawned(s), 0);
    seconds(0.2);
    ASSERT_EQ(spawned(s), 1);
    GameObject& first = s.transform().child(0)->gameObject();
    // The prototype sits under an inactive root, but its copy must be active and stand at the
    // spawn point, not where the prototype was.
    EXPECT_TRUE(first.activeSelf());
    EXPECT_EQ(first.transform().position(), glm::vec3(3, 0, 4));
    seconds(14.8);
    EXPECT_EQ(spawned(s), 1);
    seconds(0.2);
    EXPECT_EQ(spawned(s), 2);
    // A limit of 0 never stops.
    seconds(15.0 * 10);
    // By now 180.1 s have passed, which holds twelve whole periods of 15 s.
    EXPECT_EQ(spawned(s), 12);
    EXPECT_FALSE(spawnEnemy::stopEnemy);
}

// A reaches its limit of 3 at about 3 s and raises the shared flag, which also halts B, although
// B's own limit is 10.
TEST_F(Components, TheFirstSpawnerAtItsExactLimitStopsThemAll) {
    spawnEnemy& a = spawner("A", {prototype("Wolf", "Respawn")}, 1.0f, 3);
    spawnEnemy& b = spawner("B", {prototype("Snake", "Respawn")}, 1.0f, 10);
    seconds(3.1);
    EXPECT_EQ(spawned(a), 3);
    EXPECT_TRUE(spawnEnemy::stopEnemy);
    // The sum is compared because B's count at the stop depends on which of the two spawners ran
    // first in that frame.
    int total = spawned(a) + spawned(b);
    seconds(10.0);
    EXPECT_EQ(spawned(a) + spawned(b), total);
    // A spawner that starts later clears the flag for all.
    spawner("C", {prototype("Deer", "Respawn")}, 1.0f, 0);
    seconds(1.1);
    EXPECT_FALSE(spawnEnemy::stopEnemy);
    // A had 3 copies at the stop, so total - 3 is B's count at that moment. A larger count now
    // means that B has resumed.
    EXPECT_GT(spawned(b), total - 3);
}

// Both conditions must hold, the quest number and the tag. The last two cases each break one of
// them: quest 19 with the right tag, and quest 20 with another tag.
TEST_F(Components, InsectsOfTheSwarmQuestsGetTheirCapsuleEnabled) {
    struct Case {
        int quest;
        const char* tag;
        bool enabled;
    };
    const Case cases[] = {
        {20, "insect", true}, {21, "insect", true}, {19, "insect", false}, {20, "Respawn", false}};
    GameObject& qmObject = object("QuestManager");
    QuestManager& qm = qmObject.addComponent<QuestManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quest) + " " + c.tag);
        // The quest is set before the spawner's first period ends, so the copy is made under the
        // quest of this case.
        qm.currentQuest = c.quest;
        spawnEnemy& s = spawner("S", {prototype("Beetle", c.tag)}, 1.0f, 0);
        seconds(1.1);
        ASSERT_EQ(spawned(s), 1);
        GameObject& beetle = s.transform().child(0)->gameObject();
        EXPECT_EQ(beetle.getComponentInChildren<CapsuleCollider>()->enabled(), c.enabled);
        // Removed at once, so that this spawner does not go on spawning during the next case.
        engine.destroyImmediate(s.gameObject());
    }
}

TEST_F(Components, SpawnerWithEmptyListsLogsAndSpawnsNothing) {
    spawnEnemy& s = spawner("Empty", {}, 1.0f, 0);
    // The helper always adds one spawn point, so it has to be taken out again to leave both lists
    // empty. This happens before the first period of 1 s is over.
    s.spawnPoints.clear();
    seconds(3.1);
    EXPECT_EQ(spawned(s), 0);
    EXPECT_TRUE(Log::capture().contains("spawnEnemy: Empty has no enemy"));
}

// With Activetime at 5 s the creatures come on at about 5, 10 and 15 s. The final check at 40 s
// lets several more periods pass after the list has run out, and the count must stay at 3.
TEST_F(Components, ActivatorSwitchesCreaturesOnOneByOneThenIdles) {
    GameObject& go = object("Activator");
    auto a = std::make_unique<ActiveEnemyAfterTime>();
    a->Activetime = 5.0f;
    std::vector<GameObject*> creatures;
    for (const char* n : {"A", "B", "C"}) {
        GameObject& c = object(n);
        c.setActive(false);
        // Plain pointers are kept here because the activator, with its own list, is moved into the
        // scene below.
        creatures.push_back(&c);
        a->Enemy.emplace_back(&c);
    }
    go.attach(std::move(a));
    auto activeCount = [&] {
        int n = 0;
        for (GameObject* c : creatures)
            n += c->activeSelf();
        return n;
    };
    const std::pair<double, int> timeline[] = {{4.9, 0}, {5.1, 1}, {9.9, 1}, {10.1, 2}, {15.1, 3}, {40.0, 3}};
    double at = 0.0;
    for (auto [t, n] : timeline) {
        // The timeline holds absolute times, so each step runs just the difference: 4.9 s, then
        // 0.2 s, then 4.8 s and so on.
        seconds(t - at);
        at = t;
        EXPECT_EQ(activeCount(), n) << "at " << t << " s";
    }
    EXPECT_TRUE(creatures[0]->activeSelf() && creatures[1]->activeSelf());
}

// EnableTarget returns the new state of the mark: the first call shows the icon and gives true,
// the second hides it and gives false.
TEST_F(Components, EnableTargetTogglesTwiceAndTheIconFacesTheCamera) {
    GameObject& cam = object("MainCamera", {0, 5, -10});
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    GameObject& wolf = object("Wolf", {0, 0, 10});
    GameObject& icon = engine.createObject("Icon", &wolf.transform());
    icon.transform().setLocalPosition({0, 2, 0});
    icon.setActive(false);
    EnemyTarget& t = wolf.addComponent<EnemyTarget>();
    t.TargetIcon = &icon;
    EXPECT_TRUE(t.EnableTarget());
    EXPECT_TRUE(icon.activeSelf());
    // The icon's direction is checked after a frame, not straight after the call.
    engine.runFrame(dt);
    glm::vec3 toCam = glm::normalize(cam.transform().position() - icon.transform().position());
    // A dot product of 0.999 allows about 2.5 degrees between the icon's forward axis and the line
    // to the camera.
    EXPECT_GT(glm::dot(icon.transform().forward(), toCam), 0.999f);
    EXPECT_FALSE(t.EnableTarget());
    EXPECT_FALSE(icon.activeSelf());
}

TEST_F(Components, ADroppedBodyLandsOnTheFirstGroundBelowThatIsNotTheBirdOrACreature) {
    GameObject& ground = object("Ground", {0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {20, 1, 20};
    GameObject& bird = object("Bird", {0, 3, 0});
    bird.setTag("Player");
    bird.addComponent<BoxCollider>().size = {1, 0.4f, 1};
    GameObject& body = object("Body", {0, 3.5f, 0});
    Rigidbody& rb = body.addComponent<Rigidbody>();
    rb.isKinematic = true;
    body.addComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    GameObject& label = engine.createObject("Label", &body.transform());
    EnemyPickedCheck& check = body.addComponent<EnemyPickedCheck>();
    check.UI_ColliderObject = &label;

    check.Picked(true);
    EXPECT_FALSE(label.activeSelf());
    check.Picked(false);
    EXPECT_TRUE(label.activeSelf());

    rb.isKinematic = false;
    check.Dropped = true;
    // At 3.5 the bird is close below and must not count as ground. At 1.5 the ground is still too
    // far away. At 0.45 the underside is 0.2 above the ground, so the body lands: Dropped goes
    // false and the body becomes kinematic.
    const std::pair<float, bool> heights[] = {{3.5f, true}, {1.5f, true}, {0.45f, false}};
    for (auto [y, stillFalling] : heights) {
        SCOPED_TRACE(y);
        body.transform().setPosition({0, y, 0});
        // Landing changes both flags, so they are set again for each height, and the speed gained
        // in the last frame is cleared.
        rb.isKinematic = false;
        check.Dropped = true;
        rb.setVelocity(glm::vec3(0.0f));
        engine.runFrame(dt);
        EXPECT_EQ(check.Dropped, stillFalling);
        EXPECT_EQ(rb.isKinematic, !stillFalling);
    }
    // A creature below counts as the bird does.
    bird.setTag("Respawn");
    // The body is still kinematic from the landing at 0.45, so here Dropped alone tells whether it
    // landed on the creature.
    body.transform().setPosition({0, 3.5f, 0});
    check.Dropped = true;
    engine.runFrame(dt);
    EXPECT_TRUE(check.Dropped);
}

TEST_F(Components, BulletRemovesACubeAndItselfAndOtherwiseFliesForTenSeconds) {
    auto bullet = [&](const char* name, glm::vec3 at) -> GameObject& {
        GameObject& b = object(name, at);
        b.addComponent<Rigidbody>().isKinematic = true;
        // As a kinematic trigger the bullet reports overlaps without being pushed by what it
        // meets, so the second one can fly on through the rock.
        b.addComponent<BoxCollider>().isTrigger = true;
        b.addComponent<Bullet>();
        return b;
    };
    GameObject& cube = object("Cube", {0, 0, 2});
    cube.addComponent<BoxCollider>();
    GameObject& rock = object("Rock", {10, 0, 2});
    rock.addComponent<BoxCollider>();
    // A Ref turns false once its object is destroyed, so it can still be tested afterwards, when a
    // raw pointer would dangle.
    Ref<GameObject> hit = &bullet("B1", {0, 0, 0});
    Ref<GameObject> miss = &bullet("B2", {10, 0, 0});
    seconds(0.5);
    // 0.5 s is 25 frames, so the bullet should be at about z = 2.5. The tolerance is a little over
    // one frame's step.
    EXPECT_NEAR(miss->transform().position().z, 0.1f * 25, 0.11f) << "0.1 m per frame";
    seconds(0.5);
    EXPECT_FALSE(hit);
    EXPECT_FALSE(Ref<GameObject>(engine.findByName("Cube")));
    EXPECT_TRUE(miss);
    EXPECT_TRUE(engine.findByName("Rock"));
    // Brings the total to 9.9 s, just short of the bullet's lifetime; the next 0.2 s pass it.
    seconds(8.9);
    EXPECT_TRUE(miss);
    seconds(0.2);
    EXPECT_FALSE(miss);
}

TEST_F(Components, DestroyObjectCRemovesAfterItsDuration) {
    const std::pair<float, double> cases[] = {{0.0f, 0.0}, {2.0f, 2.0}};
    for (auto [duration, after] : cases) {
        SCOPED_TRACE(duration);
        GameObject& go = object("Fx");
        go.addComponent<DestroyObjectC>().duration = duration;
        Ref<GameObject> ref = &go;
        seconds(after);
        // With a duration of 0 no frame has run yet, so either state is accepted here. With 2 s
        // the object must still exist, and two frames later it must be gone.
        EXPECT_TRUE(ref || duration == 0.0f);
        seconds(0.04);
        EXPECT_FALSE(ref);
    }
}

} // namespace
} // namespace talon::test

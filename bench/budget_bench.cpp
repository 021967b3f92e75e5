// Frame budgets as ratios, in one run (scripts/budgets prints them with the renderer's
// frame rate):
//  - PlayFrame/creatures:200 against PlayFrame/creatures:0: a whole headless frame of the
//    play scene with its 200 creatures awake, and the same frame with none; the
//    difference is what the creatures cost per frame.
//  - PhysicsAgainstBareBullet: the engine's fixed step of a terrain and 300 awake bodies
//    against a bare Bullet world stepping the same bodies and shapes, alternating in
//    every iteration; "ratio" is engine / bare (target at most 1.1).
//  - FrameCallbacksAgainstVirtualLoop: a frame of 10,000 behaviours against virtual
//    update() calls over the same objects; "ratio" (target at most 1.2).
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/PhysicsScene.h"
#include "game/quests/QuestManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Heightfield.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"

using namespace talon;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the earlier point first and returns fractional nanoseconds, so the callers can add up many
// short intervals in a double without rounding each one.
double nanos(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// ---------------------------------------------------------------- the play scene

void activateWithParents(GameObject& go) {
    // Walks from the object itself up to the root, because one inactive ancestor is enough to keep
    // the object inactive in the hierarchy. Objects already active are left alone.
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) t->gameObject().setActive(true);
}

void PlayFrame(benchmark::State& state) {
    // The argument is only a switch: any value above zero wakes the creatures the scene already
    // holds, and none are spawned to reach 200.
    const bool creatures = state.range(0) > 0;
    RuntimeOptions o = RuntimeOptions::forTests();
    Runtime rt(o);
    rt.prefs().setInt("Tutorial", 1);
    if (!rt.start("GamePlay")) return state.SkipWithError("the play scene does not start");
    rt.step(2);
    if (GameObject* confirm = rt.engine().findByPath("Canvas/InstructionPanel/ConfirmButton"))
        if (auto* b = confirm->getComponent<ui::Button>()) b->click();
    rt.step(30);
    std::vector<EnemyAI*> all = rt.engine().findObjectsOfType<EnemyAI>(true);
    for (EnemyAI* ai : all) {
        if (creatures)
            activateWithParents(ai->gameObject());
        else
            ai->gameObject().setActive(false);
    }
    rt.step(240); // the creatures join the crowd and settle into their wandering
    // Counted after settling, so the "creatures" counter reports how many are really awake in the
    // measured frames, whatever the argument says.
    long awake = 0;
    for (EnemyAI* ai : rt.engine().findObjectsOfType<EnemyAI>())
        awake += ai->gameObject().activeInHierarchy() ? 1 : 0;
    for (auto _ : state)
        rt.runFrame();
    state.counters["creatures"] = static_cast<double>(awake);
}
BENCHMARK(PlayFrame)->Arg(200)->Arg(0)->ArgName("creatures")->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- physics

constexpr float kStep = 0.02f;

// A 200 m terrain and 300 boxes, spheres and capsules dropped onto it.
struct EngineWorld : bench::PhysicsScene {
    // The fixed step must be set before step() runs, since step() advances the engine by exactly
    // that time. The 30 steps then simulate 0.6 s before BareWorld copies the poses.
    EngineWorld() {
        dropBodies(300);
        engine->time().fixedDeltaTime = kStep;
        for (int i = 0; i < 30; ++i)
            step();
    }
};

btVector3 bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}

// The same terrain, shapes, masses, damping, sleeping and swept-sphere settings in a
// plain Bullet world, each body where the engine's stands now.
struct BareWorld {
    // Declaration order matters: the world keeps pointers to the four objects above it, so they
    // are built before it and destroyed after it. Likewise shapes precede bodies, so that each
    // body goes before the shape it points to.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btHeightfieldTerrainShape> ground;
    std::unique_ptr<btCollisionObject> groundObject;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit BareWorld(const EngineWorld& e) {
        world.setGravity(btVector3(0, -9.81f, 0));
        const Heightfield& f = e.terrain->heightfield();
        // Bullet keeps a pointer to the height samples and does not copy them, so the EngineWorld
        // must outlive this object and its heights must stay put.
        ground = std::make_unique<btHeightfieldTerrainShape>(
            f.resolutionX(), f.resolutionZ(), f.heights().data(), f.minHeight(), f.maxHeight(), 1, false);
        // Bullet's grid has unit spacing, so x and z are scaled to the real cell size: 129 samples
        // over 200 m make 128 cells of 1.5625 m. Heights are already in metres.
        ground->setLocalScaling(btVector3(f.spacing().x, 1, f.spacing().y));
        ground->buildAccelerator();
        ground->setMargin(0.04f);
        groundObject = std::make_unique<btCollisionObject>();
        groundObject->setCollisionShape(ground.get());
        // Bullet centres a heightfield on the middle of its bounds, while the engine places it by
        // its corner. With the corner at (-100, 0, -100) and a size of 200, x and z come to 0, and
        // y to halfway between the lowest and highest sample.
        glm::vec3 origin =
            e.terrain->transform().position() +
            glm::vec3(f.size().x * 0.5f, (f.minHeight() + f.maxHeight()) * 0.5f, f.size().y * 0.5f);
        groundObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(origin)));
        world.addCollisionObject(groundObject.get());
        // Bullet scales velocity by (1 - damping)^dt each step. This value makes that factor 1 /
        // (1 + 0.05 * kStep): 1 - 1.001^-50 is about 0.0488, and 0.9512^0.02 gives back 1 / 1.001.
        const float angularDamping = 1.0f - std::pow(1.0f + 0.05f * kStep, -1.0f / kStep);
        for (Rigidbody* rb : e.bodies) {
            GameObject& go = rb->gameObject();
            std::unique_ptr<btCollisionShape> shape;
            if (auto* b = go.getComponent<BoxCollider>()) {
                glm::vec3 half = 0.5f * b->size;
                auto box = std::make_unique<btBoxShape>(bt(half));
                // The margin is capped at a fifth of the smallest half extent, so small boxes get
                // a thinner one: a half extent of 0.1 gives 0.02, and from 0.2 upwards it stays at
                // 0.04.
                box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
                shape = std::move(box);
            } else if (auto* s = go.getComponent<SphereCollider>()) {
                shape = std::make_unique<btSphereShape>(s->radius);
            } else if (auto* c = go.getComponent<CapsuleCollider>()) {
                // Bullet's capsule height is the distance between the cap centres, so both radii
                // come off the total: height 2 with radius 0.3 gives 1.4.
                shape = std::make_unique<btCapsuleShape>(c->radius, c->height - 2.0f * c->radius);
            }
            btVector3 inertia;
            shape->calculateLocalInertia(rb->mass, inertia);
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(rb->mass, nullptr, shape.get(), inertia));
            const glm::quat q = go.transform().rotation();
            // Only the pose is copied, so each bare body starts at rest. Bullet's quaternion takes
            // w last.
            body->setWorldTransform(
                btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(go.transform().position())));
            body->setSleepingThresholds(0.05f, 0.05f);
            body->setDamping(0.0f, angularDamping);
            btVector3 mn, mx;
            shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 ext = mx - mn;
            // A sphere of radius 0.2 has extent 0.4, giving a motion threshold of 0.2 and a swept
            // radius of 0.16. The floor of 0.01 keeps the threshold above zero, which Bullet reads
            // as swept motion turned off.
            float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
            body->setCcdMotionThreshold(0.5f * smallest);
            body->setCcdSweptSphereRadius(0.4f * smallest);
            world.addRigidBody(body.get());
            shapes.push_back(std::move(shape));
            bodies.push_back(std::move(body));
        }
        for (int i = 0; i < 30; ++i)
            step();
    }
    ~BareWorld() {
        // The world holds raw pointers and its own destructor still visits the objects in it, so
        // they are taken out before the members that own them are destroyed.
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        world.removeCollisionObject(groundObject.get());
    }
    void step() {
        for (auto& b : bodies)
            b->activate(true);
        // Zero substeps makes Bullet advance once by exactly kStep, with no time accumulator that
        // could run no step or two after rounding.
        world.stepSimulation(kStep, 0, kStep);
    }
};

void PhysicsAgainstBareBullet(benchmark::State& state) {
    EngineWorld engine;
    // Built from the engine's settled world and declared after it, so it is destroyed first, while
    // the heights it points to still exist.
    BareWorld bare(engine);
    double engineNs = 0, bareNs = 0;
    // Both worlds step within each iteration, so slow drift in machine speed falls on both sums.
    // The benchmark's own time covers the two together; the counters separate them.
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine.step();
        auto t1 = Clock::now();
        bare.step();
        auto t2 = Clock::now();
        engineNs += nanos(t0, t1);
        bareNs += nanos(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineNs / n / 1e6;
    state.counters["bare_ms"] = bareNs / n / 1e6;
    state.counters["ratio"] = bareNs > 0 ? engineNs / bareNs : 0.0;
}
BENCHMARK(PhysicsAgainstBareBullet)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- frame callbacks

class BudgetTicker : public Behaviour {
    TALON_COMPONENT(BudgetTicker)
  public:
    int ticks = 0;
    void update() override { ++ticks; }
};
TALON_REGISTER(BudgetTicker) {
    r.field("ticks", &BudgetTicker::ticks);
}

void FrameCallbacksAgainstVirtualLoop(benchmark::State& state) {
    Engine engine;
    std::vector<Behaviour*> same;
    for (int i = 0; i < 10000; ++i)
        same.push_back(&engine.createObject("t").addComponent<BudgetTicker>());
    engine.time().fixedDeltaTime = 1e9f; // no physics step in the figure
    // One untimed frame takes the first-frame work of the new behaviours out of the figure.
    engine.runFrame(0.0f);
    double frameNs = 0, plainNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine.runFrame(0.0f);
        auto t1 = Clock::now();
        // Calls go through base pointers to the same objects, so both sides pay for the same
        // increments and the ratio shows what the frame adds around them.
        for (Behaviour* b : same)
            b->update();
        // Makes the compiler treat the tick counts as observed, so the loop's writes are finished
        // before the clock is read.
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        frameNs += nanos(t0, t1);
        plainNs += nanos(t1, t2);
    }
    state.counters["ratio"] = plainNs > 0 ? frameNs / plainNs : 0.0;
}
BENCHMARK(FrameCallbacksAgainstVirtualLoop)->Unit(benchmark::kMicrosecond);

} // namespace

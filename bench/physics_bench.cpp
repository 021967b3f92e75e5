// Physics costs per fixed step of the game.
// Targets: one step with a terrain, 300 awake dynamic bodies and 200 trigger volumes
// under 2 ms on one core; a ray query against the terrain under 2 microseconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/PhysicsScene.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/TriggerTracker.h"

using namespace talon;

namespace {

class TriggerCounter : public Behaviour {
    TALON_COMPONENT(TriggerCounter)
  public:
    long calls = 0;
    void onTriggerEnter(Collider&) override { ++calls; }
    void onTriggerStay(Collider&) override { ++calls; }
    void onTriggerExit(Collider&) override { ++calls; }
};

// A 200 m terrain, 300 bodies dropped onto it and 200 trigger volumes near the ground.
struct World : bench::PhysicsScene {
    explicit World(int bodyCount = 300, int triggerCount = 200) {
        for (int i = 0; i < triggerCount; ++i) {
            float x = uniform(-60, 60), z = uniform(-60, 60);
            GameObject& go = engine->createObject("zone");
            go.transform().setPosition(glm::vec3(x, groundAt(x, z) + 1.0f, z));
            if (i % 2) {
                auto& b = go.addComponent<BoxCollider>();
                b.size = glm::vec3(uniform(2, 5), 3, uniform(2, 5));
                b.isTrigger = true;
            } else {
                auto& s = go.addComponent<SphereCollider>();
                s.radius = uniform(1.5f, 3.0f);
                s.isTrigger = true;
            }
            go.addComponent<TriggerCounter>();
        }
        dropBodies(bodyCount);
        for (int i = 0; i < 30; ++i)
            step(); // settle into resting and sliding contacts
    }
};

void PhysicsStep300Bodies200Triggers(benchmark::State& state) {
    World w;
    PhysicsWorld& pw = w.engine->system<PhysicsWorld>();
    for (auto _ : state)
        w.step();
    int awake = 0;
    for (Rigidbody* rb : w.bodies)
        awake += rb->isSleeping() ? 0 : 1;
    state.counters["awake"] = awake;
    state.counters["triggerPairs"] = static_cast<double>(pw.triggerPairCount());
    state.counters["colliders"] = static_cast<double>(pw.colliderCount());
}
BENCHMARK(PhysicsStep300Bodies200Triggers)->Unit(benchmark::kMillisecond);

// The step-to-step diff alone: 600 pairs, a tenth of them changing each step.
void TriggerDiff600Pairs(benchmark::State& state) {
    std::mt19937 rng(99);
    std::vector<TriggerTracker::Pair> a, b;
    for (std::uint32_t i = 0; i < 600; ++i) {
        auto p = TriggerTracker::makePair(1 + rng() % 200, 1000 + rng() % 5000, false);
        a.push_back(p);
        b.push_back(i % 10 == 0 ? TriggerTracker::makePair(1 + rng() % 200, 1000 + rng() % 5000, false) : p);
    }
    std::shuffle(b.begin(), b.end(), rng);
    TriggerTracker tracker;
    std::vector<TriggerTracker::Pair> entered, stayed, exited;
    bool flip = false;
    for (auto _ : state) {
        tracker.begin();
        for (const auto& p : flip ? a : b)
            tracker.add(p);
        tracker.diff(entered, stayed, exited);
        benchmark::DoNotOptimize(entered.data());
        flip = !flip;
    }
    state.counters["entered"] = static_cast<double>(entered.size());
    state.counters["stayed"] = static_cast<double>(stayed.size());
}
BENCHMARK(TriggerDiff600Pairs)->Unit(benchmark::kMicrosecond);

// A downward ray onto the terrain in the full world, from 50 m above the ground.
void RaycastTerrain(benchmark::State& state) {
    World w(state.range(0) ? 300 : 0, state.range(0) ? 200 : 0);
    std::vector<glm::vec3> origins;
    for (int i = 0; i < 1024; ++i)
        origins.emplace_back(w.uniform(-95, 95), 60.0f, w.uniform(-95, 95));
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        auto hit = Physics::Raycast(origins[i++ & 1023], glm::vec3(0, -1, 0), Physics::Infinity,
                                    Layers::DefaultRaycastMask, TriggerQuery::Ignore);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(RaycastTerrain)->Arg(0)->Arg(1)->ArgName("fullWorld")->Unit(benchmark::kMicrosecond);

// An oblique ray across the terrain (the attack ray of a low-flying bird).
void RaycastTerrainOblique(benchmark::State& state) {
    World w;
    std::vector<std::pair<glm::vec3, glm::vec3>> rays;
    for (int i = 0; i < 1024; ++i) {
        float x = w.uniform(-80, 80), z = w.uniform(-80, 80);
        glm::vec3 o(x, 12.0f, z);
        float a = w.uniform(0, 6.28f);
        rays.emplace_back(o, glm::normalize(glm::vec3(std::cos(a), -0.15f, std::sin(a))));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& r = rays[i++ & 1023];
        auto hit = Physics::Raycast(r.first, r.second, 100.0f);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(RaycastTerrainOblique)->Unit(benchmark::kMicrosecond);

} // namespace

// Frame-loop overhead, routine resume and scene-file loading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

using namespace talon;

namespace {

class Ticker : public Behaviour {
    TALON_COMPONENT(Ticker)
  public:
    int ticks = 0;
    void update() override { ++ticks; }
};
TALON_REGISTER(Ticker) {
    r.field("ticks", &Ticker::ticks);
}

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void update() = 0;
};
struct Plain : PlainBase {
    int ticks = 0;
    void update() override { ++ticks; }
};

constexpr int kCount = 10000;

// Everything a frame does for 10,000 behaviours with no physics step due.
void BM_FrameCallbacks10k(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < kCount; ++i)
        engine.createObject("t").addComponent<Ticker>();
    engine.time().fixedDeltaTime = 1e9f; // keep physics steps out of the figure
    engine.runFrame(0.0f);
    for (auto _ : state)
        engine.runFrame(0.0f);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrameCallbacks10k);

// The floor: 10,000 virtual calls through a plain vector.
void BM_PlainVirtualCalls10k(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objs;
    for (int i = 0; i < kCount; ++i)
        objs.push_back(std::make_unique<Plain>());
    for (auto _ : state) {
        for (auto& o : objs)
            o->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualCalls10k);

// Times one frame of 10,000 behaviours against a plain loop, alternating in every
// iteration, and reports frame time / plain time as "ratio".
template <typename PlainLoop> void frameAgainst(benchmark::State& state, Engine& engine, PlainLoop plain) {
    engine.time().fixedDeltaTime = 1e9f;
    engine.runFrame(0.0f);
    double frameNs = 0, plainNs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine.runFrame(0.0f);
        auto t1 = Clock::now();
        plain();
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["ratio"] = plainNs > 0 ? frameNs / plainNs : 0.0;
}

// Against virtual update() calls over the same 10,000 behaviours: the frame loop's own
// overhead, apart from where the objects sit in memory.
void BM_FrameToPlainSameObjects(benchmark::State& state) {
    Engine engine;
    std::vector<Behaviour*> same;
    for (int i = 0; i < kCount; ++i)
        same.push_back(&engine.createObject("t").addComponent<Ticker>());
    frameAgainst(state, engine, [&] {
        for (Behaviour* b : same)
            b->update();
    });
}
BENCHMARK(BM_FrameToPlainSameObjects);

// Against small plain objects allocated back to back (target at most 2).
void BM_FrameToPlainRatio(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < kCount; ++i)
        engine.createObject("t").addComponent<Ticker>();
    std::vector<std::unique_ptr<PlainBase>> objs;
    for (int i = 0; i < kCount; ++i)
        objs.push_back(std::make_unique<Plain>());
    frameAgainst(state, engine, [&] {
        for (auto& o : objs)
            o->update();
    });
}
BENCHMARK(BM_FrameToPlainRatio);

class Looper : public Behaviour {
    TALON_COMPONENT(Looper)
  public:
    long resumes = 0;
    Routine loop() {
        for (;;) {
            co_await nextFrame();
            ++resumes;
        }
    }
};

// One frame with one routine waiting for the next frame: the resume and its bookkeeping.
void BM_RoutineResume(benchmark::State& state) {
    Engine engine;
    auto& l = engine.createObject("l").addComponent<Looper>();
    engine.time().fixedDeltaTime = 1e9f;
    l.startRoutine(l.loop());
    for (auto _ : state)
        engine.runFrame(0.0f);
    benchmark::DoNotOptimize(l.resumes);
}
BENCHMARK(BM_RoutineResume);

// A 5,000-object scene document: building it, with its callbacks (target under 50 ms).
void BM_LoadScene5000(benchmark::State& state) {
    Json objects = Json::array();
    for (int i = 0; i < 5000; ++i) {
        objects.push_back({{"name", "obj" + std::to_string(i)},
                           {"position", {i * 1.0, 0.0, 2.0}},
                           {"rotation", {0.0, 90.0, 0.0}},
                           {"components", Json::array({{{"type", "Ticker"}, {"ticks", i}}})}});
    }
    Json doc = {{"name", "Big"}, {"objects", objects}};
    std::string text = doc.dump();
    Log::clearSinks();
    Engine engine;
    for (auto _ : state) {
        Json parsed = Json::parse(text);
        engine.scenes().loadSceneFromJson(parsed, "Big");
    }
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

} // namespace

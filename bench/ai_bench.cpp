// Creature costs per frame of the play scene.
// Target: 200 creatures wandering, sensing a bird that moves among them and walking as
// agents of one crowd, AI plus crowd under 1 ms per frame on one core, and at most
// 1.5 times what the crowd's own update of the same agents costs. AiFrame is a whole
// engine frame; EmptyFrame the same valley's frame without creatures, so AI plus crowd
// is AiFrame - EmptyFrame, and the AI's overhead ratio that over BareCrowdUpdate.
#include <benchmark/benchmark.h>

#include <recastnavigation/DetourCrowd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/packages/ai/CreatureWorld.h"
#include "platform/packages/ai/Crowd.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/packages/ai/NavMeshSurface.h"
#include "platform/physics/TerrainCollider.h"

using namespace talon;

namespace {

constexpr float dt = 1.0f / 60.0f;
const glm::vec2 centre(548.0f, 548.0f);

// The play scene's valley (its terrain and water line), 200 creatures around the
// home plateau, and a bird circling low among them.
struct Valley {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    GameObject* bird = nullptr;
    double t = 0.0;

    explicit Valley(int creatures = 200) {
        Random::seed(5);
        std::ifstream in(std::string(TALON_CONTENT_DIR) + "/scenes/GamePlay.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        GameObject& ground = engine->createObject("Terrain");
        TerrainCollider& terrain = ground.addComponent<TerrainCollider>();
        for (const auto& o : scene["objects"])
            if (o["name"] == "Terrain")
                for (const auto& c : o["components"])
                    if (c["type"] == "TerrainCollider") {
                        terrain.resolution = c["resolution"];
                        terrain.size = glm::vec2(c["size"][0], c["size"][1]);
                        terrain.heights = c["heights"].get<std::vector<float>>();
                        terrain.refresh();
                    }
        engine->createObject("Navigation").addComponent<NavMeshSurface>().waterLevel = 6.0f;
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> spread(-110.0f, 110.0f);
        const Heightfield& field = terrain.heightfield();
        for (int i = 0; i < creatures; ++i) {
            glm::vec2 p = centre + glm::vec2(spread(rng), spread(rng));
            GameObject& go = engine->createObject("Creature");
            go.setTag("Respawn");
            go.transform().setPosition({p.x, field.heightAt(p.x, p.y), p.y});
            EnemyAI& ai = go.addComponent<EnemyAI>();
            ai.flees = i % 5 < 3; // three prey to two hunters
            ai.packRadius = ai.flees ? 0.0f : 20.0f;
            ai.wanderRadius = 25.0f;
        }
        bird = &engine->createObject("Bird");
        bird->setTag("Player");
        // Settle: the mesh is built and every creature has joined the crowd.
        for (int i = 0; i < 120; ++i)
            frame();
    }
    void frame() {
        t += dt;
        glm::vec2 p = centre + 70.0f * glm::vec2(std::cos(t * 0.3), std::sin(t * 0.3));
        bird->transform().setPosition({p.x, 22.0f, p.y});
        engine->runFrame(dt);
    }
};

void AiFrame(benchmark::State& state) {
    Valley v;
    Crowd* crowd = v.engine->system<CreatureWorld>().crowd();
    if (!crowd) {
        state.SkipWithError("no crowd");
        return;
    }
    for (auto _ : state)
        v.frame();
    state.counters["agents"] = crowd->activeCount();
}
BENCHMARK(AiFrame)->Unit(benchmark::kMicrosecond);

void EmptyFrame(benchmark::State& state) {
    Valley v(0);
    for (auto _ : state)
        v.frame();
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);

void BareCrowdUpdate(benchmark::State& state) {
    Valley v;
    Crowd* crowd = v.engine->system<CreatureWorld>().crowd();
    if (!crowd) {
        state.SkipWithError("no crowd");
        return;
    }
    // The same agents with the targets the creatures gave them, moved by the crowd alone.
    int frames = 0;
    for (auto _ : state) {
        crowd->detour()->update(dt, nullptr);
        // Keep them walking: the AI would hand out new targets as they arrive.
        if (++frames % 60 == 0) {
            state.PauseTiming();
            v.frame();
            state.ResumeTiming();
        }
    }
    state.counters["agents"] = crowd->activeCount();
}
BENCHMARK(BareCrowdUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

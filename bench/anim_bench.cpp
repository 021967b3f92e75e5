// The animation of a crowd: 200 skinned creatures, each with the creatures' animator
// (states, cross-fades and the flinch layer) posing its model every frame: clip
// sampling, layer blending and the skinning matrices, on one core. One iteration is one
// frame of 1/60 s; the target is under 1 ms.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/render/ModelRenderer.h"

using namespace talon;

namespace {

void BM_AnimateCreatures(benchmark::State& state) {
    const std::array models = {"Wolf", "Deer", "Rabbit", "Fox", "Boar", "Bear"};
    // Standing, walking, running: the speeds the creatures' states switch on.
    const std::array speeds = {0.0f, 1.2f, 5.0f, 2.0f, 6.5f};
    Engine engine;
    std::vector<Animator*> animators;
    std::vector<ModelRenderer*> figures;
    auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject& go = engine.createObject("creature");
        go.transform().setPosition(
            {static_cast<float>(i % 20) * 3.0f, 0.0f, static_cast<float>(i / 20) * 3.0f});
        GameObject& figure = engine.createObject("Figure", &go.transform());
        auto& r = figure.addComponent<ModelRenderer>();
        r.model = models[static_cast<std::size_t>(i) % models.size()];
        figures.push_back(&r);
        auto& a = go.addComponent<Animator>();
        a.controller = "Creature";
        a.SetFloat("Speed", speeds[static_cast<std::size_t>(i) % speeds.size()]);
        animators.push_back(&a);
    }
    for (int i = 0; i < 60; ++i) // models loaded, states settled
        engine.runFrame(1.0f / 60.0f);
    for (ModelRenderer* r : figures)
        if (!r->loadedModel() || static_cast<int>(r->skin.size()) != r->loadedModel()->jointCount()) {
            state.SkipWithError("a creature is not posed");
            return;
        }
    long frame = 0;
    for (auto _ : state) {
        // Every frame a few creatures are struck, change pace or graze: cross-fades and
        // the flinch layer stay busy.
        for (int k = 0; k < 4; ++k) {
            Animator* a = animators[static_cast<std::size_t>((frame * 7 + k * 53) % count)];
            switch ((frame + k) % 4) {
            case 0:
                a->SetTrigger("Hit");
                break;
            case 1:
                a->SetFloat("Speed", speeds[static_cast<std::size_t>(frame) % speeds.size()]);
                break;
            case 2:
                a->SetBool("Grazing", !a->GetBool("Grazing"));
                break;
            default:
                a->SetTrigger("Attack");
            }
        }
        engine.runFrame(1.0f / 60.0f);
        ++frame;
    }
    state.counters["creatures"] = static_cast<double>(count);
    state.counters["per_creature"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimateCreatures)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

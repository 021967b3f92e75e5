// Animator controllers on arbitrary JSON: a reason for refusing, or a controller whose
// indices all point inside it and that an animator can run with any parameters set.
#include <cstdlib>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

using namespace talon;

// Turns the input into an animator controller, checks its indices, then plays it for eight frames
// on a temporary object in an engine shared by all inputs. A broken rule aborts, which the fuzzer
// records as a crash; refused input returns early, before any object exists.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::capture().clear(); // the game keeps running: its log must not grow without end
    nlohmann::json doc = nlohmann::json::parse(reinterpret_cast<const char*>(data),
                                               reinterpret_cast<const char*>(data) + size, nullptr, false);
    // With exceptions off, malformed text gives a discarded value; valid JSON of the wrong shape
    // still goes on to fromJson.
    if (doc.is_discarded()) return 0;
    std::string error;
    auto controller = AnimatorController::fromJson(doc, "fuzz", error);
    if (!controller) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Every layer's indices stay inside its own lists.
    if (controller->layers.empty()) std::abort();
    // Signed, because comparing -1 with an unsigned size would turn it into a huge number.
    const int parameters = static_cast<int>(controller->parameters.size());
    for (const AnimatorLayer& layer : controller->layers) {
        const int states = static_cast<int>(layer.states.size());
        if (states > 0 && (layer.defaultState < 0 || layer.defaultState >= states)) std::abort();
        for (const AnimatorTransition& t : layer.transitions) {
            // Only from may be -1: with 3 states it ranges over -1 to 2, and to over 0 to 2. A
            // layer without states passes only if it has no transitions, as no value of to fits.
            if (t.from < -1 || t.from >= states || t.to < 0 || t.to >= states) std::abort();
            for (const AnimatorCondition& c : t.conditions)
                if (c.parameter < 0 || c.parameter >= parameters) std::abort();
        }
    }
    const std::vector<AnimatorState>& base = controller->layers.front().states;
    const int states = static_cast<int>(base.size());

    static Engine engine;
    GameObject& go = engine.createObject("Animated");
    Animator& animator = go.addComponent<Animator>();
    animator.setController(controller);
    for (int frame = 0; frame < 8; ++frame) {
        for (const AnimatorParameter& p : controller->parameters) {
            switch (p.type) {
            case AnimatorParameterType::Float:
                // Runs from -3.5 to 3.5 in steps of 1, so the sign changes between frames 3 and 4.
                animator.SetFloat(p.name, static_cast<float>(frame) - 3.5f);
                break;
            case AnimatorParameterType::Bool:
                animator.SetBool(p.name, frame % 2 == 0);
                break;
            case AnimatorParameterType::Trigger:
                animator.SetTrigger(p.name);
                break;
            }
        }
        // Jumps once, halfway through: 3 states give index 1, 5 or more give index 4. The states >
        // 0 test also prevents a modulo by zero.
        if (states > 0 && frame == 4) animator.Play(base[frame % states].name);
        engine.runFrame(0.25f);
        (void)animator.normalizedTime();
    }
    // The engine outlives this call, so objects left behind would pile up and run in later inputs'
    // frames.
    engine.destroyImmediate(go);
    return 0;
}

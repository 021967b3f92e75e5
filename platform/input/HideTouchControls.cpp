/*
 * Sends the InputSystem one hide request on enable and takes it back on disable.
 */
#include "platform/input/HideTouchControls.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/input/InputSystem.h"

namespace talon {

namespace {
InputSystem* inputSystem() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<InputSystem>() : nullptr;
}
} // namespace

void HideTouchControls::onEnable() {
    // hiding_ is set only once a system got the request, so a repeated enable sends no second one.
    if (InputSystem* in = inputSystem(); in && !hiding_) {
        in->hideTouchControls(true);
        hiding_ = true;
    }
}

void HideTouchControls::onDisable() {
    if (InputSystem* in = inputSystem(); in && hiding_) {
        in->hideTouchControls(false);
        hiding_ = false;
    }
}

TALON_REGISTER(HideTouchControls) {}

} // namespace talon

/*
 * Passes each query to the InputSystem of the running engine and keeps no state of its own.
 * Without a system, queries answer with false, zero or a default Touch.
 */
#include "platform/input/Input.h"

#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"

namespace talon {

namespace {
// Looked up on each call instead of cached, so no pointer outlives an engine that has gone.
InputSystem* sys() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<InputSystem>() : nullptr;
}
} // namespace

float Input::GetAxis(std::string_view axisName) {
    auto* s = sys();
    return s ? s->axis(axisName) : 0.0f;
}
bool Input::GetButton(std::string_view buttonName) {
    auto* s = sys();
    return s && s->button(buttonName);
}
bool Input::GetButtonDown(std::string_view buttonName) {
    auto* s = sys();
    return s && s->buttonDown(buttonName);
}
bool Input::GetButtonUp(std::string_view buttonName) {
    auto* s = sys();
    return s && s->buttonUp(buttonName);
}
bool Input::GetKey(int keyCode) {
    auto* s = sys();
    return s && s->key(keyCode);
}
bool Input::GetKeyDown(int keyCode) {
    auto* s = sys();
    return s && s->keyDown(keyCode);
}
bool Input::GetKeyUp(int keyCode) {
    auto* s = sys();
    return s && s->keyUp(keyCode);
}
int Input::touchCount() {
    auto* s = sys();
    return s ? s->touchCount() : 0;
}
// The index is passed on unchecked; its range is the InputSystem's concern.
Touch Input::GetTouch(int index) {
    auto* s = sys();
    return s ? s->touch(index) : Touch{};
}
glm::vec2 Input::mousePosition() {
    auto* s = sys();
    return s ? s->pointer() : glm::vec2(0.0f);
}
void Input::setCursorLocked(bool locked) {
    Engine* e = Engine::currentOrNull();
    // Only a missing engine is checked here: system() yields a reference, unlike the nullable
    // findSystem() behind the queries.
    if (e) e->system<InputSystem>().setCursorLocked(locked);
}
bool Input::cursorLocked() {
    auto* s = sys();
    return s && s->cursorLocked();
}

} // namespace talon

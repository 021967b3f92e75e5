/*
 * Turns a UI button's click into a key tap on the scripted input source. awake hooks Press to the
 * button on the same object, and Press queues the tap, so the game sees it from the next input
 * step.
 */
#include "platform/input/KeyButton.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/ui/Button.h"

namespace talon {

void KeyButton::awake() {
    auto* button = gameObject().getComponent<ui::Button>();
    if (!button) {
        Log::warning("KeyButton: " + gameObject().path() + " has no Button");
        return;
    }
    // The listener keeps a Ref and tests it at the click, as the button may outlive this
    // component.
    button->onClick.addListener([self = Ref<KeyButton>(this)] {
        if (self) self->Press();
    });
}

void KeyButton::Press() {
    if (code <= 0 || code >= KeyCode::MaxCode) {
        Log::warning("KeyButton: " + gameObject().path() + " has no key");
        return;
    }
    Engine* engine = Engine::currentOrNull();
    InputSystem* input = engine ? engine->findSystem<InputSystem>() : nullptr;
    if (!input) return;
    // With the touch controls on, a finger on the matching control has pressed the
    // key already; its release comes in the frame of this click.
    if (input->touchControls() && (input->key(code) || input->keyUp(code))) return;
    // With a desktop source this reaches the overlay, so the tap works beside the real keyboard.
    input->scripted().keyTap(code);
}

TALON_REGISTER(KeyButton) {
    // Codes 1 to 255 are written as one character and others as a number: 101 gives "e", 300 gives
    // "300".
    r.property<std::string>(
        "key",
        [](const KeyButton& k) {
            return k.code > 0 && k.code < 256 ? std::string(1, static_cast<char>(k.code))
                                              : std::to_string(k.code);
        },
        [](KeyButton& k, const std::string& name) { k.code = InputMap::codeOfHostKey(name); });
    TALON_FIELD(code);
    TALON_METHOD(Press);
}

} // namespace talon

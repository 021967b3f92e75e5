// An on-screen button that presses a key of the input layer: a click reads, for the
// game, as the key pressed in the next frame and released in the one after, exactly
// like that key on a keyboard (the eat, pick, drop and drink buttons).
#pragma once
#include "platform/core/Component.h"

namespace talon {

class KeyButton : public Behaviour {
    TALON_COMPONENT(KeyButton)
  public:
    // A key code (KeyCode), or set by name in scene files: "key": "e".
    int code = 0;

    void awake() override;
    // Presses the key, as a click does.
    void Press();
};

} // namespace talon

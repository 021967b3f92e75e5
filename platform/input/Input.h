// The touch-input layer as game code reads it: named axes, named buttons, key codes
// and touches of the current frame. Backed by the running engine's InputSystem; with
// no engine or system every query reads "nothing".
#pragma once
#include <string_view>

#include "platform/input/InputMap.h"
#include "platform/input/InputSource.h"

namespace talon {

class Input {
  public:
    // -1..1 for joystick axes; the look axes "Mouse X" / "Mouse Y" give this frame's movement.
    static float GetAxis(std::string_view axisName);
    static bool GetButton(std::string_view buttonName);     // held
    static bool GetButtonDown(std::string_view buttonName); // went down this frame
    static bool GetButtonUp(std::string_view buttonName);   // went up this frame
    static bool GetKey(int keyCode);                        // held
    static bool GetKeyDown(int keyCode);                    // went down this frame
    static bool GetKeyUp(int keyCode);                      // went up this frame
    static int touchCount();
    static Touch GetTouch(int index);
    // Pixels from the top left.
    static glm::vec2 mousePosition();
    // false releases the cursor lock.
    static void setCursorLocked(bool locked);
    static bool cursorLocked();
};

} // namespace talon

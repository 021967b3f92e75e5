// Input by script, for the driver and tests. Every action takes effect from the next
// frame's input step: down holds from then on, up releases, tap is down in the next
// frame and up in the one after, press is down and up within the next frame (as a
// device's back key arrives). Axes hold their value until changed; the look axes
// "Mouse X" / "Mouse Y" go back to 0 after one frame. A touch lasts one frame.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "platform/input/InputSource.h"

namespace talon {

class ScriptedInputSource : public InputSource {
  public:
    void keyDown(int code);
    void keyUp(int code);
    void keyTap(int code);
    void keyPress(int code);
    void buttonDown(std::string_view name);
    void buttonUp(std::string_view name);
    void buttonTap(std::string_view name);
    void buttonPress(std::string_view name);
    void setAxis(std::string_view name, float value);
    // Touch 0 at a pixel from the top left, for the next frame.
    void touch(glm::vec2 pixel, TouchPhase phase, int fingerId = 0);
    // A touch that begins in the next frame and ends in the one after.
    void touchTap(glm::vec2 pixel, int fingerId = 0);

    // The driver's words: action "down", "up", "tap" or "press"; phase "began",
    // "moved", "stationary", "ended" (or "canceled"). False for an unknown word.
    bool key(int code, std::string_view action);
    bool button(std::string_view name, std::string_view action);
    bool touch(glm::vec2 pixel, std::string_view phase, int fingerId = 0);
    static bool parsePhase(std::string_view word, TouchPhase& phase);

    void poll(InputReport& out) override;
    void setCursorLocked(bool locked) override { cursorLocked = locked; }
    bool cursorLocked = false;

  private:
    InputReport& frame(std::size_t ahead);
    void dropLaterEdges(int code);
    void dropLaterEdges(std::string_view button);
    std::deque<InputReport> pending_; // [0] is the next frame
    std::map<std::string, float, std::less<>> axes_;
    glm::vec2 pointer_{0.0f};
    std::map<int, glm::vec2> fingers_; // where each finger down was last reported
};

} // namespace talon

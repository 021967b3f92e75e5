// Where input comes from: a source reports, once per frame, what happened on its
// devices since the last report. The input system turns that into the per-frame state
// the game reads. Sources: the scripted one (driver, tests) and the desktop one (SDL).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace talon {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};      // pixels from the top left of the screen
    glm::vec2 deltaPosition{0.0f}; // movement since the last frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

// One frame's report. Edges come in the order they happened, so a key that went down
// and up between two reports shows both.
struct InputReport {
    struct KeyEdge {
        int code;
        bool down;
    };
    struct ButtonEdge {
        std::string name;
        bool down;
    };
    std::vector<KeyEdge> keys;
    std::vector<ButtonEdge> buttons;
    // Every axis with a value other than 0 this frame; axes not listed read 0.
    std::vector<std::pair<std::string, float>> axes;
    std::vector<Touch> touches;
    glm::vec2 pointer{0.0f}; // the mouse or last touch position, pixels from the top left
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Called once per frame, in the frame's input step.
    virtual void poll(InputReport& out) = 0;
    // The game asks to lock or release the pointer (desktop: relative mouse mode).
    virtual void setCursorLocked(bool locked) {}
};

} // namespace talon

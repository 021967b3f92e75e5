// The one table of input names and codes: the axes, buttons and key codes the game
// reads, the desktop keys that produce them, and the on-screen touch controls that
// produce them on a touch screen. Sources translate their devices through this table
// and nothing else repeats it.
#pragma once
#include <array>
#include <span>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/input/Screen.h"

namespace talon {

// Key codes: the lower-case character codes of the letters, Escape 27; keys without
// a character get codes above 255.
namespace KeyCode {
constexpr int None = 0;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int A = 'a', B = 'b', C = 'c', D = 'd', E = 'e', F = 'f', G = 'g', H = 'h', I = 'i', J = 'j',
              K = 'k', L = 'l', M = 'm', N = 'n', O = 'o', P = 'p', Q = 'q', R = 'r', S = 's', T = 't',
              U = 'u', V = 'v', W = 'w', X = 'x', Y = 'y', Z = 'z';
constexpr int UpArrow = 273;
constexpr int DownArrow = 274;
constexpr int RightArrow = 275;
constexpr int LeftArrow = 276;
constexpr int LeftShift = 304;
constexpr int LeftControl = 306;
constexpr int LeftAlt = 308;
constexpr int Mouse0 = 323; // left mouse button
constexpr int Mouse1 = 324; // right mouse button
constexpr int Mouse2 = 325;
constexpr int MaxCode = 512; // codes are below this
} // namespace KeyCode

namespace InputName {
constexpr std::string_view Vertical = "Vertical";
constexpr std::string_view Horizontal = "Horizontal";
constexpr std::string_view MouseX = "Mouse X";
constexpr std::string_view MouseY = "Mouse Y";
constexpr std::string_view Jump = "Jump";
constexpr std::string_view Fire1 = "Fire1";
constexpr std::string_view Fire2 = "Fire2";
} // namespace InputName

struct InputMap {
    // A desktop key by its host name (the key names SDL gives: "W", "Up", "Escape",
    // "Space", "Left Ctrl") and the key code it reports. Letter and digit keys not
    // listed report their own character code.
    struct HostKey {
        std::string_view hostName;
        int code;
    };
    // Key codes that also hold a named button.
    struct Button {
        std::string_view name;
        std::array<int, 2> codes;
    };
    // A joystick axis driven by keys: -1 while a negative key is held, +1 while a
    // positive one is, 0 for both or none.
    struct KeyAxis {
        std::string_view name;
        std::array<int, 2> negative;
        std::array<int, 2> positive;
    };
    // A look axis from pointer motion: pixels of this frame times the scale.
    struct PointerAxis {
        std::string_view name;
        int component; // 0: x, 1: y (screen y grows downwards; the axis grows upwards)
        float scale;
    };

    // On-screen controls for touch screens. The area is anchored like a UI rectangle:
    // each corner is a point of the screen in fractions (0..1) from the top left plus
    // an offset in layout pixels, which grow with the screen as the UI does
    // (Screen::uiScale).
    enum class ControlKind {
        Joystick, // drives Horizontal and Vertical by the offset from where the touch began
        Button,   // holds a named button while touched
        Key,      // holds a key code while touched (climb, descend)
        LookPad,  // drags move Mouse X / Mouse Y
    };
    struct Control {
        std::string_view name; // the on-screen control's own name
        ControlKind kind;
        glm::vec2 min; // anchors, fractions of the screen from the top left
        glm::vec2 max;
        glm::vec2 offsetMin; // layout pixels added to the anchors
        glm::vec2 offsetMax;
        std::string_view button; // for Button
        int code;                // for Key
        glm::vec2 low(glm::vec2 screen) const { return min * screen + offsetMin * Screen::uiScale(screen); }
        glm::vec2 high(glm::vec2 screen) const { return max * screen + offsetMax * Screen::uiScale(screen); }
    };

    static std::span<const HostKey> hostKeys();
    static std::span<const Button> buttons();
    static std::span<const KeyAxis> keyAxes();
    static std::span<const PointerAxis> pointerAxes();
    static std::span<const Control> controls();

    // Joystick radius in layout pixels: an offset this long is a full deflection.
    static constexpr float joystickRadius = 80.0f;
    static float joystickRadiusOn(glm::vec2 screen) { return joystickRadius * Screen::uiScale(screen); }
    // Look-pad drag: axis units per pixel.
    static constexpr float lookScale = 0.1f;

    // The key code of a host key name; letters and digits map to their lower-case
    // character; 0 for unknown names.
    static int codeOfHostKey(std::string_view hostName);
    // The on-screen control under a pixel of a screen of the given size, or nullptr.
    static const Control* controlAt(glm::vec2 pixel, glm::vec2 screenSize);
    static bool isLookAxis(std::string_view axis) {
        return axis == InputName::MouseX || axis == InputName::MouseY;
    }
};

} // namespace talon

#include "platform/input/InputMap.h"

#include <cctype>

namespace talon {

namespace {

using K = InputMap::ControlKind;

constexpr InputMap::HostKey hostKeyTable[] = {
    {"Escape", KeyCode::Escape},
    {"AC Back", KeyCode::Escape},
    {"Space", KeyCode::Space},
    {"Return", KeyCode::Return},
    {"Tab", KeyCode::Tab},
    {"Backspace", KeyCode::Backspace},
    {"Up", KeyCode::UpArrow},
    {"Down", KeyCode::DownArrow},
    {"Left", KeyCode::LeftArrow},
    {"Right", KeyCode::RightArrow},
    {"Left Shift", KeyCode::LeftShift},
    {"Left Ctrl", KeyCode::LeftControl},
    {"Left Alt", KeyCode::LeftAlt},
};

// Arrows and W/S steer; the letter keys the game uses for actions (A, D, E, ...) are
// left to their key codes so that drink (D) does not also turn the bird.
constexpr InputMap::KeyAxis keyAxisTable[] = {
    {InputName::Vertical, {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W}},
    {InputName::Horizontal, {KeyCode::LeftArrow, KeyCode::None}, {KeyCode::RightArrow, KeyCode::None}},
};

constexpr InputMap::Button buttonTable[] = {
    {InputName::Jump, {KeyCode::Space, KeyCode::None}},
    {InputName::Fire1, {KeyCode::LeftControl, KeyCode::Mouse0}},
    {InputName::Fire2, {KeyCode::LeftAlt, KeyCode::Mouse1}},
};

constexpr InputMap::PointerAxis pointerAxisTable[] = {
    {InputName::MouseX, 0, 0.1f},
    {InputName::MouseY, 1, 0.1f},
};

// Landscape layout, in pixels from the screen's corners so that it holds at any size
// and shape: the stick bottom left with climb and descend beside it, jump and the two
// attacks along the bottom right. The game's own buttons (eat, drink, pick, drop, the
// special attack, pause, the minimap) sit above them in the play scene and press their
// keys themselves. The look pad takes the free area right of the middle.
constexpr InputMap::Control controlTable[] = {
    {"Joystick", K::Joystick, {0, 1}, {0, 1}, {0, -250}, {300, 0}, {}, KeyCode::None},
    {"JumpButton", K::Button, {1, 1}, {1, 1}, {-100, -100}, {-10, -10}, InputName::Jump, KeyCode::None},
    {"AttackButton", K::Button, {1, 1}, {1, 1}, {-195, -100}, {-105, -10}, InputName::Fire1, KeyCode::None},
    {"Attack2Button", K::Button, {1, 1}, {1, 1}, {-290, -100}, {-200, -10}, InputName::Fire2, KeyCode::None},
    {"ClimbButton", K::Key, {0, 1}, {0, 1}, {310, -200}, {400, -110}, {}, KeyCode::U},
    {"DescendButton", K::Key, {0, 1}, {0, 1}, {310, -100}, {400, -10}, {}, KeyCode::N},
    {"LookPad", K::LookPad, {0.4f, 0}, {1, 1}, {0, 80}, {0, -280}, {}, KeyCode::None},
};

} // namespace

std::span<const InputMap::HostKey> InputMap::hostKeys() {
    return hostKeyTable;
}
std::span<const InputMap::Button> InputMap::buttons() {
    return buttonTable;
}
std::span<const InputMap::KeyAxis> InputMap::keyAxes() {
    return keyAxisTable;
}
std::span<const InputMap::PointerAxis> InputMap::pointerAxes() {
    return pointerAxisTable;
}
std::span<const InputMap::Control> InputMap::controls() {
    return controlTable;
}

int InputMap::codeOfHostKey(std::string_view hostName) {
    for (const auto& k : hostKeyTable)
        if (k.hostName == hostName) return k.code;
    if (hostName.size() == 1) {
        unsigned char c = static_cast<unsigned char>(hostName[0]);
        if (std::isalnum(c)) return std::tolower(c);
    }
    return KeyCode::None;
}

const InputMap::Control* InputMap::controlAt(glm::vec2 pixel, glm::vec2 screenSize) {
    if (screenSize.x <= 0 || screenSize.y <= 0) return nullptr;
    for (const auto& c : controlTable) {
        glm::vec2 lo = c.low(screenSize), hi = c.high(screenSize);
        if (pixel.x >= lo.x && pixel.x < hi.x && pixel.y >= lo.y && pixel.y < hi.y) return &c;
    }
    return nullptr;
}

} // namespace talon

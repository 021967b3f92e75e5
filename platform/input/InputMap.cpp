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

// Landscape layout: joystick bottom left, look pad over the middle, action buttons
// bottom right, the eat / pick / drop / drink buttons in a column on the right.
constexpr InputMap::Control controlTable[] = {
    {"Joystick", K::Joystick, {0.00f, 0.55f}, {0.30f, 1.00f}, {}, KeyCode::None},
    {"JumpButton", K::Button, {0.88f, 0.80f}, {1.00f, 1.00f}, InputName::Jump, KeyCode::None},
    {"AttackButton", K::Button, {0.76f, 0.80f}, {0.88f, 1.00f}, InputName::Fire1, KeyCode::None},
    {"Attack2Button", K::Button, {0.64f, 0.80f}, {0.76f, 1.00f}, InputName::Fire2, KeyCode::None},
    {"EatButton", K::Key, {0.90f, 0.20f}, {1.00f, 0.35f}, {}, KeyCode::E},
    {"PickButton", K::Key, {0.90f, 0.35f}, {1.00f, 0.50f}, {}, KeyCode::P},
    {"DropButton", K::Key, {0.90f, 0.50f}, {1.00f, 0.65f}, {}, KeyCode::F},
    {"DrinkButton", K::Key, {0.90f, 0.65f}, {1.00f, 0.80f}, {}, KeyCode::D},
    {"ClimbButton", K::Key, {0.80f, 0.20f}, {0.90f, 0.40f}, {}, KeyCode::U},
    {"DescendButton", K::Key, {0.80f, 0.40f}, {0.90f, 0.60f}, {}, KeyCode::N},
    {"LookPad", K::LookPad, {0.30f, 0.15f}, {0.80f, 0.80f}, {}, KeyCode::None},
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
    glm::vec2 f = pixel / screenSize;
    for (const auto& c : controlTable)
        if (f.x >= c.min.x && f.x < c.max.x && f.y >= c.min.y && f.y < c.max.y) return &c;
    return nullptr;
}

} // namespace talon

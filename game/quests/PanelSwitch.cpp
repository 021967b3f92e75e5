/*
 * Sets the active flag of its own object, with methods that scene data can bind by name.
 */
#include "game/quests/PanelSwitch.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace talon {

void PanelSwitch::Show() {
    gameObject().setActive(true);
}
void PanelSwitch::Hide() {
    gameObject().setActive(false);
}
// Flips the object's own flag, regardless of whether a parent is inactive.
void PanelSwitch::Toggle() {
    gameObject().setActive(!gameObject().activeSelf());
}

TALON_REGISTER(PanelSwitch) {
    TALON_METHOD(Show);
    TALON_METHOD(Hide);
    TALON_METHOD(Toggle);
}

} // namespace talon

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
void PanelSwitch::Toggle() {
    gameObject().setActive(!gameObject().activeSelf());
}

TALON_REGISTER(PanelSwitch) {
    r.method("Show", &PanelSwitch::Show);
    r.method("Hide", &PanelSwitch::Hide);
    r.method("Toggle", &PanelSwitch::Toggle);
}

} // namespace talon

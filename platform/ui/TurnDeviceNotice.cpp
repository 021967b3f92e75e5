/*
 * Compares the screen's height and width on each update and switches the direct children to match,
 * touching just those whose state differs; a square screen hides them.
 */
#include "platform/ui/TurnDeviceNotice.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Screen.h"

namespace talon::ui {

void TurnDeviceNotice::update() {
    const bool portrait = Screen::height() > Screen::width();
    for (Transform* child : transform().children())
        if (child->gameObject().activeSelf() != portrait) child->gameObject().setActive(portrait);
}

TALON_REGISTER(TurnDeviceNotice) {}

} // namespace talon::ui

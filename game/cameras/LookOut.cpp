/*
 * Switches between a main and a scope camera, driven by a count of the bird's colliders in the
 * zone (inside_) and a flag for the view in use (looking_). The trigger events keep the count and
 * show or hide the button; Look and Back swap the cameras, and leaving the zone calls Back by
 * itself.
 */
#include "game/cameras/LookOut.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Show.h"

namespace talon {

void LookOut::start() {
    show(scopeButton, false);
    show(scopeCamera, false);
    show(scopePanel, false);
}

bool LookOut::isBird(const Collider& c) {
    // The tag is read from the root, so a collider on any part of the bird counts.
    return c.transform().root().gameObject().compareTag("Player");
}

void LookOut::onTriggerEnter(Collider& other) {
    if (!isBird(other)) return;
    // Only the first collider in shows the button. With two colliders the count goes 1, 2 on entry
    // and 1, 0 on exit, and the button goes away at 0.
    if (inside_++ == 0 && !looking_) show(scopeButton, true);
}

void LookOut::onTriggerExit(Collider& other) {
    if (!isBird(other) || inside_ == 0) return;
    if (--inside_ == 0) {
        show(scopeButton, false);
        if (looking_) Back();
    }
}

void LookOut::Look() {
    // Without a scope camera nothing changes, as the main camera would go off with none to replace
    // it.
    if (looking_ || !scopeCamera) return;
    looking_ = true;
    show(scopeButton, false);
    show(mainCamera, false);
    show(scopeCamera, true);
    show(scopePanel, true);
}

void LookOut::Back() {
    if (!looking_) return;
    looking_ = false;
    show(scopeCamera, false);
    show(scopePanel, false);
    show(mainCamera, true);
    // When the exit event calls Back the count is already 0, so the button stays hidden.
    show(scopeButton, inside_ > 0);
}

TALON_REGISTER(LookOut) {
    TALON_FIELD(scopeButton);
    TALON_FIELD(scopeCamera);
    TALON_FIELD(scopePanel);
    TALON_FIELD(mainCamera);
    TALON_METHOD(Look);
    TALON_METHOD(Back);
}

} // namespace talon

/*
 * Flips a target mark on request and, in each frame while both the flag and the icon are on, turns
 * the icon to the main camera.
 */
#include "game/combat/EnemyTarget.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"

namespace talon {

bool EnemyTarget::EnableTarget() {
    if (TargetIcon) TargetIcon->setActive(!TargetIcon->activeSelf());
    ActiveTarget = !ActiveTarget;
    return ActiveTarget;
}

void EnemyTarget::update() {
    if (!ActiveTarget || !TargetIcon || !TargetIcon->activeSelf()) return;
    // The camera is looked up anew in each frame, so the icon follows a change of main camera.
    if (Camera* cam = Camera::main()) TargetIcon->transform().lookAt(cam->transform().position());
}

TALON_REGISTER(EnemyTarget) {
    TALON_FIELD(TargetIcon);
    TALON_FIELD(ActiveTarget);
    TALON_METHOD(EnableTarget);
}

} // namespace talon

/*
 * Turns an item's label on and off as the tagged bird enters and leaves the trigger zone. While
 * the bird stays, the label copies the view direction of the main camera found once in start; with
 * no camera it keeps its own rotation.
 */
#include "game/world/UI_Enabler.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"

namespace talon {

void UI_Enabler::start() {
    if (Camera* cam = Camera::main()) m_Camera = &cam->gameObject();
    if (canvas) canvas->setActive(false);
}

void UI_Enabler::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag("Player") && canvas && !canvas->activeSelf()) canvas->setActive(true);
}

void UI_Enabler::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("Player") && canvas && canvas->activeSelf()) canvas->setActive(false);
}

void UI_Enabler::onTriggerStay(Collider& other) {
    if (!other.gameObject().compareTag("Player") || !canvas || !canvas->activeSelf()) {
        // Whatever else wanders through the zone is not heard from again.
        if (auto* zone = gameObject().getComponent<SphereCollider>()) Physics::IgnoreCollision(*zone, other);
        return;
    }
    if (!m_Camera) return;
    glm::quat look = m_Camera->transform().rotation();
    Transform& label = canvas->transform();
    // The target lies one unit along the camera's forward axis, not at the camera, so the label
    // stays parallel to the view wherever it is on screen.
    label.lookAt(label.position() + look * glm::vec3(0, 0, 1), look * glm::vec3(0, 1, 0));
}

TALON_REGISTER(UI_Enabler) {
    TALON_FIELD(canvas);
    TALON_FIELD(m_Camera);
}

} // namespace talon

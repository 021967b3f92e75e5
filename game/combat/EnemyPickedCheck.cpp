/*
 * Handles a body being carried and dropped. Picked only switches one object's visibility; the
 * landing is separate and starts when Dropped is set, after which update looks below the body in
 * each frame until it finds ground and fixes it there.
 */
#include "game/combat/EnemyPickedCheck.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace talon {

void EnemyPickedCheck::Picked(bool val) {
    if (UI_ColliderObject) UI_ColliderObject->setActive(!val);
}

void EnemyPickedCheck::update() {
    if (!Dropped) return;
    // With the defaults the ray starts 0.25 above the position and is 0.75 long, so it reaches 0.5
    // below it.
    glm::vec3 from = transform().position() + glm::vec3(0.0f, groundedCheckOffset, 0.0f);
    // The body's own colliders are not ground; the nearest other one decides.
    for (const RaycastHit& hit : Physics::RaycastAll(from, glm::vec3(0, -1, 0), groundCheckDistance)) {
        GameObject& other = hit.collider->gameObject();
        if (other.transform().isChildOf(transform())) continue;
        // Dropped stays true here, so the search goes on in the next frame.
        if (other.compareTag("Player") || other.compareTag("Respawn")) return;
        Dropped = false;
        // A kinematic body is no longer moved by gravity or contacts, so it rests where it landed.
        if (Rigidbody* body = gameObject().getComponent<Rigidbody>()) body->isKinematic = true;
        return;
    }
}

TALON_REGISTER(EnemyPickedCheck) {
    TALON_FIELD(Dropped);
    TALON_FIELD(groundedCheckOffset);
    TALON_FIELD(groundCheckDistance);
    TALON_FIELD(UI_ColliderObject);
    TALON_METHOD(Picked);
}

} // namespace talon

/*
 * Turns the first touch of an ApplyDamage collider into a broken door: it picks the direction,
 * sets the flags of the DoorController, which passes them to the animation, and clears the
 * doorway. broken_ makes this happen once.
 */
#include "game/combat/DoorBreaker.h"

#include "game/combat/DoorController.h"
#include "game/combat/PlayerAttack.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

namespace talon {

void DoorBreaker::start() {
    if (!door) door = Ref<DoorController>(gameObject().getComponent<DoorController>());
    if (!leaf) leaf = Ref<Collider>(gameObject().getComponent<Collider>());
}

void DoorBreaker::onTriggerEnter(Collider& other) {
    // Only the bird's attack reach breaks it (it carries ApplyDamage).
    if (broken_ || !other.gameObject().getComponent<ApplyDamage>()) return;
    DoorController* d = door.get();
    if (!d) return;
    // Set only after a controller was found, so a touch without one does not use up the break.
    broken_ = true;
    glm::vec3 from =
        PlayerAttack::ins ? PlayerAttack::ins->transform().position() : other.transform().position();
    // In the door's own space the front is positive z: a bird at z = 2 breaks it backward, one at
    // z = -2 forward.
    bool struckFromFront = transform().inverseTransformPoint(from).z >= 0.0f;
    d->breakDoorBackward = struckFromFront;
    d->breakDoorForward = !struckFromFront;
    d->closedDoor = false;
    d->DoorSound();
    if (Collider* c = leaf.get()) c->setEnabled(false);
}

TALON_REGISTER(DoorBreaker) {
    TALON_FIELD(door);
    TALON_FIELD(leaf);
}

} // namespace talon

// A creature body the bird can carry: hides one of its objects while carried, and
// after a drop lands it on the first ground below that is not the bird or a creature.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class EnemyPickedCheck : public Behaviour {
    TALON_COMPONENT(EnemyPickedCheck)
  public:
    bool Dropped = false;
    float groundedCheckOffset = 0.25f;
    float groundCheckDistance = 0.75f;
    Ref<GameObject> UI_ColliderObject;

    // Carried (true) or let go (false): hides or shows UI_ColliderObject.
    void Picked(bool val);

    void update() override;
};

} // namespace talon

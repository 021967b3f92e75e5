// Scene wiring of a breakable door: the bird's attack reach touching the door breaks
// it away from the bird (backwards when struck from its front, forwards from behind),
// plays its break sound and opens the way through by switching off the leaf's collider.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class Collider;
class DoorController;

class DoorBreaker : public Behaviour {
    TALON_COMPONENT(DoorBreaker)
  public:
    Ref<DoorController> door; // the one on this object when not set
    Ref<Collider> leaf;       // what blocks the doorway; this object's collider when not set

    void start() override;
    void onTriggerEnter(Collider& other) override;
    bool broken() const { return broken_; }

  private:
    bool broken_ = false;
};

} // namespace talon

// A seller in the world: while the bird stands at it on the ground it offers its talk
// button (which opens the bird's seller offer) and tells the bird which seller it is at.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class Seller : public Behaviour {
    TALON_COMPONENT(Seller)
  public:
    // Bound to the bird's GamePlay.OpenToBuy.
    Ref<GameObject> TalkBtn;
    bool Sold = false;

  private:
    Ref<GameObject> Player;

  public:
    int price = 250;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

} // namespace talon

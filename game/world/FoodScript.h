// The food zone of the first quest: the creature lying in it plays its idle clip when
// the bird arrives.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class ClipAnimation;

class FoodScript : public Behaviour {
    TALON_COMPONENT(FoodScript)
  public:
    Ref<ClipAnimation> Eat;

    static constexpr const char* idleClip = "Kang|IdleB";

    void start() override;
    void onTriggerEnter(Collider& other) override;
};

} // namespace talon

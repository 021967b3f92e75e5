// A straight-flying projectile: 0.1 m along its forward axis every frame, gone after
// 10 s; it removes an object named "Cube" that enters its trigger, and itself with it.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class Bullet : public Behaviour {
    TALON_COMPONENT(Bullet)
  public:
    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
};

} // namespace talon

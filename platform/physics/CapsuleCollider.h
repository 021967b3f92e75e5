// A capsule-shaped collider: height is end to end (caps included) along direction
// (0 X, 1 Y, 2 Z); a height below twice the radius gives a sphere.
#pragma once
#include "platform/physics/Collider.h"

namespace talon {

class CapsuleCollider : public Collider {
    TALON_COMPONENT(CapsuleCollider)
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    ColliderShape shape() const override;
    std::string shapeProblem() const override;
};

} // namespace talon

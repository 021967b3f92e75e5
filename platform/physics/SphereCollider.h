// A sphere-shaped collider. Under a non-uniform scale the largest axis scales the radius.
#pragma once
#include "platform/physics/Collider.h"

namespace talon {

class SphereCollider : public Collider {
    TALON_COMPONENT(SphereCollider)
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;

    ColliderShape shape() const override;
    std::string shapeProblem() const override;
};

} // namespace talon

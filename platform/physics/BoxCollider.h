// A box-shaped collider: size along the local axes around center.
#pragma once
#include "platform/physics/Collider.h"

namespace talon {

class BoxCollider : public Collider {
    TALON_COMPONENT(BoxCollider)
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    ColliderShape shape() const override;
    std::string shapeProblem() const override;
};

} // namespace talon

// A half-line in world space: where a camera ray or a physics query starts and the
// unit direction it goes. Pass origin and direction to the physics ray query.
#pragma once
#include <glm/glm.hpp>

namespace talon {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; // unit length

    glm::vec3 getPoint(float distance) const { return origin + direction * distance; }
};

} // namespace talon

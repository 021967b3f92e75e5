/*
 * Describes the box for the physics code and gives the reason when its values cannot form one; an
 * empty reason means none was found.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace talon {

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

std::string BoxCollider::shapeProblem() const {
    if (!isFinite(center)) return "its center is not finite";
    // Flat boxes are refused too: a size of (1, 0, 1) fails on y.
    if (!isFinite(size) || size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f)
        return logLine("its size must be positive (got ", size.x, ", ", size.y, ", ", size.z, ")");
    return {};
}

TALON_REGISTER(BoxCollider) {
    r.base<Collider>();
    TALON_FIELD(center);
    TALON_FIELD(size);
}

} // namespace talon

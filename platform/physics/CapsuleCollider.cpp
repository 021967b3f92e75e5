/*
 * Describes the capsule for the physics code and checks its values one by one, returning the first
 * problem found or an empty string.
 */
#include "platform/physics/CapsuleCollider.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace talon {

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

std::string CapsuleCollider::shapeProblem() const {
    if (!isFinite(center)) return "its center is not finite";
    // NaN needs its own test, because NaN <= 0 is false.
    if (!std::isfinite(radius) || radius <= 0.0f)
        return logLine("its radius must be positive (got ", radius, ")");
    // Unlike the radius, a height of 0 is accepted.
    if (!std::isfinite(height) || height < 0.0f)
        return logLine("its height must not be negative (got ", height, ")");
    // The direction is an index with three values, so 3 is already refused.
    if (direction < 0 || direction > 2)
        return logLine("its direction must be 0, 1 or 2 (got ", direction, ")");
    return {};
}

TALON_REGISTER(CapsuleCollider) {
    r.base<Collider>();
    TALON_FIELD(center);
    TALON_FIELD(radius);
    TALON_FIELD(height);
    TALON_FIELD(direction);
}

} // namespace talon

/*
 * Describes a sphere to the physics world by its center and radius, and names the reason when
 * those values cannot be simulated.
 */
#include "platform/physics/SphereCollider.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace talon {

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

std::string SphereCollider::shapeProblem() const {
    if (!isFinite(center)) return "its center is not finite";
    // A NaN radius would pass the comparison with zero, so finiteness is tested as well.
    if (!std::isfinite(radius) || radius <= 0.0f)
        return logLine("its radius must be positive (got ", radius, ")");
    return {};
}

TALON_REGISTER(SphereCollider) {
    r.base<Collider>();
    TALON_FIELD(center);
    TALON_FIELD(radius);
}

} // namespace talon

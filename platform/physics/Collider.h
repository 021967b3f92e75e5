// Colliders give an object a shape for contacts, trigger volumes and ray queries.
// A collider moves with the nearest enabled Rigidbody on its object or a parent;
// without one it is static (it still follows its transform, for level pieces that
// game code moves now and then). The transform's scale applies to the shape.
//
// A collider with a bad shape (a size or radius that is not positive, a non-finite
// pose or a zero scale) is reported once in the log and kept out of the simulation
// until its values are put right.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace talon {

// Every component finite: what each shape and pose check of the physics layer asks.
inline bool isFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class Rigidbody;
class PhysicsWorld;
namespace physics {
struct ColliderSlot;
struct Impl;
} // namespace physics

// World-space axis-aligned box.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    glm::vec3 extents() const { return (max - min) * 0.5f; }
    bool contains(const glm::vec3& p) const {
        return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max));
    }
    bool intersects(const Bounds& o) const {
        return glm::all(glm::lessThanEqual(min, o.max)) && glm::all(glm::lessThanEqual(o.min, max));
    }
};

// What a collider asks of physics, in the collider's local (unscaled) space.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Terrain };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};       // box: full size
    float radius = 0.0f;        // sphere, capsule
    float height = 0.0f;        // capsule: end to end, caps included
    int direction = 1;          // capsule axis: 0 X, 1 Y, 2 Z
    std::uint64_t revision = 0; // terrain: changes when the height data changes
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
    TALON_COMPONENT(Collider)
  public:
    // Reports overlaps through trigger callbacks instead of making contacts.
    bool isTrigger = false;

    virtual ColliderShape shape() const = 0;
    // Empty when the shape can be simulated, else the reason it cannot.
    virtual std::string shapeProblem() const;

    // The body this collider moves with: the nearest enabled Rigidbody on its object
    // or a parent; nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World bounds while the collider is in the simulation; empty bounds otherwise.
    Bounds bounds() const;
    // Registered (enabled on an active object) and not kept out by a fault.
    bool inSimulation() const;

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct physics::Impl;
    physics::ColliderSlot* slot_ = nullptr;
};

} // namespace talon

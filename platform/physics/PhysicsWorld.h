// The physics world: one per engine, created by the first collider or rigid body
// (Engine::current().system<PhysicsWorld>()). It runs one simulation step in each
// fixed step of the frame loop, after the behaviours' physics-step callbacks, then
// delivers the trigger callbacks of that step.
//
// Trigger rules:
//  - A pair is a trigger collider and another collider (trigger or not) whose shapes
//    overlap after the step. It reports only when at least one side has a rigid body
//    (kinematic counts); two colliders of the same body never pair.
//  - Each step every pair is compared with the previous step: a new pair gets
//    onTriggerEnter then onTriggerStay, a lasting one onTriggerStay, one that ended
//    onTriggerExit. All enters of the step go first, then the stays, then the leaves;
//    within each, pairs in a fixed order.
//  - Each call goes to every behaviour on the collider's object, and on its body's
//    object when that is another one, with the other side's collider as argument,
//    first on the trigger side, then on the other. Behaviours get them even when
//    disabled; an object that is not active in the hierarchy gets none.
//  - A collider that is disabled, removed, or whose object is deactivated, leaves its
//    pairs without a leave call; enabled again it starts new pairs with an enter. The
//    same holds for a pair that becomes ignored (Physics::IgnoreCollision).
//  - The calls come from a list made after the step; each call first checks that both
//    colliders are still live and simulated and the pair is not ignored, so callbacks
//    may remove, disable or deactivate anything.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"

namespace talon {

class Collider;
class Rigidbody;
namespace physics {
struct Impl;
}

class PhysicsWorld final : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Simulation; }
    PhysicsWorld();
    ~PhysicsWorld() override;

    void fixedStep(float dt) override;
    void componentRemoved(Component& c) override;

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);
    // Bodies below this height leave the simulation (settings key "physicsFloorY").
    float floorY() const;
    void setFloorY(float y);

    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                      unsigned layerMask, TriggerQuery triggers);
    std::vector<RaycastHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                       unsigned layerMask, TriggerQuery triggers);
    void ignoreCollision(Collider& a, Collider& b, bool ignore);
    bool isIgnoring(const Collider& a, const Collider& b) const;
    // Solid colliders of the two layers pass through each other (triggers still report).
    void ignoreLayerCollision(int a, int b, bool ignore);
    bool isIgnoringLayers(int a, int b) const;

    // Applies transform moves and setting changes now instead of at the next step.
    void syncTransforms();

    // For tests and tools.
    std::size_t colliderCount() const;    // registered colliders
    std::size_t bodyCount() const;        // registered bodies
    std::size_t triggerPairCount() const; // pairs overlapping after the last step
    std::uint64_t stepCount() const;

    // Called by colliders and bodies as they are enabled and disabled.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    physics::Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<physics::Impl> impl_;
};

} // namespace talon

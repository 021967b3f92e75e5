// Physics queries and settings for game code: ray queries, ignored collider pairs,
// gravity. They act on the running engine's PhysicsWorld (created on first use).
//
// Queries see the poses of the last physics step, plus colliders added since; a
// transform moved by game code counts from the next step (PhysicsWorld::syncTransforms
// applies it at once).
#pragma once
#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Layers.h"
#include "platform/core/Object.h"

namespace talon {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Ref<Collider> collider;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Rigidbody* rigidbody() const; // the collider's attached body, if any
    Transform* transform() const; // the collider's transform
};

// Whether a query reports trigger colliders.
enum class TriggerQuery { UseGlobal, Ignore, Collide };

class Physics {
  public:
    // Queries report trigger colliders unless this is false (or the query says otherwise).
    static inline bool queriesHitTriggers = true;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The nearest collider on a layer in layerMask that the ray meets within maxDistance.
    // The direction need not be unit length; a zero or non-finite one finds nothing. A
    // ray that starts inside a collider does not report that collider.
    static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float maxDistance = Infinity,
                                             unsigned layerMask = Layers::DefaultRaycastMask,
                                             TriggerQuery triggers = TriggerQuery::UseGlobal);
    // Every collider the ray meets (one hit each, its nearest), nearest first.
    static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                              float maxDistance = Infinity,
                                              unsigned layerMask = Layers::DefaultRaycastMask,
                                              TriggerQuery triggers = TriggerQuery::UseGlobal);

    // Stops (or, with false, restarts) contacts and trigger reports between the two.
    // A pair that is overlapping when it becomes ignored gets no leave call.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);
    // Solid colliders on the two layers pass through each other; rays still hit both and
    // triggers still report. The setting "ignoreLayerCollisions" lists such pairs.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    static glm::vec3 gravity();
    static void setGravity(const glm::vec3& g);
};

} // namespace talon

// Creates objects from templates and takes them back for reuse, so that effects
// spawned on every hit do not build a new object each time. A spawned object is a
// root of the active scene; Despawn deactivates it and keeps it for the next Spawn of
// the same template. The pool ends with its scene.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/SceneManager.h"

namespace talon {

class ObjectPool {
  public:
    // The template at a position and rotation: a kept instance when one is free, else
    // a new one. Null (with a log line) for an empty template or a pose that is not finite.
    static GameObject* Spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation);
    // Returns a spawned object to its pool after delay seconds of scaled time (at once
    // for 0). An object that did not come from the pool is removed instead.
    static void Despawn(GameObject& go, float delay = 0.0f);
    // Kept, inactive instances of the template in the active scene.
    static int freeCount(const Template& t);
};

} // namespace talon

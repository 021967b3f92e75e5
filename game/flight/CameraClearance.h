// The rig of the bird's follow camera: it rides behind and above its target at an
// offset in the target's frame and looks at a point on it, pulled in front of anything
// solid that would come between them, kept above the ground below it (a ray down) and
// inside the world. The camera itself eases after the rig (a follow camera with the
// rig as its target); while that camera is off, or when the target is put somewhere
// else at once, the rig puts it on itself so that it does not sweep across the world.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class WorldBounds;

class CameraClearance : public Behaviour {
    TALON_COMPONENT(CameraClearance)
  public:
    Ref<GameObject> target;                 // the parent when not set
    glm::vec3 offset{0.0f, 2.6f, -7.5f};    // camera position in the target's frame
    glm::vec3 lookOffset{0.0f, 1.0f, 0.0f}; // the point looked at, in the target's frame
    float clearance = 1.0f;                 // lowest height above the ground
    float margin = 0.4f;                    // kept in front of what it is pulled in by
    Ref<WorldBounds> bounds;                // the first in the scene when not set
    Ref<GameObject> follower;               // the camera easing after the rig, if any
    float snapDistance = 40.0f;             // a target moved further in one frame was placed

    void start() override;
    void lateUpdate() override;

  private:
    glm::vec3 place(const Transform& t) const;
    void snapFollower();
    glm::vec3 lastTarget_{0.0f};
    bool placed_ = false;
};

} // namespace talon

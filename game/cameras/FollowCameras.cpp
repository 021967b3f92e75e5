/*
 * Eases a camera toward the pose of its target in each physics step, by a fraction of the
 * remaining gap made from the step's length and a rate. Position and rotation have separate rates,
 * and the derived scripts share all of this code and register its fields under their own types.
 */
#include "game/cameras/FollowCameras.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace talon {

namespace {
glm::quat nlerp(glm::quat a, glm::quat b, float t) {
    // A quaternion and its negative are the same rotation, so the sign can be flipped freely to
    // blend along the shorter arc.
    if (glm::dot(a, b) < 0.0f) b = -b; // the short way round
    return glm::normalize(glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                    a.z + (b.z - a.z) * t));
}
} // namespace

void FollowCamera::start() {
    if (!target) Log::error(std::string(typeName()) + " on " + gameObject().name() + " has no target");
}

void FollowCamera::fixedUpdate() {
    if (!target) return;
    const float dt = Time::fixedDeltaTime();
    Transform& t = transform();
    const Transform& goal = target->transform();
    // With a step of 0.02 s and a rate of 5 this is 0.1, a tenth of the gap; the clamp to 1 keeps
    // a long step from overshooting the target.
    const float p = std::clamp(dt * positionRate_, 0.0f, 1.0f);
    t.setPosition(t.position() + (goal.position() - t.position()) * p);
    t.setRotation(nlerp(t.rotation(), goal.rotation(), std::clamp(dt * turnSpeed, 0.0f, 1.0f)));
}

TALON_REGISTER(DunkleosteusCameraScript) {
    // target and turnSpeed belong to the base class, so their member pointers are cast to the
    // registered type.
    r.field("target", static_cast<Ref<GameObject> DunkleosteusCameraScript::*>(&FollowCamera::target));
    r.field("turnSpeed", static_cast<float DunkleosteusCameraScript::*>(&FollowCamera::turnSpeed));
}

TALON_REGISTER(FrogCameraScript) {
    r.field("target", static_cast<Ref<GameObject> FrogCameraScript::*>(&FollowCamera::target));
    r.field("turnSpeed", static_cast<float FrogCameraScript::*>(&FollowCamera::turnSpeed));
}

} // namespace talon

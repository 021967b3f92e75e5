/*
 * Sets the rigid body's velocity from the playing clip in each physics step, while root motion is
 * on and the body is not kinematic. The clip is looked up by name, its velocity is rotated into
 * world space, and the animator's turn parameter scales its yaw.
 */
#include "game/flight/FlightRootMotion.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace talon {

void FlightRootMotion::start() {
    if (!animator) animator = Ref<Animator>(gameObject().getComponent<Animator>());
    if (!body) body = Ref<Rigidbody>(gameObject().getComponent<Rigidbody>());
}

const RootMotionClip* FlightRootMotion::find(const std::string& clip) const {
    // The first entry wins when a name is listed twice.
    for (const auto& c : clips)
        if (c.clip == clip) return &c;
    return nullptr;
}

void FlightRootMotion::fixedUpdate() {
    Animator* a = animator.get();
    Rigidbody* b = body.get();
    if (!a || !b || !a->applyRootMotion || b->isKinematic) return;
    const RootMotionClip* c = find(a->currentClipName());
    Transform& t = transform();
    glm::vec3 v = c ? t.rotation() * c->velocity : glm::vec3(0.0f);
    // The test is on the clip's own y, before rotation: when that is zero, any y the bird's pitch
    // gave v is replaced by the body's falling speed.
    if (!c || c->velocity.y == 0.0f) v.y = b->velocity().y;
    b->setVelocity(v);
    if (c && c->turnSpeed != 0.0f) {
        float turn = a->GetFloat(turnParameter);
        if (turn != 0.0f)
            t.rotateAround(t.position(), {0.0f, 1.0f, 0.0f}, Time::deltaTime() * c->turnSpeed * turn);
    }
}

TALON_REGISTER(FlightRootMotion) {
    TALON_FIELD(animator);
    TALON_FIELD(body);
    TALON_FIELD(turnParameter);
    TALON_FIELD(clips);
}

} // namespace talon

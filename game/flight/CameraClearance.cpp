#include "game/flight/CameraClearance.h"

#include <algorithm>

#include "game/flight/WorldBounds.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace talon {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// The nearest solid hit along the ray that is not the target or what it carries.
std::optional<RaycastHit> firstOther(const Transform& target, glm::vec3 from, glm::vec3 dir, float reach) {
    for (const RaycastHit& h :
         Physics::RaycastAll(from, dir, reach, Layers::DefaultRaycastMask, TriggerQuery::Ignore)) {
        Transform* ht = h.transform();
        if (ht && ht->isChildOf(target)) continue;
        return h;
    }
    return std::nullopt;
}
} // namespace

void CameraClearance::start() {
    if (!target) {
        if (Transform* p = transform().parent()) target = Ref<GameObject>(&p->gameObject());
    }
    if (!bounds) bounds = Ref<WorldBounds>(Engine::current().findObjectOfType<WorldBounds>());
}

glm::vec3 CameraClearance::place(const Transform& t) const {
    glm::vec3 pivot = t.transformPoint(lookOffset);
    glm::vec3 wanted = t.transformPoint(offset);
    // Terrain, rocks or walls between the bird and the camera: come in front of them.
    glm::vec3 along = wanted - pivot;
    float reach = glm::length(along);
    if (reach > 1e-3f) {
        along /= reach;
        if (auto h = firstOther(t, pivot, along, reach + margin))
            wanted = pivot + along * std::max(h->distance - margin, 0.0f);
    }
    // Whatever is right below (a roof, a rock, the ground): stay clearance above it.
    if (auto h = firstOther(t, wanted + kUp * clearance, -kUp, 2.0f * clearance))
        wanted.y = std::max(wanted.y, h->point.y + clearance);
    if (WorldBounds* b = bounds.get()) wanted = b->keepInside(wanted, clearance);
    return wanted;
}

void CameraClearance::snapFollower() {
    if (GameObject* f = follower.get()) {
        f->transform().setPosition(transform().position());
        f->transform().setRotation(transform().rotation());
    }
}

void CameraClearance::lateUpdate() {
    GameObject* go = target.get();
    if (!go) return;
    Transform& t = go->transform();
    glm::vec3 pivot = t.transformPoint(lookOffset);
    glm::vec3 wanted = place(t);
    transform().setPosition(wanted);
    if (glm::distance(pivot, wanted) > 1e-3f) transform().lookAt(pivot);

    // The first placement, a target put elsewhere, or a camera that is off: no sweep.
    bool jumped = !placed_ || glm::distance(t.position(), lastTarget_) > snapDistance;
    lastTarget_ = t.position();
    placed_ = true;
    if (follower && (jumped || !follower->activeInHierarchy())) snapFollower();
}

TALON_REGISTER(CameraClearance) {
    TALON_FIELD(target);
    TALON_FIELD(offset);
    TALON_FIELD(lookOffset);
    TALON_FIELD(clearance);
    TALON_FIELD(margin);
    TALON_FIELD(bounds);
    TALON_FIELD(follower);
    TALON_FIELD(snapDistance);
}

} // namespace talon

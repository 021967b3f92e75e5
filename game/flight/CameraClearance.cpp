#include "game/flight/CameraClearance.h"

#include <algorithm>

#include "game/flight/WorldBounds.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace talon {

void CameraClearance::start() {
    if (!target) {
        if (Transform* p = transform().parent()) target = Ref<GameObject>(&p->gameObject());
    }
    if (!bounds) bounds = Ref<WorldBounds>(Engine::current().findObjectOfType<WorldBounds>());
}

void CameraClearance::lateUpdate() {
    GameObject* go = target.get();
    if (!go) return;
    Transform& t = go->transform();
    glm::vec3 pivot = t.transformPoint(lookOffset);
    glm::vec3 wanted = t.transformPoint(offset);
    // Terrain, rocks or walls between the bird and the camera: come in front of them.
    glm::vec3 along = wanted - pivot;
    float reach = glm::length(along);
    if (reach > 1e-3f) {
        along /= reach;
        for (const RaycastHit& h : Physics::RaycastAll(pivot, along, reach + margin,
                                                       Layers::DefaultRaycastMask, TriggerQuery::Ignore)) {
            Transform* ht = h.transform();
            if (ht && ht->isChildOf(t)) continue; // the bird and what it carries
            wanted = pivot + along * std::max(h.distance - margin, 0.0f);
            break;
        }
    }
    if (WorldBounds* b = bounds.get()) wanted = b->keepInside(wanted, clearance);
    transform().setPosition(wanted);
    if (glm::distance(pivot, wanted) > 1e-3f) transform().lookAt(pivot);
}

TALON_REGISTER(CameraClearance) {
    TALON_FIELD(target);
    TALON_FIELD(offset);
    TALON_FIELD(lookOffset);
    TALON_FIELD(clearance);
    TALON_FIELD(margin);
    TALON_FIELD(bounds);
}

} // namespace talon

/*
 * Registers a collider with the physics world while it is enabled, and answers questions about it
 * through its slot. Both slot queries flush the world's pending work before they read it. The
 * attached body is found by walking up the transforms, nearest first.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/TerrainCollider.h"

namespace talon {

std::string Collider::shapeProblem() const {
    return {};
}

Rigidbody* Collider::attachedRigidbody() const {
    // Terrain stays static even below an enabled Rigidbody.
    if (dynamic_cast<const TerrainCollider*>(this)) return nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

bool Collider::inSimulation() const {
    if (!slot_) return false;
    slot_->world->flushPending();
    // The flush can change slot_, so it is tested again.
    return slot_ && slot_->simulated();
}

Bounds Collider::bounds() const {
    if (!slot_) return {};
    slot_->world->flushPending();
    if (!slot_ || !slot_->live()) return {};
    btVector3 mn, mx;
    slot_->shape->getAabb(slot_->world->worldPoseOf(*slot_), mn, mx);
    return Bounds{physics::toGlm(mn), physics::toGlm(mx)};
}

void Collider::onEnable() {
    Engine::current().system<PhysicsWorld>().addCollider(*this);
}

void Collider::onDisable() {
    if (slot_) slot_->world->removeCollider(*this);
}

TALON_REGISTER(Collider) {
    TALON_FIELD(isTrigger);
}

} // namespace talon

/*
 * Forwards static physics calls from game code to the current engine's PhysicsWorld. Reads look
 * the world up and fall back to an empty or default answer when there is none. Changes ask the
 * engine for the world by reference, and do nothing when no engine is current.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace talon {

namespace {
PhysicsWorld* worldOrNull() {
    // Either step can come back null, so callers must test the result before using it.
    Engine* e = Engine::currentOrNull();
    return e ? e->findSystem<PhysicsWorld>() : nullptr;
}
} // namespace

Rigidbody* RaycastHit::rigidbody() const {
    // The body is looked up at the time of this call, so enabling a Rigidbody or reparenting after
    // the ray was cast changes the answer.
    return collider ? collider->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance, unsigned layerMask, TriggerQuery triggers) {
    PhysicsWorld* w = worldOrNull();
    if (!w) return std::nullopt;
    return w->raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, unsigned layerMask, TriggerQuery triggers) {
    PhysicsWorld* w = worldOrNull();
    if (!w) return {};
    return w->raycastAll(origin, direction, maxDistance, layerMask, triggers);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (Engine* e = Engine::currentOrNull()) e->system<PhysicsWorld>().ignoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    PhysicsWorld* w = worldOrNull();
    return w && w->isIgnoring(a, b);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (Engine* e = Engine::currentOrNull()) e->system<PhysicsWorld>().ignoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    PhysicsWorld* w = worldOrNull();
    return w && w->isIgnoringLayers(a, b);
}

glm::vec3 Physics::gravity() {
    PhysicsWorld* w = worldOrNull();
    // Without a world this is the default, even after a setGravity call that found no engine.
    return w ? w->gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void Physics::setGravity(const glm::vec3& g) {
    if (Engine* e = Engine::currentOrNull()) e->system<PhysicsWorld>().setGravity(g);
}

} // namespace talon

/*
 * Gives game code its handle on a simulated body. While the body is in the Bullet world the
 * getters read Bullet's state; otherwise they fall back to values held in the component or to the
 * transform. Velocity setters store the value first and then pass it on if the body is simulated,
 * whereas forces and torques are summed in pending fields until a step uses them. Enabling
 * registers the component with PhysicsWorld, which sets slot_, and disabling clears it, so
 * everything here must cope with a null slot.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/physics/PhysicsInternal.h"

namespace talon {

using physics::toBt;
using physics::toGlm;

namespace {

// Null covers both a body that is not registered and one that is registered but kept out of the
// world.
btRigidBody* simulated(physics::BodySlot* s) {
    return s && s->inWorld ? s->body.get() : nullptr;
}
} // namespace

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = simulated(slot_)) return toGlm(b->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    velocity_ = v;
    btRigidBody* b = simulated(slot_);
    if (!b) return; // handed over when the body joins (a bad value keeps it out then)
    // Bullet must not receive the value: a NaN would spread from this body to others through the
    // solver.
    if (!isFinite(v)) {
        slot_->world->faultBody(*slot_, "its velocity is not finite");
        return;
    }
    // The factor scales each axis, and setting a velocity directly would bypass it: a factor of
    // (1, 0, 1) turns (3, 4, 5) into (3, 0, 5).
    b->setLinearVelocity(toBt(v) * b->getLinearFactor());
    b->activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = simulated(slot_)) return toGlm(b->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    btRigidBody* b = simulated(slot_);
    if (!b) return;
    if (!isFinite(w)) {
        slot_->world->faultBody(*slot_, "its angular velocity is not finite");
        return;
    }
    b->setAngularVelocity(toBt(w) * b->getAngularFactor());
    b->activate(true);
}

bool Rigidbody::freezeRotation() const {
    // True only when all three axes are frozen; X and Y alone give false.
    return (constraints & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation;
}
// Unfreezing clears all three rotation bits, even one that was set singly, and leaves the position
// bits as they are.
void Rigidbody::setFreezeRotation(bool freeze) {
    if (freeze)
        constraints |= RigidbodyConstraints::FreezeRotation;
    else
        constraints &= ~RigidbodyConstraints::FreezeRotation;
}

void Rigidbody::addForce(const glm::vec3& f, ForceMode mode) {
    float m = std::isfinite(mass) && mass > 0.0f ? mass : 0.001f;
    switch (mode) {
    case ForceMode::Force:
        pendingForce_ += f;
        break;
    case ForceMode::Acceleration:
        pendingForce_ += f * m;
        break;
    case ForceMode::Impulse:
        pendingVelocityChange_ += f / m;
        break;
    case ForceMode::VelocityChange:
        pendingVelocityChange_ += f;
        break;
    }
}

void Rigidbody::addTorque(const glm::vec3& t, ForceMode mode) {
    btRigidBody* b = simulated(slot_);
    switch (mode) {
    case ForceMode::Force:
        pendingTorque_ += t;
        break;
    case ForceMode::Acceleration:
        pendingTorque_ += t * (std::isfinite(mass) && mass > 0.0f ? mass : 0.001f);
        break;
    case ForceMode::Impulse:
        // Turning an angular impulse into a velocity change needs the inertia in world axes, which
        // comes from the simulated body; without one the impulse is dropped.
        if (b) pendingAngularChange_ += toGlm(b->getInvInertiaTensorWorld() * toBt(t));
        break;
    case ForceMode::VelocityChange:
        pendingAngularChange_ += t;
        break;
    }
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = simulated(slot_)) b->activate(true);
}
void Rigidbody::sleep() {
    btRigidBody* b = simulated(slot_);
    if (!b || isKinematic) return;
    // Cleared so that the body does not resume its old motion when something wakes it.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}
bool Rigidbody::isSleeping() const {
    btRigidBody* b = simulated(slot_);
    return b && !isKinematic && !b->isActive();
}

glm::vec3 Rigidbody::position() const {
    if (btRigidBody* b = simulated(slot_)) return toGlm(b->getWorldTransform().getOrigin());
    return transform().position();
}
glm::quat Rigidbody::rotation() const {
    if (btRigidBody* b = simulated(slot_)) return toGlm(b->getWorldTransform().getRotation());
    return transform().rotation();
}

bool Rigidbody::inSimulation() const {
    if (!slot_) return false;
    // A body enabled just now joins the world, or is refused, in this flush, so the answer is
    // current. The slot is then read afresh.
    slot_->world->flushPending();
    return slot_ && slot_->inWorld;
}

void Rigidbody::onEnable() {
    Engine::current().system<PhysicsWorld>().addBody(*this);
}
void Rigidbody::onDisable() {
    // Goes through the slot's world, so the body leaves the same world it was registered in.
    if (slot_) slot_->world->removeBody(*this);
}

TALON_REGISTER(Rigidbody) {
    TALON_FIELD(mass);
    TALON_FIELD(drag);
    TALON_FIELD(angularDrag);
    TALON_FIELD(friction);
    TALON_FIELD(useGravity);
    TALON_FIELD(isKinematic);
    TALON_FIELD(constraints);
    // Registered as a property rather than a field so that a write runs the setter and reaches a
    // body already in simulation.
    r.property<glm::vec3>(
        "velocity", [](const Rigidbody& b) { return b.velocity(); },
        [](Rigidbody& b, const glm::vec3& v) { b.setVelocity(v); });
    r.property<glm::vec3>(
        "angularVelocity", [](const Rigidbody& b) { return b.angularVelocity(); },
        [](Rigidbody& b, const glm::vec3& v) { b.setAngularVelocity(v); });
    r.property<bool>(
        "freezeRotation", [](const Rigidbody& b) { return b.freezeRotation(); },
        [](Rigidbody& b, const bool& v) { b.setFreezeRotation(v); });
    r.method("WakeUp", &Rigidbody::wakeUp);
    r.method("Sleep", &Rigidbody::sleep);
}

} // namespace talon

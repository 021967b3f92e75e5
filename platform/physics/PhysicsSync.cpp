// Before a step the Bullet objects follow the transforms; after it the bodies move theirs.
#include "platform/physics/PhysicsInternal.h"

#include <cmath>

#include "platform/core/Log.h"

namespace talon::physics {

// ---------------------------------------------------------------- the step

void Impl::syncCollider(ColliderSlot& s, bool rehome) {
    Collider& c = *s.collider;
    const Transform& t = c.transform();
    std::uint64_t v = t.version();
    bool moved = v != s.syncedVersion;
    // Looking for the body is limited to these cases; a collider whose transform stands still
    // keeps the body it has.
    if (moved || rehome || s.dirty) {
        BodySlot* nb = findBody(c);
        if (nb != s.body) {
            s.body = nb;
            s.dirty = true;
        }
    }
    // The trigger flag and the shape are compared at each sync, so a change to them is noticed
    // without the transform moving.
    if (!s.dirty && (c.isTrigger != s.trigger || !sameShape(c.shape(), s.applied))) s.dirty = true;
    if (!s.dirty && moved && !same(t.lossyScale(), s.appliedScale)) s.dirty = true;
    // A collider with a fault in its pose is tried again when it moves. One with another fault
    // waits until something marks it dirty.
    if (s.dirty || (moved && s.faulted && s.poseFault)) {
        rebuildCollider(s);
    } else if (moved) {
        // A member has no object of its own to move. It flags its body, and syncBody then updates
        // the poses of the children.
        if (s.memberOf)
            s.memberOf->childrenMoved = true;
        else if (s.inWorld)
            syncStandalonePose(s);
    }
    s.syncedVersion = v;
}

void Impl::syncBody(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    std::uint64_t v = t.version();
    bool moved = v != b.syncedVersion;
    if (b.faulted) {
        // Out until game code places it again.
        if (!moved) return;
        // The version is stored even if the pose is still bad, so the same bad pose is not tested
        // again at each sync.
        b.syncedVersion = v;
        if (!poseProblem(t, false).empty()) return;
        b.faulted = false;
        rb.velocity_ = rb.angularVelocity_ = glm::vec3(0.0f);
        b.dirty = true;
    }
    // same() treats NaN as equal to NaN, so a NaN mass does not force a rebuild at each sync.
    if (rb.isKinematic != b.isKinematic || !same(rb.mass, b.mass)) b.dirty = true;
    if (b.dirty) {
        rebuildBody(b);
        b.syncedVersion = v;
        if (b.inWorld) applyPendingMotion(b);
        return;
    }
    if (!b.inWorld) return;
    if (moved) {
        if (!poseProblem(t, false).empty()) {
            faultBody(b, "its transform is not finite");
            b.syncedVersion = v;
            return;
        }
        btTransform pose = poseOf(t);
        btRigidBody& body = *b.body;
        if (b.isKinematic) {
            // The interpolation pose keeps the last step's, so Bullet sees the move as velocity.
            body.setWorldTransform(pose);
        } else {
            // Setting both poses makes this a jump, not a movement with a speed, and the forced
            // activation wakes a sleeping body at its new place.
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            body.activate(true);
        }
        world->updateSingleAabb(&body); // queries before the next step see it there
        b.childrenMoved = true;
    }
    if (b.childrenMoved) {
        b.childrenMoved = false;
        updateChildLocals(b);
        // Updating the children can leave the body dirty, in which case it is rebuilt at once.
        if (b.dirty) {
            rebuildBody(b);
            b.syncedVersion = v;
            return;
        }
    }
    applySettings(b, false);
    applyPendingMotion(b);
    b.syncedVersion = v;
}

void Impl::sync() {
    pending = false;
    // The flag is copied and cleared before the loops, so a request raised while they run is kept
    // for the next sync.
    bool rehome = rehomeAll;
    rehomeAll = false;
    // Colliders go first: they set the dirty and childrenMoved flags that syncBody reads.
    for (std::size_t i = 0; i < colliders.size(); ++i)
        syncCollider(*colliders[i], rehome);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        syncBody(*bodies[i]);
}

void Impl::writeBack() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodySlot& b = *bodies[i];
        if (!b.inWorld || b.isKinematic) continue;
        btRigidBody& body = *b.body;
        // A body that was active and has just fallen asleep still gets its final pose written.
        if (!b.wasActive && !body.isActive()) continue;
        const btTransform& w = body.getWorldTransform();
        glm::vec3 p = toGlm(w.getOrigin());
        glm::quat q = toGlm(w.getRotation());
        // Checked before anything is written, so a NaN or infinite pose does not reach the
        // transform.
        if (!finite(p) || !finite(q) || !finite(body.getLinearVelocity()) ||
            !finite(body.getAngularVelocity())) {
            faultBody(b, "its motion is not finite");
            continue;
        }
        if (p.y < floorY) {
            faultBody(b, logLine("it fell below the floor (y < ", floorY, ")"));
            continue;
        }
        Transform& t = b.rb->transform();
        t.setPosition(p);
        t.setRotation(q);
        // Writing the pose changes the transform's version. Recording it here keeps the next sync
        // from taking the body's own motion for a move by game code.
        b.syncedVersion = t.version();
        // Members ride along with the body, so their versions are recorded too. Attached triggers
        // are not in this list; the next sync sees them as moved and places their own objects.
        for (ColliderSlot* m : b.members)
            m->syncedVersion = m->collider->transform().version();
    }
}

} // namespace talon::physics

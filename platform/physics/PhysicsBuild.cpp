// Building and rebuilding the Bullet objects of colliders and bodies, and their settings.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

#include "platform/core/Log.h"
#include "platform/physics/TerrainCollider.h"

namespace talon::physics {

namespace {

// Wakes the objects whose broadphase boxes meet the queried box; m_clientObject is the collision
// object behind the proxy.
struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        wake(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

} // namespace

// ---------------------------------------------------------------- building

void Impl::wakeAround(const btVector3& min, const btVector3& max) {
    // The 0.05 border reaches bodies that merely touch the box. Without the wake, a sleeping body
    // would stay hanging where its support was removed.
    WakeCallback cb;
    broadphase->aabbTest(min - btVector3(0.05f, 0.05f, 0.05f), max + btVector3(0.05f, 0.05f, 0.05f), cb);
}

// The body is rebuilt without this collider before it simulates again.
void Impl::leaveBody(ColliderSlot& s) {
    BodySlot* b = s.memberOf;
    if (!b) return;
    // The body leaves the world while its shape is still whole, because takeOut measures that
    // shape and the caller may free this collider's part of it next.
    takeOut(*b);
    std::erase(b->members, &s);
    std::erase(b->shapeMembers, &s);
    if (b->tag.collider == &s) b->tag.collider = nullptr;
    b->dirty = true;
    s.memberOf = nullptr;
}

void Impl::takeOut(ColliderSlot& s) {
    if (!s.inWorld) return;
    btVector3 mn, mx;
    s.object->getCollisionShape()->getAabb(s.object->getWorldTransform(), mn, mx);
    world->removeCollisionObject(s.object.get());
    s.inWorld = false;
    // Triggers hold nothing up, so taking one out need not disturb sleeping bodies.
    if (!s.trigger) wakeAround(mn, mx);
}

void Impl::takeOut(BodySlot& b) {
    if (!b.inWorld) return;
    btRigidBody* body = b.body.get();
    // Saves the simulated velocities so that rebuildBody can put them back. The test uses the mode
    // from the last build, so a body just switched to kinematic still keeps its speed for later.
    if (!b.isKinematic) {
        b.rb->velocity_ = toGlm(body->getLinearVelocity());
        b.rb->angularVelocity_ = toGlm(body->getAngularVelocity());
    }
    btVector3 mn, mx;
    body->getCollisionShape()->getAabb(body->getWorldTransform(), mn, mx);
    world->removeRigidBody(body);
    b.inWorld = false;
    // A body whose pose has become non-finite has no usable box to search.
    if (finite(mn) && finite(mx)) wakeAround(mn, mx);
}

// Each problem is reported once, when it appears; the same one again stays quiet.
void Impl::faultCollider(ColliderSlot& s, const std::string& why) {
    if (!s.faulted || s.fault != why)
        Log::warning(logLine("Physics: ", describe(*s.collider), " is left out of the simulation: ", why));
    s.faulted = true;
    s.fault = why;
    // The shape goes before the field because a terrain shape reads its heights straight from the
    // field's memory. rebuildBody skips members without a shape.
    s.shape.reset();
    s.field.reset();
}

void Impl::faultBody(BodySlot& b, const std::string& why) {
    if (!b.faulted || b.fault != why)
        Log::warning(logLine("Physics: ", describe(*b.rb), " is left out of the simulation: ", why));
    takeOut(b);
    b.faulted = true;
    b.fault = why;
}

btTransform Impl::colliderPose(const ColliderSlot& s) const {
    const Transform& t = s.collider->transform();
    // The center goes through the full transform, scale included. The returned pose has no scale
    // of its own, since buildShape has already worked it into the dimensions.
    glm::vec3 origin = t.transformPoint(s.terrain ? s.terrainPivot : s.applied.center);
    return btTransform(toBt(t.rotation()), toBt(origin));
}

namespace {

std::unique_ptr<btCollisionShape> buildShape(ColliderSlot& s) {
    const ColliderShape& d = s.applied;
    // A mirrored (negative) scale must still give positive dimensions.
    glm::vec3 sc = glm::abs(s.appliedScale);
    switch (d.kind) {
    case ColliderShape::Kind::Box: {
        glm::vec3 half = 0.5f * d.size * sc;
        auto box = std::make_unique<btBoxShape>(toBt(half));
        float smallest = std::min({half.x, half.y, half.z});
        // Thin boxes get a smaller margin than the usual 0.04, so it does not swallow them: a
        // smallest half size of 0.1 gives 0.02.
        box->setMargin(std::min(0.04f, 0.2f * smallest));
        return box;
    }
    case ColliderShape::Kind::Sphere:
        // A sphere cannot be stretched, so the largest axis scale applies to the whole radius.
        return std::make_unique<btSphereShape>(d.radius * std::max({sc.x, sc.y, sc.z}));
    case ColliderShape::Kind::Capsule: {
        int axis = std::clamp(d.direction, 0, 2);
        // The radius takes the larger scale of the two axes across the capsule. Radius 0.5, height
        // 2 along Y and scale (2, 3, 1) give r = 1 and cylinder = 6 - 2 = 4; Bullet wants the
        // length without the caps.
        float radial = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
        float r = d.radius * radial;
        float cylinder = d.height * sc[axis] - 2.0f * r;
        if (cylinder <= 1e-5f) return std::make_unique<btSphereShape>(r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ColliderShape::Kind::Terrain: {
        auto* terrain = static_cast<TerrainCollider*>(s.collider);
        // Held in the slot because Bullet's terrain shape points at the heights and does not copy
        // them. shapeProblem must have passed before this is dereferenced.
        s.field = terrain->sharedHeightfield();
        const Heightfield& f = *s.field;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(
            f.resolutionX(), f.resolutionZ(), f.heights().data(), f.minHeight(), f.maxHeight(), 1, false);
        glm::vec2 spacing = f.spacing();
        // Bullet places samples one unit apart, so the scaling carries the grid spacing as well as
        // the transform's scale.
        shape->setLocalScaling(btVector3(spacing.x * sc.x, sc.y, spacing.y * sc.z));
        shape->buildAccelerator();
        // A contact margin keeps resting bodies out of the slow penetration path
        // (a third faster with 300 bodies); rays still meet the exact surface.
        shape->setMargin(0.04f);
        // Bullet centers a terrain shape on the middle of its box, while the field starts at a
        // corner. A 100 x 100 field with heights 0 to 10 gets the pivot (50, 5, 50).
        s.terrainPivot =
            glm::vec3(f.size().x * 0.5f, (f.minHeight() + f.maxHeight()) * 0.5f, f.size().y * 0.5f);
        return shape;
    }
    }
    return nullptr;
}

} // namespace

void Impl::rebuildCollider(ColliderSlot& s) {
    Collider& c = *s.collider;
    const Transform& t = c.transform();
    // Both calls must come before the shape is reset, since they measure the old shape and unhook
    // the Bullet objects that use it.
    leaveBody(s);
    takeOut(s);
    s.dirty = false;
    s.applied = c.shape();
    s.trigger = c.isTrigger;
    s.terrain = s.applied.kind == ColliderShape::Kind::Terrain;
    s.appliedScale = t.lossyScale();
    s.shape.reset();
    s.field.reset();
    std::string problem = c.shapeProblem();
    // True means the shape's own values passed, so a fault set below comes from the pose. It also
    // stays true after a successful build, so it says something only together with faulted.
    s.poseFault = problem.empty();
    if (problem.empty()) problem = poseProblem(t, true);
    if (!problem.empty()) {
        faultCollider(s, problem);
        return;
    }
    s.faulted = false;
    s.shape = buildShape(s);
    s.shape->setUserPointer(&s);
    // A collider with a body gets no collision object of its own. It joins the member list and the
    // body is marked dirty, so several changed colliders can share one rebuildBody.
    if (s.member()) {
        s.object.reset();
        s.memberOf = s.body;
        s.body->members.push_back(&s);
        takeOut(*s.body);
        s.body->dirty = true;
        return;
    }
    if (!s.object) s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // A trigger still takes part in overlap detection but pushes nothing.
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    s.tag = ObjectTag{&s, s.body, false, s.trigger, false, true};
    o.setUserPointer(&s.tag);
    o.setWorldTransform(colliderPose(s));
    o.forceActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    s.inWorld = true;
    // Sleeping bodies near a new solid collider must wake to notice it.
    if (!s.trigger) {
        btVector3 mn, mx;
        s.shape->getAabb(o.getWorldTransform(), mn, mx);
        wakeAround(mn, mx);
    }
}

void Impl::syncStandalonePose(ColliderSlot& s) {
    // Checked before the pose reaches Bullet, where a non-finite box would upset the broadphase.
    if (!finite(s.collider->transform().position()) || !finite(s.collider->transform().rotation())) {
        takeOut(s);
        s.poseFault = true;
        faultCollider(s, "its transform is not finite");
        return;
    }
    btCollisionObject& o = *s.object;
    btVector3 mn0, mx0;
    // The old box is kept and merged with the new one: a platform moved from x 0..2 to 5..7 wakes
    // bodies across 0..7, both those that lost support and those it now meets.
    if (!s.trigger) s.shape->getAabb(o.getWorldTransform(), mn0, mx0);
    o.setWorldTransform(colliderPose(s));
    world->updateSingleAabb(&o);
    if (!s.trigger) {
        btVector3 mn1, mx1;
        s.shape->getAabb(o.getWorldTransform(), mn1, mx1);
        mn0.setMin(mn1);
        mx0.setMax(mx1);
        wakeAround(mn0, mx0);
    }
}

void Impl::rebuildBody(BodySlot& b) {
    // Taking the body out stores its current velocities in the Rigidbody; the end of this method
    // reads them back, so a rebuild does not stop a moving body.
    takeOut(b);
    b.dirty = false;
    b.childrenMoved = false;
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    // This method does not clear the fault itself, so faulted must be reset before a rebuild can
    // bring the body back.
    if (b.faulted) return;
    std::string problem = poseProblem(t, false);
    // This also catches velocities that turned non-finite in the simulation and were just saved by
    // takeOut.
    if (problem.empty() && !rb.isKinematic && (!finite(rb.velocity_) || !finite(rb.angularVelocity_)))
        problem = "its velocity is not finite";
    if (!problem.empty()) {
        faultBody(b, problem);
        return;
    }

    btTransform pose = poseOf(t);
    btTransform inv = pose.inverse();
    b.shapeMembers.clear();
    for (ColliderSlot* m : b.members) {
        if (!m->shape || m->faulted) continue;
        // The collider's pose as seen from the body: unrotated, with the body at x = 10 and the
        // collider at x = 12, it is x = 2.
        m->childLocal = inv * colliderPose(*m);
        b.shapeMembers.push_back(m);
    }
    b.compound.reset();
    btCollisionShape* shape = nullptr;
    ColliderSlot* direct = nullptr;
    // A Bullet body needs a shape even when no member has a usable one. The last flag in the tag
    // below is then false, marking that the sphere is not a real collider.
    if (b.shapeMembers.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        shape = b.placeholder.get();
    } else if (b.shapeMembers.size() == 1 && nearlyIdentity(b.shapeMembers[0]->childLocal)) {
        direct = b.shapeMembers[0];
        shape = direct->shape.get();
    } else {
        // More than eight children get a bounding tree. Children are added in shapeMembers order,
        // and updateChildLocals relies on the indexes matching.
        b.compound = std::make_unique<btCompoundShape>(b.shapeMembers.size() > 8);
        for (ColliderSlot* m : b.shapeMembers)
            b.compound->addChildShape(m->childLocal, m->shape.get());
        shape = b.compound.get();
    }

    b.isKinematic = rb.isKinematic;
    b.mass = rb.mass;
    float mass = rb.mass;
    if (!rb.isKinematic && (!std::isfinite(mass) || mass <= 0.0f)) {
        if (!b.massWarned)
            Log::warning(
                logLine("Physics: ", describe(rb), " has mass ", mass, "; it is simulated with 0.001"));
        b.massWarned = true;
        mass = 0.001f;
    }
    // Zero mass keeps contacts and forces from moving a kinematic body, and also leaves its
    // inertia at zero.
    if (rb.isKinematic) mass = 0.0f;
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
    }
    btRigidBody& body = *b.body;
    body.updateInertiaTensor();
    // Bullet marks a zero-mass body as static, so both flags are cleared before the kinematic one
    // is chosen.
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the gap between the two transforms; setting
    // both keeps a rebuild from looking like a sudden move.
    body.setInterpolationWorldTransform(pose);
    body.setSleepingThresholds(0.05f, 0.05f);
    if (rb.isKinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, as game code can move it at a later step.
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setCcdMotionThreshold(0.0f);
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
        btVector3 mn, mx;
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = mx - mn;
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        // A step longer than the threshold is swept with a small sphere so that fast bodies do not
        // pass through thin walls. A smallest side of 0.2 gives a threshold of 0.1 and a sphere of
        // 0.08.
        body.setCcdMotionThreshold(0.5f * smallest);
        body.setCcdSweptSphereRadius(0.4f * smallest);
    }
    b.tag = ObjectTag{direct, &b, true, false, !rb.isKinematic, !b.shapeMembers.empty()};
    body.setUserPointer(&b.tag);
    world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    // Runs after addRigidBody, which can set the world's gravity on the body and would undo
    // useGravity = false. It also sets the axis factors that the velocities below are multiplied
    // by.
    applySettings(b, true);
    if (!rb.isKinematic) {
        body.setLinearVelocity(toBt(rb.velocity_) * body.getLinearFactor());
        body.setAngularVelocity(toBt(rb.angularVelocity_) * body.getAngularFactor());
    }
    b.wasActive = true;
}

void Impl::applySettings(BodySlot& b, bool force) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Settings are compared with the copies from the last call, so unchanged ones cost no Bullet
    // calls; force pushes the lot after a rebuild.
    if (force || !same(rb.drag, b.drag) || !same(rb.angularDrag, b.angularDrag)) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        float dt = fixedDt();
        body.setDamping(dampingFor(rb.drag, dt), dampingFor(rb.angularDrag, dt));
    }
    if (force || !same(rb.friction, b.friction)) {
        b.friction = rb.friction;
        // Negative friction becomes 0 and a non-finite value becomes 0.5.
        body.setFriction(std::isfinite(rb.friction) ? std::max(rb.friction, 0.0f) : 0.5f);
    }
    if (force || rb.useGravity != b.useGravity) {
        b.useGravity = rb.useGravity;
        if (rb.useGravity) {
            // The flag decides whether a later change of the world's gravity also reaches this
            // body.
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(toBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
        // A sleeping body would not react to the change; a forced call comes from rebuildBody,
        // which has already set the activation state.
        if (!force) body.activate(true);
    }
    if (force || rb.constraints != b.constraints) {
        b.constraints = rb.constraints;
        int c = rb.constraints;
        using namespace RigidbodyConstraints;
        body.setLinearFactor(
            btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
        btVector3 af(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1);
        body.setAngularFactor(af);
        // The factors act on later impulses, so speed already present on a frozen axis is removed
        // here: with Y frozen, (3, -2, 0) becomes (3, 0, 0).
        body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
        body.setAngularVelocity(body.getAngularVelocity() * af);
        if (!force) body.activate(true);
    }
}

void Impl::applyPendingMotion(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    glm::vec3 f = rb.pendingForce_, tq = rb.pendingTorque_, dv = rb.pendingVelocityChange_,
              dw = rb.pendingAngularChange_;
    // Cleared ahead of the early returns, so forces queued while the body is kinematic or out of
    // the world are dropped and do not hit it later.
    rb.pendingForce_ = rb.pendingTorque_ = rb.pendingVelocityChange_ = rb.pendingAngularChange_ =
        glm::vec3(0.0f);
    if (!b.inWorld || b.isKinematic) return;
    if (f == glm::vec3(0.0f) && tq == glm::vec3(0.0f) && dv == glm::vec3(0.0f) && dw == glm::vec3(0.0f))
        return;
    if (!finite(f) || !finite(tq) || !finite(dv) || !finite(dw)) {
        faultBody(b, "a force on it is not finite");
        return;
    }
    btRigidBody& body = *b.body;
    body.applyCentralForce(toBt(f));
    body.applyTorque(toBt(tq));
    // Bullet applies the axis factors to forces and torques itself, but a velocity set directly
    // needs them multiplied in.
    body.setLinearVelocity(body.getLinearVelocity() + toBt(dv) * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() + toBt(dw) * body.getAngularFactor());
    // Adding a force does not wake a sleeping body by itself.
    body.activate(true);
}

bool Impl::updateChildLocals(BodySlot& b) {
    btTransform inv = poseOf(b.rb->transform()).inverse();
    bool changed = false;
    for (std::size_t i = 0; i < b.shapeMembers.size(); ++i) {
        ColliderSlot* m = b.shapeMembers[i];
        btTransform local = inv * colliderPose(*m);
        // Skipping unmoved children lets a resting body stay asleep.
        if (sameTransform(local, m->childLocal)) continue;
        if (!b.compound) {
            // A single shape that moved off the body's origin needs a compound now.
            b.dirty = true;
            return true;
        }
        m->childLocal = local;
        // The false puts off the compound's box update, which then runs once after the loop
        // however many children moved.
        b.compound->updateChildTransform(static_cast<int>(i), local, false);
        changed = true;
    }
    if (changed) {
        b.compound->recalculateLocalAabb();
        if (b.inWorld) world->updateSingleAabb(b.body.get());
        b.body->activate(true);
    }
    return changed;
}

} // namespace talon::physics

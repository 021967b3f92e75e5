#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/TerrainCollider.h"

namespace talon {

namespace physics {

namespace {

constexpr float kRayLimit = 1.0e6f;

bool finite(const glm::vec3& v) {
    return isFinite(v);
}
bool finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

std::string poseProblem(const Transform& t, bool withScale) {
    if (!finite(t.position()) || !finite(t.rotation())) return "its transform is not finite";
    if (withScale) {
        glm::vec3 s = t.lossyScale();
        if (!finite(s) || std::abs(s.x) < 1e-6f || std::abs(s.y) < 1e-6f || std::abs(s.z) < 1e-6f)
            return "its scale is zero or not finite";
    }
    return {};
}

btTransform poseOf(const Transform& t) {
    return btTransform(toBt(t.rotation()), toBt(t.position()));
}

bool nearlyIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-7f;
}

bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// Equal, counting NaN as equal to NaN, so a bad value does not look like a new one each step.
bool same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
bool same(const glm::vec3& a, const glm::vec3& b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool sameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && same(a.center, b.center) && same(a.size, b.size) && same(a.radius, b.radius) &&
           same(a.height, b.height) && a.direction == b.direction && a.revision == b.revision;
}

void wake(btCollisionObject* o) {
    ObjectTag* t = tagOf(o);
    if (t && t->isBody && t->dynamic) o->activate(true);
}

std::string describe(const Component& c) {
    return logLine(c.typeName(), " on '", c.gameObject().path(), "'");
}

// Bullet damps by (1 - d)^dt per step; drag is meant as v / (1 + drag * dt) per step.
float dampingFor(float drag, float dt) {
    if (!std::isfinite(drag) || drag <= 0.0f || dt <= 0.0f) return 0.0f;
    float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

float fixedDt() {
    Engine* e = Engine::currentOrNull();
    return e ? e->time().fixedDeltaTime : 0.02f;
}

bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* sa = static_cast<const ColliderSlot*>(a->getUserPointer());
    auto* sb = static_cast<const ColliderSlot*>(b->getUserPointer());
    if (!sa || !sb) return true;
    return !sa->world->isIgnored(sa, sb);
}

// Contacts are made for solid pairs only; trigger pairs get their own pass after the step.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* oa = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* ob = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ObjectTag* ta = tagOf(oa);
    ObjectTag* tb = tagOf(ob);
    if (!ta || !tb || ta->trigger || tb->trigger) return;
    if (ta->collider && tb->collider && ta->collider->world->isIgnored(ta->collider, tb->collider)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct OverlapResult : btManifoldResult {
    bool hit = false;
    OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth <= 0.0f) hit = true;
    }
};

struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        wake(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

} // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    ObjectTag* a = tagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    ObjectTag* b = tagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || !a->collides || !b->collides) return false;
    if (!a->body && !b->body) return false;          // two static colliders never meet
    if (a->body && a->body == b->body) return false; // parts of one body
    if (!a->trigger && !b->trigger && !a->dynamic && !b->dynamic) return false; // nothing to push
    return true;
}

// ---------------------------------------------------------------- world

Impl::Impl(PhysicsWorld& o) : owner(o) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<Dispatcher>(config.get());
    dispatcher->setNearCallback(&nearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      config.get());
    world->setForceUpdateAllAabbs(false);
    world->setGravity(toBt(gravity));
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    if (Settings* s = Settings::current()) {
        if (s->has("physicsFloorY")) floorY = s->getFloat("physicsFloorY", floorY);
        if (s->has("rayHitsTriggers")) Physics::queriesHitTriggers = s->getBool("rayHitsTriggers", true);
    }
}

Impl::~Impl() {
    // Components may already be gone here; touch only Bullet state.
    for (auto& s : colliders)
        if (s->inWorld && s->object) world->removeCollisionObject(s->object.get());
    for (auto& b : bodies)
        if (b->inWorld && b->body) world->removeRigidBody(b->body.get());
    colliders.clear();
    bodies.clear();
}

// ---------------------------------------------------------------- registration

void Impl::addCollider(Collider& c) {
    if (c.slot_) return;
    auto s = std::make_unique<ColliderSlot>();
    s->world = this;
    s->collider = &c;
    s->id = c.instanceId();
    s->regId = nextReg++;
    s->index = colliders.size();
    c.slot_ = s.get();
    byReg[s->regId] = s.get();
    colliders.push_back(std::move(s));
    pending = true;
}

void Impl::removeCollider(Collider& c) {
    ColliderSlot* s = c.slot_;
    if (!s) return;
    leaveBody(*s);
    takeOut(*s);
    byReg.erase(s->regId);
    c.slot_ = nullptr;
    std::size_t i = s->index;
    if (i + 1 != colliders.size()) {
        colliders[i] = std::move(colliders.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();
    pending = true;
}

void Impl::addBody(Rigidbody& rb) {
    if (rb.slot_) return;
    auto b = std::make_unique<BodySlot>();
    b->world = this;
    b->rb = &rb;
    b->index = bodies.size();
    rb.slot_ = b.get();
    bodies.push_back(std::move(b));
    pending = true;
    rehomeAll = true;
}

void Impl::removeBody(Rigidbody& rb) {
    BodySlot* b = rb.slot_;
    if (!b) return;
    takeOut(*b);
    for (auto& s : colliders) {
        if (s->memberOf == b) s->memberOf = nullptr;
        if (s->body == b) {
            s->body = nullptr;
            s->dirty = true;
        }
    }
    rb.slot_ = nullptr;
    std::size_t i = b->index;
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    pending = true;
    rehomeAll = true;
}

BodySlot* Impl::findBody(const Collider& c) const {
    if (dynamic_cast<const TerrainCollider*>(&c)) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->slot_) return rb->slot_;
    return nullptr;
}

// ---------------------------------------------------------------- building

void Impl::wakeAround(const btVector3& min, const btVector3& max) {
    WakeCallback cb;
    broadphase->aabbTest(min - btVector3(0.05f, 0.05f, 0.05f), max + btVector3(0.05f, 0.05f, 0.05f), cb);
}

// The body is rebuilt without this collider before it simulates again.
void Impl::leaveBody(ColliderSlot& s) {
    BodySlot* b = s.memberOf;
    if (!b) return;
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
    if (!s.trigger) wakeAround(mn, mx);
}

void Impl::takeOut(BodySlot& b) {
    if (!b.inWorld) return;
    btRigidBody* body = b.body.get();
    if (!b.isKinematic) {
        b.rb->velocity_ = toGlm(body->getLinearVelocity());
        b.rb->angularVelocity_ = toGlm(body->getAngularVelocity());
    }
    btVector3 mn, mx;
    body->getCollisionShape()->getAabb(body->getWorldTransform(), mn, mx);
    world->removeRigidBody(body);
    b.inWorld = false;
    if (finite(mn) && finite(mx)) wakeAround(mn, mx);
}

// Each problem is reported once, when it appears; the same one again stays quiet.
void Impl::faultCollider(ColliderSlot& s, const std::string& why) {
    if (!s.faulted || s.fault != why)
        Log::warning(logLine("Physics: ", describe(*s.collider), " is left out of the simulation: ", why));
    s.faulted = true;
    s.fault = why;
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
    glm::vec3 origin = t.transformPoint(s.terrain ? s.terrainPivot : s.applied.center);
    return btTransform(toBt(t.rotation()), toBt(origin));
}

namespace {

std::unique_ptr<btCollisionShape> buildShape(ColliderSlot& s) {
    const ColliderShape& d = s.applied;
    glm::vec3 sc = glm::abs(s.appliedScale);
    switch (d.kind) {
    case ColliderShape::Kind::Box: {
        glm::vec3 half = 0.5f * d.size * sc;
        auto box = std::make_unique<btBoxShape>(toBt(half));
        float smallest = std::min({half.x, half.y, half.z});
        box->setMargin(std::min(0.04f, 0.2f * smallest));
        return box;
    }
    case ColliderShape::Kind::Sphere:
        return std::make_unique<btSphereShape>(d.radius * std::max({sc.x, sc.y, sc.z}));
    case ColliderShape::Kind::Capsule: {
        int axis = std::clamp(d.direction, 0, 2);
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
        s.field = terrain->sharedHeightfield();
        const Heightfield& f = *s.field;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(
            f.resolutionX(), f.resolutionZ(), f.heights().data(), f.minHeight(), f.maxHeight(), 1, false);
        glm::vec2 spacing = f.spacing();
        shape->setLocalScaling(btVector3(spacing.x * sc.x, sc.y, spacing.y * sc.z));
        shape->buildAccelerator();
        // A contact margin keeps resting bodies out of the slow penetration path
        // (a third faster with 300 bodies); rays still meet the exact surface.
        shape->setMargin(0.04f);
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
    s.poseFault = problem.empty();
    if (problem.empty()) problem = poseProblem(t, true);
    if (!problem.empty()) {
        faultCollider(s, problem);
        return;
    }
    s.faulted = false;
    s.shape = buildShape(s);
    s.shape->setUserPointer(&s);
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
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    s.tag = ObjectTag{&s, s.body, false, s.trigger, false, true};
    o.setUserPointer(&s.tag);
    o.setWorldTransform(colliderPose(s));
    o.forceActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    s.inWorld = true;
    if (!s.trigger) {
        btVector3 mn, mx;
        s.shape->getAabb(o.getWorldTransform(), mn, mx);
        wakeAround(mn, mx);
    }
}

void Impl::syncStandalonePose(ColliderSlot& s) {
    if (!finite(s.collider->transform().position()) || !finite(s.collider->transform().rotation())) {
        takeOut(s);
        s.poseFault = true;
        faultCollider(s, "its transform is not finite");
        return;
    }
    btCollisionObject& o = *s.object;
    btVector3 mn0, mx0;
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
    takeOut(b);
    b.dirty = false;
    b.childrenMoved = false;
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    if (b.faulted) return;
    std::string problem = poseProblem(t, false);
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
        m->childLocal = inv * colliderPose(*m);
        b.shapeMembers.push_back(m);
    }
    b.compound.reset();
    btCollisionShape* shape = nullptr;
    ColliderSlot* direct = nullptr;
    if (b.shapeMembers.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        shape = b.placeholder.get();
    } else if (b.shapeMembers.size() == 1 && nearlyIdentity(b.shapeMembers[0]->childLocal)) {
        direct = b.shapeMembers[0];
        shape = direct->shape.get();
    } else {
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
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.setSleepingThresholds(0.05f, 0.05f);
    if (rb.isKinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setCcdMotionThreshold(0.0f);
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
        btVector3 mn, mx;
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = mx - mn;
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        body.setCcdMotionThreshold(0.5f * smallest);
        body.setCcdSweptSphereRadius(0.4f * smallest);
    }
    b.tag = ObjectTag{direct, &b, true, false, !rb.isKinematic, !b.shapeMembers.empty()};
    body.setUserPointer(&b.tag);
    world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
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
    if (force || !same(rb.drag, b.drag) || !same(rb.angularDrag, b.angularDrag)) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        float dt = fixedDt();
        body.setDamping(dampingFor(rb.drag, dt), dampingFor(rb.angularDrag, dt));
    }
    if (force || rb.useGravity != b.useGravity) {
        b.useGravity = rb.useGravity;
        if (rb.useGravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(toBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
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
        body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
        body.setAngularVelocity(body.getAngularVelocity() * af);
        if (!force) body.activate(true);
    }
}

void Impl::applyPendingMotion(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    glm::vec3 f = rb.pendingForce_, tq = rb.pendingTorque_, dv = rb.pendingVelocityChange_,
              dw = rb.pendingAngularChange_;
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
    body.setLinearVelocity(body.getLinearVelocity() + toBt(dv) * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() + toBt(dw) * body.getAngularFactor());
    body.activate(true);
}

bool Impl::updateChildLocals(BodySlot& b) {
    btTransform inv = poseOf(b.rb->transform()).inverse();
    bool changed = false;
    for (std::size_t i = 0; i < b.shapeMembers.size(); ++i) {
        ColliderSlot* m = b.shapeMembers[i];
        btTransform local = inv * colliderPose(*m);
        if (sameTransform(local, m->childLocal)) continue;
        if (!b.compound) {
            // A single shape that moved off the body's origin needs a compound now.
            b.dirty = true;
            return true;
        }
        m->childLocal = local;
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

// ---------------------------------------------------------------- the step

void Impl::syncCollider(ColliderSlot& s, bool rehome) {
    Collider& c = *s.collider;
    const Transform& t = c.transform();
    std::uint64_t v = t.version();
    bool moved = v != s.syncedVersion;
    if (moved || rehome || s.dirty) {
        BodySlot* nb = findBody(c);
        if (nb != s.body) {
            s.body = nb;
            s.dirty = true;
        }
    }
    if (!s.dirty && (c.isTrigger != s.trigger || !sameShape(c.shape(), s.applied))) s.dirty = true;
    if (!s.dirty && moved && !same(t.lossyScale(), s.appliedScale)) s.dirty = true;
    if (s.dirty || (moved && s.faulted && s.poseFault)) {
        rebuildCollider(s);
    } else if (moved) {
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
        b.syncedVersion = v;
        if (!poseProblem(t, false).empty()) return;
        b.faulted = false;
        rb.velocity_ = rb.angularVelocity_ = glm::vec3(0.0f);
        b.dirty = true;
    }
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
    bool rehome = rehomeAll;
    rehomeAll = false;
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
        if (!b.wasActive && !body.isActive()) continue;
        const btTransform& w = body.getWorldTransform();
        glm::vec3 p = toGlm(w.getOrigin());
        glm::quat q = toGlm(w.getRotation());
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
        b.syncedVersion = t.version();
        for (ColliderSlot* m : b.members)
            m->syncedVersion = m->collider->transform().version();
    }
}

namespace {

// Closest points of two segments p1-q1 and p2-q2: the squared distance between them.
float segmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                              const btVector3& q2) {
    btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    float s = 0.0f, t = 0.0f;
    constexpr float eps = 1e-12f;
    if (a <= eps && e <= eps) return r.dot(r);
    if (a <= eps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = d1.dot(r);
        if (e <= eps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = d1.dot(d2);
            float denom = a * e - b * b;
            s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    btVector3 diff = (p1 + d1 * s) - (p2 + d2 * t);
    return diff.dot(diff);
}

float pointBoxDistance2(const btVector3& p, const btBoxShape& box, const btTransform& t) {
    btVector3 local = t.invXform(p);
    btVector3 h = box.getHalfExtentsWithMargin();
    btVector3 clamped(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                      std::clamp(local.z(), -h.z(), h.z()));
    return (local - clamped).length2();
}

// Separating axis test of two oriented boxes (touching counts as overlapping).
bool boxesOverlap(const btBoxShape& ba, const btTransform& ta, const btBoxShape& bb, const btTransform& tb) {
    btVector3 ea = ba.getHalfExtentsWithMargin(), eb = bb.getHalfExtentsWithMargin();
    const btMatrix3x3& ma = ta.getBasis();
    const btMatrix3x3& mb = tb.getBasis();
    btVector3 axA[3] = {ma.getColumn(0), ma.getColumn(1), ma.getColumn(2)};
    btVector3 axB[3] = {mb.getColumn(0), mb.getColumn(1), mb.getColumn(2)};
    btVector3 d = tb.getOrigin() - ta.getOrigin();
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = axA[i].dot(axB[j]);
            ar[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    float t[3] = {d.dot(axA[0]), d.dot(axA[1]), d.dot(axA[2])};
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            float rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

struct Segment {
    btVector3 a, b;
    float radius;
};

// Spheres and capsules as a segment with a radius.
bool asSegment(const btCollisionShape* s, const btTransform& t, Segment& out) {
    if (s->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        out = {t.getOrigin(), t.getOrigin(), static_cast<const btSphereShape*>(s)->getRadius()};
        return true;
    }
    if (s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        auto* c = static_cast<const btCapsuleShape*>(s);
        btVector3 axis = t.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
        out = {t.getOrigin() - axis, t.getOrigin() + axis, c->getRadius()};
        return true;
    }
    return false;
}

// Exact tests for the common primitive pairs; empty for the rest.
std::optional<bool> primitiveOverlap(const btCollisionShape* sa, const btTransform& ta,
                                     const btCollisionShape* sb, const btTransform& tb) {
    Segment ga, gb;
    bool segA = asSegment(sa, ta, ga), segB = asSegment(sb, tb, gb);
    bool boxA = sa->getShapeType() == BOX_SHAPE_PROXYTYPE, boxB = sb->getShapeType() == BOX_SHAPE_PROXYTYPE;
    if (segA && segB) {
        float r = ga.radius + gb.radius;
        return segmentSegmentDistance2(ga.a, ga.b, gb.a, gb.b) <= r * r;
    }
    if (boxA && boxB)
        return boxesOverlap(*static_cast<const btBoxShape*>(sa), ta, *static_cast<const btBoxShape*>(sb), tb);
    // A sphere against a box; capsules against boxes go to Bullet.
    if (segA && boxB && ga.a == ga.b)
        return pointBoxDistance2(ga.a, *static_cast<const btBoxShape*>(sb), tb) <= ga.radius * ga.radius;
    if (segB && boxA && gb.a == gb.b)
        return pointBoxDistance2(gb.a, *static_cast<const btBoxShape*>(sa), ta) <= gb.radius * gb.radius;
    return std::nullopt;
}

} // namespace

bool Impl::overlapping(const btCollisionObject* oa, const btCollisionShape* sa, const btTransform& ta,
                       const btCollisionObject* ob, const btCollisionShape* sb, const btTransform& tb) {
    if (auto quick = primitiveOverlap(sa, ta, sb, tb)) return *quick;
    btCollisionObjectWrapper wa(nullptr, sa, oa, ta, -1, -1);
    btCollisionObjectWrapper wb(nullptr, sb, ob, tb, -1, -1);
    btCollisionAlgorithm* algo = dispatcher->findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algo) return false;
    OverlapResult result(&wa, &wb);
    algo->processCollision(&wa, &wb, world->getDispatchInfo(), &result);
    algo->~btCollisionAlgorithm();
    dispatcher->freeCollisionAlgorithm(algo);
    return result.hit;
}

namespace {
template <typename Fn> void forEachShape(ObjectTag* tag, const btCollisionObject* o, Fn&& fn) {
    if (!tag->isBody || tag->collider) {
        fn(tag->collider, o->getCollisionShape(), o->getWorldTransform());
        return;
    }
    for (ColliderSlot* m : tag->body->shapeMembers)
        fn(m, m->shape.get(), o->getWorldTransform() * m->childLocal);
}
} // namespace

void Impl::collectTriggerPairs() {
    tracker.begin();
    world->updateAabbs();
    world->computeOverlappingPairs();
    dispatcher->triggerPass = true;
    btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& p = pairs[i];
        auto* oa = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
        auto* ob = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
        ObjectTag* ta = tagOf(oa);
        ObjectTag* tb = tagOf(ob);
        if (!ta || !tb || (!ta->trigger && !tb->trigger)) continue;
        forEachShape(ta, oa, [&](ColliderSlot* ca, const btCollisionShape* sa, const btTransform& wa) {
            forEachShape(tb, ob, [&](ColliderSlot* cb, const btCollisionShape* sb, const btTransform& wb) {
                if (!ca->trigger && !cb->trigger) return;
                if (!ca->body && !cb->body) return;
                if (ca->body && ca->body == cb->body) return;
                if (isIgnored(ca, cb)) return;
                if (!overlapping(oa, sa, wa, ob, sb, wb)) return;
                if (ca->trigger)
                    tracker.add(TriggerTracker::makePair(ca->regId, cb->regId, cb->trigger));
                else
                    tracker.add(TriggerTracker::makePair(cb->regId, ca->regId, false));
            });
        });
    }
    dispatcher->triggerPass = false;
}

namespace {

void call(Delivery::Kind kind, Behaviour& b, Collider& other) {
    switch (kind) {
    case Delivery::Enter:
        b.onTriggerEnter(other);
        break;
    case Delivery::Stay:
        b.onTriggerStay(other);
        break;
    case Delivery::Exit:
        b.onTriggerExit(other);
        break;
    }
}

bool stillValid(const Impl& w, const Delivery& d) {
    Collider* a = d.a.get();
    Collider* b = d.b.get();
    if (!a || !b) return false;
    const ColliderSlot* sa = Impl::slotOf(*a);
    const ColliderSlot* sb = Impl::slotOf(*b);
    if (!sa || !sb || sa->regId != d.regA || sb->regId != d.regB) return false;
    if (!sa->live() || !sb->live()) return false;
    return !w.isIgnored(sa, sb);
}

void collectReceivers(const Collider& c, std::vector<Ref<Behaviour>>& out) {
    out.clear();
    const GameObject* objs[2] = {&c.gameObject(), nullptr};
    const ColliderSlot* s = Impl::slotOf(c);
    if (s && s->body) {
        const GameObject* bo = &s->body->rb->gameObject();
        if (bo != objs[0]) objs[1] = bo;
    }
    for (const GameObject* go : objs) {
        if (!go) continue;
        for (const auto& comp : go->components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !b->isRemoving()) out.emplace_back(b);
    }
}

} // namespace

void Impl::deliver() {
    tracker.diff(entered, stayed, exited);
    std::vector<Delivery> list = std::move(deliveries);
    list.clear();
    auto push = [&](Delivery::Kind k, const TriggerTracker::Pair& p) {
        ColliderSlot* a = byReg[p.first];
        ColliderSlot* b = byReg[p.second];
        list.push_back(
            Delivery{k, Ref<Collider>(a->collider), Ref<Collider>(b->collider), p.first, p.second});
    };
    for (const auto& p : entered)
        push(Delivery::Enter, p);
    // Stays of new and lasting pairs, in key order.
    std::size_t i = 0, j = 0;
    while (i < entered.size() || j < stayed.size()) {
        if (j == stayed.size() || (i < entered.size() && entered[i].key < stayed[j].key))
            push(Delivery::Stay, entered[i++]);
        else
            push(Delivery::Stay, stayed[j++]);
    }
    for (const auto& p : exited) {
        auto ia = byReg.find(p.first);
        auto ib = byReg.find(p.second);
        if (ia == byReg.end() || ib == byReg.end()) continue; // one side left without a leave
        if (!ia->second->live() || !ib->second->live() || isIgnored(ia->second, ib->second)) continue;
        push(Delivery::Exit, p);
    }

    std::vector<Ref<Behaviour>> receivers;
    for (const Delivery& d : list) {
        for (int side = 0; side < 2; ++side) {
            if (!stillValid(*this, d)) break;
            const Ref<Collider>& self = side == 0 ? d.a : d.b;
            const Ref<Collider>& other = side == 0 ? d.b : d.a;
            collectReceivers(*self, receivers);
            for (const Ref<Behaviour>& r : receivers) {
                if (!stillValid(*this, d)) break;
                Behaviour* b = r.get();
                if (!b || b->isRemoving() || !b->gameObject().activeInHierarchy()) continue;
                call(d.kind, *b, *other);
            }
        }
    }
    list.clear();
    deliveries = std::move(list);
}

void Impl::step(float dt) {
    sync();
    for (auto& b : bodies)
        if (b->inWorld) b->wasActive = b->body->isActive();
    world->stepSimulation(dt, 0, dt);
    writeBack();
    // Triggers that ride on bodies follow them before the overlap test.
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderSlot& s = *colliders[i];
        if (!s.inWorld) continue;
        std::uint64_t v = s.collider->transform().version();
        if (v == s.syncedVersion) continue;
        syncStandalonePose(s);
        s.syncedVersion = v;
    }
    collectTriggerPairs();
    ++steps;
    deliver();
}

btCollisionObject* Impl::objectOf(const ColliderSlot& s) const {
    if (s.memberOf) return s.memberOf->inWorld ? s.memberOf->body.get() : nullptr;
    return s.inWorld ? s.object.get() : nullptr;
}

btTransform Impl::worldPoseOf(const ColliderSlot& s) const {
    if (s.memberOf && s.memberOf->body) return s.memberOf->body->getWorldTransform() * s.childLocal;
    if (s.object) return s.object->getWorldTransform();
    return colliderPose(s);
}

// ---------------------------------------------------------------- ray queries

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    struct Found {
        ColliderSlot* slot;
        float fraction;
        btVector3 normal;
    };
    unsigned mask;
    bool hitTriggers;
    bool all;
    std::optional<Found> best;
    std::vector<Found> found;

    RayCallback(unsigned m, bool triggers, bool everything)
        : mask(m), hitTriggers(triggers), all(everything) {
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool accepts(const ColliderSlot* s) const {
        if (!s || (s->trigger && !hitTriggers)) return false;
        int layer = s->collider->gameObject().layer();
        return layer >= 0 && layer < 32 && ((mask >> layer) & 1u);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        ObjectTag* t = tagOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!t || !t->collides) return false;
        if (t->collider) return accepts(t->collider);
        return true; // a compound: decided per part
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ObjectTag* t = tagOf(r.m_collisionObject);
        ColliderSlot* s = t ? t->collider : nullptr;
        if (t && !s && t->isBody)
            s = t->body->memberAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!accepts(s)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Found f{s, static_cast<float>(r.m_hitFraction), n};
        if (all) {
            auto it = std::find_if(found.begin(), found.end(), [&](const Found& e) { return e.slot == s; });
            if (it == found.end())
                found.push_back(f);
            else if (f.fraction < it->fraction)
                *it = f;
            return m_closestHitFraction;
        }
        best = f;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// The part of [0, length] that lies inside the box, if any.
bool clipToBox(const glm::vec3& o, const glm::vec3& d, const glm::vec3& mn, const glm::vec3& mx,
               float& length) {
    float t0 = 0.0f, t1 = length;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return false;
            continue;
        }
        float a = (mn[i] - o[i]) / d[i];
        float b = (mx[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    length = t1;
    return true;
}

} // namespace

} // namespace physics

using physics::Impl;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) {
    impl_->step(dt);
}

void PhysicsWorld::componentRemoved(Component& c) {
    if (!dynamic_cast<Collider*>(&c) || impl_->ignored.empty()) return;
    InstanceId id = c.instanceId();
    std::erase_if(impl_->ignored, [id](const auto& p) { return p.first == id || p.second == id; });
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}
void PhysicsWorld::setGravity(const glm::vec3& g) {
    if (!physics::finite(g)) {
        Log::warning("Physics: gravity must be finite; kept as it was");
        return;
    }
    impl_->gravity = g;
    impl_->world->setGravity(physics::toBt(g));
    for (auto& b : impl_->bodies)
        if (b->inWorld && b->useGravity) b->body->activate(true);
}
float PhysicsWorld::floorY() const {
    return impl_->floorY;
}
void PhysicsWorld::setFloorY(float y) {
    impl_->floorY = y;
}

void PhysicsWorld::addCollider(Collider& c) {
    impl_->addCollider(c);
}
void PhysicsWorld::removeCollider(Collider& c) {
    impl_->removeCollider(c);
}
void PhysicsWorld::addBody(Rigidbody& b) {
    impl_->addBody(b);
}
void PhysicsWorld::removeBody(Rigidbody& b) {
    impl_->removeBody(b);
}

void PhysicsWorld::syncTransforms() {
    impl_->sync();
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
std::size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::triggerPairCount() const {
    return impl_->tracker.previous().size();
}
std::uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}

namespace {

std::vector<RaycastHit> runRay(Impl& w, const glm::vec3& origin, const glm::vec3& direction,
                               float maxDistance, unsigned mask, TriggerQuery triggers, bool all) {
    using namespace physics;
    w.flushPending();
    if (w.colliders.empty() || !finite(origin) || !finite(direction) || std::isnan(maxDistance) ||
        maxDistance <= 0.0f)
        return {};
    float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return {};
    glm::vec3 d = direction / len;
    // Clip to the space where anything lives: an endless ray stays finite and precise.
    btVector3 mn, mx;
    w.broadphase->getBroadphaseAabb(mn, mx);
    float length = std::min(maxDistance, kRayLimit);
    if (!clipToBox(origin, d, toGlm(mn) - glm::vec3(1.0f), toGlm(mx) + glm::vec3(1.0f), length)) return {};
    if (length <= 0.0f) return {};
    bool hitTriggers =
        triggers == TriggerQuery::UseGlobal ? Physics::queriesHitTriggers : triggers == TriggerQuery::Collide;
    RayCallback cb(mask, hitTriggers, all);
    btVector3 from = toBt(origin);
    btVector3 to = toBt(origin + d * length);
    w.world->rayTest(from, to, cb);

    auto toHit = [&](const RayCallback::Found& f) {
        RaycastHit h;
        h.collider = Ref<Collider>(f.slot->collider);
        h.distance = f.fraction * length;
        h.point = origin + d * h.distance;
        glm::vec3 n = toGlm(f.normal);
        float nl = glm::length(n);
        n = nl > 1e-12f ? n / nl : -d;
        if (glm::dot(n, d) > 0.0f) n = -n;
        h.normal = n;
        return h;
    };
    std::vector<RaycastHit> out;
    if (all) {
        std::sort(
            cb.found.begin(), cb.found.end(),
            [](const RayCallback::Found& a, const RayCallback::Found& b) { return a.fraction < b.fraction; });
        for (const auto& f : cb.found)
            out.push_back(toHit(f));
    } else if (cb.best) {
        out.push_back(toHit(*cb.best));
    }
    return out;
}

} // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, unsigned layerMask,
                                                TriggerQuery triggers) {
    auto hits = runRay(*impl_, origin, direction, maxDistance, layerMask, triggers, false);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                 float maxDistance, unsigned layerMask,
                                                 TriggerQuery triggers) {
    return runRay(*impl_, origin, direction, maxDistance, layerMask, triggers, true);
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    InstanceId ia = a.instanceId(), ib = b.instanceId();
    auto key = ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia);
    Impl& w = *impl_;
    w.flushPending();
    physics::ColliderSlot* sa = a.slot_;
    physics::ColliderSlot* sb = b.slot_;
    btCollisionObject* oa = sa ? w.objectOf(*sa) : nullptr;
    btCollisionObject* ob = sb ? w.objectOf(*sb) : nullptr;
    if (ignore) {
        w.ignored.insert(key);
        if (sa && sb) {
            std::uint32_t ra = sa->regId, rb = sb->regId;
            w.tracker.forgetIf([&](const TriggerTracker::Pair& p) {
                return (p.first == ra && p.second == rb) || (p.first == rb && p.second == ra);
            });
        }
        // Drop contacts already made between them.
        if (oa && ob && oa != ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle()) {
            btOverlappingPairCache* cache = w.broadphase->getOverlappingPairCache();
            if (btBroadphasePair* pair =
                    cache->findPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle()))
                cache->cleanOverlappingPair(*pair, w.dispatcher.get());
        }
    } else {
        w.ignored.erase(key);
    }
    if (oa) physics::wake(oa);
    if (ob) physics::wake(ob);
}

bool PhysicsWorld::isIgnoring(const Collider& a, const Collider& b) const {
    InstanceId ia = a.instanceId(), ib = b.instanceId();
    return impl_->ignored.count(ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia)) != 0;
}

} // namespace talon

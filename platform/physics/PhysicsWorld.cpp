// The physics world's front: the system's operations, the Bullet world, registration
// of colliders and bodies, and the step (sync, simulate, write back, triggers).
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/TerrainCollider.h"

namespace talon {

namespace physics {

bool finite(const glm::vec3& v) {
    return isFinite(v);
}
bool finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Returns an empty string when the pose can be used. The scale is tested by magnitude, so a
// mirrored axis of -1 passes while 0 or 1e-7 is refused.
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

// The limits are squared: 1e-12 means an offset under 1e-6. The absolute value of w is taken
// because q and -q are the same rotation, so w = -1 is identity too.
bool nearlyIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-7f;
}

// For unit quaternions a dot product of 1 or -1 means the same rotation, hence the outer absolute
// value before comparing with 1.
bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// NaN differs from itself, so without the second test a shape holding a NaN would look changed
// even against its own copy.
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

// Static and kinematic objects are left alone; the forced activation matters for a dynamic body
// that has gone to sleep.
void wake(btCollisionObject* o) {
    ObjectTag* t = tagOf(o);
    if (t && t->isBody && t->dynamic) o->activate(true);
}

std::string describe(const Component& c) {
    return logLine(c.typeName(), " on '", c.gameObject().path(), "'");
}

// Bullet multiplies velocity by (1 - damping)^dt each step, so this solves for the damping that
// makes that factor 1 / (1 + drag * dt). With drag 1 and dt 0.02 the result is about 0.628, and
// 0.372^0.02 gives back 1 / 1.02, about 0.98. A drag that is negative or not finite counts as
// none.
float dampingFor(float drag, float dt) {
    if (!std::isfinite(drag) || drag <= 0.0f || dt <= 0.0f) return 0.0f;
    float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

float fixedDt() {
    Engine* e = Engine::currentOrNull();
    return e ? e->time().fixedDeltaTime : 0.02f;
}

namespace {

// Bullet asks this for each pair of child shapes when a compound is involved. Refusing here drops
// one ignored collider pair while the other children of the same body go on colliding. A shape
// without a slot is let through.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* sa = static_cast<const ColliderSlot*>(a->getUserPointer());
    auto* sb = static_cast<const ColliderSlot*>(b->getUserPointer());
    if (!sa || !sb) return true;
    return !sa->world->isIgnored(sa, sb);
}

// The collider's own object decides first; a tag without a live collider falls back to the object
// of its rigid body, then to the default layer.
int layerOf(const ObjectTag& t) {
    if (t.collider && t.collider->collider) return t.collider->collider->gameObject().layer();
    if (t.body && t.body->rb) return t.body->rb->gameObject().layer();
    return Layers::Default;
}

// Contacts are made for solid pairs only; trigger pairs get their own pass after the step.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* oa = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* ob = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ObjectTag* ta = tagOf(oa);
    ObjectTag* tb = tagOf(ob);
    if (!ta || !tb || ta->trigger || tb->trigger) return;
    if (ta->collider && tb->collider && ta->collider->world->isIgnored(ta->collider, tb->collider)) return;
    Impl* w = ta->collider ? ta->collider->world : tb->collider ? tb->collider->world : nullptr;
    if (w && w->layersIgnore(layerOf(*ta), layerOf(*tb))) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

} // namespace

// Bullet consults this when two bounding boxes start to overlap, not again each step, so it holds
// only rules that rest on the tags. The ignore lists can change while boxes overlap and are
// therefore tested in nearCallback.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    ObjectTag* a = tagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    ObjectTag* b = tagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || !a->collides || !b->collides) return false;
    if (!a->body && !b->body) return false;          // two static colliders never meet
    if (a->body && a->body == b->body) return false; // parts of one body
    // A kinematic body against a static solid stops here, but the same body against a static
    // trigger goes on, since that overlap must still be reported.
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
    // Bullet then refreshes the bounding boxes of active objects only, which spares the static
    // ones; a static object that is moved needs its box updated explicitly.
    world->setForceUpdateAllAabbs(false);
    world->setGravity(toBt(gravity));
    // These two hooks are globals of Bullet, shared by every world in the process. That works
    // because childPairAllowed finds the right world through the slots it is given.
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    if (Settings* s = Settings::current()) {
        if (s->has("physicsFloorY")) floorY = s->getFloat("physicsFloorY", floorY);
        if (s->has("rayHitsTriggers")) Physics::queriesHitTriggers = s->getBool("rayHitsTriggers", true);
        // "ignoreLayerCollisions": [["Player", "Enemy"], ...]: pairs of layers that pass through.
        const nlohmann::json& pairs = s->values().contains("ignoreLayerCollisions")
                                          ? s->values()["ignoreLayerCollisions"]
                                          : nlohmann::json();
        if (pairs.is_array())
            for (const nlohmann::json& p : pairs) {
                // A malformed entry leaves a at -1, which in turn leaves b at -1, so the one test
                // of b below catches a wrong shape and an unknown layer on either side.
                int a = p.is_array() && p.size() == 2 ? Layers::fromJson(p[0]) : -1;
                int b = a >= 0 ? Layers::fromJson(p[1]) : -1;
                if (b < 0) {
                    Log::warning("physics: ignoreLayerCollisions: not a pair of layers: " + p.dump());
                    continue;
                }
                // The table is kept symmetric so that a lookup works in either order: layers 8 and
                // 9 set bit 9 in entry 8 and bit 8 in entry 9.
                layersIgnored[static_cast<std::size_t>(a)] |= 1u << b;
                layersIgnored[static_cast<std::size_t>(b)] |= 1u << a;
            }
    }
}

Impl::~Impl() {
    // Components may already be gone here; touch only Bullet state.
    for (auto& s : colliders)
        if (s->inWorld && s->object) world->removeCollisionObject(s->object.get());
    for (auto& b : bodies)
        if (b->inWorld && b->body) world->removeRigidBody(b->body.get());
    // The slots own the Bullet objects, so they may go only after the world, which holds raw
    // pointers to them, has let go of them above.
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
    // A fresh number for each registration: a collider disabled and enabled again does not match
    // the pairs recorded under its old number.
    s->regId = nextReg++;
    s->index = colliders.size();
    // This raw pointer survives growth and reordering of the vector, because only the owning
    // pointers move, not the slots.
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
        // Fills the gap with the last slot instead of shifting the rest: removing index 1 of 4
        // moves slot 3 to 1 and corrects its index. The assignment destroys the removed slot, so s
        // must not be used from here on.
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
    // The new body may now be the nearest one above colliders that were static or belonged to a
    // body further up, so all of them must be assigned again.
    rehomeAll = true;
}

void Impl::removeBody(Rigidbody& rb) {
    BodySlot* b = rb.slot_;
    if (!b) return;
    // The body leaves the world first, then every collider drops its pointers to the slot, which
    // is destroyed at the end. Colliders that had it as their body are marked dirty so that they
    // get rebuilt.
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

// The nearest registered body wins, starting at the collider's own object. A disabled body has no
// slot, so the search passes it and goes on to the parents. Terrain gets no body and stays static.
BodySlot* Impl::findBody(const Collider& c) const {
    if (dynamic_cast<const TerrainCollider*>(&c)) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->slot_) return rb->slot_;
    return nullptr;
}

void Impl::step(float dt) {
    sync();
    // Taken before the simulation because a body may fall asleep during the step and yet have
    // moved in it.
    for (auto& b : bodies)
        if (b->inWorld) b->wasActive = b->body->isActive();
    // Zero substeps makes Bullet advance once by exactly dt, without its own time accumulator or
    // interpolation; the frame loop already supplies fixed steps.
    world->stepSimulation(dt, 0, dt);
    writeBack();
    // Triggers that ride on bodies follow them before the overlap test.
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderSlot& s = *colliders[i];
        if (!s.inWorld) continue;
        std::uint64_t v = s.collider->transform().version();
        // Writing back the bodies raises the version of transforms that moved with them. Colliders
        // whose version is unchanged since their last sync need no new pose.
        if (v == s.syncedVersion) continue;
        syncStandalonePose(s);
        s.syncedVersion = v;
    }
    collectTriggerPairs();
    // Counted before the callbacks run, so a callback that reads stepCount sees this step
    // included. Delivery comes last because game code may change the collider list.
    ++steps;
    deliver();
}

// A collider that is part of a body answers with the body's object, so two parts of one body give
// the same pointer. Null means it is not simulated at present.
btCollisionObject* Impl::objectOf(const ColliderSlot& s) const {
    if (s.memberOf) return s.memberOf->inWorld ? s.memberOf->body.get() : nullptr;
    return s.inWorld ? s.object.get() : nullptr;
}

// For a part of a body, the simulated pose of the body is combined with the local offset: an
// unrotated body at (0, 5, 0) and an offset of (1, 0, 0) give (1, 5, 0).
btTransform Impl::worldPoseOf(const ColliderSlot& s) const {
    if (s.memberOf && s.memberOf->body) return s.memberOf->body->getWorldTransform() * s.childLocal;
    if (s.object) return s.object->getWorldTransform();
    return colliderPose(s);
}

} // namespace physics

using physics::Impl;

using physics::Impl;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) {
    impl_->step(dt);
}

// Ignored pairs are stored by instance id and outlast disabling, which only drops the slot. They
// end here, when the component itself is removed.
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
    // A sleeping body is not moved by gravity, so the ones that use it are woken to feel the new
    // value.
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

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    InstanceId ia = a.instanceId(), ib = b.instanceId();
    // The smaller id goes first, so (7, 3) and (3, 7) are the same key; isIgnoring orders its
    // lookup the same way.
    auto key = ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia);
    Impl& w = *impl_;
    // Lets colliders enabled just before this call join the world, so that their objects can be
    // found below.
    w.flushPending();
    physics::ColliderSlot* sa = a.slot_;
    physics::ColliderSlot* sb = b.slot_;
    btCollisionObject* oa = sa ? w.objectOf(*sa) : nullptr;
    btCollisionObject* ob = sb ? w.objectOf(*sb) : nullptr;
    if (ignore) {
        w.ignored.insert(key);
        if (sa && sb) {
            std::uint32_t ra = sa->regId, rb = sb->regId;
            // Forgetting the pair ends it without an exit call. Both orders are tested because
            // either collider may be the trigger side.
            w.tracker.forgetIf([&](const TriggerTracker::Pair& p) {
                return (p.first == ra && p.second == rb) || (p.first == rb && p.second == ra);
            });
        }
        // Drop contacts already made between them.
        if (oa && ob && oa != ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle()) {
            // Cleaning frees the pair's contacts but keeps the pair itself, so if these are
            // compound bodies their other children can make contacts again in the next step.
            btOverlappingPairCache* cache = w.broadphase->getOverlappingPairCache();
            if (btBroadphasePair* pair =
                    cache->findPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle()))
                cache->cleanOverlappingPair(*pair, w.dispatcher.get());
        }
    } else {
        w.ignored.erase(key);
    }
    // A body asleep on top of the other would otherwise keep resting on a contact that no longer
    // exists.
    if (oa) physics::wake(oa);
    if (ob) physics::wake(ob);
}

// Each layer is one bit of a 32-bit mask, so numbers outside 0 to 31 are refused. A layer may be
// paired with itself.
void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    auto& m = impl_->layersIgnored;
    auto set = [&](int x, int y) {
        if (ignore)
            m[static_cast<std::size_t>(x)] |= 1u << y;
        else
            m[static_cast<std::size_t>(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

bool PhysicsWorld::isIgnoringLayers(int a, int b) const {
    return impl_->layersIgnore(a, b);
}

bool PhysicsWorld::isIgnoring(const Collider& a, const Collider& b) const {
    InstanceId ia = a.instanceId(), ib = b.instanceId();
    return impl_->ignored.count(ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia)) != 0;
}

} // namespace talon

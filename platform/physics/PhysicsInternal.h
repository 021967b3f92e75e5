// Bullet-side state of the physics world. Only the physics sources include this;
// game code sees the component headers and Physics.h.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Heightfield.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerTracker.h"

namespace talon::physics {

struct Impl;
struct ColliderSlot;
struct BodySlot;

// What a Bullet collision object stands for (its user pointer).
struct ObjectTag {
    ColliderSlot* collider = nullptr; // a standalone collider, or the one shape of a body
    BodySlot* body = nullptr;         // the body this object is, or that a standalone trigger moves with
    bool isBody = false;
    bool trigger = false;
    bool dynamic = false;
    bool collides = true; // false for a body without colliders
};

inline ObjectTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr;
}

struct ColliderSlot {
    Impl* world = nullptr;
    Collider* collider = nullptr;
    InstanceId id = 0;
    std::uint32_t regId = 0;
    std::size_t index = 0; // in Impl::colliders

    // As last built.
    ColliderShape applied;
    glm::vec3 appliedScale{1.0f};
    bool trigger = false;
    bool terrain = false;
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<const Heightfield> field; // the data a terrain shape reads
    glm::vec3 terrainPivot{0.0f};             // local point the terrain shape is centred on

    BodySlot* body = nullptr; // the attached body (none for terrain)
    // Standalone colliders (static, triggers, terrain) have an object of their own;
    // the others are shapes of their body.
    std::unique_ptr<btCollisionObject> object;
    BodySlot* memberOf = nullptr; // the body whose shape holds this one
    ObjectTag tag;
    btTransform childLocal = btTransform::getIdentity(); // relative to the body

    std::uint64_t syncedVersion = ~0ull;
    bool dirty = true;
    bool faulted = false;
    bool inWorld = false;
    std::string fault;      // the problem last reported
    bool poseFault = false; // a move of the transform may put it right

    bool member() const { return body && !trigger && !terrain; }
    // In the Bullet world now.
    bool simulated() const;
    // Registered and not kept out by a fault (a body being rebuilt still counts).
    bool live() const;
};

struct BodySlot {
    Impl* world = nullptr;
    Rigidbody* rb = nullptr;
    std::size_t index = 0;

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::vector<ColliderSlot*> members;      // attached non-trigger colliders
    std::vector<ColliderSlot*> shapeMembers; // those in the body's shape, by child index
    ObjectTag tag;

    // Settings as applied.
    float mass = 0.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
    float friction = 0.5f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = 0;

    std::uint64_t syncedVersion = ~0ull;
    bool dirty = true;
    bool childrenMoved = false;
    bool faulted = false;
    bool inWorld = false;
    bool wasActive = false;
    bool massWarned = false;
    std::string fault; // the problem last reported

    ColliderSlot* memberAt(int childIndex) const {
        if (shapeMembers.size() == 1 && childIndex <= 0) return shapeMembers[0];
        return childIndex >= 0 && childIndex < static_cast<int>(shapeMembers.size())
                   ? shapeMembers[childIndex]
                   : nullptr;
    }
};

inline bool ColliderSlot::simulated() const {
    if (faulted || !shape) return false;
    if (memberOf) return memberOf->inWorld && !memberOf->dirty;
    return inWorld;
}
inline bool ColliderSlot::live() const {
    if (faulted || !shape) return false;
    return !(memberOf && memberOf->faulted);
}

struct Delivery {
    enum Kind { Enter, Stay, Exit } kind;
    Ref<Collider> a;
    Ref<Collider> b;
    std::uint32_t regA;
    std::uint32_t regB;
};

class PairFilter : public btOverlapFilterCallback {
  public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The trigger pass tests sleeping pairs too: a body at rest inside a volume stays in it.
class Dispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool triggerPass = false;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return triggerPass || btCollisionDispatcher::needsCollision(a, b);
    }
};

struct Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();
    static ColliderSlot* slotOf(const Collider& c) { return c.slot_; }
    static BodySlot* slotOf(const Rigidbody& b) { return b.slot_; }

    PhysicsWorld& owner;
    PairFilter filter; // outlives the broadphase that calls it
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::unordered_map<std::uint32_t, ColliderSlot*> byReg;
    std::uint32_t nextReg = 1;
    std::set<std::pair<InstanceId, InstanceId>> ignored;
    // Per layer, the layers whose solid colliders it passes through (bit per layer).
    std::array<std::uint32_t, 32> layersIgnored{};
    bool layersIgnore(int a, int b) const {
        return a >= 0 && a < 32 && b >= 0 && b < 32 && (layersIgnored[static_cast<std::size_t>(a)] >> b & 1u);
    }

    TriggerTracker tracker;
    std::vector<TriggerTracker::Pair> entered, stayed, exited;
    std::vector<Delivery> deliveries;

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float floorY = -1000.0f;
    std::uint64_t steps = 0;
    bool pending = false;   // registrations to apply before the next query
    bool rehomeAll = false; // a body came or went: colliders look for theirs again

    // registration
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);

    // the step
    void step(float dt);
    void sync();
    void flushPending() {
        if (pending) sync();
    }
    void syncCollider(ColliderSlot& s, bool rehome);
    void syncStandalonePose(ColliderSlot& s);
    void syncBody(BodySlot& b);
    void writeBack();
    void collectTriggerPairs();
    void deliver();

    // building
    BodySlot* findBody(const Collider& c) const;
    void rebuildCollider(ColliderSlot& s);
    void rebuildBody(BodySlot& b);
    void takeOut(BodySlot& b);
    void leaveBody(ColliderSlot& s);
    void takeOut(ColliderSlot& s);
    void faultBody(BodySlot& b, const std::string& why);
    void faultCollider(ColliderSlot& s, const std::string& why);
    void applySettings(BodySlot& b, bool force);
    void applyPendingMotion(BodySlot& b);
    bool updateChildLocals(BodySlot& b);
    btTransform colliderPose(const ColliderSlot& s) const;
    void wakeAround(const btVector3& min, const btVector3& max);

    // queries
    bool isIgnored(const ColliderSlot* a, const ColliderSlot* b) const {
        if (ignored.empty() || !a || !b) return false;
        return ignored.count(a->id < b->id ? std::make_pair(a->id, b->id) : std::make_pair(b->id, a->id)) !=
               0;
    }
    btCollisionObject* objectOf(const ColliderSlot& s) const;
    btTransform worldPoseOf(const ColliderSlot& s) const;
    bool overlapping(const btCollisionObject* oa, const btCollisionShape* sa, const btTransform& ta,
                     const btCollisionObject* ob, const btCollisionShape* sb, const btTransform& tb);
};

// Small helpers the world's sources share (PhysicsWorld.cpp).
bool finite(const glm::vec3& v);
bool finite(const glm::quat& q);
bool finite(const btVector3& v);
// Why a transform cannot place a Bullet object, or empty.
std::string poseProblem(const Transform& t, bool withScale);
btTransform poseOf(const Transform& t);
bool nearlyIdentity(const btTransform& t);
bool sameTransform(const btTransform& a, const btTransform& b);
// Equal, counting NaN as equal to NaN, so a bad value does not look like a new one each step.
bool same(float a, float b);
bool same(const glm::vec3& a, const glm::vec3& b);
bool sameShape(const ColliderShape& a, const ColliderShape& b);
void wake(btCollisionObject* o);
std::string describe(const Component& c);
// Bullet damps by (1 - d)^dt per step; drag is meant as v / (1 + drag * dt) per step.
float dampingFor(float drag, float dt);
float fixedDt();

// glm <-> Bullet
inline btVector3 toBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 toGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat toGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

} // namespace talon::physics

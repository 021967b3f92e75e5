// Ray queries against the world.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace talon {

namespace physics {

namespace {

// Casts rays and turns Bullet's results into RaycastHit values. PhysicsWorld::raycast and
// raycastAll both go through runRay, which applies pending registrations, normalises the
// direction, shortens the ray to the occupied space and runs the Bullet test. RayCallback filters
// colliders and keeps either the nearest hit or one hit per collider. Its fractions refer to the
// shortened ray, so runRay must scale them by that same length. kRayLimit caps the length, which
// lets callers pass infinity.
constexpr float kRayLimit = 1.0e6f;

} // namespace

// ---------------------------------------------------------------- ray queries

namespace {

// In nearest mode only best is filled, in all mode only found. The slot pointers are borrowed for
// the length of one query; runRay wraps the collider in a Ref before it returns.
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
        // Rays against convex shapes use the GJK convex cast in place of Bullet's default
        // sub-simplex cast.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool accepts(const ColliderSlot* s) const {
        if (!s || (s->trigger && !hitTriggers)) return false;
        int layer = s->collider->gameObject().layer();
        // The range check comes first because shifting by a negative count or by 32 and more is
        // undefined. A mask of 5 accepts layers 0 and 2.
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
        // For a compound body Bullet passes the child index in m_triangleIndex, and memberAt maps
        // it to the collider. With no index, -1 still finds the collider of a body that has just
        // one.
        if (t && !s && t->isBody)
            s = t->body->memberAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        // Returning the unchanged fraction tells Bullet to go on as if this shape were not there.
        if (!accepts(s)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Found f{s, static_cast<float>(r.m_hitFraction), n};
        if (all) {
            // One collider may be reported more than once, for example by several terrain
            // triangles, so only its nearest hit is kept.
            auto it = std::find_if(found.begin(), found.end(), [&](const Found& e) { return e.slot == s; });
            if (it == found.end())
                found.push_back(f);
            else if (f.fraction < it->fraction)
                *it = f;
            // The ray is not shortened in this mode, otherwise colliders behind this one would be
            // lost.
            return m_closestHitFraction;
        }
        best = f;
        m_collisionObject = r.m_collisionObject;
        // Shortening the ray makes Bullet report only nearer hits from here on, which is why best
        // can be overwritten without a comparison.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// The part of [0, length] that lies inside the box, if any.
bool clipToBox(const glm::vec3& o, const glm::vec3& d, const glm::vec3& mn, const glm::vec3& mx,
               float& length) {
    float t0 = 0.0f, t1 = length;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces cannot be divided by its direction; it misses unless
        // its origin lies between them.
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
    // Only the far end is cut and the origin stays, so distances still count from the caller's
    // origin. From x = -5 along +x against a box from -1 to 1, t0 is 4 and t1 is 6, so a length of
    // 100 becomes 6.
    length = t1;
    return true;
}

} // namespace

} // namespace physics

using physics::Impl;

namespace {

std::vector<RaycastHit> runRay(Impl& w, const glm::vec3& origin, const glm::vec3& direction,
                               float maxDistance, unsigned mask, TriggerQuery triggers, bool all) {
    using namespace physics;
    w.flushPending();
    if (w.colliders.empty() || !finite(origin) || !finite(direction) || std::isnan(maxDistance) ||
        maxDistance <= 0.0f)
        return {};
    float len = glm::length(direction);
    // Written as a negation so that a NaN length is refused too.
    if (!(len > 1e-12f) || !std::isfinite(len)) return {};
    glm::vec3 d = direction / len;
    // Clip to the space where anything lives: an endless ray stays finite and precise.
    btVector3 mn, mx;
    w.broadphase->getBroadphaseAabb(mn, mx);
    float length = std::min(maxDistance, kRayLimit);
    // The extra unit on each side leaves room around flat or thin bounds.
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
        // The fraction belongs to the clipped ray: a ray of 100 clipped to 6 and hit at 0.5 gives
        // a distance of 3.
        h.distance = f.fraction * length;
        h.point = origin + d * h.distance;
        glm::vec3 n = toGlm(f.normal);
        float nl = glm::length(n);
        n = nl > 1e-12f ? n / nl : -d;
        // The reported normal is turned to face the ray's origin, even when a surface is struck
        // from behind.
        if (glm::dot(n, d) > 0.0f) n = -n;
        h.normal = n;
        return h;
    };
    std::vector<RaycastHit> out;
    if (all) {
        // Bullet reports objects in its own order, not by distance.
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

} // namespace talon

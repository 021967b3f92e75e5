// Whether two shapes overlap: exact tests for the primitive pairs, Bullet's collision
// algorithms for the rest.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace talon::physics {

namespace {

struct OverlapResult : btManifoldResult {
    bool hit = false;
    OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth <= 0.0f) hit = true;
    }
};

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

} // namespace talon::physics

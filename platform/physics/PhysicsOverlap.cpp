// Whether two shapes overlap: exact tests for the primitive pairs and for primitives
// against terrain, Bullet's collision algorithms for the rest.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace talon::physics {

namespace {

// Decides whether two posed shapes overlap, with touching counted as overlapping.
// Impl::overlapping asks primitiveOverlap first, then terrainOverlap, and each returns an empty
// optional for a pair it does not handle, which passes the pair on. What is left goes to a Bullet
// collision algorithm, whose contacts end in OverlapResult as a plain yes or no. Poses come in as
// arguments, so a part of a compound can be tested at its own place without moving an object.
struct OverlapResult : btManifoldResult {
    bool hit = false;
    OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        // Bullet's contact distance is negative for penetration and zero for touching. A positive
        // one belongs to separated points and must not count as a hit.
        if (depth <= 0.0f) hit = true;
    }
};

// Closest points of two segments p1-q1 and p2-q2: the squared distance between them.
float segmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                              const btVector3& q2) {
    // Points on the segments are p1 + d1 * s and p2 + d2 * t, with s and t in 0..1. The squared
    // lengths a and e show whether a segment has shrunk to a point, as a sphere's does, so that no
    // branch divides by a zero length.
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
            // For parallel segments denom is about zero and any s serves as a start, so s = 0 is
            // taken and t follows from it.
            s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves 0..1 it is clamped and s is worked out again for that end. For
            // (0,0,0)-(2,0,0) against (3,1,0)-(3,5,0), s clamps from 1.5 to 1 and t is -4/16 =
            // -0.25, so t becomes 0 and s stays 1. The points (2,0,0) and (3,1,0) give a squared
            // distance of 2.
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
    // invXform undoes the rotation with the transposed basis, so the pose must carry no scale.
    btVector3 local = t.invXform(p);
    btVector3 h = box.getHalfExtentsWithMargin();
    btVector3 clamped(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                      std::clamp(local.z(), -h.z(), h.z()));
    // A point inside the box is its own clamped point and gives 0, so a sphere centred in the box
    // overlaps. With half extents of 1, a local point (3, 0.5, 0) clamps to (1, 0.5, 0) and gives
    // 4, which a sphere of radius 2 just reaches.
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
            // Nearly parallel edges have a cross product close to zero, where both sides of the
            // comparison vanish and rounding could pass for a gap. The small addition tips such
            // cases towards overlap.
            ar[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    // The offset between the centres is expressed in A's axes, so A's face tests read it directly
    // and the others rebuild their projection from r.
    float t[3] = {d.dot(axA[0]), d.dot(axA[1]), d.dot(axA[2])};
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        // One axis with a gap is enough to prove the boxes apart. For two unturned boxes of half
        // extent 1 that are 2 apart along x, 2 is not above 1 + 1.000003, so they overlap; at 2.1
        // they do not.
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) return false;
    }
    // Edge against edge: the nine cross products of an axis of A with an axis of B. Boxes can pass
    // all six face axes and still be apart along one of these.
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

// A sphere is stored with a equal to b, and primitiveOverlap tells spheres from capsules by that
// exact equality.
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
        // Bullet's half height leaves out the round caps, so the segment ends are the centres of
        // the cap spheres and the radius adds the caps back.
        btVector3 axis = t.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
        out = {t.getOrigin() - axis, t.getOrigin() + axis, c->getRadius()};
        return true;
    }
    return false;
}

// Exact tests for the common primitive pairs; empty for the rest.
std::optional<bool> primitiveOverlap(const btCollisionShape* sa, const btTransform& ta,
                                     const btCollisionShape* sb, const btTransform& tb) {
    // A segment is filled in only when asSegment returns true, so ga and gb may be read only
    // behind segA and segB.
    Segment ga, gb;
    bool segA = asSegment(sa, ta, ga), segB = asSegment(sb, tb, gb);
    bool boxA = sa->getShapeType() == BOX_SHAPE_PROXYTYPE, boxB = sb->getShapeType() == BOX_SHAPE_PROXYTYPE;
    if (segA && segB) {
        // Two rounded segments touch when their centre lines are no further apart than the sum of
        // the radii. Comparing squares saves a square root.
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

// Closest point of triangle abc to p.
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // The dot products place p in the region of a corner, an edge or the face. Corners and edges
    // are ruled out in turn, and only then is p projected onto the face.
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    btVector3 bp = p - b;
    float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // Beyond edge ab the answer slides along that edge. With a at the origin, b = (4,0,0), c =
    // (0,4,0) and p = (1,-2,0), d1 is 4 and d3 is -12, so the fraction is 4/16 and the point is
    // (1,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // va, vb and vc are the unscaled weights of the corners. Dividing by their sum makes them add
    // up to 1.
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Squared distance between segment pq and triangle abc.
float segmentTriangleDistance2(const btVector3& p, const btVector3& q, const btVector3 t[3]) {
    // The normal is not unit length, which does no harm because only the signs of dp and dq and
    // their ratio are used.
    btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
    float dp = n.dot(p - t[0]), dq = n.dot(q - t[0]);
    if ((dp <= 0.0f && dq >= 0.0f) || (dp >= 0.0f && dq <= 0.0f)) {
        // Here dp equals dq only when both are zero and the segment lies in the plane. There is no
        // single crossing point then, and the end and edge tests below decide.
        if (dp != dq) {
            btVector3 x = p + (q - p) * (dp / (dp - dq));
            // The crossing point counts as inside when the triangle's closest point is practically
            // the same; the tolerance absorbs rounding.
            if ((closestOnTriangle(x, t[0], t[1], t[2]) - x).length2() <= 1e-8f) return 0.0f;
        }
    }
    float best = std::min((closestOnTriangle(p, t[0], t[1], t[2]) - p).length2(),
                          (closestOnTriangle(q, t[0], t[1], t[2]) - q).length2());
    // Without a crossing, the shortest distance runs from an end of the segment to the triangle or
    // from the segment to an edge, so these five values cover it.
    for (int i = 0; i < 3; ++i)
        best = std::min(best, segmentSegmentDistance2(p, q, t[i], t[(i + 1) % 3]));
    return best;
}

// Separating axis test of a box (half extents h, at the origin, unturned) and a triangle.
bool boxTriangleOverlap(const btVector3& h, const btVector3 v[3]) {
    for (int i = 0; i < 3; ++i) {
        float lo = std::min({v[0][i], v[1][i], v[2][i]}), hi = std::max({v[0][i], v[1][i], v[2][i]});
        if (lo > h[i] || hi < -h[i]) return false;
    }
    btVector3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto separates = [&](const btVector3& axis) {
        // A zero axis comes from an edge parallel to a box axis or from a triangle without area.
        // It says nothing about a gap, so it is passed over.
        if (axis.length2() < 1e-12f) return false;
        float p0 = axis.dot(v[0]), p1 = axis.dot(v[1]), p2 = axis.dot(v[2]);
        float r = h.x() * std::abs(axis.x()) + h.y() * std::abs(axis.y()) + h.z() * std::abs(axis.z());
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    if (separates(e[0].cross(e[1]))) return false;
    const btVector3 unit[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
    for (const btVector3& u : unit)
        for (const btVector3& edge : e)
            if (separates(u.cross(edge))) return false;
    return true;
}

// A box, sphere or capsule against the triangles of a heightfield under its bounds,
// stopping at the first that it touches. The terrain's margin thickens its surface as
// it does for contacts.
struct TerrainTriangles : btTriangleCallback {
    const btCollisionShape* shape;
    btTransform pose; // the shape in the terrain's frame
    float margin;
    Segment segment{};
    bool isSegment = false;
    bool hit = false;

    TerrainTriangles(const btCollisionShape* s, const btTransform& p, float m)
        : shape(s), pose(p), margin(m) {
        isSegment = asSegment(s, p, segment);
        // The margin goes into the radius once here; processTriangle adds it to the half extents
        // for boxes.
        segment.radius += margin;
    }

    void processTriangle(btVector3* tri, int, int) override {
        // The callback cannot tell Bullet to stop, so the remaining triangles are skipped here.
        if (hit) return;
        if (isSegment) {
            hit = segmentTriangleDistance2(segment.a, segment.b, tri) <= segment.radius * segment.radius;
            return;
        }
        // The cast holds because terrainOverlap lets in only boxes, spheres and capsules, and the
        // last two were handled as segments.
        auto* box = static_cast<const btBoxShape*>(shape);
        // boxTriangleOverlap expects the box unturned at the origin, so the triangle is brought
        // into the box's frame.
        btVector3 local[3] = {pose.invXform(tri[0]), pose.invXform(tri[1]), pose.invXform(tri[2])};
        btVector3 h = box->getHalfExtentsWithMargin() + btVector3(margin, margin, margin);
        hit = boxTriangleOverlap(h, local);
    }
};

std::optional<bool> terrainOverlap(const btCollisionShape* sa, const btTransform& ta,
                                   const btCollisionShape* sb, const btTransform& tb) {
    if (sa->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) return terrainOverlap(sb, tb, sa, ta);
    if (sb->getShapeType() != TERRAIN_SHAPE_PROXYTYPE) return std::nullopt;
    int kind = sa->getShapeType();
    if (kind != BOX_SHAPE_PROXYTYPE && kind != SPHERE_SHAPE_PROXYTYPE && kind != CAPSULE_SHAPE_PROXYTYPE)
        return std::nullopt;
    auto* terrain = static_cast<const btHeightfieldTerrainShape*>(sb);
    btTransform pose = tb.inverseTimes(ta);
    float margin = terrain->getMargin();
    btVector3 mn, mx;
    sa->getAabb(pose, mn, mx);
    btVector3 pad(margin, margin, margin);
    TerrainTriangles triangles(sa, pose, margin);
    // Triangles are looked up by bounds in the terrain's frame. The pad brings in those that reach
    // the shape only through the margin.
    terrain->processAllTriangles(&triangles, mn - pad, mx + pad);
    return triangles.hit;
}

} // namespace

bool Impl::overlapping(const btCollisionObject* oa, const btCollisionShape* sa, const btTransform& ta,
                       const btCollisionObject* ob, const btCollisionShape* sb, const btTransform& tb) {
    // The condition tests whether there is an answer, not what it is: a definite "no overlap" also
    // returns here.
    if (auto quick = primitiveOverlap(sa, ta, sb, tb)) return *quick;
    if (auto ground = terrainOverlap(sa, ta, sb, tb)) return *ground;
    btCollisionObjectWrapper wa(nullptr, sa, oa, ta, -1, -1);
    btCollisionObjectWrapper wb(nullptr, sb, ob, tb, -1, -1);
    // No manifold is passed, as the contacts are wanted only for the yes or no in result.
    btCollisionAlgorithm* algo = dispatcher->findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algo) return false;
    OverlapResult result(&wa, &wb);
    algo->processCollision(&wa, &wb, world->getDispatchInfo(), &result);
    // The algorithm lives in memory owned by the dispatcher, so its destructor is called by hand
    // before that memory is handed back. A plain delete would be wrong here.
    algo->~btCollisionAlgorithm();
    dispatcher->freeCollisionAlgorithm(algo);
    return result.hit;
}

} // namespace talon::physics

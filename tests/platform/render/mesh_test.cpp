// Procedural meshes: sizes, closed outward-facing surfaces, and the terrain surface
// matching the heightfield physics collides with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "platform/physics/Heightfield.h"
#include "platform/render/Mesh.h"

using namespace talon;

namespace {

void expectWellFormed(const Mesh& m, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_GT(m.indices.size(), 0u);
    for (std::uint32_t i : m.indices)
        ASSERT_LT(i, m.vertices.size());
    int badNormals = 0, backwards = 0;
    for (const MeshVertex& v : m.vertices)
        if (std::abs(glm::length(v.normal) - 1.0f) > 1e-3f) ++badNormals;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const MeshVertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                         &c = m.vertices[m.indices[t + 2]];
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++backwards;
    }
    EXPECT_EQ(badNormals, 0);
    EXPECT_EQ(backwards, 0) << "triangles whose front does not face along their normals";
}

TEST(MeshTest, ShapesHaveTheirDocumentedSizeAndFaceOutwards) {
    struct Case {
        MeshKind kind;
        glm::vec3 min, max;
        bool convex;
    } cases[] = {
        {MeshKind::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {MeshKind::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
        {MeshKind::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
        {MeshKind::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {MeshKind::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, false},
    };
    for (const Case& c : cases) {
        Mesh m = Mesh::build(c.kind);
        std::string name(EnumNames<MeshKind>::names[static_cast<int>(c.kind)]);
        expectWellFormed(m, name);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.boundsMin[i], c.min[i], 0.02f) << name << " axis " << i;
            EXPECT_NEAR(m.boundsMax[i], c.max[i], 0.02f) << name << " axis " << i;
        }
        if (!c.convex) continue;
        // On a convex shape centred on the origin every normal points away from the centre.
        int inward = 0;
        for (const MeshVertex& v : m.vertices)
            if (glm::dot(v.normal, v.position) <= 0.0f) ++inward;
        EXPECT_EQ(inward, 0) << name;
    }
}

TEST(MeshTest, FiguresAreAssembledAroundTheirOrigin) {
    Mesh bird = Mesh::build(MeshKind::Bird);
    expectWellFormed(bird, "Bird");
    // Wings span X, the nose points along +Z, and some parts (beak, eyes) carry their own colour.
    EXPECT_GT(bird.boundsMax.x - bird.boundsMin.x, bird.boundsMax.z - bird.boundsMin.z);
    EXPECT_GT(bird.boundsMax.z, 0.5f);
    EXPECT_NEAR(bird.boundsMax.x, -bird.boundsMin.x, 1e-3f);
    bool tinted = false;
    for (const MeshVertex& v : bird.vertices)
        tinted = tinted || v.tint.a > 0.9f;
    EXPECT_TRUE(tinted);

    Mesh creature = Mesh::build(MeshKind::Creature);
    expectWellFormed(creature, "Creature");
    EXPECT_NEAR(creature.boundsMin.y, 0.0f, 0.02f) << "stands on y = 0";
    EXPECT_GT(creature.boundsMax.z, 0.7f) << "head towards +Z";

    EXPECT_TRUE(Mesh::build(MeshKind::Terrain).vertices.empty());
}

TEST(MeshTest, TerrainFollowsTheHeightfieldAndFacesUp) {
    // A ridge along Z with a steep step, on a 5 x 4 grid of 8 x 6 m.
    std::vector<float> heights = {0, 1, 6, 1, 0, 0, 1, 6, 1, 0, 0, 1, 6, 1, 0, 0, 1, 6, 1, 0};
    Heightfield field(5, 4, {8.0f, 6.0f}, heights);
    ASSERT_TRUE(field.valid()) << field.problem();
    Mesh m = Mesh::terrain(field);
    expectWellFormed(m, "terrain");
    ASSERT_EQ(m.vertices.size(), 20u);
    EXPECT_EQ(m.triangleCount(), 4u * 3u * 2u);
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.position.y, field.heightAt(v.position.x, v.position.z), 1e-4f);
        EXPECT_GT(v.normal.y, 0.0f);
    }
    EXPECT_NEAR(m.boundsMax.x, 8.0f, 1e-4f);
    EXPECT_NEAR(m.boundsMax.z, 6.0f, 1e-4f);
    EXPECT_NEAR(m.boundsMax.y, 6.0f, 1e-4f);
    // Each cell is split along the diagonal physics uses: (ix+1, iz) to (ix, iz+1).
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        std::set<std::uint32_t> tri(m.indices.begin() + t, m.indices.begin() + t + 3);
        EXPECT_FALSE(tri.count(0) && tri.count(6)) << "cell (0,0) split along the other diagonal";
    }
    // Flat cells stay grass; the steep flanks of the ridge turn to rock.
    EXPECT_LT(m.vertices[0].tint.a, 0.1f);
    EXPECT_GT(m.vertices[1].tint.a, 0.5f);
    EXPECT_TRUE(Mesh::terrain(Heightfield()).vertices.empty());
}

TEST(MeshTest, TerrainChunksCoverEveryTriangleOnceWithinTheirBounds) {
    Heightfield field = Heightfield::generate(37, {90.0f, 90.0f}, 12.0f, 20.0f, 7);
    ASSERT_TRUE(field.valid()) << field.problem();
    Mesh m = Mesh::terrain(field, 8);
    // 36 x 36 cells in chunks of 8: 5 x 5 chunks, the last row and column 4 cells wide.
    ASSERT_EQ(m.parts.size(), 25u);
    std::uint32_t next = 0;
    for (const Mesh::Part& p : m.parts) {
        EXPECT_EQ(p.first, next) << "parts run back to back";
        next = p.first + p.count;
        for (std::uint32_t i = p.first; i < p.first + p.count; ++i) {
            glm::vec3 v = m.vertices[m.indices[i]].position;
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(v, p.boundsMin)) &&
                        glm::all(glm::lessThanEqual(v, p.boundsMax)));
        }
    }
    EXPECT_EQ(next, m.indices.size());
    EXPECT_EQ(m.triangleCount(), 36u * 36u * 2u);
    EXPECT_EQ(m.parts.front().count, 8u * 8u * 6u);
    EXPECT_EQ(m.parts.back().count, 4u * 4u * 6u);
}

// The skirt segments of one part at one level: the two edge samples it hangs from
// (grid vertices) and how far below them it reaches.
struct Skirt {
    glm::vec3 a, b;
    float drop;
};

std::vector<Skirt> skirtsOf(const Mesh& m, const Mesh::Range& r, std::uint32_t gridVertices, float& area) {
    std::vector<Skirt> out;
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen; // a skirt has a triangle for each side
    area = 0.0f;
    for (std::uint32_t t = r.first; t < r.first + r.count; t += 3) {
        std::array<std::uint32_t, 3> v = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        int onGrid = 0;
        for (std::uint32_t i : v)
            onGrid += i < gridVertices ? 1 : 0;
        if (onGrid == 3) {
            glm::vec3 p = m.vertices[v[0]].position, q = m.vertices[v[1]].position,
                      s = m.vertices[v[2]].position;
            area += 0.5f * std::abs((q.x - p.x) * (s.z - p.z) - (s.x - p.x) * (q.z - p.z));
            continue;
        }
        if (onGrid != 2) continue;
        std::vector<std::uint32_t> onTop;
        glm::vec3 below{0.0f};
        for (std::uint32_t i : v) {
            if (i < gridVertices)
                onTop.push_back(i);
            else
                below = m.vertices[i].position;
        }
        if (!seen.emplace(std::min(onTop[0], onTop[1]), std::max(onTop[0], onTop[1])).second) continue;
        std::array<glm::vec3, 2> top = {m.vertices[onTop[0]].position, m.vertices[onTop[1]].position};
        const glm::vec3& over =
            std::abs(top[0].x - below.x) + std::abs(top[0].z - below.z) < 1e-4f ? top[0] : top[1];
        EXPECT_LT(std::abs(over.x - below.x) + std::abs(over.z - below.z), 1e-4f)
            << "a skirt hangs straight down";
        out.push_back({top[0], top[1], over.y - below.y});
    }
    return out;
}

} // namespace

TEST(MeshTest, TerrainLevelsCoverTheirChunkAndLeaveNoCrackAgainstAnotherLevel) {
    // Rough ground, so that coarser levels leave their neighbours' edges by metres.
    Heightfield field = Heightfield::generate(37, {90.0f, 90.0f}, 12.0f, 20.0f, 7);
    ASSERT_TRUE(field.valid()) << field.problem();
    const int levels = 3;
    Mesh m = Mesh::terrain(field, 8, levels);
    // The skirts face both ways, so only the indices are checked here.
    for (std::uint32_t i : m.indices)
        ASSERT_LT(i, m.vertices.size());
    const auto grid = static_cast<std::uint32_t>(field.resolutionX() * field.resolutionZ());
    ASSERT_EQ(m.parts.size(), 25u);
    const float edge = 90.0f;
    // Every level's surface covers its chunk's ground once, with fewer triangles the
    // coarser it is; its skirts hang from inner edges only.
    std::vector<std::vector<std::vector<Skirt>>> skirts(m.parts.size());
    for (std::size_t n = 0; n < m.parts.size(); ++n) {
        const Mesh::Part& p = m.parts[n];
        ASSERT_EQ(p.levels.size(), static_cast<std::size_t>(levels));
        float ground = (p.boundsMax.x - p.boundsMin.x) * (p.boundsMax.z - p.boundsMin.z);
        for (int l = 0; l < levels; ++l) {
            SCOPED_TRACE("part " + std::to_string(n) + " level " + std::to_string(l));
            float area = 0.0f;
            skirts[n].push_back(skirtsOf(m, p.levels[static_cast<std::size_t>(l)], grid, area));
            EXPECT_NEAR(area, ground, 1e-2f * ground);
            if (l > 0)
                EXPECT_LT(p.levels[static_cast<std::size_t>(l)].count,
                          p.levels[static_cast<std::size_t>(l - 1)].count);
            for (const Skirt& s : skirts[n].back()) {
                for (const glm::vec3& v : {s.a, s.b})
                    EXPECT_GE(v.y - s.drop, p.boundsMin.y - 1e-3f) << "inside the part's bounds";
                bool border = (std::abs(s.a.x) < 1e-3f && std::abs(s.b.x) < 1e-3f) ||
                              (std::abs(s.a.z) < 1e-3f && std::abs(s.b.z) < 1e-3f) ||
                              (std::abs(s.a.x - edge) < 1e-3f && std::abs(s.b.x - edge) < 1e-3f) ||
                              (std::abs(s.a.z - edge) < 1e-3f && std::abs(s.b.z - edge) < 1e-3f);
                EXPECT_FALSE(border) << "no skirt on the field's own border";
            }
        }
    }
    // Where two parts meet at any two levels, the higher of their edges at each sample
    // has a skirt reaching down to the lower one.
    auto along = [](const Skirt& s, glm::vec2 at, float& top, float& bottom) {
        glm::vec2 a(s.a.x, s.a.z), b(s.b.x, s.b.z);
        float len = glm::length(b - a);
        float t = glm::dot(at - a, b - a) / (len * len);
        if (t < -1e-4f || t > 1.0f + 1e-4f || glm::length(a + t * (b - a) - at) > 1e-3f) return false;
        top = s.a.y + t * (s.b.y - s.a.y);
        bottom = top - s.drop;
        return true;
    };
    auto apart = [](const Skirt& a, const Skirt& b) {
        const float e = 1e-3f;
        return std::max(a.a.x, a.b.x) < std::min(b.a.x, b.b.x) - e ||
               std::max(b.a.x, b.b.x) < std::min(a.a.x, a.b.x) - e ||
               std::max(a.a.z, a.b.z) < std::min(b.a.z, b.b.z) - e ||
               std::max(b.a.z, b.b.z) < std::min(a.a.z, a.b.z) - e;
    };
    int shared = 0;
    float widest = 0.0f;
    for (std::size_t i = 0; i < m.parts.size(); ++i)
        for (std::size_t j = i + 1; j < m.parts.size(); ++j)
            for (int li = 0; li < levels; ++li)
                for (int lj = 0; lj < levels; ++lj)
                    for (const Skirt& si : skirts[i][static_cast<std::size_t>(li)])
                        for (const Skirt& sj : skirts[j][static_cast<std::size_t>(lj)])
                            for (float t = 0.0f; t <= 1.0f && !apart(si, sj); t += 0.125f) {
                                glm::vec3 p = glm::mix(si.a, si.b, t);
                                float topI, bottomI, topJ, bottomJ;
                                glm::vec2 at(p.x, p.z);
                                if (!along(si, at, topI, bottomI) || !along(sj, at, topJ, bottomJ)) continue;
                                ++shared;
                                widest = std::max(widest, std::abs(topI - topJ));
                                float lower = std::min(topI, topJ), reach = topI >= topJ ? bottomI : bottomJ;
                                EXPECT_LE(reach, lower + 1e-3f)
                                    << "a crack at " << p.x << ", " << p.z << " between parts " << i
                                    << " (level " << li << ") and " << j << " (level " << lj << ")";
                            }
    EXPECT_GT(shared, 0) << "neighbours share edges";
    EXPECT_GT(widest, 0.5f) << "the levels do leave gaps to close on this ground";
    // Without levels the mesh is as before: one run a part and the grid's vertices only.
    Mesh plain = Mesh::terrain(field, 8);
    EXPECT_EQ(plain.vertices.size(), grid);
    for (const Mesh::Part& p : plain.parts)
        EXPECT_TRUE(p.levels.empty());
}

TEST(MeshTest, SkyDomeClosesAroundTheEyeWithEvenGradientSteps) {
    Mesh sky = Mesh::sky(6, 3, 12);
    expectWellFormed(sky, "sky");
    // Unit directions whose normals face the eye at the centre.
    for (const MeshVertex& v : sky.vertices) {
        EXPECT_NEAR(glm::length(v.position), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(v.normal, v.position), -1.0f, 1e-5f);
    }
    // Closed: every edge (by position, across the seam and at the poles) is shared by
    // two triangles, so no pixel of the sky is left at the clear colour.
    auto key = [&](std::uint32_t i) {
        glm::ivec3 p(glm::round(sky.vertices[i].position * 1e4f));
        return std::array<int, 3>{p.x, p.y, p.z};
    };
    std::map<std::pair<std::array<int, 3>, std::array<int, 3>>, int> edges;
    for (std::size_t t = 0; t < sky.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            auto a = key(sky.indices[t + e]), b = key(sky.indices[t + (e + 1) % 3]);
            ++edges[std::minmax(a, b)];
        }
    int open = 0;
    for (const auto& [edge, n] : edges)
        if (n != 2) ++open;
    EXPECT_EQ(open, 0);
    // Rows: straight down, the horizon and straight up among them, and the gradient's
    // measure (root of the height) steps evenly on either side of the horizon.
    std::set<float> rows;
    for (const MeshVertex& v : sky.vertices)
        rows.insert(v.position.y);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(*rows.begin(), -1.0f);
    EXPECT_EQ(*rows.rbegin(), 1.0f);
    EXPECT_TRUE(rows.count(0.0f));
    float last = -1.0f;
    for (float y : rows) {
        float measure = y >= 0.0f ? std::sqrt(y) : -std::sqrt(std::sqrt(-y));
        if (y > -1.0f) EXPECT_NEAR(measure - last, y > 0.0f ? 1.0f / 6 : 1.0f / 3, 1e-4f) << y;
        last = measure;
    }
}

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

} // namespace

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

/*
 * Generates triangle meshes in code: primitives about one unit in size, two figures composed of
 * them, a chunked terrain and a sky sphere. The shape methods append to the mesh's shared vertex
 * and index lists, mostly through addVertex(), which applies the transform, and addTriangle(),
 * which settles the winding from the vertex normals. Normals therefore have to be right before a
 * triangle is added. The bounds are computed last, once no more vertices will follow.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/Heightfield.h"

namespace talon {

namespace {

constexpr float pi = glm::pi<float>();

glm::mat4 place(glm::vec3 position, glm::vec3 size, glm::vec3 eulerDegrees = glm::vec3(0.0f)) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    glm::vec3 r = glm::radians(eulerDegrees);
    // Same order as Transform::euler: yaw, then pitch, then roll.
    m = glm::rotate(m, r.y, glm::vec3(0, 1, 0));
    m = glm::rotate(m, r.x, glm::vec3(1, 0, 0));
    m = glm::rotate(m, r.z, glm::vec3(0, 0, 1));
    return glm::scale(m, size);
}

glm::vec4 paint(glm::vec3 rgb, float amount = 1.0f) {
    return {rgb, amount};
}

const glm::vec4 eyeTint = paint({0.05f, 0.05f, 0.06f});
const glm::vec4 hornTint = paint({0.95f, 0.72f, 0.18f}); // beak and talons

// Parts overlap freely and are not welded together. The beak is towards +Z, and the origin is the
// centre of the body. The wing tips are centred at x = 1.22 on each side, which makes the span
// about 2.7 units.
Mesh bird() {
    Mesh m;
    glm::vec4 none(0.0f);
    glm::vec4 wingShade = paint({0.0f, 0.0f, 0.0f}, 0.25f);
    glm::vec4 tipShade = paint({0.0f, 0.0f, 0.0f}, 0.45f);
    glm::vec4 belly = paint({1.0f, 1.0f, 1.0f}, 0.35f);
    m.addSphere(place({0.0f, 0.0f, 0.0f}, {0.34f, 0.30f, 0.80f}), none);
    m.addSphere(place({0.0f, -0.05f, 0.05f}, {0.26f, 0.20f, 0.55f}), belly, 8, 12);
    m.addSphere(place({0.0f, 0.08f, 0.40f}, {0.24f, 0.24f, 0.26f}), none);
    // A cone's apex is on +Y; the pitch of 90 degrees turns it to +Z, so the y size of 0.14
    // becomes the beak's length.
    m.addCone(place({0.0f, 0.05f, 0.56f}, {0.08f, 0.14f, 0.08f}, {90.0f, 0.0f, 0.0f}), hornTint, 8);
    // Yaw and roll are multiplied by side along with x, which makes the wings mirror images. With
    // the same roll on both, one wing would tilt up and the other down.
    for (float side : {-1.0f, 1.0f}) {
        m.addSphere(place({side * 0.085f, 0.12f, 0.48f}, {0.05f, 0.05f, 0.05f}), eyeTint, 6, 8);
        // Inner wing, outer wing (swept back and tilted up a little) and its tip.
        m.addBox(
            place({side * 0.40f, 0.04f, 0.02f}, {0.60f, 0.04f, 0.34f}, {0.0f, side * -4.0f, side * 6.0f}),
            wingShade);
        m.addBox(
            place({side * 0.92f, 0.10f, -0.08f}, {0.50f, 0.03f, 0.26f}, {0.0f, side * -14.0f, side * 8.0f}),
            tipShade);
        m.addBox(
            place({side * 1.22f, 0.14f, -0.18f}, {0.22f, 0.02f, 0.16f}, {0.0f, side * -26.0f, side * 8.0f}),
            tipShade);
        m.addCylinder(place({side * 0.08f, -0.18f, -0.02f}, {0.03f, 0.12f, 0.03f}), hornTint, 6);
    }
    m.addBox(place({0.0f, 0.02f, -0.52f}, {0.30f, 0.03f, 0.34f}, {-6.0f, 0.0f, 0.0f}), wingShade);
    m.addBox(place({0.0f, 0.0f, -0.72f}, {0.42f, 0.02f, 0.16f}, {-8.0f, 0.0f, 0.0f}), tipShade);
    return m;
}

// The origin is at the feet, unlike in bird(): a leg is centred at y = 0.22 and 0.46 tall, so it
// starts at 0.22 - 0.23 = -0.01.
Mesh creature() {
    Mesh m;
    glm::vec4 none(0.0f);
    glm::vec4 dark = paint({0.0f, 0.0f, 0.0f}, 0.35f);
    m.addSphere(place({0.0f, 0.62f, 0.0f}, {0.50f, 0.48f, 1.00f}), none);
    m.addSphere(place({0.0f, 0.84f, 0.56f}, {0.36f, 0.36f, 0.40f}), none);
    m.addBox(place({0.0f, 0.78f, 0.78f}, {0.18f, 0.14f, 0.18f}), dark);
    for (float side : {-1.0f, 1.0f}) {
        m.addSphere(place({side * 0.11f, 0.92f, 0.72f}, {0.06f, 0.06f, 0.06f}), eyeTint, 6, 8);
        m.addCone(place({side * 0.11f, 1.07f, 0.50f}, {0.10f, 0.18f, 0.08f}, {0.0f, 0.0f, side * -12.0f}),
                  dark, 6);
        for (float end : {-1.0f, 1.0f})
            m.addCylinder(place({side * 0.15f, 0.22f, end * 0.30f}, {0.11f, 0.46f, 0.11f}), dark, 8);
    }
    m.addCylinder(place({0.0f, 0.68f, -0.62f}, {0.05f, 0.40f, 0.05f}, {-60.0f, 0.0f, 0.0f}), dark, 6);
    return m;
}

} // namespace

std::uint32_t Mesh::addVertex(const glm::mat4& at, const glm::mat3& normalMatrix, glm::vec3 p, glm::vec3 n,
                              glm::vec4 tint) {
    MeshVertex v;
    v.position = glm::vec3(at * glm::vec4(p, 1.0f));
    // Callers pass the inverse transpose of the transform, which keeps normals perpendicular to
    // the surface under a non-uniform scale but changes their length. A length near zero, or one
    // that is not a number, fails the test below and gives an upward normal instead of a bad
    // division.
    glm::vec3 wn = normalMatrix * n;
    float len = glm::length(wn);
    v.normal = len > 1e-8f ? wn / len : glm::vec3(0.0f, 1.0f, 0.0f);
    v.tint = tint;
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

// Takes the corners in either order and stores them counter-clockwise as seen from the side the
// normals point to. Callers need not track the winding, even under a mirroring transform. The
// indices must refer to vertices already added.
void Mesh::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const MeshVertex &va = vertices[a], &vb = vertices[b], &vc = vertices[c];
    glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    // The cross product's length is twice the area, and it is compared squared to avoid a root.
    // This drops, for example, the triangles with two corners on a sphere's top pole, where a
    // whole row shares one point.
    if (glm::dot(face, face) < 1e-20f) return; // degenerate: nothing to see
    glm::vec3 n = va.normal + vb.normal + vc.normal;
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

// Each face gets four vertices of its own, 24 in all, because a corner shared between faces could
// hold only one normal and the edges would look rounded.
void Mesh::addBox(const glm::mat4& at, glm::vec4 tint) {
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(at)));
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = s;
            glm::vec3 u(0.0f), w(0.0f);
            // The two other axes span the face. For axis 1 and s = 1, n is +Y, u is half a unit
            // along z, w half a unit along x, and the corners lie at y = 0.5.
            u[(axis + 1) % 3] = 0.5f;
            w[(axis + 2) % 3] = 0.5f;
            glm::vec3 c = n * 0.5f;
            std::uint32_t i0 = addVertex(at, nm, c - u - w, n, tint);
            std::uint32_t i1 = addVertex(at, nm, c + u - w, n, tint);
            std::uint32_t i2 = addVertex(at, nm, c + u + w, n, tint);
            std::uint32_t i3 = addVertex(at, nm, c - u + w, n, tint);
            addTriangle(i0, i1, i2);
            addTriangle(i0, i2, i3);
        }
}

// Sweeps a profile around the Y axis. Each row holds a polar angle from the top pole in x and a
// vertical offset in y. The offset moves the ring but leaves its normals alone, which lets
// addCapsule() pull two half spheres apart.
void Mesh::addRevolution(const glm::mat4& at, glm::vec4 tint, const std::vector<glm::vec2>& rows,
                         int segments) {
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(at)));
    segments = std::max(segments, 3);
    std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
    for (const glm::vec2& row : rows) {
        float theta = row.x;
        // The last column repeats the first, so a row has segments + 1 vertices and the loop that
        // joins them never has to wrap around.
        for (int j = 0; j <= segments; ++j) {
            float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(segments);
            glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            addVertex(at, nm, n * 0.5f + glm::vec3(0.0f, row.y, 0.0f), n, tint);
        }
    }
    std::uint32_t stride = static_cast<std::uint32_t>(segments + 1);
    // Adding 1 to i, rather than subtracting it from the unsigned size, keeps an empty row list
    // from wrapping to a huge count.
    for (std::uint32_t i = 0; i + 1 < rows.size(); ++i)
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            // With 18 segments the stride is 19; for first = 0, i = 1 and j = 2 the corners are a
            // = 21, b = 40, c = 41 and d = 22.
            std::uint32_t a = first + i * stride + j, b = a + stride, c = b + 1, d = a + 1;
            addTriangle(a, c, b);
            addTriangle(a, d, c);
        }
}

void Mesh::addSphere(const glm::mat4& at, glm::vec4 tint, int rings, int segments) {
    // With a single ring both rows would be poles and there would be no surface between them.
    rings = std::max(rings, 2);
    std::vector<glm::vec2> rows;
    for (int i = 0; i <= rings; ++i)
        rows.push_back({pi * static_cast<float>(i) / static_cast<float>(rings), 0.0f});
    addRevolution(at, tint, rows, segments);
}

void Mesh::addCapsule(const glm::mat4& at, glm::vec4 tint) {
    // Two half spheres 1 m apart; the rows between the two equators make the side.
    const int half = 6;
    std::vector<glm::vec2> rows;
    for (int i = 0; i <= half; ++i)
        rows.push_back({0.5f * pi * static_cast<float>(i) / half, 0.5f});
    // Starts at the equator angle where the first loop ended, but 1 unit lower. The band between
    // these two rows is the straight side, with horizontal normals at both ends. The full height
    // is 0.5 + 1 + 0.5 = 2.
    for (int i = 0; i <= half; ++i)
        rows.push_back({0.5f * pi + 0.5f * pi * static_cast<float>(i) / half, -0.5f});
    addRevolution(at, tint, rows, 16);
}

// Each segment adds 10 vertices and 4 triangles: two for the side and one for each cap. Side
// normals are radial, so neighbouring segments shade smoothly although they share no vertices.
void Mesh::addCylinder(const glm::mat4& at, glm::vec4 tint, int segments) {
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(at)));
    segments = std::max(segments, 3);
    for (int j = 0; j < segments; ++j) {
        float p0 = 2.0f * pi * static_cast<float>(j) / static_cast<float>(segments);
        float p1 = 2.0f * pi * static_cast<float>(j + 1) / static_cast<float>(segments);
        glm::vec3 n0(std::cos(p0), 0.0f, std::sin(p0)), n1(std::cos(p1), 0.0f, std::sin(p1));
        std::uint32_t a = addVertex(at, nm, n0 * 0.5f + glm::vec3(0, -0.5f, 0), n0, tint);
        std::uint32_t b = addVertex(at, nm, n1 * 0.5f + glm::vec3(0, -0.5f, 0), n1, tint);
        std::uint32_t c = addVertex(at, nm, n1 * 0.5f + glm::vec3(0, 0.5f, 0), n1, tint);
        std::uint32_t d = addVertex(at, nm, n0 * 0.5f + glm::vec3(0, 0.5f, 0), n0, tint);
        addTriangle(a, b, c);
        addTriangle(a, c, d);
        for (float s : {-1.0f, 1.0f}) {
            glm::vec3 up(0.0f, s, 0.0f);
            std::uint32_t centre = addVertex(at, nm, up * 0.5f, up, tint);
            // The rim positions are repeated with a vertical normal, which keeps the edge between
            // side and cap sharp.
            std::uint32_t e0 = addVertex(at, nm, n0 * 0.5f + up * 0.5f, up, tint);
            std::uint32_t e1 = addVertex(at, nm, n1 * 0.5f + up * 0.5f, up, tint);
            addTriangle(centre, e0, e1);
        }
    }
}

void Mesh::addCone(const glm::mat4& at, glm::vec4 tint, int segments) {
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(at)));
    segments = std::max(segments, 3);
    // Radius 0.5 over a height of 1: the side leans by atan(0.5).
    const float lean = 0.5f;
    for (int j = 0; j < segments; ++j) {
        float p0 = 2.0f * pi * static_cast<float>(j) / static_cast<float>(segments);
        float p1 = 2.0f * pi * static_cast<float>(j + 1) / static_cast<float>(segments);
        float pm = 0.5f * (p0 + p1);
        glm::vec3 r0(std::cos(p0), 0.0f, std::sin(p0)), r1(std::cos(p1), 0.0f, std::sin(p1));
        glm::vec3 rm(std::cos(pm), 0.0f, std::sin(pm));
        // In profile the side runs from (0.5, -0.5) to (0, 0.5), a direction of (-0.5, 1). The
        // vector (1, 0.5) is perpendicular to it, which is the radius plus lean upwards;
        // normalised it is about (0.89, 0.45).
        auto slant = [&](glm::vec3 r) { return glm::normalize(r + glm::vec3(0.0f, lean, 0.0f)); };
        std::uint32_t a = addVertex(at, nm, r0 * 0.5f + glm::vec3(0, -0.5f, 0), slant(r0), tint);
        std::uint32_t b = addVertex(at, nm, r1 * 0.5f + glm::vec3(0, -0.5f, 0), slant(r1), tint);
        // Each segment has its own apex vertex, with the normal of its middle angle. One shared
        // apex could not face every side at once.
        std::uint32_t apex = addVertex(at, nm, glm::vec3(0, 0.5f, 0), slant(rm), tint);
        addTriangle(a, b, apex);
        glm::vec3 down(0.0f, -1.0f, 0.0f);
        std::uint32_t centre = addVertex(at, nm, glm::vec3(0, -0.5f, 0), down, tint);
        std::uint32_t e0 = addVertex(at, nm, r0 * 0.5f + glm::vec3(0, -0.5f, 0), down, tint);
        std::uint32_t e1 = addVertex(at, nm, r1 * 0.5f + glm::vec3(0, -0.5f, 0), down, tint);
        addTriangle(centre, e0, e1);
    }
}

void Mesh::addPlane(const glm::mat4& at, glm::vec4 tint) {
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(at)));
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    std::uint32_t a = addVertex(at, nm, {-0.5f, 0.0f, -0.5f}, up, tint);
    std::uint32_t b = addVertex(at, nm, {0.5f, 0.0f, -0.5f}, up, tint);
    std::uint32_t c = addVertex(at, nm, {0.5f, 0.0f, 0.5f}, up, tint);
    std::uint32_t d = addVertex(at, nm, {-0.5f, 0.0f, 0.5f}, up, tint);
    // As listed, a, b, c has a cross product along -Y under an unrotated positive scale, so
    // addTriangle() swaps two corners and the plane faces up. It has no underside.
    addTriangle(a, b, c);
    addTriangle(a, c, d);
}

// Covers the vertices whether or not a triangle uses them, so it also takes in the terrain's
// lowered skirts. An empty mesh gets a zero box, as there is no first vertex to start from.
void Mesh::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    boundsMin = boundsMax = vertices.front().position;
    for (const MeshVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

Mesh Mesh::build(MeshKind kind) {
    Mesh m;
    glm::mat4 id(1.0f);
    switch (kind) {
    case MeshKind::Box:
        m.addBox(id);
        break;
    case MeshKind::Sphere:
        m.addSphere(id, glm::vec4(0.0f), 12, 18);
        break;
    case MeshKind::Capsule:
        m.addCapsule(id);
        break;
    case MeshKind::Cylinder:
        // Stretched to a height of 2, the same as the capsule.
        m.addCylinder(glm::scale(id, glm::vec3(1.0f, 2.0f, 1.0f)), glm::vec4(0.0f), 16);
        break;
    case MeshKind::Cone:
        m.addCone(id, glm::vec4(0.0f), 16);
        break;
    case MeshKind::Plane:
        m.addPlane(glm::scale(id, glm::vec3(10.0f, 1.0f, 10.0f)));
        break;
    // Stays empty with zero bounds, since this kind needs a heightfield; terrain() makes that
    // mesh.
    case MeshKind::Terrain:
        break;
    case MeshKind::Bird:
        m = bird();
        break;
    case MeshKind::Creature:
        m = creature();
        break;
    }
    m.computeBounds();
    return m;
}

// Makes one vertex per height sample, shared by all chunks, then groups the cells into square
// parts. Each part is a contiguous run of indices with its own bounds, so it can be handled
// separately. A field that is not valid gives an empty mesh.
Mesh Mesh::terrain(const Heightfield& field, int chunkCells, int levels) {
    Mesh m;
    if (!field.valid()) return m;
    const int nx = field.resolutionX(), nz = field.resolutionZ();
    const glm::vec2 step = field.spacing();
    const glm::vec4 rock(0.50f, 0.47f, 0.43f, 0.0f);
    const std::vector<float>& h = field.heights();
    auto height = [&](int ix, int iz) {
        return h[static_cast<std::size_t>(std::clamp(iz, 0, nz - 1)) * nx + std::clamp(ix, 0, nx - 1)];
    };
    m.vertices.reserve(static_cast<std::size_t>(nx) * nz);
    for (int iz = 0; iz < nz; ++iz)
        for (int ix = 0; ix < nx; ++ix) {
            float x = static_cast<float>(ix) * step.x, z = static_cast<float>(iz) * step.y;
            MeshVertex v;
            v.position = {x, height(ix, iz), z};
            // The slope across the neighbouring samples (one-sided at the edges).
            int x0 = std::max(ix - 1, 0), x1 = std::min(ix + 1, nx - 1);
            int z0 = std::max(iz - 1, 0), z1 = std::min(iz + 1, nz - 1);
            // The divisor is two cells inside the field and one at its border, so the slope keeps
            // its scale there.
            float dx = (height(x1, iz) - height(x0, iz)) / (static_cast<float>(x1 - x0) * step.x);
            float dz = (height(ix, z1) - height(ix, z0)) / (static_cast<float>(z1 - z0) * step.y);
            // A surface y = h(x, z) with slopes dx and dz has the normal (-dx, 1, -dz).
            v.normal = glm::normalize(glm::vec3(-dx, 1.0f, -dz));
            // Slopes steeper than about 35 degrees turn to rock.
            glm::vec4 t = rock;
            // The normal's y is the cosine of the slope angle. At 45 degrees it is 0.707, which
            // gives (0.82 - 0.707) * 5, about 0.56; the rock is complete at 0.62, about 52
            // degrees.
            t.a = std::clamp((0.82f - v.normal.y) * 5.0f, 0.0f, 1.0f);
            v.tint = t;
            m.vertices.push_back(v);
        }
    m.indices.reserve(static_cast<std::size_t>(nx - 1) * (nz - 1) * 6);
    auto at = [nx](int ix, int iz) { return static_cast<std::uint32_t>(iz * nx + ix); };
    const int chunk = std::max(chunkCells, 1);
    std::vector<glm::ivec2> origins; // each part's first cell
    for (int cz = 0; cz + 1 < nz; cz += chunk)
        for (int cx = 0; cx + 1 < nx; cx += chunk) {
            Part part;
            part.first = static_cast<std::uint32_t>(m.indices.size());
            part.boundsMin = glm::vec3(1e30f);
            part.boundsMax = glm::vec3(-1e30f);
            // The last chunk may be smaller: 65 samples make 64 cells, so chunks of 30 start at 0,
            // 30 and 60, and the last is 4 cells wide.
            for (int iz = cz; iz < std::min(cz + chunk, nz - 1); ++iz)
                for (int ix = cx; ix < std::min(cx + chunk, nx - 1); ++ix) {
                    // The diagonal from (ix+1, iz) to (ix, iz+1), as physics splits the cell.
                    m.addTriangle(at(ix, iz), at(ix + 1, iz), at(ix, iz + 1));
                    m.addTriangle(at(ix + 1, iz), at(ix + 1, iz + 1), at(ix, iz + 1));
                }
            part.count = static_cast<std::uint32_t>(m.indices.size()) - part.first;
            for (std::uint32_t i = part.first; i < part.first + part.count; ++i) {
                part.boundsMin = glm::min(part.boundsMin, m.vertices[m.indices[i]].position);
                part.boundsMax = glm::max(part.boundsMax, m.vertices[m.indices[i]].position);
            }
            // Both lists grow together because addTerrainLevels() matches them by position.
            if (part.count > 0) {
                m.parts.push_back(part);
                origins.emplace_back(cx, cz);
            }
        }
    // Has to come before computeBounds(), as it adds vertices below the ground.
    if (levels > 1) m.addTerrainLevels(nx, nz, chunk, levels, origins);
    m.computeBounds();
    return m;
}

// Appends an index range to each part for every level of detail. Level 0 uses each sample and
// level 2 each fourth one, reusing the vertices of the full grid. Neighbouring chunks at different
// levels do not meet exactly, so each range also includes skirts, strips that hang down from the
// chunk's inner edges to cover the cracks. The parts' own first and count still describe the plain
// grid.
void Mesh::addTerrainLevels(int nx, int nz, int chunk, int levels, const std::vector<glm::ivec2>& origins) {
    auto at = [nx](int ix, int iz) { return static_cast<std::uint32_t>(iz * nx + ix); };
    // A level's grid lines in a chunk: every step-th sample from the chunk's start, and its
    // last sample, so that a coarser level's edge samples are a subset of a finer one's.
    auto levelLines = [](int from, int to, int step) {
        std::vector<int> lines;
        // The end is left out here and added once below: 0 to 8 by 4 gives 0, 4, 8, and 0 to 10
        // gives 0, 4, 8, 10. A step longer than the chunk leaves just its two ends.
        for (int i = from; i < to; i += step)
            lines.push_back(i);
        lines.push_back(to);
        return lines;
    };
    for (std::size_t n = 0; n < parts.size() && n < origins.size(); ++n) {
        Part& p = parts[n];
        const int cx = origins[n].x, cz = origins[n].y;
        const int ex = std::min(cx + chunk, nx - 1), ez = std::min(cz + chunk, nz - 1);
        // The chunk's inner edges, as runs of samples (the field's own border has no
        // neighbour and keeps its edge clean).
        struct Edge {
            bool alongX;
            int fixed, from, to;
        };
        std::vector<Edge> edges;
        if (cz > 0) edges.push_back({true, cz, cx, ex});
        if (ez < nz - 1) edges.push_back({true, ez, cx, ex});
        if (cx > 0) edges.push_back({false, cx, cz, ez});
        if (ex < nx - 1) edges.push_back({false, ex, cz, ez});
        auto sample = [&](const Edge& e, int i) { return e.alongX ? at(i, e.fixed) : at(e.fixed, i); };
        // The skirts reach below the widest gap two levels can leave along an edge.
        float gap = 0.0f;
        // Level 0 skips no samples and so leaves no gap.
        for (int level = 1; level < levels; ++level)
            for (const Edge& e : edges) {
                std::vector<int> lines = levelLines(e.from, e.to, 1 << level);
                for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
                    float h0 = vertices[sample(e, lines[k])].position.y,
                          h1 = vertices[sample(e, lines[k + 1])].position.y;
                    for (int i = lines[k] + 1; i < lines[k + 1]; ++i) {
                        float t =
                            static_cast<float>(i - lines[k]) / static_cast<float>(lines[k + 1] - lines[k]);
                        // Measures how far a skipped sample lies from the straight line that
                        // replaces it. Between heights 1 and 3, a middle sample of 2.5 is 0.5 away
                        // from the line's 2, so the drop becomes 2 * 0.5 + 0.5 = 1.5.
                        gap =
                            std::max(gap, std::abs(vertices[sample(e, i)].position.y - (h0 + t * (h1 - h0))));
                    }
                }
            }
        // One level's edge can lie a gap above the samples and another's a gap below, which puts
        // them up to two gaps apart. The constant gives skirts some depth even where the edge is
        // flat.
        const float drop = 2.0f * gap + 0.5f;
        for (int level = 0; level < levels; ++level) {
            const int step = 1 << level;
            Range r;
            r.first = static_cast<std::uint32_t>(indices.size());
            std::vector<int> xs = levelLines(cx, ex, step), zs = levelLines(cz, ez, step);
            for (std::size_t j = 0; j + 1 < zs.size(); ++j)
                for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                    addTriangle(at(xs[i], zs[j]), at(xs[i + 1], zs[j]), at(xs[i], zs[j + 1]));
                    addTriangle(at(xs[i + 1], zs[j]), at(xs[i + 1], zs[j + 1]), at(xs[i], zs[j + 1]));
                }
            for (const Edge& e : edges) {
                std::vector<int> lines = levelLines(e.from, e.to, step);
                std::uint32_t below = static_cast<std::uint32_t>(vertices.size());
                for (int i : lines) {
                    // The copy keeps the normal and tint of the ground above, so the skirt is
                    // shaded like it.
                    MeshVertex v = vertices[sample(e, i)];
                    v.position.y -= drop;
                    vertices.push_back(v);
                }
                // Both sides: a crack can open on either.
                for (std::uint32_t k = 0; k + 1 < lines.size(); ++k) {
                    std::uint32_t a = sample(e, lines[k]), b = sample(e, lines[k + 1]);
                    std::uint32_t a2 = below + k, b2 = below + k + 1;
                    // Written straight to the list because addTriangle() would turn both copies of
                    // a triangle to the same side. Each stretch gets two triangles per side, 12
                    // indices.
                    indices.insert(indices.end(), {a, b, b2, a, b2, a2, a, b2, b, a, a2, b2});
                }
            }
            // Counted after the skirts, so they belong to the level's range.
            r.count = static_cast<std::uint32_t>(indices.size()) - r.first;
            p.levels.push_back(r);
        }
        p.boundsMin.y -= drop;
    }
}

// Makes a sphere of radius 1 whose rows crowd towards the horizon at y = 0, more tightly below it
// than above. With rowsUp = 4 the upper rows lie at 0, 0.0625, 0.25, 0.5625 and 1; with rowsDown =
// 2 the lower ones lie at -1 and -0.0625.
Mesh Mesh::sky(int rowsUp, int rowsDown, int around) {
    rowsUp = std::max(rowsUp, 1);
    rowsDown = std::max(rowsDown, 1);
    around = std::max(around, 3);
    std::vector<float> heights;
    // Stops at k = 1 because the next loop supplies the horizon row; a second one would only add
    // triangles without area.
    for (int k = rowsDown; k > 0; --k) {
        float q = static_cast<float>(k) / static_cast<float>(rowsDown);
        heights.push_back(-q * q * q * q);
    }
    for (int k = 0; k <= rowsUp; ++k) {
        float q = static_cast<float>(k) / static_cast<float>(rowsUp);
        heights.push_back(q * q);
    }
    Mesh m;
    for (float y : heights) {
        float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        for (int i = 0; i <= around; ++i) {
            // The remainder makes the last column an exact copy of the first. The angle of a full
            // turn would round slightly differently and could leave a seam.
            float a = glm::two_pi<float>() * static_cast<float>(i % around) / static_cast<float>(around);
            glm::vec3 d(r * std::cos(a), y, r * std::sin(a));
            // The normal points inwards, so addTriangle() winds the faces to be seen from inside
            // the sphere.
            m.vertices.push_back({d, -d, glm::vec4(0.0f)});
        }
    }
    const auto stride = static_cast<std::uint32_t>(around + 1);
    for (std::uint32_t row = 0; row + 1 < heights.size(); ++row)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(around); ++i) {
            std::uint32_t a = row * stride + i, b = a + 1, c = a + stride, d = c + 1;
            m.addTriangle(a, c, b);
            m.addTriangle(b, c, d);
        }
    m.computeBounds();
    return m;
}

} // namespace talon

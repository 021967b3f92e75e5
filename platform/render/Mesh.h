// Triangle meshes made in code: the shapes a MeshRenderer names and the terrain
// surface of a heightfield. Geometry only; the GL renderer uploads it.
//
// Every triangle's vertices a, b, c give cross(b - a, c - a) along the outward
// normal (towards the viewer of its front side).
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/MeshRenderer.h"

namespace talon {

class Heightfield;

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    // A part's own colour, mixed over the material colour by tint.a (beaks, eyes, rock).
    glm::vec4 tint{0.0f};
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; // triangles
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    struct Range {
        std::uint32_t first = 0, count = 0; // in indices
    };
    // Runs of indices that can be left out on their own when out of view (terrain
    // chunks); empty: the mesh is one piece.
    struct Part {
        std::uint32_t first = 0, count = 0; // in indices
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
        // Levels of detail, when the mesh is built with them: level k spans 2^k cells a
        // triangle. Each level's run has skirts hanging from the part's inner edges that
        // close the cracks against a neighbour drawn at another level. Empty: one level,
        // the run above.
        std::vector<Range> levels;
    };
    std::vector<Part> parts;

    // The shape of a kind; empty for Terrain (see terrain()).
    static Mesh build(MeshKind kind);
    // The surface of a heightfield in its local space, split along the same diagonals
    // physics collides with; steep cells are tinted as rock. Parts of chunkCells x
    // chunkCells cells. With more than one level, each part also gets its levels of
    // detail (after every part's full-detail run, and their skirts after the grid's
    // vertices), for far terrain drawn with fewer and larger triangles.
    static Mesh terrain(const Heightfield& field, int chunkCells = 32, int levels = 1);
    // The sky's dome: unit directions around the eye, facing it, in rows from straight
    // down to straight up spaced by the sky gradient's own measure (the square root of
    // a direction's height above the horizon, the fourth root of its depth below), so
    // that a colour worked out per vertex changes by the same step from row to row.
    static Mesh sky(int rowsUp = 24, int rowsDown = 8, int around = 32);

    // Parts, placed by a matrix (normals follow its inverse transpose).
    void addBox(const glm::mat4& at, glm::vec4 tint = glm::vec4(0.0f)); // 1 m cube
    void addSphere(const glm::mat4& at, glm::vec4 tint = glm::vec4(0.0f), int rings = 12, int segments = 16);
    void addCapsule(const glm::mat4& at, glm::vec4 tint = glm::vec4(0.0f)); // radius 0.5, 2 m tall
    void addCylinder(const glm::mat4& at, glm::vec4 tint = glm::vec4(0.0f), int segments = 16); // 1 m tall
    void addCone(const glm::mat4& at, glm::vec4 tint = glm::vec4(0.0f), int segments = 16);     // 1 m tall
    void addPlane(const glm::mat4& at, glm::vec4 tint = glm::vec4(0.0f)); // 1 m square facing +Y

    void computeBounds();
    std::size_t triangleCount() const { return indices.size() / 3; }

  private:
    std::uint32_t addVertex(const glm::mat4& at, const glm::mat3& normalMatrix, glm::vec3 p, glm::vec3 n,
                            glm::vec4 tint);
    // Adds the triangle turned so that its front faces along its vertices' normals.
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // terrain()'s levels of detail for the grid of nx x nz samples already in place.
    void addTerrainLevels(int nx, int nz, int chunk, int levels, const std::vector<glm::ivec2>& origins);
    // A surface of revolution about Y: rows of (polar angle from +Y, height offset).
    void addRevolution(const glm::mat4& at, glm::vec4 tint, const std::vector<glm::vec2>& rows, int segments);
};

} // namespace talon

// The ground creatures can walk on, built with Recast from a terrain heightfield and
// the static colliders standing on it (as blocked boxes); ground under water is not
// walkable. Tiled, so a large valley stays within the mesh format's limits. Built
// meshes are kept by a hash of their inputs: loading the same scene again reuses it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace talon {

class Heightfield;

struct NavMeshSettings {
    float cellSize = 0.8f;
    float cellHeight = 0.3f;
    float agentRadius = 0.5f;
    float agentHeight = 1.2f;
    float agentClimb = 0.6f;
    float maxSlope = 40.0f; // degrees
    // Cells per tile side.
    int tileSize = 80;
    // Ground lower than this is under water (no walking); -infinity: no water.
    float waterLevel = -1e30f;
};

struct NavMeshInput {
    // The terrain's grid and where its origin stands in the world.
    std::shared_ptr<const Heightfield> terrain;
    glm::vec3 origin{0.0f};
    // World boxes of the static colliders.
    struct Box {
        glm::vec3 min, max;
    };
    std::vector<Box> obstacles;
    NavMeshSettings settings;

    std::uint64_t hash() const;
};

class NavMesh {
  public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds a mesh, or null with the reason in error (no terrain, no walkable ground).
    static std::shared_ptr<NavMesh> build(const NavMeshInput& input, std::string& error);
    // The mesh of these inputs from the cache, built on first use. Null when it cannot
    // be built (the reason in error; a failure is not cached, so it is reported again).
    static std::shared_ptr<NavMesh> cached(const NavMeshInput& input, std::string& error);
    static void clearCache();
    // Meshes built so far in this process (to tell a cache hit from a build).
    static int buildCount();

    dtNavMesh* detour() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }
    const dtQueryFilter& filter() const;
    int tileCount() const { return tiles_; }
    int polygonCount() const { return polys_; }

    // The nearest walkable point within halfExtents of p (box search); false when none.
    bool nearest(const glm::vec3& p, const glm::vec3& halfExtents, glm::vec3& out) const;

  private:
    NavMesh();
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    int tiles_ = 0;
    int polys_ = 0;
};

} // namespace talon

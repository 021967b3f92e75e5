/*
 * Turns terrain samples and obstacle boxes into a tiled Detour mesh and finds walkable points on
 * it. A request hashes its inputs, looks in a shared cache and on a miss builds tile by tile:
 * triangles are voxelised, filtered, eroded by the agent radius, split into regions and traced
 * into polygons. Tiles without ground are skipped, and a mesh left with no tiles counts as a
 * failure. One mutex guards the cache and the build counter, and it is not held while tiles are
 * being built.
 */
#include "platform/packages/ai/NavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/physics/Heightfield.h"

namespace talon {

namespace {

// The flag bit of a walkable polygon. The query filter asks for it, so a polygon with flags 0 is
// passed over.
constexpr unsigned short walkFlag = 1;

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the raw memory of v, so it suits types without padding, such as the numbers and
    // vectors fed to it here.
    template <typename T> void value(const T& v) { bytes(&v, sizeof v); }
};

// Geometry of one tile: the terrain cells under it (and its border) and the boxes.
struct TileGeometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    // Returns the index of the new vertex. There are three floats to a vertex: with 9 stored after
    // the insert, the index is 9 / 3 - 1 = 2.
    int vertex(const glm::vec3& p) {
        verts.insert(verts.end(), {p.x, p.y, p.z});
        return static_cast<int>(verts.size() / 3 - 1);
    }
    // Keeps one area entry per triangle, because Recast reads the two arrays in step.
    void triangle(int a, int b, int c, unsigned char area) {
        tris.insert(tris.end(), {a, b, c});
        areas.push_back(area);
    }
    void box(const NavMeshInput::Box& b) {
        // Corner i takes the max side of x, y and z for its bits 1, 2 and 4: corner 5 = 1 + 4 lies
        // at max x, min y, max z. The face table relies on this numbering.
        int v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = vertex({i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z});
        // Blocked space: its spans stop walking below and beside it.
        const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        for (const auto& f : faces)
            triangle(v[f[0]], v[f[1]], v[f[2]], RC_NULL_AREA);
    }
};

// Owns the Recast stages, so that an early return from buildTile frees what was allocated by then.
// The free functions accept null.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Guards both the cache map and the build counter.
std::mutex cacheMutex;
std::map<std::uint64_t, std::shared_ptr<NavMesh>>& cache() {
    static std::map<std::uint64_t, std::shared_ptr<NavMesh>> c;
    return c;
}
int builds = 0;

// Builds one tile's detour data; false when the tile has no walkable ground.
bool buildTile(const NavMeshInput& in, int tx, int tz, float heightMin, float heightMax, unsigned char*& data,
               int& size) {
    const NavMeshSettings& s = in.settings;
    const Heightfield& field = *in.terrain;
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Height and radius round up and climb rounds down, so rounding to voxels does not make the
    // agent smaller or abler. With the defaults, 1.2 / 0.3 gives 4 cells of height, 0.6 / 0.3
    // gives 2 of climb, and 0.5 / 0.8 rounds up to 1 of radius.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // The padding lets erosion and regions at a tile's edge see the neighbouring ground, so that
    // adjoining tiles meet. With the defaults it is 1 + 3 = 4 cells a side, hence a grid of 80 + 2
    // * 4 = 88 cells.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = s.cellSize * 6.0f;
    cfg.detailSampleMaxError = s.cellHeight;
    float tileWorld = s.tileSize * s.cellSize;
    float border = cfg.borderSize * s.cellSize;
    cfg.bmin[0] = in.origin.x + tx * tileWorld - border;
    cfg.bmin[1] = heightMin - 1.0f;
    cfg.bmin[2] = in.origin.z + tz * tileWorld - border;
    cfg.bmax[0] = in.origin.x + (tx + 1) * tileWorld + border;
    cfg.bmax[1] = heightMax + s.agentHeight + 1.0f;
    cfg.bmax[2] = in.origin.z + (tz + 1) * tileWorld + border;

    TileGeometry g;
    glm::vec2 sp = field.spacing();
    // The range of terrain samples under the padded tile, clamped to the grid. For tile 0 the
    // lower bound is negative by the width of the border and becomes 0.
    int x0 = std::max(0, static_cast<int>(std::floor((cfg.bmin[0] - in.origin.x) / sp.x)));
    int z0 = std::max(0, static_cast<int>(std::floor((cfg.bmin[2] - in.origin.z) / sp.y)));
    int x1 =
        std::min(field.resolutionX() - 1, static_cast<int>(std::ceil((cfg.bmax[0] - in.origin.x) / sp.x)));
    int z1 =
        std::min(field.resolutionZ() - 1, static_cast<int>(std::ceil((cfg.bmax[2] - in.origin.z) / sp.y)));
    // Fewer than two samples along an axis make no triangle.
    if (x1 <= x0 || z1 <= z0) return false;
    auto at = [&](int ix, int iz) {
        return in.origin + glm::vec3(ix * sp.x, field.sample(ix, iz), iz * sp.y);
    };
    int w = x1 - x0 + 1;
    for (int iz = z0; iz <= z1; ++iz)
        for (int ix = x0; ix <= x1; ++ix)
            g.vertex(at(ix, iz));
    // Matches the row by row order in which the vertices were just added, counted from x0 and z0.
    auto idx = [&](int ix, int iz) { return (iz - z0) * w + (ix - x0); };
    for (int iz = z0; iz < z1; ++iz)
        for (int ix = x0; ix < x1; ++ix) {
            // The diagonal physics uses, wound so the normal points up.
            g.triangle(idx(ix, iz), idx(ix, iz + 1), idx(ix + 1, iz), 0);
            g.triangle(idx(ix + 1, iz), idx(ix, iz + 1), idx(ix + 1, iz + 1), 0);
        }
    // Slopes are marked before the boxes are added, because marking would turn their flat tops
    // walkable.
    std::size_t terrainTris = g.areas.size();
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(),
                            static_cast<int>(g.verts.size() / 3), g.tris.data(),
                            static_cast<int>(terrainTris), g.areas.data());
    // Height is not tested, since the bounds already reach above the tallest box. The test uses
    // the padded bounds, so a box just outside the tile still keeps its margin inside it.
    for (const NavMeshInput::Box& b : in.obstacles)
        if (b.max.x >= cfg.bmin[0] && b.min.x <= cfg.bmax[0] && b.max.z >= cfg.bmin[2] &&
            b.min.z <= cfg.bmax[2])
            g.box(b);

    RecastParts r;
    r.solid = rcAllocHeightfield();
    if (!r.solid ||
        !rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), static_cast<int>(g.verts.size() / 3), g.tris.data(),
                              g.areas.data(), static_cast<int>(g.areas.size()), *r.solid, cfg.walkableClimb))
        return false;
    // These filters change the areas of the solid spans, so they must run before the compact
    // heightfield copies them. The first makes a blocked span walkable when it is within climbing
    // height of walkable ground below, which can include the top of a low box.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);
    r.chf = rcAllocCompactHeightfield();
    if (!r.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid, *r.chf))
        return false;
    // Ground under the water line is not walked on; marked before erosion so that
    // creatures keep their radius from the shore.
    for (int i = 0; i < r.chf->spanCount; ++i)
        if (r.chf->bmin[1] + r.chf->spans[i].y * r.chf->ch < s.waterLevel) r.chf->areas[i] = RC_NULL_AREA;
    // Nothing walks on a solid thing either (a rock's top, a roof).
    for (const NavMeshInput::Box& b : in.obstacles) {
        // The filter for low steps can have reopened a box top, so spans from about half a unit
        // below the box to one unit above it are blocked again.
        float lo[3] = {b.min.x, b.min.y - 0.5f, b.min.z}, hi[3] = {b.max.x, b.max.y + 1.0f, b.max.z};
        rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *r.chf);
    }
    // All blocking has to be done by now: ground blocked after erosion would get no margin for the
    // agent's radius.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.chf)) return false;
    // Layer regions do not overlap seen from above and need no distance field first. Patches under
    // 8 * 8 = 64 cells are dropped unless they reach the tile's border, where they may continue
    // next door.
    if (!rcBuildLayerRegions(&ctx, *r.chf, cfg.borderSize, cfg.minRegionArea)) return false;
    r.cset = rcAllocContourSet();
    if (!r.cset || !rcBuildContours(&ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.cset))
        return false;
    // A tile with nothing left to walk on ends here, and the caller treats it as empty.
    if (r.cset->nconts == 0) return false;
    r.pmesh = rcAllocPolyMesh();
    if (!r.pmesh || !rcBuildPolyMesh(&ctx, *r.cset, cfg.maxVertsPerPoly, *r.pmesh)) return false;
    r.dmesh = rcAllocPolyMeshDetail();
    if (!r.dmesh || !rcBuildPolyMeshDetail(&ctx, *r.pmesh, *r.chf, cfg.detailSampleDist,
                                           cfg.detailSampleMaxError, *r.dmesh))
        return false;
    if (r.pmesh->npolys == 0) return false;
    for (int i = 0; i < r.pmesh->npolys; ++i)
        r.pmesh->flags[i] = r.pmesh->areas[i] == RC_WALKABLE_AREA ? walkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = r.pmesh->verts;
    p.vertCount = r.pmesh->nverts;
    p.polys = r.pmesh->polys;
    p.polyAreas = r.pmesh->areas;
    p.polyFlags = r.pmesh->flags;
    p.polyCount = r.pmesh->npolys;
    p.nvp = r.pmesh->nvp;
    p.detailMeshes = r.dmesh->meshes;
    p.detailVerts = r.dmesh->verts;
    p.detailVertsCount = r.dmesh->nverts;
    p.detailTris = r.dmesh->tris;
    p.detailTriCount = r.dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // Vertices are stored relative to these bounds, which leave out the border. Taking cfg.bmin
    // instead would shift the tile by the border's width.
    std::memcpy(p.bmin, r.pmesh->bmin, sizeof p.bmin);
    std::memcpy(p.bmax, r.pmesh->bmax, sizeof p.bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    // The result is a copy in one block, so the Recast parts can go when this returns. The caller
    // owns the block until the mesh accepts it.
    return dtCreateNavMeshData(&p, &data, &size);
}

} // namespace

// Every input that shapes the mesh has to go in here, or cached would hand out a mesh built for
// other values. Obstacles are hashed in list order, so the same boxes in another order give
// another key.
std::uint64_t NavMeshInput::hash() const {
    Fnv f;
    if (terrain) {
        f.value(terrain->resolutionX());
        f.value(terrain->resolutionZ());
        f.value(terrain->size());
        f.bytes(terrain->heights().data(), terrain->heights().size() * sizeof(float));
    }
    f.value(origin);
    for (const Box& b : obstacles) {
        f.value(b.min);
        f.value(b.max);
    }
    f.value(settings.cellSize);
    f.value(settings.cellHeight);
    f.value(settings.agentRadius);
    f.value(settings.agentHeight);
    f.value(settings.agentClimb);
    f.value(settings.maxSlope);
    f.value(settings.tileSize);
    f.value(settings.waterLevel);
    return f.h;
}

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
    filter_->setIncludeFlags(walkFlag);
    filter_->setExcludeFlags(0);
}

// The query refers to the mesh, so it goes first. Either can still be null after a failed build.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

const dtQueryFilter& NavMesh::filter() const {
    return *filter_;
}

std::shared_ptr<NavMesh> NavMesh::build(const NavMeshInput& in, std::string& error) {
    if (!in.terrain || !in.terrain->valid()) {
        error =
            in.terrain ? "the terrain is not usable: " + in.terrain->problem() : "the scene has no terrain";
        return nullptr;
    }
    const NavMeshSettings& s = in.settings;
    // The comparisons are negated so that NaN is refused as well.
    if (!(s.cellSize > 0.05f) || !(s.cellHeight > 0.05f) || !(s.agentRadius >= 0.0f) ||
        !(s.agentHeight > 0.0f) || s.tileSize < 16 || s.tileSize > 512) {
        error = "the navigation settings are out of range";
        return nullptr;
    }
    glm::vec2 size = in.terrain->size();
    float tileWorld = s.tileSize * s.cellSize;
    // Rounded up to cover the far edge: 80 cells of 0.8 make a tile of 64 units, so 1000 units of
    // terrain need 16 tiles.
    int tilesX = static_cast<int>(std::ceil(size.x / tileWorld));
    int tilesZ = static_cast<int>(std::ceil(size.y / tileWorld));
    float heightMin = in.origin.y + in.terrain->minHeight();
    float heightMax = in.origin.y + in.terrain->maxHeight();
    // Boxes that rise above the terrain lift the top, or the voxel grid would cut them off.
    for (const NavMeshInput::Box& b : in.obstacles)
        heightMax = std::max(heightMax, b.max.y);

    // From here on an early return leaves the cleanup to the destructor. The private constructor
    // rules out make_shared.
    std::shared_ptr<NavMesh> nav(new NavMesh());
    nav->mesh_ = dtAllocNavMesh();
    dtNavMeshParams params{};
    params.orig[0] = in.origin.x;
    params.orig[1] = heightMin;
    params.orig[2] = in.origin.z;
    params.tileWidth = tileWorld;
    params.tileHeight = tileWorld;
    // Tile and polygon indices share 22 bits of a 32-bit polygon reference. 100 tiles have a log2
    // of about 6.6, so they take 7 bits: room for 128 tiles of 1 << 15 = 32768 polygons. Tiles get
    // at most 14 bits, which leaves 8 for polygons.
    int tileBits = std::min(static_cast<int>(std::ceil(std::log2(std::max(1, tilesX * tilesZ)))), 14);
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    if (!nav->mesh_ || dtStatusFailed(nav->mesh_->init(&params))) {
        error = "the navigation mesh cannot be set up";
        return nullptr;
    }
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            unsigned char* data = nullptr;
            int bytes = 0;
            if (!buildTile(in, tx, tz, heightMin, heightMax, data, bytes)) continue;
            // With DT_TILE_FREE_DATA the mesh frees the block itself, but only once it has
            // accepted it. After a failure the block still has to be freed here.
            if (dtStatusFailed(nav->mesh_->addTile(data, bytes, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                continue;
            }
            nav->tiles_ += 1;
        }
    for (int i = 0; i < nav->mesh_->getMaxTiles(); ++i) {
        // Detour's non-const getTile is private, so the cast selects the public one. Unused slots
        // have no header.
        const dtMeshTile* t = static_cast<const dtNavMesh*>(nav->mesh_)->getTile(i);
        if (t && t->header) nav->polys_ += t->header->polyCount;
    }
    if (nav->tiles_ == 0) {
        error = "no walkable ground";
        return nullptr;
    }
    nav->query_ = dtAllocNavMeshQuery();
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, 2048))) {
        error = "the navigation query cannot be set up";
        return nullptr;
    }
    // Only a finished build is counted. Because the lock is taken here, a caller must not already
    // hold cacheMutex.
    std::lock_guard lock(cacheMutex);
    builds += 1;
    return nav;
}

std::shared_ptr<NavMesh> NavMesh::cached(const NavMeshInput& in, std::string& error) {
    std::uint64_t key = in.hash();
    {
        // The lock ends with this block: build takes the same mutex, which is not recursive, and
        // would deadlock under it.
        std::lock_guard lock(cacheMutex);
        auto it = cache().find(key);
        if (it != cache().end()) return it->second;
    }
    std::shared_ptr<NavMesh> nav = build(in, error);
    if (!nav) return nullptr;
    std::lock_guard lock(cacheMutex);
    // A few scenes' worth; the oldest goes first.
    if (cache().size() >= 4) cache().erase(cache().begin());
    cache()[key] = nav;
    return nav;
}

// Drops only the cache's own references. A mesh held elsewhere lives on, and the build counter
// keeps its value.
void NavMesh::clearCache() {
    std::lock_guard lock(cacheMutex);
    cache().clear();
}

int NavMesh::buildCount() {
    std::lock_guard lock(cacheMutex);
    return builds;
}

bool NavMesh::nearest(const glm::vec3& p, const glm::vec3& halfExtents, glm::vec3& out) const {
    if (!query_) return false;
    dtPolyRef ref = 0;
    float pt[3];
    // Detour reports success with a zero ref when the box holds no polygon, so both are tested. On
    // false, out is left as it was.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &halfExtents.x, filter_.get(), &ref, pt)) || !ref)
        return false;
    out = glm::vec3(pt[0], pt[1], pt[2]);
    return true;
}

} // namespace talon

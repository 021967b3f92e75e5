// Draws the world from a camera with OpenGL 3.3 core: every visible MeshRenderer lit
// by the one sun and the ambient light, with distance fog, and the sky gradient
// behind them. Opaque meshes near to far, then the sky in the pixels left open, then
// see-through meshes far to near.
#pragma once
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"
#include "platform/render/gl/GlCommon.h"
#include "platform/render/gl/GlModelPass.h"
#include "platform/render/gl/GlParticlePass.h"

namespace talon {

class Engine;
class Camera;
class Heightfield;
class RenderList;

class GlRenderer {
  public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False (with a log line) when the shaders do not build.
    bool ok() const { return ok_; }
    // Draws into the current framebuffer of the given size in pixels.
    void render(const Engine& engine, const Camera* camera, glm::ivec2 size);

    struct Stats {
        int drawn = 0;   // meshes and terrain chunks
        int culled = 0;  // meshes out of view
        int batches = 0; // draw calls
        int models = 0;  // models in view (also counted in drawn)
        int posed = 0;   // skinned models among them drawn in a pose of their own
    };
    const Stats& lastStats() const { return stats_; }

  private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
        struct Range {
            std::uint32_t first;
            GLsizei count;
        };
        struct Part {
            std::uint32_t first;
            GLsizei count;
            glm::vec3 centre;
            float radius;
            std::vector<Range> levels; // of detail, finest first; empty: the one run above
        };
        std::vector<Part> parts; // terrain chunks, culled one by one
    };
    GpuMesh upload(const Mesh& mesh);
    void release(GpuMesh& m);
    const GpuMesh* meshFor(const class MeshRenderer& r);

    // The steps of render.
    struct Draw {
        const GpuMesh* mesh;
        const GpuMesh::Part* part; // nullptr: the whole mesh
        int level;                 // the part's level of detail; -1: its one run
        bool mirrored;
        float distance;
        gl::Instance instance;
    };
    struct Batch {
        std::size_t first, count;
        float nearest;
    };
    // The level of detail for a terrain part whose nearest point is so far from the eye.
    static int terrainLevel(const GpuMesh::Part& part, float nearest);
    void collectMeshes(const RenderList& list, const GlFrame& frame);
    void batchAndUpload();
    void draw(const Draw& d, std::size_t first, std::size_t count);
    void drawOpaque(const RenderList& list, const GlFrame& frame);
    void drawSky(const GlFrame& frame, const class RenderSettings& look);
    void drawBlended();

    bool ok_ = false;
    std::unique_ptr<GlModelPass> models_;
    std::unique_ptr<GlParticlePass> particles_;
    GLuint meshProgram_ = 0, skyProgram_ = 0, instanceBuffer_ = 0;
    std::map<int, GpuMesh> shapes_;
    struct TerrainEntry {
        std::weak_ptr<const Heightfield> field;
        GpuMesh mesh;
    };
    std::map<const Heightfield*, TerrainEntry> terrains_;
    Stats stats_;
    // Kept from frame to frame so that drawing allocates nothing once the scene is seen.
    std::vector<Draw> opaque_, blended_;
    std::vector<Batch> batches_;
    std::vector<gl::Instance> instances_;
    gl::LightingUniforms light_;
    struct {
        GLint viewProj, eye, top, horizon, ground;
        GpuMesh dome;
    } sky_{};
};

} // namespace talon

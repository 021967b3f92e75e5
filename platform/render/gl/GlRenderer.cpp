#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PoseInterpolation.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderSettings.h"

namespace talon {

namespace {

const char* meshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;
// Per instance: where it is, how its normals turn, its colour, emission and unlit flag.
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
out vec4 vColor;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vec3 c = mix(iColor.rgb, aTint.rgb, aTint.a);
    vColor = vec4(shade(c, iNormal * aNormal, world.xyz, iEmission), iColor.a);
}
)";

const char* meshFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The sky is a dome of directions around the eye, drawn after the opaque meshes at
// the far plane so that it only shades the pixels they left open. Its gradient is
// worked out per vertex: the rows are spaced so that the colour changes evenly from
// one to the next, and the software rasteriser then only interpolates a colour per
// pixel instead of normalising a view ray.
const char* skyVertex = R"(
layout(location = 0) in vec3 aDir; // the mesh's positions
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec3 vColor;
void main() {
    float t = aDir.y;
    vColor = t >= 0.0 ? mix(uHorizon, uTop, sqrt(t)) : mix(uHorizon, uGround, sqrt(sqrt(-t)));
    vec4 p = uViewProj * vec4(uEye + aDir, 1.0);
    gl_Position = p.xyww;
}
)";

const char* skyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The terrain in chunks of 16 x 16 cells, each drawn at one of four levels of detail by
// how near it comes to the eye: a triangle spans one cell, two, four or eight. Far away
// the finest level's thin slivers cost the software rasteriser far more than they show.
constexpr int kTerrainChunk = 16;
constexpr int kTerrainLevels = 4;
constexpr std::array<float, kTerrainLevels - 1> kTerrainLevelFrom = {80.0f, 200.0f, 450.0f}; // metres

} // namespace

int GlRenderer::terrainLevel(const GpuMesh::Part& part, float nearest) {
    if (part.levels.empty()) return -1;
    int level = 0;
    while (level + 1 < static_cast<int>(part.levels.size()) &&
           nearest > kTerrainLevelFrom[static_cast<std::size_t>(level)])
        ++level;
    return level;
}

GlRenderer::GlRenderer() {
    meshProgram_ = gl::buildProgram({gl::kLighting, meshVertex}, meshFragment, "mesh");
    skyProgram_ = gl::buildProgram({skyVertex}, skyFragment, "sky");
    ok_ = meshProgram_ && skyProgram_;
    if (!ok_) return;
    models_ = std::make_unique<GlModelPass>();
    particles_ = std::make_unique<GlParticlePass>();
    sky_.dome = upload(Mesh::sky());
    glGenBuffers(1, &instanceBuffer_);
    light_.locate(meshProgram_);
    sky_.viewProj = glGetUniformLocation(skyProgram_, "uViewProj");
    sky_.eye = glGetUniformLocation(skyProgram_, "uEye");
    sky_.top = glGetUniformLocation(skyProgram_, "uTop");
    sky_.horizon = glGetUniformLocation(skyProgram_, "uHorizon");
    sky_.ground = glGetUniformLocation(skyProgram_, "uGround");
}

GlRenderer::~GlRenderer() {
    models_.reset();
    particles_.reset();
    for (auto& [k, m] : shapes_)
        release(m);
    for (auto& [k, t] : terrains_)
        release(t.mesh);
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    release(sky_.dome);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (skyProgram_) glDeleteProgram(skyProgram_);
}

GlRenderer::GpuMesh GlRenderer::upload(const Mesh& mesh) {
    GpuMesh g;
    g.count = static_cast<GLsizei>(mesh.indices.size());
    g.centre = 0.5f * (mesh.boundsMin + mesh.boundsMax);
    g.radius = 0.5f * glm::length(mesh.boundsMax - mesh.boundsMin);
    for (const Mesh::Part& p : mesh.parts) {
        GpuMesh::Part part{p.first,
                           static_cast<GLsizei>(p.count),
                           0.5f * (p.boundsMin + p.boundsMax),
                           0.5f * glm::length(p.boundsMax - p.boundsMin),
                           {}};
        for (const Mesh::Range& r : p.levels)
            part.levels.push_back({r.first, static_cast<GLsizei>(r.count)});
        g.parts.push_back(std::move(part));
    }
    if (g.count == 0) return g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
    glBindVertexArray(0);
    return g;
}

void GlRenderer::release(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    m = GpuMesh{};
}

const GlRenderer::GpuMesh* GlRenderer::meshFor(const MeshRenderer& r) {
    if (r.mesh == MeshKind::Terrain) {
        auto* terrain = r.gameObject().getComponent<TerrainCollider>();
        if (!terrain) return nullptr;
        std::shared_ptr<const Heightfield> field = terrain->sharedHeightfield();
        if (!field) return nullptr;
        auto it = terrains_.find(field.get());
        if (it != terrains_.end() && it->second.field.lock() == field) return &it->second.mesh;
        // Grids are rebuilt by the collider when edited; drop the ones that are gone.
        for (auto t = terrains_.begin(); t != terrains_.end();)
            if (t->second.field.expired() || t->first == field.get()) {
                release(t->second.mesh);
                t = terrains_.erase(t);
            } else {
                ++t;
            }
        TerrainEntry& e = terrains_[field.get()];
        e.field = field;
        e.mesh = upload(Mesh::terrain(*field, kTerrainChunk, kTerrainLevels));
        return &e.mesh;
    }
    int key = static_cast<int>(r.mesh);
    auto it = shapes_.find(key);
    if (it == shapes_.end()) it = shapes_.emplace(key, upload(Mesh::build(r.mesh))).first;
    return &it->second;
}

void GlRenderer::render(const Engine& engine, const Camera* camera, glm::ivec2 size) {
    stats_ = Stats{};
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    // With a world to draw the sky's closed dome covers every pixel the meshes leave
    // open, so only depth needs clearing: one pass over the screen less.
    bool world = ok_ && camera && size.x > 0 && size.y > 0;
    glClear(world ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!world) return;

    const RenderSettings& look = RenderSettings::active();
    glm::vec2 screen(static_cast<float>(size.x), static_cast<float>(size.y));
    glm::mat4 viewProj = camera->projectionMatrix(screen) * camera->viewMatrix();
    glm::vec3 eye = camera->transform().position() + PoseInterpolation::renderOffset(camera->transform());
    const GlFrame frame = GlFrame::of(look, viewProj, eye);
    static const RenderList nothing;
    const RenderList* found = engine.findSystem<RenderList>();
    const RenderList& list = found ? *found : nothing;

    collectMeshes(list, frame);
    batchAndUpload();
    drawOpaque(list, frame);
    drawSky(frame, look);
    drawBlended();
    particles_->draw(engine, viewProj, camera->transform().right(), camera->transform().up());
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
}

// One entry per visible mesh (or visible terrain chunk), opaque or see-through.
void GlRenderer::collectMeshes(const RenderList& list, const GlFrame& frame) {
    opaque_.clear();
    blended_.clear();
    for (MeshRenderer* r : list.meshes()) {
        if (!r->isVisible()) continue;
        const GpuMesh* mesh = meshFor(*r);
        if (!mesh || mesh->count == 0) continue;
        glm::mat4 model = PoseInterpolation::renderMatrix(r->transform());
        float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
        glm::vec3 centre = glm::vec3(model * glm::vec4(mesh->centre, 1.0f));
        if (!gl::sphereVisible(frame.planes, centre, mesh->radius * scale)) {
            ++stats_.culled;
            continue;
        }
        const Material& m = r->material;
        gl::Instance inst = gl::Instance::of(model, m.color, m.emission, m.unlit);
        bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        auto& out = m.color.a < 0.999f ? blended_ : opaque_;
        if (mesh->parts.empty()) {
            out.push_back({mesh, nullptr, -1, mirrored, glm::distance(centre, frame.eye), inst});
            continue;
        }
        for (const GpuMesh::Part& part : mesh->parts) {
            glm::vec3 c = glm::vec3(model * glm::vec4(part.centre, 1.0f));
            float r = part.radius * scale;
            if (!gl::sphereVisible(frame.planes, c, r)) continue;
            float distance = glm::distance(c, frame.eye);
            out.push_back({mesh, &part, terrainLevel(part, distance - r), mirrored, distance, inst});
        }
    }
}

// Opaque: batches of one mesh, the batch with the nearest instance first and its
// instances near to far, so that hidden pixels mostly fail the depth test; the
// software rasteriser needs batches far more than exact ordering. See-through: far
// to near. The instance buffer holds the opaque ones, then the see-through ones.
void GlRenderer::batchAndUpload() {
    std::sort(opaque_.begin(), opaque_.end(), [](const Draw& a, const Draw& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return a.distance < b.distance;
    });
    batches_.clear();
    for (std::size_t i = 0; i < opaque_.size(); ++i) {
        const Draw& d = opaque_[i];
        bool joins = !batches_.empty() && !d.part && !opaque_[i - 1].part && opaque_[i - 1].mesh == d.mesh &&
                     opaque_[i - 1].mirrored == d.mirrored;
        if (joins)
            ++batches_.back().count;
        else
            batches_.push_back({i, 1, d.distance});
    }
    std::stable_sort(batches_.begin(), batches_.end(),
                     [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
    std::sort(blended_.begin(), blended_.end(),
              [](const Draw& a, const Draw& b) { return a.distance > b.distance; });

    instances_.clear();
    instances_.reserve(opaque_.size() + blended_.size());
    for (const Draw& d : opaque_)
        instances_.push_back(d.instance);
    for (const Draw& d : blended_)
        instances_.push_back(d.instance);
    const auto bytes = static_cast<GLsizeiptr>(instances_.size() * sizeof(gl::Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    if (!instances_.empty()) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances_.data());
}

// Instances [first, first + count) of the buffer, all of one mesh.
void GlRenderer::draw(const Draw& d, std::size_t first, std::size_t count) {
    // A mirroring scale turns the triangles over.
    glFrontFace(d.mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(d.mesh->vao);
    gl::bindInstanceAttributes(instanceBuffer_, first * sizeof(gl::Instance), sizeof(gl::Instance), 3);
    GpuMesh::Range range{0, d.mesh->count};
    if (d.part)
        range = d.level >= 0 ? d.part->levels[static_cast<std::size_t>(d.level)]
                             : GpuMesh::Range{d.part->first, d.part->count};
    GLsizei n = range.count;
    auto offset =
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(range.first) * sizeof(std::uint32_t));
    glDrawElementsInstanced(GL_TRIANGLES, n, GL_UNSIGNED_INT, offset, static_cast<GLsizei>(count));
    stats_.drawn += static_cast<int>(count);
    ++stats_.batches;
}

void GlRenderer::drawOpaque(const RenderList& list, const GlFrame& frame) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(meshProgram_);
    light_.set(frame);
    for (const Batch& b : batches_)
        draw(opaque_[b.first], b.first, b.count);
    // A software rasteriser's threads start on these while the models' vertices are
    // worked out here.
    glFlush();
    if (!models_ || !models_->ok()) return;
    models_->prepare(list, frame);
    models_->drawOpaque();
    stats_.drawn += models_->drawn();
    stats_.culled += models_->culled();
    stats_.batches += models_->batches();
    stats_.models += models_->modelsInView();
    stats_.posed += models_->posed();
}

// The sky at the far plane, in the pixels the opaque meshes left open.
void GlRenderer::drawSky(const GlFrame& frame, const RenderSettings& look) {
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(sky_.viewProj, 1, GL_FALSE, glm::value_ptr(frame.viewProj));
    glUniform3fv(sky_.eye, 1, glm::value_ptr(frame.eye));
    glUniform3fv(sky_.top, 1, glm::value_ptr(look.skyTopColor));
    glUniform3fv(sky_.horizon, 1, glm::value_ptr(look.skyHorizonColor));
    glUniform3fv(sky_.ground, 1, glm::value_ptr(look.skyGroundColor));
    glBindVertexArray(sky_.dome.vao);
    glDrawElements(GL_TRIANGLES, sky_.dome.count, GL_UNSIGNED_INT, nullptr);
    glDepthFunc(GL_LESS);
}

void GlRenderer::drawBlended() {
    glEnable(GL_CULL_FACE);
    if (models_ && models_->ok()) models_->drawBlended();
    if (blended_.empty()) return;
    glUseProgram(meshProgram_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (std::size_t i = 0; i < blended_.size(); ++i)
        draw(blended_[i], opaque_.size() + i, 1);
    glDisable(GL_BLEND);
}

} // namespace talon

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
#include "platform/render/RenderSettings.h"

namespace talon {

namespace {

// Light and fog per vertex: the software rasteriser that draws screenshots and the
// benchmark spends its time per pixel, and low-poly shapes look the same either way.
const char* meshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;
// Per instance: where it is, how its normals turn, its colour, emission and unlit flag.
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFogParams; // density, start, end
uniform int uFogMode;    // -1 none, 0 linear, 1 exponential, 2 exponential squared
out vec4 vColor;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vec3 c = mix(iColor.rgb, aTint.rgb, aTint.a);
    if (iEmission.w < 0.5) {
        vec3 n = normalize(iNormal * aNormal);
        float sun = max(dot(n, -uSunDir), 0.0);
        // More ambient from the sky above than from the ground below.
        vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
        c = c * (ambient + uSunColor * sun) + iEmission.rgb;
        float d = length(world.xyz - uEye);
        float f = 0.0;
        if (uFogMode == 0) {
            float span = uFogParams.z - uFogParams.y;
            f = span > 0.0 ? clamp((d - uFogParams.y) / span, 0.0, 1.0) : (d >= uFogParams.z ? 1.0 : 0.0);
        } else if (uFogMode == 1) {
            f = 1.0 - exp(-uFogParams.x * d);
        } else if (uFogMode == 2) {
            float x = uFogParams.x * d;
            f = 1.0 - exp(-x * x);
        }
        c = mix(c, uFogColor, clamp(f, 0.0, 1.0));
    }
    vColor = vec4(c, iColor.a);
}
)";

const char* meshFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The sky is drawn after the opaque meshes at the far plane, so it only shades the
// pixels they left open. The view ray is linear across the screen: one per corner.
const char* skyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* skyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    float t = normalize(vRay).y;
    vec3 c = t >= 0.0 ? mix(uHorizon, uTop, sqrt(t)) : mix(uHorizon, uGround, sqrt(sqrt(-t)));
    fragColor = vec4(c, 1.0);
}
)";

GLuint compile(GLenum kind, const char* source, const char* what) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("renderer: the ") + what + " shader does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, const char* what) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, what), f = compile(GL_FRAGMENT_SHADER, fs, what);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("renderer: the ") + what + " shader does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The six planes of the view volume (a x + b y + c z + d >= 0 inside), from the matrix.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                  t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& plane : p)
        plane /= glm::length(glm::vec3(plane));
    return p;
}

bool sphereVisible(const std::array<glm::vec4, 6>& planes, glm::vec3 c, float r) {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

int fogModeOf(const RenderSettings& s) {
    if (!s.fog) return -1;
    return static_cast<int>(s.fogMode);
}

} // namespace

namespace {

// What each drawn instance carries (the per-instance vertex attributes 3..11).
struct Instance {
    glm::mat4 model;
    glm::vec3 normal[3]; // inverse transpose of the model's 3 x 3 part, by columns
    glm::vec4 color;
    glm::vec4 emission; // w: 1 for unlit
};

void bindInstanceAttributes(GLuint buffer, std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = sizeof(Instance);
    const std::uintptr_t base = firstInstance * sizeof(Instance);
    auto attr = [&](GLuint loc, GLint n, std::size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
        glVertexAttribDivisor(loc, 1);
    };
    for (GLuint c = 0; c < 4; ++c)
        attr(3 + c, 4, offsetof(Instance, model) + c * sizeof(glm::vec4));
    for (GLuint c = 0; c < 3; ++c)
        attr(7 + c, 3, offsetof(Instance, normal) + c * sizeof(glm::vec3));
    attr(10, 4, offsetof(Instance, color));
    attr(11, 4, offsetof(Instance, emission));
}

} // namespace

GlRenderer::GlRenderer() {
    meshProgram_ = link(meshVertex, meshFragment, "mesh");
    skyProgram_ = link(skyVertex, skyFragment, "sky");
    ok_ = meshProgram_ && skyProgram_;
    if (!ok_) return;
    models_ = std::make_unique<GlModelPass>();
    particles_ = std::make_unique<GlParticlePass>();
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &instanceBuffer_);
    auto at = [this](const char* name) { return glGetUniformLocation(meshProgram_, name); };
    u_.viewProj = at("uViewProj");
    u_.eye = at("uEye");
    u_.sunDir = at("uSunDir");
    u_.sunColor = at("uSunColor");
    u_.ambient = at("uAmbient");
    u_.fogColor = at("uFogColor");
    u_.fogParams = at("uFogParams");
    u_.fogMode = at("uFogMode");
    sky_.invViewProj = glGetUniformLocation(skyProgram_, "uInvViewProj");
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
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (skyProgram_) glDeleteProgram(skyProgram_);
}

GlRenderer::GpuMesh GlRenderer::upload(const Mesh& mesh) {
    GpuMesh g;
    g.count = static_cast<GLsizei>(mesh.indices.size());
    g.centre = 0.5f * (mesh.boundsMin + mesh.boundsMax);
    g.radius = 0.5f * glm::length(mesh.boundsMax - mesh.boundsMin);
    for (const Mesh::Part& p : mesh.parts)
        g.parts.push_back({p.first, static_cast<GLsizei>(p.count), 0.5f * (p.boundsMin + p.boundsMax),
                           0.5f * glm::length(p.boundsMax - p.boundsMin)});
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
        e.mesh = upload(Mesh::terrain(*field));
        return &e.mesh;
    }
    int key = static_cast<int>(r.mesh);
    auto it = shapes_.find(key);
    if (it == shapes_.end()) it = shapes_.emplace(key, upload(Mesh::build(r.mesh))).first;
    return &it->second;
}

void GlRenderer::drawModels(const Engine& engine, const glm::mat4& viewProj, glm::vec3 eye,
                            const std::array<glm::vec4, 6>& planes, const RenderSettings& look) {
    if (!models_ || !models_->ok()) return;
    GlFrame f;
    f.viewProj = viewProj;
    f.eye = eye;
    f.sunDir =
        glm::length(look.sunDirection) > 1e-6f ? glm::normalize(look.sunDirection) : glm::vec3(0, -1, 0);
    f.sun = look.sunColor * std::max(look.sunIntensity, 0.0f);
    f.ambient = look.ambientLight;
    f.fogColor = look.fogColor;
    f.fogParams = glm::vec3(look.fogDensity, look.fogStartDistance, look.fogEndDistance);
    f.fogMode = fogModeOf(look);
    f.planes = planes;
    models_->prepare(engine, f);
    models_->drawOpaque();
    stats_.drawn += models_->drawn();
    stats_.culled += models_->culled();
    stats_.batches += models_->batches();
}

void GlRenderer::render(const Engine& engine, const Camera* camera, glm::ivec2 size) {
    stats_ = Stats{};
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ok_ || !camera || size.x <= 0 || size.y <= 0) return;

    const RenderSettings& look = RenderSettings::active();
    glm::vec2 screen(static_cast<float>(size.x), static_cast<float>(size.y));
    glm::mat4 viewProj = camera->projectionMatrix(screen) * camera->viewMatrix();
    glm::vec3 eye = camera->transform().position() + PoseInterpolation::renderOffset(camera->transform());
    auto planes = frustumPlanes(viewProj);

    // One entry per visible mesh (or visible terrain chunk); drawn in batches of the
    // same mesh, which the software rasteriser needs far more than exact ordering.
    struct Draw {
        const GpuMesh* mesh;
        const GpuMesh::Part* part; // nullptr: the whole mesh
        bool mirrored;
        float distance;
        Instance instance;
    };
    std::vector<Draw> opaque, blended;
    for (MeshRenderer* r : engine.findObjectsOfType<MeshRenderer>()) {
        if (!r->isVisible()) continue;
        const GpuMesh* mesh = meshFor(*r);
        if (!mesh || mesh->count == 0) continue;
        glm::mat4 model = PoseInterpolation::renderMatrix(r->transform());
        float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
        glm::vec3 centre = glm::vec3(model * glm::vec4(mesh->centre, 1.0f));
        if (!sphereVisible(planes, centre, mesh->radius * scale)) {
            ++stats_.culled;
            continue;
        }
        const Material& m = r->material;
        Instance inst;
        inst.model = model;
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
        for (int c = 0; c < 3; ++c)
            inst.normal[c] = nm[c];
        inst.color = m.color;
        inst.emission = glm::vec4(m.emission, m.unlit ? 1.0f : 0.0f);
        bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        auto& list = m.color.a < 0.999f ? blended : opaque;
        if (mesh->parts.empty()) {
            list.push_back({mesh, nullptr, mirrored, glm::distance(centre, eye), inst});
            continue;
        }
        for (const GpuMesh::Part& part : mesh->parts) {
            glm::vec3 c = glm::vec3(model * glm::vec4(part.centre, 1.0f));
            if (!sphereVisible(planes, c, part.radius * scale)) continue;
            list.push_back({mesh, &part, mirrored, glm::distance(c, eye), inst});
        }
    }
    // Opaque: batches of one mesh, the batch with the nearest instance first and its
    // instances near to far, so that hidden pixels mostly fail the depth test.
    std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return a.distance < b.distance;
    });
    struct Batch {
        std::size_t first, count;
        float nearest;
    };
    std::vector<Batch> batches;
    for (std::size_t i = 0; i < opaque.size(); ++i) {
        const Draw& d = opaque[i];
        bool joins = !batches.empty() && !d.part && !opaque[i - 1].part && opaque[i - 1].mesh == d.mesh &&
                     opaque[i - 1].mirrored == d.mirrored;
        if (joins)
            ++batches.back().count;
        else
            batches.push_back({i, 1, d.distance});
    }
    std::stable_sort(batches.begin(), batches.end(),
                     [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
    std::sort(blended.begin(), blended.end(),
              [](const Draw& a, const Draw& b) { return a.distance > b.distance; });

    std::vector<Instance> instances;
    instances.reserve(opaque.size() + blended.size());
    for (const Draw& d : opaque)
        instances.push_back(d.instance);
    for (const Draw& d : blended)
        instances.push_back(d.instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
    if (!instances.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                        instances.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(u_.eye, 1, glm::value_ptr(eye));
    glm::vec3 sunDir = look.sunDirection;
    sunDir = glm::length(sunDir) > 1e-6f ? glm::normalize(sunDir) : glm::vec3(0.0f, -1.0f, 0.0f);
    glUniform3fv(u_.sunDir, 1, glm::value_ptr(sunDir));
    glm::vec3 sun = look.sunColor * std::max(look.sunIntensity, 0.0f);
    glUniform3fv(u_.sunColor, 1, glm::value_ptr(sun));
    glUniform3fv(u_.ambient, 1, glm::value_ptr(look.ambientLight));
    glUniform3fv(u_.fogColor, 1, glm::value_ptr(look.fogColor));
    glUniform3f(u_.fogParams, look.fogDensity, look.fogStartDistance, look.fogEndDistance);
    glUniform1i(u_.fogMode, fogModeOf(look));

    // Instances [first, first + count) of the buffer, all of one mesh.
    auto draw = [&](const Draw& d, std::size_t first, std::size_t count) {
        // A mirroring scale turns the triangles over.
        glFrontFace(d.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(d.mesh->vao);
        bindInstanceAttributes(instanceBuffer_, first);
        GLsizei n = d.part ? d.part->count : d.mesh->count;
        auto offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(d.part ? d.part->first : 0) *
                                                    sizeof(std::uint32_t));
        glDrawElementsInstanced(GL_TRIANGLES, n, GL_UNSIGNED_INT, offset, static_cast<GLsizei>(count));
        stats_.drawn += static_cast<int>(count);
        ++stats_.batches;
    };
    for (const Batch& b : batches)
        draw(opaque[b.first], b.first, b.count);
    drawModels(engine, viewProj, eye, planes, look);

    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(sky_.top, 1, glm::value_ptr(look.skyTopColor));
    glUniform3fv(sky_.horizon, 1, glm::value_ptr(look.skyHorizonColor));
    glUniform3fv(sky_.ground, 1, glm::value_ptr(look.skyGroundColor));
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);

    glEnable(GL_CULL_FACE);
    models_->drawBlended();
    if (!blended.empty()) {
        glUseProgram(meshProgram_);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (std::size_t i = 0; i < blended.size(); ++i)
            draw(blended[i], opaque.size() + i, 1);
        glDisable(GL_BLEND);
    }
    particles_->draw(engine, viewProj, camera->transform().right(), camera->transform().up());
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
}

} // namespace talon

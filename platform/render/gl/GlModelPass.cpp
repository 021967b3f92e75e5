/*
 * Gathers a frame's models into instanced draw calls and leaves skinning, wind sway and lighting
 * to the vertex shader. prepare has to run first: it uploads models not met before through gpu,
 * culls against the view volume, fills one instance buffer and one joint buffer, and sorts the
 * items into an opaque and a see-through list. drawOpaque and drawBlended then walk those lists
 * with the frame and wind that prepare stored, and leave the depth state to the caller. If a
 * program does not build, ok() is false and both lists stay empty, so the draws do nothing.
 */
#include "platform/render/gl/GlModelPass.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/packages/VegetationSway.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/PoseInterpolation.h"
#include "platform/render/RenderList.h"

namespace talon {

namespace {

// Skinning per vertex, then the light and fog the meshes have (per vertex: the software
// rasteriser pays per pixel, and low-poly figures look the same either way). Built twice:
// with SKINNED for figures, and without for the models that never move their vertices
// (trees, rocks, props), so those do not fetch joints a shader branch would skip only
// on a real GPU.
const char* skinnedDefine = "#define SKINNED\n";
// Goes in front of modelFragment, since the preprocessor must see the define before the first
// #ifdef. The vertex shader writes vUv either way; a fragment shader built without the define does
// not read it.
const char* texturedDefine = "#define TEXTURED\n";
// A matrix attribute takes one location per column, so iModel fills 6 to 9 and iNormal 10 to 12,
// which leaves iExtra on 15, the last location OpenGL guarantees. uViewProj and shade come from
// gl::kLighting, which has to precede this text. Sway is weighted by the square of the relative
// height: a vertex halfway up moves a quarter as far as the top.
const char* modelVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in uvec4 aJoints;
layout(location = 5) in vec4 aWeights;
layout(location = 6) in mat4 iModel;
layout(location = 10) in mat3 iNormal;
layout(location = 13) in vec4 iColor;
layout(location = 14) in vec4 iEmission;
layout(location = 15) in vec4 iExtra; // joint base, sway height, bend, phase
#ifdef SKINNED
uniform samplerBuffer uJoints;
#endif
uniform vec4 uWind; // lean per metre of height, shake in metres, time, 1 while blowing
uniform vec2 uWindDir;
out vec4 vColor;
out vec2 vUv;
#ifdef SKINNED
mat4 joint(uint j) {
    int t = (int(iExtra.x) + int(j)) * 4;
    return mat4(texelFetch(uJoints, t), texelFetch(uJoints, t + 1), texelFetch(uJoints, t + 2),
                texelFetch(uJoints, t + 3));
}
#endif
void main() {
    vec4 local = vec4(aPos, 1.0);
    vec3 normal = aNormal;
#ifdef SKINNED
    // Most vertices of the figures follow one joint; the rest are skipped a group of
    // vertices at a time.
    mat4 skin = aWeights.x * joint(aJoints.x);
    if (aWeights.y > 0.0) skin += aWeights.y * joint(aJoints.y);
    if (aWeights.z > 0.0) skin += aWeights.z * joint(aJoints.z);
    if (aWeights.w > 0.0) skin += aWeights.w * joint(aJoints.w);
    local = skin * local;
    normal = mat3(skin) * normal;
#endif
    vec4 world = iModel * local;
    // Plants lean with the wind's gusts and shake at the top, more towards the top; the
    // phase keeps neighbours out of step.
    if (iExtra.y > 0.0 && uWind.w > 0.5) {
        float k = clamp(local.y / iExtra.y, 0.0, 1.0);
        k *= k;
        float t = uWind.z, ph = iExtra.w;
        float gust = 0.6 + 0.3 * sin(t * 1.3 + ph) + 0.1 * sin(t * 3.7 + ph * 1.7);
        float height = iExtra.y * length(iModel[1].xyz);
        float lean = k * iExtra.z * (uWind.x * gust * height + uWind.y * sin(t * 7.0 + ph * 2.3));
        world.xz += uWindDir * lean;
    }
    gl_Position = uViewProj * world;
    vColor = vec4(shade(aColor.rgb * iColor.rgb, iNormal * normal, world.xyz, iEmission), aColor.a * iColor.a);
    vUv = aUv;
}
)";

// Built with TEXTURED for the models that have a picture: behind a uniform's switch the
// software rasteriser's code for the sampling costs the others half their shading.
const char* modelFragment = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    fragColor = vColor * texture(uTexture, vUv);
#else
    fragColor = vColor;
#endif
}
)";

} // namespace

// A program's index is made of two bits, 1 for skinned and 2 for textured. drawItems computes the
// same index, so the two must change together.
GlModelPass::GlModelPass() {
    const char* none = "";
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        const char* skinned = i & 1 ? skinnedDefine : none;
        const char* textured = i & 2 ? texturedDefine : none;
        GLuint id = gl::buildProgram({skinned, gl::kLighting, modelVertex}, {textured, modelFragment},
                                     i & 1 ? "skinned model" : "model");
        if (!id) {
            // One failed variant gives up the whole pass: those already built are deleted and the
            // ids zeroed, so ok() turns false and the destructor does not delete them again.
            for (Program& p : programs_)
                if (p.id) glDeleteProgram(p.id);
            programs_ = {};
            return;
        }
        Program& p = programs_[i];
        p.id = id;
        p.light.locate(id);
        auto at = [id](const char* name) { return glGetUniformLocation(id, name); };
        // A variant that lacks a uniform gets -1 here, which the glUniform calls silently ignore,
        // so setUniforms can treat all programs alike.
        p.joints = at("uJoints");
        p.texture = at("uTexture");
        p.wind = at("uWind");
        p.windDir = at("uWindDir");
    }
    glGenBuffers(1, &instanceBuffer_);
    glGenBuffers(1, &jointBuffer_);
    glGenTextures(1, &jointTexture_);
}

GlModelPass::~GlModelPass() {
    for (auto& [k, entry] : models_) {
        GpuModel& g = entry.second;
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ibo) glDeleteBuffers(1, &g.ibo);
        if (g.texture) glDeleteTextures(1, &g.texture);
    }
    if (jointTexture_) glDeleteTextures(1, &jointTexture_);
    if (jointBuffer_) glDeleteBuffers(1, &jointBuffer_);
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    for (const Program& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

// Uploads a model when first met and serves it from the map afterwards, so later edits to its
// vertices are not picked up. The map keeps a shared_ptr beside the GPU copy, so the address used
// as key cannot pass to another model while the entry lives. Nodes of a std::map stay put, which
// lets Item and restBase_ hold pointers to the result.
const GlModelPass::GpuModel& GlModelPass::gpu(const std::shared_ptr<const Model>& m) {
    auto it = models_.find(m.get());
    if (it != models_.end()) return it->second.second;
    GpuModel g;
    g.count = static_cast<GLsizei>(m->indices.size());
    g.skinned = m->skinned();
    // The sphere encloses the bounding box: a 2 x 2 x 1 box has a diagonal of 3, hence a radius of
    // 1.5, or 2.25 when skinned.
    g.centre = 0.5f * (m->boundsMin + m->boundsMax);
    // A pose reaches further than the rest pose (a wing raised, a neck stretched).
    g.radius = 0.5f * glm::length(m->boundsMax - m->boundsMin) * (m->skinned() ? 1.5f : 1.0f);
    // The length of restSkin also tells prepare whether a renderer's own skin fits this model.
    if (m->skinned()) m->skinMatrices(m->restPose(), g.restSkin);
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(ModelVertex)),
                 m->vertices.data(), GL_STATIC_DRAW);
    // The vertex array stores the element buffer binding, so g.vao has to be bound at this point.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * sizeof(std::uint32_t)),
                 m->indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(ModelVertex);
    auto attr = [&](GLuint loc, GLint n, std::size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attr(0, 3, offsetof(ModelVertex, position));
    attr(1, 3, offsetof(ModelVertex, normal));
    attr(2, 4, offsetof(ModelVertex, color));
    attr(3, 2, offsetof(ModelVertex, uv));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 4, GL_UNSIGNED_BYTE, stride,
                           reinterpret_cast<void*>(offsetof(ModelVertex, joints)));
    attr(5, 4, offsetof(ModelVertex, weights));
    glBindVertexArray(0);
    if (m->texture.valid()) {
        glGenTextures(1, &g.texture);
        glBindTexture(GL_TEXTURE_2D, g.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m->texture.width, m->texture.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, m->texture.rgba.data());
        // Only level 0 is uploaded, while the default minifying filter expects mipmaps and would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return models_.emplace(m.get(), std::make_pair(m, std::move(g))).first->second.second;
}

void GlModelPass::prepare(const RenderList& list, const GlFrame& frame) {
    frame_ = frame;
    wind_ = VegetationSway::current(Engine::current());
    drawn_ = culled_ = batches_ = posed_ = 0;
    instances_.clear();
    joints_.clear();
    opaque_.clear();
    blended_.clear();
    // Counters and lists are emptied before this test, so a failed pass reports nothing instead of
    // last frame's models.
    if (!ok()) return;
    // A model's rest pose goes into the joint buffer once per frame, for all who stand in it.
    restBase_.clear();
    for (ModelRenderer* r : list.models()) {
        // Cleared first so that each early continue below leaves it false.
        r->wasVisible = false;
        if (!r->isVisible()) continue;
        const std::shared_ptr<const Model>& m = r->asset();
        const GpuModel& g = gpu(m);
        if (g.count == 0) continue;
        glm::mat4 world = PoseInterpolation::renderMatrix(r->transform());
        // The longest axis keeps the sphere large enough under uneven scaling: axes of 1, 3 and 2
        // stretch a radius of 1.5 to 4.5.
        float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                glm::length(glm::vec3(world[2]))});
        glm::vec3 centre = glm::vec3(world * glm::vec4(g.centre, 1.0f));
        if (!gl::sphereVisible(frame.planes, centre, g.radius * scale)) {
            ++culled_;
            continue;
        }
        r->wasVisible = true;
        Instance inst;
        inst.lit = gl::Instance::of(world, r->material.color, r->material.emission, r->material.unlit);
        inst.jointBase = -1.0f;
        // Without a plant or wind the sway fields stay 0 and the shader skips the sway. The floor
        // of 0.01 keeps the height positive, as the shader divides by it. The phase comes from the
        // position: x 10 and z 20 give 3.7 + 4.2 = 7.9, unchanged while the plant stands still.
        if (const auto* plant = r->gameObject().getComponent<VegetationSway>(); plant && wind_.blowing) {
            inst.swayHeight = std::max(m->boundsMax.y, 0.01f);
            inst.bend = plant->bend;
            inst.phase = world[3].x * 0.37f + world[3].z * 0.21f;
        }
        if (m->skinned()) {
            // A skin of another length, such as an empty one, falls back to the rest pose. The
            // base counts matrices: with 40 already stored, joint 2 of this instance is matrix 42,
            // whose texels start at 168.
            if (r->skin.size() == g.restSkin.size()) {
                inst.jointBase = static_cast<float>(joints_.size());
                joints_.insert(joints_.end(), r->skin.begin(), r->skin.end());
                ++posed_;
            } else {
                auto it = std::find_if(restBase_.begin(), restBase_.end(),
                                       [&g](const auto& entry) { return entry.first == &g; });
                if (it == restBase_.end()) {
                    it = restBase_.insert(restBase_.end(), {&g, static_cast<float>(joints_.size())});
                    joints_.insert(joints_.end(), g.restSkin.begin(), g.restSkin.end());
                }
                inst.jointBase = it->second;
            }
        }
        // A negative determinant means the transform reverses the winding of the triangles, which
        // drawItems makes up for with the front face.
        bool mirrored = glm::determinant(glm::mat3(world)) < 0.0f;
        instances_.push_back(inst);
        // The index is provisional: it follows gathering order until the loop after the sorts
        // rewrites it.
        Item item{&g, mirrored, glm::distance(centre, frame.eye), instances_.size() - 1};
        (inst.lit.color.a < 0.999f ? blended_ : opaque_).push_back(item);
    }
    // One program switch: the rigid models first, then the skinned ones.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.model->skinned != b.model->skinned) return b.model->skinned;
        // Model and mirroring decide what drawItems can put in one call, so they rank above
        // distance. Within a batch, near instances come first and hide the later ones from
        // shading.
        if (a.model != b.model) return a.model < b.model;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return a.distance < b.distance;
    });
    // Blending depends on order, so distance alone counts here, even where that separates
    // instances of one model.
    std::sort(blended_.begin(), blended_.end(),
              [](const Item& a, const Item& b) { return a.distance > b.distance; });
    // Instances in draw order, so that each batch is one run of the buffer.
    ordered_.clear();
    for (auto* list : {&opaque_, &blended_})
        for (Item& i : *list) {
            // If the item sorted first was gathered third, its instance moves from index 2 to 0
            // and the item's index follows.
            ordered_.push_back(instances_[i.instance]);
            i.instance = ordered_.size() - 1;
        }
    instances_.swap(ordered_);
    if (instances_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);
    // Rigid models add no joints; one identity matrix then gives the buffer some storage to
    // attach.
    if (joints_.empty()) joints_.emplace_back(1.0f);
    glBindBuffer(GL_TEXTURE_BUFFER, jointBuffer_);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(joints_.size() * sizeof(glm::mat4)),
                 joints_.data(), GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, jointTexture_);
    // Each matrix becomes four texels, one per column, hence the factor 4 in the shader's joint().
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, jointBuffer_);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

// Both programs get the frame's uniforms; drawing then only switches between them.
void GlModelPass::setUniforms() {
    for (const Program& p : programs_) {
        glUseProgram(p.id);
        p.light.set(frame_);
        // The gust factor in the shader runs from 0.2 to 1. With intensity 0.5 and multiplier 2
        // the lean is 0.08, so the top of a 5 metre plant with bend 1 moves up to 0.4 metres, plus
        // the shake.
        glUniform4f(p.wind, 0.08f * wind_.intensity * wind_.angleMultiplier,
                    0.25f * wind_.shakeDistance * wind_.intensity, wind_.time, wind_.blowing ? 1.0f : 0.0f);
        glUniform2f(p.windDir, wind_.direction.x, wind_.direction.y);
        glUniform1i(p.joints, 1);
        glUniform1i(p.texture, 0);
    }
    // All models share the joint texture, so one binding on unit 1 lasts for the whole list. Unit
    // 0 must be active again afterwards, because drawItems binds the pictures there.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, jointTexture_);
    glActiveTexture(GL_TEXTURE0);
}

// With batch set, neighbours of the same model and mirroring share a call: A A A B B becomes two
// calls, of 3 and 2 instances. Without it each item is drawn alone, which keeps the far-to-near
// order.
void GlModelPass::drawItems(const std::vector<Item>& items, bool batch) {
    const Program* current = nullptr;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t n = 1;
        while (batch && i + n < items.size() && items[i + n].model == items[i].model &&
               items[i + n].mirrored == items[i].mirrored)
            ++n;
        const Item& d = items[i];
        const Program& program = programs_[(d.model->skinned ? 1 : 0) + (d.model->texture ? 2 : 0)];
        if (current != &program) {
            glUseProgram(program.id);
            current = &program;
        }
        glFrontFace(d.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(d.model->vao);
        // The draw call always starts at instance 0, so the attribute pointers are moved to the
        // batch's first instance instead. They are stored in the model's vertex array and must be
        // set again for each batch.
        const std::uintptr_t base = d.instance * sizeof(Instance);
        gl::bindInstanceAttributes(instanceBuffer_, base, sizeof(Instance), 6);
        glEnableVertexAttribArray(15);
        // Reads jointBase, swayHeight, bend and phase as one vec4, so these four floats must stay
        // adjacent and in this order.
        glVertexAttribPointer(15, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, jointBase)));
        glVertexAttribDivisor(15, 1);
        if (d.model->texture) glBindTexture(GL_TEXTURE_2D, d.model->texture);
        glDrawElementsInstanced(GL_TRIANGLES, d.model->count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(n));
        drawn_ += static_cast<int>(n);
        ++batches_;
        i += n;
    }
    glBindVertexArray(0);
}

void GlModelPass::drawOpaque() {
    if (opaque_.empty()) return;
    setUniforms();
    drawItems(opaque_, true);
}

// Expects the caller to have switched depth writing off, as GlRenderer does when it draws the sky;
// only blending is set and restored here.
void GlModelPass::drawBlended() {
    if (blended_.empty()) return;
    setUniforms();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawItems(blended_, false);
    glDisable(GL_BLEND);
}

} // namespace talon

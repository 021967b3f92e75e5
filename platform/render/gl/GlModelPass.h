// Draws every visible ModelRenderer: each model uploaded once, all instances of one
// model in one instanced draw call, skinned on the GPU from one buffer of joint
// matrices that holds every instance's pose for the frame. Lit like the meshes.
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/packages/VegetationSway.h"
#include "platform/render/gl/GlCommon.h"

namespace talon {

class RenderList;
class Model;
class ModelRenderer;

class GlModelPass {
  public:
    GlModelPass();
    ~GlModelPass();
    GlModelPass(const GlModelPass&) = delete;
    GlModelPass& operator=(const GlModelPass&) = delete;

    bool ok() const { return programs_[0].id != 0; }
    // Gathers the visible models, uploads the instances and the joints.
    void prepare(const RenderList& list, const GlFrame& frame);
    // Opaque models (after the opaque meshes); see-through ones far to near (after the sky).
    void drawOpaque();
    void drawBlended();

    int drawn() const { return drawn_; }
    int culled() const { return culled_; }
    int batches() const { return batches_; }
    // Models in view this frame.
    int modelsInView() const { return static_cast<int>(instances_.size()); }
    // Skinned models in view drawn in a pose of their own (not standing at rest).
    int posed() const { return posed_; }

  private:
    struct GpuModel {
        GLuint vao = 0, vbo = 0, ibo = 0, texture = 0;
        GLsizei count = 0;
        bool skinned = false;
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
        std::vector<glm::mat4> restSkin;
    };
    struct Item {
        const GpuModel* model;
        bool mirrored;
        float distance;
        std::size_t instance; // index into instances_
    };
    const GpuModel& gpu(const std::shared_ptr<const Model>& m);
    void setUniforms();
    void drawItems(const std::vector<Item>& items, bool batch);

    // The programs of rigid and skinned models (+1), without and with a picture (+2).
    struct Program {
        GLuint id = 0;
        gl::LightingUniforms light;
        GLint joints = -1, texture = -1, wind = -1, windDir = -1;
    };
    std::array<Program, 4> programs_{};
    GLuint instanceBuffer_ = 0, jointBuffer_ = 0, jointTexture_ = 0;
    std::map<const Model*, std::pair<std::shared_ptr<const Model>, GpuModel>> models_;
    GlFrame frame_;
    Wind wind_;
    struct Instance {
        gl::Instance lit;
        float jointBase; // first joint texel / 4; -1: not skinned
        // A plant in the wind: its height in model units (0: it does not sway), how
        // readily it bends, and its phase.
        float swayHeight = 0.0f, bend = 0.0f, phase = 0.0f;
    };
    // Kept from frame to frame so that drawing allocates nothing once the scene is seen.
    std::vector<Instance> instances_, ordered_;
    std::vector<std::pair<const GpuModel*, float>> restBase_; // first joint of a rest pose
    std::vector<glm::mat4> joints_;
    std::vector<Item> opaque_, blended_;
    int drawn_ = 0, culled_ = 0, batches_ = 0, posed_ = 0;
};

} // namespace talon

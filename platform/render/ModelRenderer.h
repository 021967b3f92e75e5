// Draws a model from content/models/<model>.glb with the object's transform; the
// material's colour multiplies the model's vertex colours. A model that does not load
// draws the placeholder. An animator on the object (or a clip player) poses a skinned
// model each frame; without one it stands in its rest pose.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Model.h"
#include "platform/render/Renderer.h"

namespace talon {

class ModelRenderer final : public Renderer {
    TALON_COMPONENT(ModelRenderer)
  public:
    ModelRenderer() { material.color = glm::vec4(1.0f); }

    std::string model;

    // The model drawn: the file's, or the placeholder when it did not load. Never null.
    const std::shared_ptr<const Model>& asset();
    // The file's model, or nullptr when it did not load.
    std::shared_ptr<const Model> loadedModel();

    // The joints' skinning matrices of the current pose; empty: the rest pose.
    std::vector<glm::mat4> skin;
    void setPose(const Pose& pose);
    // Set by the renderer: whether the model was in view the last time it drew.
    bool wasVisible = false;

  private:
    std::string loadedName_;
    std::shared_ptr<const Model> asset_;
    bool failed_ = false;
};

} // namespace talon

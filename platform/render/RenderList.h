// The renderers that are enabled on active objects, kept as they come and go (as
// physics keeps its bodies), so that drawing a frame never walks every object.
// A renderer joins in onEnable and leaves in onDisable or when it is removed; so do
// the render settings.
#pragma once
#include <vector>

#include "platform/core/Engine.h"

namespace talon {

class Renderer;
class MeshRenderer;
class ModelRenderer;
class RenderSettings;

class RenderList final : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Render; }

    // In no set order; each enabled renderer once.
    const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
    const std::vector<ModelRenderer*>& models() const { return models_; }
    // The enabled render settings, the first enabled first; the first is the look.
    const std::vector<RenderSettings*>& settings() const { return settings_; }

    void add(Renderer& r);
    void remove(Renderer& r);
    void add(RenderSettings& s);
    void remove(RenderSettings& s);
    void componentRemoved(Component& c) override;

  private:
    template <typename T> void add(std::vector<T*>& list, T& r);
    template <typename T> void remove(std::vector<T*>& list, T& r);

    std::vector<MeshRenderer*> meshes_;
    std::vector<ModelRenderer*> models_;
    std::vector<RenderSettings*> settings_;
};

} // namespace talon

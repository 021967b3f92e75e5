// What draws an object: the base of the mesh renderer. Effects and game code reach a
// renderer through this type (its material and whether it is shown).
#pragma once
#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace talon {

class RenderList;

class Renderer : public Component {
    TALON_COMPONENT(Renderer)
  public:
    Material material;

    // Drawn when enabled and its object is active in the hierarchy.
    bool isVisible() const { return isActiveAndEnabled() && !isRemoving(); }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class RenderList;
    RenderList* list_ = nullptr; // the list it is in, while enabled
    int listSlot_ = -1;
};

} // namespace talon

// The effects package's mesh updater: an effect object that dresses another object's
// meshes in its material (a bird skin from the shop). Applying it again with another
// effect replaces the look; the meshes' own materials are not kept.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace talon {

class GameObject;

class MeshEffect : public Behaviour {
    TALON_COMPONENT(MeshEffect)
  public:
    Material material;
    // Only the first renderer of the target (its body) takes the material; otherwise
    // every renderer of its hierarchy does.
    bool firstMaterialOnly = false;
    // When set, a model renderer it dresses wears this model as well (a bird of
    // another shape, from content/models).
    std::string model;

    // Gives the target's renderers (itself and its children, active or not) the
    // effect's material; returns how many it changed.
    int apply(GameObject& target) const;
};

} // namespace talon

// The effects package's mesh updater: an effect object that dresses another object's
// meshes in its material (a bird skin from the shop). Applying it again with another
// effect replaces the look; the meshes' own materials are not kept.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace talon {

class GameObject;

// What the effects package puts on a model's meshes: a material, on the first of them
// (the body) only or on all of them.
struct ME_MeshMaterialEffect {
    static constexpr const char* recordName = "ME_MeshMaterialEffect";
    talon::Material Material;
    bool IsFirstMaterial = false;

    static void reflect(RecordFields<ME_MeshMaterialEffect>& f) {
        f.field("Material", &ME_MeshMaterialEffect::Material);
        f.field("IsFirstMaterial", &ME_MeshMaterialEffect::IsFirstMaterial);
    }
};

class MeshEffect : public Behaviour {
    TALON_COMPONENT(MeshEffect)
  public:
    // The material, and whether only the first renderer of the target (its body) takes
    // it rather than every renderer of its hierarchy.
    ME_MeshMaterialEffect effect;
    // When set, a model renderer it dresses wears this model as well (a bird of
    // another shape, from content/models).
    std::string model;

    // Gives the target's meshes (its renderers and its children's, active or not) the
    // effect's material; returns how many it changed.
    int apply(GameObject& target) const;
};

} // namespace talon

/*
 * Overwrites the material of the target's renderers, and the model of those that are model
 * renderers when one is named.
 */
#include "platform/packages/MeshEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/Renderer.h"

namespace talon {

int MeshEffect::apply(GameObject& target) const {
    int changed = 0;
    for (Renderer* r : target.getComponentsInChildren<Renderer>(true)) {
        r->material = effect.Material;
        if (auto* m = dynamic_cast<ModelRenderer*>(r); m && !model.empty()) m->model = model;
        ++changed;
        // Stops after one renderer, so the result is then 1, or 0 without renderers.
        if (effect.IsFirstMaterial) break;
    }
    return changed;
}

TALON_REGISTER(MeshEffect) {
    TALON_FIELD(effect);
    TALON_FIELD(model);
}

} // namespace talon

#include "platform/packages/MeshEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/Renderer.h"

namespace talon {

int MeshEffect::apply(GameObject& target) const {
    int changed = 0;
    for (Renderer* r : target.getComponentsInChildren<Renderer>(true)) {
        r->material = material;
        if (auto* m = dynamic_cast<ModelRenderer*>(r); m && !model.empty()) m->model = model;
        ++changed;
        if (firstMaterialOnly) break;
    }
    return changed;
}

TALON_REGISTER(MeshEffect) {
    TALON_FIELD(material);
    TALON_FIELD(firstMaterialOnly);
    TALON_FIELD(model);
}

} // namespace talon

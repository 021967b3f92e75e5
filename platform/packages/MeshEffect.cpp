#include "platform/packages/MeshEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/render/Renderer.h"

namespace talon {

int MeshEffect::apply(GameObject& target) const {
    int changed = 0;
    for (Renderer* r : target.getComponentsInChildren<Renderer>(true)) {
        r->material = material;
        ++changed;
        if (firstMaterialOnly) break;
    }
    return changed;
}

TALON_REGISTER(MeshEffect) {
    TALON_FIELD(material);
    TALON_FIELD(firstMaterialOnly);
}

} // namespace talon

/*
 * Loads the asset lazily: loadedModel and setPose both go through asset, which loads again when
 * the model name has changed, so a new name takes effect at the next call.
 */
#include "platform/render/ModelRenderer.h"

#include "platform/core/Reflection.h"

namespace talon {

TALON_REGISTER(ModelRenderer) {
    r.base<Renderer>();
    TALON_FIELD(model);
}

const std::shared_ptr<const Model>& ModelRenderer::asset() {
    if (!asset_ || loadedName_ != model) {
        loadedName_ = model;
        auto m = Model::load(model);
        failed_ = !m;
        asset_ = m ? std::move(m) : Model::placeholder();
        // The old matrices belong to the former model's joints.
        skin.clear();
    }
    return asset_;
}

std::shared_ptr<const Model> ModelRenderer::loadedModel() {
    asset();
    return failed_ ? nullptr : asset_;
}

void ModelRenderer::setPose(const Pose& pose) {
    const auto& m = asset();
    if (m->skinned()) m->skinMatrices(pose, skin);
}

} // namespace talon

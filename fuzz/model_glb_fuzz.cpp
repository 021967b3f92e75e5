// The model loader on arbitrary bytes. Whatever it accepts must be a model the
// renderer can draw without reading out of bounds: indices inside the vertices,
// joints inside the skin, and a pose of every node.
#include <cstdlib>

#include "platform/render/Model.h"

using namespace talon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto model = Model::fromGlb({data, size}, "fuzz", error);
    if (!model) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (std::uint32_t i : model->indices)
        if (i >= model->vertices.size()) std::abort();
    for (const ModelVertex& v : model->vertices)
        for (std::uint8_t j : v.joints)
            if (model->skinned() && j >= model->joints.size()) std::abort();
    std::vector<glm::mat4> skin;
    Pose pose = model->restPose();
    for (const AnimationClip& clip : model->clips)
        clip.sample(clip.length * 0.5f, pose);
    model->skinMatrices(pose, skin);
    if (skin.size() != model->joints.size()) std::abort();
    return 0;
}

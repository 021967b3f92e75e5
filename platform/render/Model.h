// A model asset from a glTF 2.0 binary file (content/models/<name>.glb): one mesh in
// model space with vertex colours (its primitives merged, node transforms applied),
// its node hierarchy and skin, and its animation clips. Loaded once per run; a
// missing or malformed file is logged once and yields nothing, and the renderer draws
// the placeholder in its place.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/AnimationClip.h"
#include "platform/media/Image.h"

namespace talon {

struct ModelVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f}; // vertex colour times the material's base colour
    glm::vec2 uv{0.0f};
    std::uint8_t joints[4] = {0, 0, 0, 0}; // indices into the skin's joints
    glm::vec4 weights{0.0f};               // sum to 1 on skinned models
};

struct ModelNode {
    std::string name;
    int parent = -1;
    NodeTransform rest;
};

class Model {
  public:
    std::string name;
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices; // triangles
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    std::vector<ModelNode> nodes;
    std::vector<int> order;             // every node, each after its parent
    std::vector<int> joints;            // the skin: node of each joint
    std::vector<glm::mat4> inverseBind; // one per joint
    std::vector<AnimationClip> clips;
    Image texture; // the base colour texture, if any

    bool skinned() const { return !joints.empty(); }
    int jointCount() const { return static_cast<int>(joints.size()); }
    const AnimationClip* clip(std::string_view clipName) const;
    int nodeIndex(std::string_view nodeName) const;
    // The rest pose: every node's own transform from the file.
    Pose restPose() const;
    // The joints' skinning matrices (model space) for a pose of every node.
    void skinMatrices(const Pose& pose, std::vector<glm::mat4>& out) const;
    // Every node's model-space matrix for a pose.
    void globalMatrices(const Pose& pose, std::vector<glm::mat4>& out) const;
    // Makes vertices that are the same in every attribute one vertex that the triangles
    // share (flat-shaded files repeat a corner for every triangle of a face), so that
    // the renderer shades each corner once; the triangles stay as they are.
    void weldVertices();

    // Parses a .glb in memory; nullptr and a reason when it is not a model we can draw.
    static std::shared_ptr<const Model> fromGlb(std::span<const std::uint8_t> bytes, std::string name,
                                                std::string& error);
    // By name from content/models/<name>.glb, cached for the run; nullptr (logged once
    // per name) when missing or malformed.
    static std::shared_ptr<const Model> load(std::string_view name);
    // The small marker drawn where a model failed to load.
    static std::shared_ptr<const Model> placeholder();
    static void clearCache();
};

} // namespace talon

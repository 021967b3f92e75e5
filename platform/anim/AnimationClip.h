// Keyed joint motion read from a model file: tracks of translation, rotation or scale
// keys per node, sampled into a pose (one local transform per node of the model).
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace talon {

struct NodeTransform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    glm::mat4 matrix() const;
};

using Pose = std::vector<NodeTransform>;

struct AnimationTrack {
    enum class Path { Translation, Rotation, Scale };
    enum class Interpolation { Linear, Step };
    int node = -1;
    Path path = Path::Rotation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;      // ascending, seconds
    std::vector<glm::vec4> values; // one per time; xyz, or a quaternion as xyzw
};

struct AnimationClip {
    std::string name;
    float length = 0.0f; // seconds
    std::vector<AnimationTrack> tracks;

    // Writes the keyed nodes of the pose at time t (clamped to [0, length]); the
    // nodes no track names keep what the pose held.
    void sample(float t, Pose& pose) const;
};

// a = a blended towards b by w in [0, 1] (0: a, 1: b); rotations take the short way.
void blendPose(Pose& a, const Pose& b, float w);
// The same with each node's weight scaled by its share (empty: every node by 1).
void blendPose(Pose& a, const Pose& b, float w, const std::vector<float>& nodeShare);

} // namespace talon

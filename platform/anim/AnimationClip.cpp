/*
 * Samples keyed tracks into a pose and blends poses node by node. A clip overwrites just the parts
 * its tracks key, so the caller must fill the pose first, with a rest pose or a lower layer's
 * result. Tracks whose node lies outside the pose, or that have no keys, are skipped.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace talon {

glm::mat4 NodeTransform::matrix() const {
    // Scaling the rotation's columns gives translation * rotation * scale: scale acts first, along
    // the node's own axes.
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

namespace {

glm::quat asQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}

// glm's slerp turns the short way round.
glm::quat slerpShort(glm::quat a, glm::quat b, float w) {
    return glm::normalize(glm::slerp(a, b, w));
}

void apply(const AnimationTrack& track, const glm::vec4& v, NodeTransform& n) {
    switch (track.path) {
    case AnimationTrack::Path::Translation:
        n.translation = glm::vec3(v);
        break;
    case AnimationTrack::Path::Rotation:
        n.rotation = glm::normalize(asQuat(v));
        break;
    case AnimationTrack::Path::Scale:
        n.scale = glm::vec3(v);
        break;
    }
}

} // namespace

void AnimationClip::sample(float t, Pose& pose) const {
    t = std::clamp(t, 0.0f, length);
    for (const AnimationTrack& track : tracks) {
        if (track.node < 0 || static_cast<std::size_t>(track.node) >= pose.size() || track.times.empty())
            continue;
        NodeTransform& n = pose[static_cast<std::size_t>(track.node)];
        const auto& times = track.times;
        // Finds the first key later than t. With keys at 0, 0.5 and 1 and t = 0.5, hi is the key
        // at 1, i is 1 and w is 0, so a key hit exactly gives its own value.
        auto hi = std::upper_bound(times.begin(), times.end(), t);
        if (hi == times.begin()) {
            apply(track, track.values.front(), n);
            continue;
        }
        if (hi == times.end()) {
            apply(track, track.values.back(), n);
            continue;
        }
        auto i = static_cast<std::size_t>(hi - times.begin()) - 1;
        if (track.interpolation == AnimationTrack::Interpolation::Step) {
            apply(track, track.values[i], n);
            continue;
        }
        float span = times[i + 1] - times[i];
        float w = span > 0.0f ? (t - times[i]) / span : 0.0f;
        const glm::vec4& a = track.values[i];
        const glm::vec4& b = track.values[i + 1];
        if (track.path == AnimationTrack::Path::Rotation) {
            glm::quat q = slerpShort(asQuat(a), asQuat(b), w);
            n.rotation = q;
        } else {
            apply(track, a + (b - a) * w, n);
        }
    }
}

void blendPose(Pose& a, const Pose& b, float w) {
    blendPose(a, b, w, {});
}

void blendPose(Pose& a, const Pose& b, float w, const std::vector<float>& nodeShare) {
    w = std::clamp(w, 0.0f, 1.0f);
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A node past the end of a non-empty share list gets weight 0 and keeps a's transform; an
        // empty list gives w to every node.
        float k = i < nodeShare.size() ? w * nodeShare[i] : (nodeShare.empty() ? w : 0.0f);
        if (k <= 0.0f) continue;
        a[i].translation += (b[i].translation - a[i].translation) * k;
        a[i].rotation = slerpShort(a[i].rotation, b[i].rotation, k);
        a[i].scale += (b[i].scale - a[i].scale) * k;
    }
}

} // namespace talon

#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/input/Screen.h"
#include "platform/render/PoseInterpolation.h"

namespace talon {

TALON_REGISTER(Camera) {
    TALON_FIELD(fieldOfView);
    TALON_FIELD(nearClipPlane);
    TALON_FIELD(farClipPlane);
    TALON_FIELD(depth);
}

namespace {

glm::vec2 usable(glm::vec2 size) {
    return {std::max(size.x, 1.0f), std::max(size.y, 1.0f)};
}

float usableFov(float degrees) {
    return std::clamp(degrees, 0.01f, 179.0f);
}

struct Planes {
    float nearP, farP;
};
Planes usablePlanes(const Camera& c) {
    float n = std::max(c.nearClipPlane, 1e-4f);
    float f = std::max(c.farClipPlane, n * 1.001f);
    return {n, f};
}

// Every camera that exists, in the order they were made. Objects are built on the
// frame-loop thread only (background loads just read files), so no lock.
// Never destroyed: a camera may outlive static destruction at exit.
std::vector<Camera*>& cameras() {
    static auto* list = new std::vector<Camera*>();
    return *list;
}

} // namespace

Camera::Camera() {
    cameras().push_back(this);
}

Camera::~Camera() {
    std::erase(cameras(), this);
}

Camera* Camera::main() {
    Camera* fallback = nullptr;
    for (Camera* c : cameras()) {
        // Live, active in the hierarchy, enabled, and not on its way out.
        if (!c->isActiveAndEnabled() || c->isRemoving() || c->gameObject().isRemoving()) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!fallback) fallback = c;
    }
    return fallback;
}

glm::vec2 Camera::screenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

float Camera::aspect(glm::vec2 size) {
    glm::vec2 s = usable(size);
    return s.x / s.y;
}

glm::vec3 Camera::eyePosition() const {
    // Where the camera is drawn from: it rides along with a smoothed parent, and rays
    // and projections must match the picture the player sees.
    return transform().position() + PoseInterpolation::renderOffset(transform());
}

glm::quat Camera::eyeRotation() const {
    return PoseInterpolation::renderRotation(transform());
}

glm::mat4 Camera::viewMatrix() const {
    glm::mat4 world = glm::translate(glm::mat4(1.0f), eyePosition()) * glm::mat4_cast(eyeRotation());
    // Our forward is +Z; OpenGL's eye looks down -Z. Flipping z keeps +X on the right.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix(glm::vec2 size) const {
    Planes p = usablePlanes(*this);
    return glm::perspective(glm::radians(usableFov(fieldOfView)), aspect(size), p.nearP, p.farP);
}

glm::vec3 Camera::eyeDirection(glm::vec2 screenPoint, glm::vec2 size) const {
    glm::vec2 s = usable(size);
    float ndcX = 2.0f * screenPoint.x / s.x - 1.0f;
    float ndcY = 1.0f - 2.0f * screenPoint.y / s.y;
    float tanHalf = std::tan(glm::radians(usableFov(fieldOfView)) * 0.5f);
    return {ndcX * tanHalf * aspect(s), ndcY * tanHalf, 1.0f};
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPoint, glm::vec2 size) const {
    glm::vec3 eye = eyeDirection(screenPoint, size);
    glm::quat rot = eyeRotation();
    glm::vec3 along = rot * eye; // reaches the plane at depth 1
    Ray ray;
    ray.origin = eyePosition() + along * usablePlanes(*this).nearP;
    ray.direction = glm::normalize(along);
    return ray;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, glm::vec2 size) const {
    glm::vec2 s = usable(size);
    glm::vec3 eye = glm::inverse(eyeRotation()) * (world - eyePosition());
    float depth = eye.z;
    float tanHalf = std::tan(glm::radians(usableFov(fieldOfView)) * 0.5f);
    // The signed depth mirrors points behind the camera, as a projection does.
    float d = std::abs(depth) < 1e-6f ? 1e-6f : depth;
    float ndcX = eye.x / (d * tanHalf * aspect(s));
    float ndcY = eye.y / (d * tanHalf);
    return {(ndcX + 1.0f) * 0.5f * s.x, (1.0f - ndcY) * 0.5f * s.y, depth};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screenPoint, glm::vec2 size) const {
    glm::vec3 eye = eyeDirection({screenPoint.x, screenPoint.y}, size) * screenPoint.z;
    return eyePosition() + eyeRotation() * eye;
}

} // namespace talon

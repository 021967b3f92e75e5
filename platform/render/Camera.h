// A camera: a perspective view from its object's transform, looking along +Z with +Y
// up and +X to the right of the picture. The game switches views by activating and
// deactivating camera objects; Camera::main() is the one the renderer draws from.
//
// Screen points are pixels from the top left of the screen (x right, y down), as
// touches are reported. WorldToScreenPoint's z is the depth in world units along the
// camera's forward axis (negative behind the camera).
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/render/Ray.h"

namespace talon {

class Camera final : public Component {
    TALON_COMPONENT(Camera)
  public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Cameras of higher depth draw later; the main camera draws first. Kept for scenes
    // that stack views; the desktop renderer draws the main camera only.
    float depth = 0.0f;

    // The first enabled camera on an active object tagged "MainCamera"; else the first
    // active, enabled camera; nullptr when there is none. First means first made
    // (scene-file order). Game code calls this every frame, so it looks only at cameras.
    static Camera* main();

    // The screen of the running game (Screen::width/height).
    static glm::vec2 screenSize();
    float aspect() const { return aspect(screenSize()); }
    static float aspect(glm::vec2 size);

    // World to the camera's eye space (OpenGL convention: -Z forward); scale is ignored.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(glm::vec2 size) const;
    glm::mat4 projectionMatrix() const { return projectionMatrix(screenSize()); }

    // A ray from the near plane through the pixel, in world space.
    Ray ScreenPointToRay(glm::vec2 screenPoint) const { return ScreenPointToRay(screenPoint, screenSize()); }
    Ray ScreenPointToRay(glm::vec2 screenPoint, glm::vec2 size) const;
    // (pixel x, pixel y, depth). Points behind the camera come out mirrored with z < 0.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const {
        return WorldToScreenPoint(world, screenSize());
    }
    glm::vec3 WorldToScreenPoint(const glm::vec3& world, glm::vec2 size) const;
    // The world point at the pixel (x, y) and the depth z: the inverse of WorldToScreenPoint.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screenPoint) const {
        return ScreenToWorldPoint(screenPoint, screenSize());
    }
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screenPoint, glm::vec2 size) const;

  private:
    // Direction in camera space (x right, y up, z forward) through a pixel, with z = 1.
    glm::vec3 eyeDirection(glm::vec2 screenPoint, glm::vec2 size) const;
    // The position the picture is drawn from (PoseInterpolation shifts a riding camera).
    glm::vec3 eyePosition() const;
    // How it is turned as drawn: blended between physics steps when it is eased in them.
    glm::quat eyeRotation() const;
};

} // namespace talon

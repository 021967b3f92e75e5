/*
 * Turns a camera to face a point and then moves it around that point's vertical axis, once per
 * frame. start fills in whatever was not set, and update does nothing while either the camera or
 * the point is missing.
 */
#include "game/cameras/RotateCameraAround.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace talon {

void RotateCameraAround::start() {
    if (!cam)
        if (Camera* main = Camera::main()) cam = Ref<GameObject>(&main->gameObject());
    if (!ObjectLookAt) ObjectLookAt = Ref<Transform>(&transform());
}

void RotateCameraAround::update() {
    if (!cam || !ObjectLookAt) return;
    Transform& t = cam->transform();
    t.lookAt(*ObjectLookAt);
    // Turning about the world's vertical axis keeps the height and distance; at the default 10
    // degrees per second a full circle takes 36 s.
    t.rotateAround(ObjectLookAt->position(), glm::vec3(0.0f, 1.0f, 0.0f), speed * Time::deltaTime());
}

TALON_REGISTER(RotateCameraAround) {
    TALON_FIELD(cam);
    TALON_FIELD(ObjectLookAt);
    TALON_FIELD(speed);
}

} // namespace talon

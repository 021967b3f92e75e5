// A showcase camera: it keeps looking at one point and circles it at a constant
// angular speed (the menu's view of the bird on its perch).
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class RotateCameraAround : public Behaviour {
    TALON_COMPONENT(RotateCameraAround)
  public:
    // The object carrying the camera; the main camera's when not set.
    Ref<GameObject> cam;
    // The point to circle; this component's own transform when not set.
    Ref<Transform> ObjectLookAt;
    // Degrees per second of game time.
    float speed = 10.0f;

    void start() override;
    void update() override;
};

} // namespace talon

// Follow cameras: every physics step they ease their position and rotation toward a
// target object that stands for the wanted camera pose (it keeps no offset of its
// own). The two differ only in how fast the position follows: five times the step's
// length per step for the quick one, once for the slow one.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class FollowCamera : public Behaviour {
  public:
    Ref<GameObject> target;
    float turnSpeed = 0.2f; // rotation easing rate per second

    void start() override;
    void fixedUpdate() override;

  protected:
    explicit FollowCamera(float positionRate) : positionRate_(positionRate) {}

  private:
    float positionRate_;
};

class DunkleosteusCameraScript : public FollowCamera {
    TALON_COMPONENT(DunkleosteusCameraScript)
  public:
    DunkleosteusCameraScript() : FollowCamera(5.0f) {}
};

class FrogCameraScript : public FollowCamera {
    TALON_COMPONENT(FrogCameraScript)
  public:
    FrogCameraScript() : FollowCamera(1.0f) {}
};

} // namespace talon

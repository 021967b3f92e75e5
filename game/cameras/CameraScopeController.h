// A look-around camera for a look-out point: drags on the look area turn it within
// angle limits, and a slider sets its field of view (a zoom view).
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Camera;

class CameraScopeController : public Behaviour {
    TALON_COMPONENT(CameraScopeController)
  public:
    Ref<Camera> cam;
    float MaxScope = 20.0f; // kept for the scene; the slider alone sets the zoom
    float MinScope = 60.0f;
    // How fast the field of view follows the slider; a tenth of it is used.
    float sensitivity = 10.0f;
    Ref<ui::Slider> slider;
    float speedH = 2.0f; // degrees of yaw per unit of "Mouse X"
    float speedV = 2.0f; // degrees of pitch per unit of "Mouse Y"
    float yMinLimit = 0.0f, yMaxLimit = 70.0f;
    float xMinLimit = 0.0f, xMaxLimit = 180.0f;

    void start() override;
    void lateUpdate() override;
    void fixedUpdate() override;

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }

    // Wraps an angle once into -360..360, then clamps it to [min, max].
    static float ClampAngle(float angle, float min, float max);

  private:
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
};

} // namespace talon

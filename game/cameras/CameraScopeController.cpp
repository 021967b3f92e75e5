/*
 * Turns mouse movement into a pitch and yaw for its own transform, and a slider's value into the
 * field of view of cam. lateUpdate gathers the angles in yaw_ and pitch_, fixedUpdate eases the
 * zoom, and the two share no state. start has to run before the zoom, because it scales
 * sensitivity down to the easing factor.
 */
#include "game/cameras/CameraScopeController.h"

#include <algorithm>

#include "game/effects/SceneEffects.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/render/Camera.h"
#include "platform/ui/Slider.h"

namespace talon {

float CameraScopeController::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void CameraScopeController::start() {
    // The default of 10 becomes 1, which closes the whole gap in one physics step; 5 would become
    // 0.5, half the remaining gap per step.
    sensitivity *= 0.1f;
    if (slider)
        slider->setValue(0.6f);
    else
        Log::error("CameraScopeController on " + gameObject().name() + " has no slider");
    if (!cam) Log::error("CameraScopeController on " + gameObject().name() + " has no camera");
}

void CameraScopeController::lateUpdate() {
    const float y = Input::GetAxis(InputName::MouseY);
    if (y == 0.0f) return; // a purely sideways drag does not turn the view
    yaw_ += speedH * Input::GetAxis(InputName::MouseX);
    pitch_ -= speedV * y;
    // The clamped angles are stored back, so a drag past a limit builds up no excess to undo
    // first.
    pitch_ = ClampAngle(pitch_, yMinLimit, yMaxLimit);
    yaw_ = ClampAngle(yaw_, xMinLimit, xMaxLimit);
    transform().setEulerAngles(glm::vec3(pitch_, yaw_, 0.0f));
}

void CameraScopeController::fixedUpdate() {
    if (!cam || !slider) return;
    const float t = std::clamp(sensitivity, 0.0f, 1.0f);
    // The wanted angle is the slider's value times 100: at 0.6 it is 60, so with t at 0.5 a view
    // of 40 goes to 50, then 55.
    cam->fieldOfView += (slider->value() * 100.0f - cam->fieldOfView) * t;
}

TALON_REGISTER(CameraScopeController) {
    r << SeparatorAttribute("Zoom");
    TALON_FIELD(cam);
    TALON_FIELD(MaxScope);
    TALON_FIELD(MinScope);
    TALON_FIELD(sensitivity);
    TALON_FIELD(slider);
    r << SeparatorAttribute("Look");
    TALON_FIELD(speedH);
    TALON_FIELD(speedV);
    TALON_FIELD(yMinLimit);
    TALON_FIELD(yMaxLimit);
    TALON_FIELD(xMinLimit);
    TALON_FIELD(xMaxLimit);
}

} // namespace talon

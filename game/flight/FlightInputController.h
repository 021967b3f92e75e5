// Turns the touch-input layer's axes, buttons and keys into calls on the bird's
// flight controller. Reads nothing but the input layer, so any input source works.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class FlightController;

class FlightInputController : public Behaviour {
    TALON_COMPONENT(FlightInputController)
  public:
    Ref<FlightController> baldEagleCharacter;
    float upDownInputSpeed = 3.0f;

    void start() override;
    void update() override;
    void fixedUpdate() override;
};

} // namespace talon

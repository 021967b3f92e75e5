// The game is played in landscape: on a screen taller than wide the children of this
// object (a notice that asks to turn the device) show over everything, and go away
// once the screen is wider than tall again.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon::ui {

class TurnDeviceNotice : public Behaviour {
    TALON_COMPONENT(TurnDeviceNotice)
  public:
    void update() override;
};

} // namespace talon::ui

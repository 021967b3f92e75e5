// The base of the ad buttons' components: while enabled, a click on the object's
// button calls OnButtonClick; on disable the run-time click handlers go (handlers
// wired in the scene data stay).
#pragma once
#include "platform/core/Component.h"

namespace talon {

class ButtonComponent : public Behaviour {
  public:
    void onEnable() override;
    void onDisable() override;
    virtual void OnButtonClick() = 0;
};

} // namespace talon

// Put in a scene without play controls (a menu, a loading screen): while it is live
// the on-screen controls are neither drawn nor turn touches into input.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class HideTouchControls : public Behaviour {
    TALON_COMPONENT(HideTouchControls)
  public:
    void onEnable() override;
    void onDisable() override;

  private:
    bool hiding_ = false;
};

} // namespace talon

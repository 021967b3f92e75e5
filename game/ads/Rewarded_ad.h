// Button: a rewarded video of ad scene entry argu on every click.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class Rewarded_ad : public Behaviour {
    TALON_COMPONENT(Rewarded_ad)
  public:
    int argu = 0;
    void onEnable() override;
    void onDisable() override;
    void OnButtonClick();
};

} // namespace talon

// Button: an interstitial of ad scene entry argu on every click.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class Ad : public Behaviour {
    TALON_COMPONENT(Ad)
  public:
    int argu = 0;
    void onEnable() override;
    void onDisable() override;
    void OnButtonClick();
};

} // namespace talon

// Button: an interstitial of ad scene entry argu on every click.
#pragma once
#include "game/ads/ButtonComponent.h"

namespace talon {

class Ad : public ButtonComponent {
    TALON_COMPONENT(Ad)
  public:
    int argu = 0;
    void OnButtonClick() override;
};

} // namespace talon

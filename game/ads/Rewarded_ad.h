// Button: a rewarded video of ad scene entry argu on every click.
#pragma once
#include "game/ads/ButtonComponent.h"

namespace talon {

class Rewarded_ad : public ButtonComponent {
    TALON_COMPONENT(Rewarded_ad)
  public:
    int argu = 0;
    void OnButtonClick() override;
};

} // namespace talon

// Button: removes the banners and the promotion pop-up.
#pragma once
#include "game/ads/ButtonComponent.h"

namespace talon {

class DestroyNativeBanner : public ButtonComponent {
    TALON_COMPONENT(DestroyNativeBanner)
  public:
    void OnButtonClick() override;
};

} // namespace talon

// Button: removes the banners and the promotion pop-up.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class DestroyNativeBanner : public Behaviour {
    TALON_COMPONENT(DestroyNativeBanner)
  public:
    void onEnable() override;
    void onDisable() override;
    void OnButtonClick();
};

} // namespace talon

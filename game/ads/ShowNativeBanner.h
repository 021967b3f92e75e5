// Panel: the promotion pop-up and a banner of kind BanerArgue (0 fixed size, 1 full
// width at the top, others none) while it is enabled; both go when it is disabled.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class ShowNativeBanner : public Behaviour {
    TALON_COMPONENT(ShowNativeBanner)
  public:
    int Nativeargu = 0;
    int BanerArgue = 0;
    void onEnable() override;
    void onDisable() override;
};

} // namespace talon

// Makes its button interactable from the rewarded status texts, which the adapters keep
// ("Loaded", "Failed", and for AdMob "called"). With the values they take, the button
// is interactable from the first updated frame on.
#pragma once
#include <string>

#include "platform/core/Component.h"

namespace talon {

class adAvailable : public Behaviour {
    TALON_COMPONENT(adAvailable)
  public:
    static inline std::string KestoRewardLoaded = "Failed";
    static inline std::string AdmobRewardLoaded = "Failed";

    void update() override;
};

} // namespace talon

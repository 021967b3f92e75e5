// Shows and hides its own object. Scene data binds it to buttons and to events such as
// the quest manager's revive and shop hand-overs, which show panels that no code opens.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class PanelSwitch : public Behaviour {
    TALON_COMPONENT(PanelSwitch)
  public:
    void Show();
    void Hide();
    void Toggle();
};

} // namespace talon

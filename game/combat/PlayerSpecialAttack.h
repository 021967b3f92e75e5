// The bird's targeted special attack. So far only its button, which the quest flow
// shows and hides with the other play controls.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

namespace ui {
class Button;
}

class PlayerSpecialAttack : public Behaviour {
    TALON_COMPONENT(PlayerSpecialAttack)
  public:
    // The fill of its image shows readiness.
    Ref<ui::Button> AttackBtn;

    // Shows or hides the button's object; nothing when the button is not set.
    void showButton(bool visible);
};

} // namespace talon

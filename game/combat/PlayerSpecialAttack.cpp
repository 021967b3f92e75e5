#include "game/combat/PlayerSpecialAttack.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"

namespace talon {

void PlayerSpecialAttack::showButton(bool visible) {
    if (AttackBtn) AttackBtn->gameObject().setActive(visible);
}

TALON_REGISTER(PlayerSpecialAttack) {
    r.field("AttackBtn", &PlayerSpecialAttack::AttackBtn);
}

} // namespace talon

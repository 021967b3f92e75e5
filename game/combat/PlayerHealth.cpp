#include "game/combat/PlayerHealth.h"

#include "platform/core/Reflection.h"

namespace talon {

TALON_REGISTER(PlayerHealth) {
    r.field("startingHealth", &PlayerHealth::startingHealth);
    r.field("currentHealth", &PlayerHealth::currentHealth);
}

} // namespace talon

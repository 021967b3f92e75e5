#include "game/combat/PlayerHealth.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflection.h"

namespace talon {

void PlayerHealth::DamagePlayer(float damage) {
    if (!std::isfinite(damage) || damage <= 0.0f) return;
    currentHealth = std::max(0.0f, currentHealth - damage);
}

TALON_REGISTER(PlayerHealth) {
    r.field("startingHealth", &PlayerHealth::startingHealth);
    r.field("currentHealth", &PlayerHealth::currentHealth);
    r.method("DamagePlayer", &PlayerHealth::DamagePlayer);
}

} // namespace talon

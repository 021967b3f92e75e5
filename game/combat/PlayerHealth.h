// The bird's health points. So far the values the quest start scales and the blow of
// a creature; regeneration, the bar and death come with the combat work.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class PlayerHealth : public Behaviour {
    TALON_COMPONENT(PlayerHealth)
  public:
    // Full health for the current quest.
    float startingHealth = 100.0f;
    float currentHealth = 100.0f;

    // A creature's blow: lowers the health, not below zero.
    void DamagePlayer(float damage);
};

} // namespace talon

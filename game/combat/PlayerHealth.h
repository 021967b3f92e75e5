// The bird's health points. So far only the values the quest start scales; damage,
// regeneration and death come with the combat work.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class PlayerHealth : public Behaviour {
    TALON_COMPONENT(PlayerHealth)
  public:
    // Full health for the current quest.
    float startingHealth = 100.0f;
    float currentHealth = 100.0f;
};

} // namespace talon

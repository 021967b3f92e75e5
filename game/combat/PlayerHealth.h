// The bird's health points: shown on the health bar, regenerated slowly, lowered by
// creatures' attacks. At zero the bird is untagged and the revive offer opens; the
// final death (playerDied) removes the bird or drops it and fails the quest.
#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Fwd.h"

namespace talon {

class AudioSource;

class PlayerHealth : public Behaviour {
    TALON_COMPONENT(PlayerHealth)
  public:
    // Full health for the current quest.
    float startingHealth = 100.0f;
    // Not clamped: damage may drive it below zero.
    float currentHealth = 100.0f;
    // Fill = currentHealth / 100. The object named "HealthBar" when not set.
    Ref<ui::Image> healthBar;
    // Points per second of game time.
    float healthRegen = 1.5f;
    bool useHitSounds = false;
    bool destroyPlayerOnDeath = false;
    std::vector<AudioClip> hitSounds;
    bool isDead = false;

    // Regeneration stops at this many points, whatever startingHealth is.
    static constexpr float regenCap = 100.0f;

    void awake() override;
    void update() override;

    void DamagePlayer(float damageTaken);
    void playerDied();

  private:
    void showBar();
    Ref<AudioSource> _audioSource;
    // The regeneration accumulator, in points.
    float timer = 0.0f;
};

} // namespace talon

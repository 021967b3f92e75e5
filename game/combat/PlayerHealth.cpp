/*
 * Keeps the bird's points in one number that update raises and DamagePlayer lowers, and redraws
 * the bar from it each frame. Running out of points and dying are separate steps: DamagePlayer
 * removes the tag and opens the revive offer, while playerDied, unless it destroys the bird, sets
 * isDead, which stops both regeneration and further damage. awake comes first, since it fills the
 * points and looks up the audio source and, when none is set, the bar.
 */
#include "game/combat/PlayerHealth.h"

#include <cmath>

#include "game/quests/QuestManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"

namespace talon {

void PlayerHealth::awake() {
    currentHealth = startingHealth;
    if (!healthBar)
        if (GameObject* bar = Engine::current().findByName("HealthBar", true))
            healthBar = bar->getComponent<ui::Image>();
    showBar();
    _audioSource = gameObject().getComponent<AudioSource>();
}

void PlayerHealth::showBar() {
    if (healthBar) healthBar->setFillAmount(currentHealth * 0.01f);
}

void PlayerHealth::update() {
    // At 1.5 points per second and frames of 0.02 s each frame adds 0.03, so a point is given on
    // the 34th frame, at about 1.02.
    timer += Time::deltaTime() * healthRegen;
    // The accumulator restarts from 0: what it held above one point is lost.
    if (timer >= 1.0f && currentHealth < regenCap && !isDead) {
        timer = 0.0f;
        currentHealth += 1.0f;
    }
    showBar();
}

void PlayerHealth::DamagePlayer(float damageTaken) {
    // A NaN would stick in currentHealth and make the zero test below false from then on.
    if (isDead || !std::isfinite(damageTaken)) return;
    currentHealth -= damageTaken;
    if (useHitSounds && _audioSource && !hitSounds.empty())
        _audioSource->PlayOneShot(hitSounds[Random::range(0, static_cast<int>(hitSounds.size()))]);
    if (currentHealth <= 0.0f) {
        gameObject().setTag("Untagged");
        if (QuestManager::ins) QuestManager::ins->OpenRevive();
    }
}

void PlayerHealth::playerDied() {
    if (destroyPlayerOnDeath) {
        Destroy(gameObject());
        return;
    }
    Log::info("Player has died");
    isDead = true;
    if (auto* anim = gameObject().getComponent<Animator>()) anim->SetTrigger("Down");
    gameObject().setTag("Untagged");
    // A body flying without gravity is handed back to physics so that it falls; one that already
    // uses gravity is left as it is.
    if (auto* rb = gameObject().getComponent<Rigidbody>(); rb && !rb->useGravity) {
        rb->useGravity = true;
        rb->isKinematic = false;
    }
    if (QuestManager::ins) QuestManager::ins->QuestFail();
}

TALON_REGISTER(PlayerHealth) {
    TALON_FIELD(startingHealth);
    TALON_FIELD(currentHealth);
    TALON_FIELD(healthBar);
    TALON_FIELD(healthRegen);
    TALON_FIELD(useHitSounds);
    TALON_FIELD(destroyPlayerOnDeath);
    TALON_FIELD(hitSounds);
    TALON_FIELD(isDead);
    TALON_FIELD(_audioSource);
    TALON_FIELD(timer);
    TALON_METHOD(DamagePlayer);
    TALON_METHOD(playerDied);
}

} // namespace talon

/*
 * Deals the bird's damage in two ways that share one rolled value and one list of creature tags.
 * PlayerAttack casts a ray on a button press in fixedUpdate, keeps what it found, and lets update
 * apply it after attackDelay through resolveHit. ApplyDamage hurts a creature as it enters a
 * trigger, reading damage and tags through PlayerAttack::ins. calculatedHit marks a blow under way
 * and holds back the next one.
 */
#include "game/combat/PlayerAttack.h"

#include <algorithm>

#include "game/world/GamePlay.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/packages/ai/ObjectPool.h"
#include "platform/physics/Collider.h"

namespace talon {

void PlayerAttack::awake() {
    ins = this;
}

void PlayerAttack::start() {
    _audioSource = gameObject().getComponent<AudioSource>();
    audioDisabled = !_audioSource;
    rollDamage();
}

void PlayerAttack::rollDamage() {
    damage = Random::range(MinDamage, MaxDamage);
}

bool PlayerAttack::isHitTag(const std::string& tag) const {
    return std::find(HitTags.begin(), HitTags.end(), tag) != HitTags.end();
}

void PlayerAttack::playOne(const std::vector<AudioClip>& clips) {
    // The index has to stay below the size, so this relies on the integer range leaving out its
    // upper bound.
    if (_audioSource && !clips.empty())
        _audioSource->PlayOneShot(clips[Random::range(0, static_cast<int>(clips.size()))]);
}

void PlayerAttack::fixedUpdate() {
    bool pressed = Input::GetButtonDown("Fire1");
    // With an attackTime of 1 and an attackDelay of 0.5, the next blow is possible 1 s after a
    // miss but 1.5 s after a hit, since attackTimer stands still while a hit is pending.
    if (pressed && attackTimer >= attackTime && !calculatedHit) {
        rollDamage();
        glm::vec3 from = attackPoint ? attackPoint->position() : transform().position();
        if (attackPrefab) Instantiate(attackPrefab, from, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // The ray starts at the attack point (the bird when there is none), so that it
        // finds what lies in front of the bird.
        if (auto found = Physics::Raycast(from, transform().forward(), attackDistance)) {
            hit = *found;
            calculatedHit = true;
        } else {
            calculatedHit = false;
            timer = 0.0f;
            attackTimer = 0.0f;
        }
    }
    // The sound has its own timer and waits for the sum of both times, whether the ray hits or
    // misses.
    if (pressed && attackSoundTimer >= attackTime + attackDelay && useAttackSound) {
        playOne(attackSounds);
        attackSoundTimer = 0.0f;
    }
}

void PlayerAttack::update() {
    float t = Time::deltaTime();
    if (!calculatedHit) attackTimer += t;
    attackSoundTimer += t;
    if (!calculatedHit) return;
    timer += t;
    if (timer >= attackDelay) resolveHit();
}

void PlayerAttack::spawnEffect(const Template& effect) {
    // A zero normal cannot be normalized, so straight up stands in for it.
    glm::vec3 n = glm::length(hit.normal) > 1e-6f ? glm::normalize(hit.normal) : glm::vec3(0, 1, 0);
    // The up vector must not be parallel to the view direction, or the rotation is undefined; on
    // floors and ceilings z is used instead.
    glm::vec3 up = std::abs(n.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // By GLM's default quatLookAt points negative z along the given direction, so passing -n turns
    // the effect's positive z out of the surface.
    GameObject* fx = ObjectPool::Spawn(effect, hit.point, glm::quatLookAt(-n, up));
    if (!fx) return;
    fx->transform().setParent(&transform().root(), true);
    // The effect plays once; its instance goes back to the pool for the next hit.
    ObjectPool::Despawn(*fx, effectLifetime);
}

void PlayerAttack::resolveHit() {
    // The collider is checked at the end of the delay; when it is empty, the steps below still
    // reset the attack.
    if (Collider* c = hit.collider.get()) {
        // A creature's reach volume stands for the creature.
        GameObject& target = GamePlay::actorOf(*c);
        EnemyAI* ai = EnemyAI::of(target);
        if (ai && isHitTag(target.tag())) {
            if (useBloodEffect && bloodEffect) spawnEffect(bloodEffect);
            if (!audioDisabled && useImpactSounds) playOne(impactSounds);
            ai->Damage(damage, Attacker::Player);
        }
        if (target.compareTag("Untagged") || target.compareTag("Terrain")) {
            if (hitOtherEffect && useHitEffect) spawnEffect(hitOtherEffect);
            if (!audioDisabled && useImpactOtherSounds) playOne(impactOtherSounds);
        }
    }
    // Rolled after the damage was dealt, so the next blow or trigger contact gets a new value.
    // Clearing calculatedHit and the timers then starts the wait for the next attack.
    rollDamage();
    calculatedHit = false;
    timer = 0.0f;
    attackTimer = 0.0f;
}

void ApplyDamage::onTriggerEnter(Collider& other) {
    GameObject& target = GamePlay::actorOf(other);
    // A creature of several colliders enters once, with the first of them.
    if (inside_[target.instanceId()]++ > 0) return;
    PlayerAttack* attack = PlayerAttack::ins.get();
    if (!attack) return;
    EnemyAI* ai = EnemyAI::of(target);
    if (ai && attack->isHitTag(target.tag())) ai->Damage(attack->damage, Attacker::Player);
}

void ApplyDamage::onTriggerExit(Collider& other) {
    auto it = inside_.find(GamePlay::actorOf(other).instanceId());
    // Dropping the entry at 0 lets the creature be hurt again when it next enters; an exit with no
    // matching entry is ignored.
    if (it != inside_.end() && --it->second <= 0) inside_.erase(it);
}

TALON_REGISTER(PlayerAttack) {
    TALON_STATIC(ins);
    TALON_FIELD(bloodEffect);
    TALON_FIELD(useBloodEffect);
    TALON_FIELD(useHitEffect);
    TALON_FIELD(hitOtherEffect);
    TALON_FIELD(attackPoint);
    TALON_FIELD(attackPrefab);
    TALON_FIELD(attackDistance);
    TALON_FIELD(attackDelay);
    TALON_FIELD(damage);
    TALON_FIELD(MinDamage);
    TALON_FIELD(MaxDamage);
    TALON_FIELD(attackTime);
    TALON_FIELD(useImpactSounds);
    TALON_FIELD(useImpactOtherSounds);
    TALON_FIELD(calculatedHit);
    TALON_FIELD(timer);
    TALON_FIELD(attackTimer);
    TALON_FIELD(_audioSource);
    TALON_FIELD(audioDisabled);
    TALON_FIELD(attackSoundTimer);
    TALON_FIELD(useAttackSound);
    TALON_FIELD(attackSounds);
    TALON_FIELD(impactSounds);
    TALON_FIELD(impactOtherSounds);
    TALON_FIELD(HitTags);
}

TALON_REGISTER(ApplyDamage) {}

} // namespace talon

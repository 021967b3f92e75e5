// The bird's basic attack: "Fire1" spawns the attack object at the attack point and
// casts the attack ray ahead of the bird; a hit is resolved attackDelay later (damage,
// blood and sound on a creature, an effect and sound on the ground), and the next
// attack waits attackTime after that (after a miss, attackTime from the press).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"

namespace talon {

class AudioSource;

class PlayerAttack : public Behaviour {
    TALON_COMPONENT(PlayerAttack)
  public:
    static inline Ref<PlayerAttack> ins;
    Template bloodEffect;
    bool useBloodEffect = false;
    bool useHitEffect = false;
    Template hitOtherEffect;
    Ref<Transform> attackPoint;
    Template attackPrefab;
    float attackDistance = 4.0f;
    float attackDelay = 0.7f;
    // This attack's roll, from MinDamage up to but not including MaxDamage.
    int damage = 5;
    int MinDamage = 5;
    int MaxDamage = 10;
    float attackTime = 1.0f;
    bool useImpactSounds = true;
    bool useImpactOtherSounds = true;

  private:
    bool calculatedHit = false;
    RaycastHit hit;

  public:
    // Since the pending hit was found.
    float timer = 0.0f;
    // The cooldown clock: since the last attack ended.
    float attackTimer = 0.0f;

  private:
    Ref<AudioSource> _audioSource;
    bool audioDisabled = false;
    float attackSoundTimer = 0.0f;

  public:
    bool useAttackSound = false;
    std::vector<AudioClip> attackSounds;
    std::vector<AudioClip> impactSounds;
    std::vector<AudioClip> impactOtherSounds;
    // Tags of the objects that count as creatures for this attack and ApplyDamage.
    std::vector<std::string> HitTags;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;

    bool hitPending() const { return calculatedHit; }
    // Seconds a blood or ground effect stays before its instance is reused.
    static constexpr float effectLifetime = 2.0f;
    bool isHitTag(const std::string& tag) const;

  private:
    void rollDamage();
    void resolveHit();
    void playOne(const std::vector<AudioClip>& clips);
    void spawnEffect(const Template& effect);
};

// A trigger volume that hurts every creature entering it by the attack's current
// damage (the attack object carries one).
class ApplyDamage : public Behaviour {
    TALON_COMPONENT(ApplyDamage)
  public:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    // Colliders of each object inside the volume.
    std::map<InstanceId, int> inside_;
};

} // namespace talon

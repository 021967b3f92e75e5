// The brain of one creature: senses the bird, grazes, wanders, flees (prey) or
// chases and attacks (enemies), reacts to hits and dies. The creature's kind (health,
// damage, speeds, senses, reach and rhythm) is the field values of its template in
// content/templates/. Ground creatures move as agents of the scene's crowd
// (CreatureWorld); flyers steer in the air.
//
// What the game relies on: whether an object carries one (`of`), `Damage` with an
// attacker kind and death at zero, the clearable `currentTarget`, the attack on the
// target (the `attackLanded` hook), the death hook (`deathCounted`, after the body has
// been tagged "Dead") and the object pool (ObjectPool.h).
#pragma once
#include <array>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace talon {

class Animator;
class AudioSource;
class CreatureWorld;

// Who dealt a blow.
enum class Attacker { Player, AI, NonAITarget };

enum class CreatureState { Idle, Graze, Wander, Alert, Flee, Chase, Attack, Hit, Death };

template <> struct EnumNames<Attacker> { static constexpr std::array names{"Player", "AI", "NonAITarget"}; };
template <> struct EnumNames<CreatureState> {
    static constexpr std::array names{"Idle",  "Graze",  "Wander", "Alert", "Flee",
                                      "Chase", "Attack", "Hit",    "Death"};
};

class EnemyAI final : public Behaviour {
    TALON_COMPONENT(EnemyAI)
  public:
    // --- the kind
    std::string kind = "creature";
    int health = 100;
    int damage = 10;
    float walkSpeed = 1.5f;
    float runSpeed = 5.0f;
    // Degrees per second.
    float turnSpeed = 300.0f;
    float sightRadius = 25.0f;
    // Full width of the view cone, degrees.
    float sightAngle = 140.0f;
    // Heard all around, through anything (sight needs a clear view over the ground).
    float hearingRadius = 8.0f;
    // Prey run from the bird; enemies fight it.
    bool flees = false;
    // A prey animal takes alarm at a bird no higher than this above the ground.
    float alarmHeight = 8.0f;
    // Seconds without sensing the bird before a fleeing animal calms down.
    float calmDelay = 5.0f;
    // Enemies: the bird is attacked within this distance (centre to centre, on the ground).
    float attackReach = 1.8f;
    // Seconds from one attack to the next.
    float attackInterval = 1.6f;
    // Seconds from the start of an attack to the blow.
    float attackWindup = 0.35f;
    // Ground enemies reach a bird no higher than this above the ground.
    float attackHeight = 2.5f;
    // Seconds an enemy watches the bird before it charges.
    float alertTime = 0.6f;
    // A chase is given up beyond this distance.
    float giveUpRadius = 45.0f;
    // At most this many creatures strike at one target at a time; the rest wait nearby.
    static constexpr int maxAttackers = 3;
    // Enemies within this distance of one that takes alarm join it (0: alone).
    float packRadius = 0.0f;
    // Wander and graze around the spawn point within this distance.
    float wanderRadius = 15.0f;
    float hitReactTime = 0.4f;
    bool flying = false;
    // Cruising height of a flyer above the ground.
    float flyHeight = 6.0f;
    // Size on the crowd.
    float radius = 0.5f;
    float height = 1.0f;
    // What the creature hunts and fears.
    std::string targetTag = "Player";
    AudioClip alertSound;
    AudioClip attackSound;
    AudioClip hitSound;
    AudioClip deathSound;

    // --- live state
    // What the creature is attacking or fleeing from; none clears the fight.
    Ref<GameObject> currentTarget;
    CreatureState state = CreatureState::Idle;

    // Whether the object carries a creature brain (nullptr when not).
    static EnemyAI* of(const GameObject& go);

    // Lowers health by amount; at zero the death sequence starts. Non-positive amounts
    // and blows at a dead creature change nothing.
    void Damage(int amount, Attacker attacker);
    // Forgets the target; a fight or a flight ends.
    void ClearTarget();
    bool isDead() const { return state == CreatureState::Death; }
    int maxHealth() const { return maxHealth_; }
    // Where the creature wanders around.
    glm::vec3 homePosition() const { return home_; }
    // Time left in the current state (timed states), seconds.
    float stateTimeLeft() const { return timer_; }

    // Hooks the game installs. attackLanded: a blow reached the current target.
    // deathCounted: the end of the death sequence, after the body became "Dead"; the
    // creature is null when its body is gone by then (eaten). Plain function pointers,
    // so they are set before any scene exists.
    using AttackHook = void (*)(EnemyAI& attacker, GameObject& target, float damage);
    using DeathHook = void (*)(EnemyAI* creature);
    static inline AttackHook attackLanded = nullptr;
    static inline DeathHook deathCounted = nullptr;

    // Seconds from the body coming to rest to its "Dead" tag, then the three waits
    // before the death is counted.
    static constexpr float deadTagDelay = 0.5f;
    static constexpr float countWaits[3] = {2.0f, 2.0f, 0.5f};

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Called by the crowd each frame for a ground creature: where its agent is now.
    void placeOnGround(const glm::vec3& position, const glm::vec3& velocity);
    // The body lies still (on the ground after a flyer's fall).
    bool bodyAtRest() const { return isDead() && bodyAtRest_; }

  private:
    friend class CreatureWorld;
    void setState(CreatureState s, float duration = 0.0f);
    bool recoverPosition();
    void think(float dt);
    void thinkCalm(float dt, GameObject* bird, bool sensed);
    void thinkPrey(float dt, GameObject* bird, bool sensed);
    void thinkEnemy(float dt, GameObject* bird);
    void thinkDeath(float dt);
    void layDown();
    bool senses(const GameObject& bird) const;
    bool clearView(const glm::vec3& eye, const glm::vec3& target) const;
    bool reachable(const GameObject& bird) const;
    void startAttack();
    void landBlow();
    void alarmPack(GameObject& bird);
    void takeAlarm(GameObject& bird);
    void pickWanderPoint();
    void moveTo(const glm::vec3& dest, float speed);
    void stop();
    void face(const glm::vec3& point, float dt);
    void turn(const glm::vec3& direction, float dt);
    void flyStep(float dt);
    void play(const AudioClip& clip);
    void animate();
    float groundHeight(const glm::vec3& p) const;
    CreatureWorld* world() const;

    int maxHealth_ = 100;
    glm::vec3 home_{0.0f};
    glm::vec3 dest_{0.0f};
    float speed_ = 0.0f;
    bool moving_ = false;
    glm::vec3 velocity_{0.0f};
    float yaw_ = 0.0f;
    glm::quat turned_{0.0f, 0.0f, 0.0f, 0.0f};
    float timer_ = 0.0f;
    float sinceSensed_ = 0.0f;
    float attackClock_ = 0.0f;
    bool blowPending_ = false;
    bool bodyAtRest_ = false;
    float fallSpeed_ = 0.0f;
    // The crowd agent (-1: none) and where the crowd last put the creature.
    int agent_ = -1;
    bool noAgent_ = false;
    glm::vec3 placed_{0.0f};
    mutable CreatureWorld* world_ = nullptr;
    Ref<Animator> animator_;
    Ref<AudioSource> audio_;
};

} // namespace talon

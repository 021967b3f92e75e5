/*
 * Drives one creature: each frame update has the shared CreatureWorld step first, then think runs
 * a state machine, flyers move themselves and the animator gets the result. Idle, Graze and Wander
 * alternate on timer_ until a bird is sensed; prey then flees, while hunters pass through Alert,
 * Chase and Attack. think only picks destinations: ground creatures hand theirs to CreatureWorld,
 * flyers keep it in dest_ for flyStep. Damage comes from outside this cycle and switches the state
 * to Hit or Death.
 */
#include "platform/packages/ai/EnemyAI.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/packages/MinimapIcon.h"
#include "platform/packages/ai/CreatureWorld.h"
#include "platform/physics/Collider.h"
#include "platform/render/ModelRenderer.h"

namespace talon {

namespace {

// Height is left out: (0, 0, 0) and (3, 50, 4) are 5 apart.
float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Infinity would pass the comparison alone, hence the separate finite test.
bool finiteNonNegative(float v) {
    return std::isfinite(v) && v >= 0.0f;
}

// Empty when the kind's values make a creature, else what is wrong.
std::string kindProblem(const EnemyAI& ai) {
    // Zero damage is accepted but zero health is not. Checking ends at the first bad value, so one
    // message names one problem.
    if (ai.health <= 0) return "health " + std::to_string(ai.health) + " is not positive";
    if (ai.damage < 0) return "damage " + std::to_string(ai.damage) + " is negative";
    const std::pair<const char*, float> values[] = {
        {"walkSpeed", ai.walkSpeed},
        {"runSpeed", ai.runSpeed},
        {"turnSpeed", ai.turnSpeed},
        {"sightRadius", ai.sightRadius},
        {"sightAngle", ai.sightAngle},
        {"hearingRadius", ai.hearingRadius},
        {"attackReach", ai.attackReach},
        {"attackInterval", ai.attackInterval},
        {"attackWindup", ai.attackWindup},
        {"wanderRadius", ai.wanderRadius},
        {"radius", ai.radius},
        {"height", ai.height},
        {"flyHeight", ai.flyHeight},
        {"packRadius", ai.packRadius},
        {"giveUpRadius", ai.giveUpRadius},
        {"calmDelay", ai.calmDelay},
        {"alertTime", ai.alertTime},
        {"hitReactTime", ai.hitReactTime},
        {"alarmHeight", ai.alarmHeight},
        {"attackHeight", ai.attackHeight},
    };
    for (const auto& [name, v] : values)
        if (!finiteNonNegative(v)) return std::string(name) + " is negative or not a number";
    return {};
}

} // namespace

EnemyAI* EnemyAI::of(const GameObject& go) {
    return go.getComponent<EnemyAI>();
}

// The world is looked up on first use and cached, so the pointer must not be used after the
// engine's CreatureWorld is gone.
CreatureWorld* EnemyAI::world() const {
    if (!world_) world_ = &CreatureWorld::current();
    return world_;
}

void EnemyAI::awake() {
    std::string problem = kindProblem(*this);
    if (!problem.empty()) {
        Log::error("EnemyAI: " + gameObject().path() + " (" + kind + "): " + problem + "; creature removed");
        // Disabled and untagged before Destroy, so the rejected object neither acts nor answers to
        // its tag in the meantime.
        setEnabled(false);
        gameObject().setTag("Untagged");
        Destroy(gameObject());
        return;
    }
    // home_ is taken from this position and later serves as the place to recover to, so it has to
    // be finite.
    if (!isFinite(transform().position())) {
        Log::error("EnemyAI: " + gameObject().path() +
                   " stands at a position that is not finite; creature removed");
        setEnabled(false);
        gameObject().setTag("Untagged");
        Destroy(gameObject());
        return;
    }
    // A figure whose model file is missing still plays (drawn as a placeholder), but
    // whoever authored the template should hear of it.
    for (ModelRenderer* figure : gameObject().getComponentsInChildren<ModelRenderer>(true))
        if (!figure->loadedModel())
            Log::warning("EnemyAI: " + gameObject().path() + " (" + kind + "): model '" + figure->model +
                         "' does not load; drawn as a placeholder");
    maxHealth_ = health;
    home_ = transform().position();
    // An all-zero quaternion is not a valid rotation, so the first call of turn sees a mismatch
    // and reads the starting yaw from the transform.
    turned_ = glm::quat(0, 0, 0, 0);
    animator_ = gameObject().getComponent<Animator>();
    audio_ = gameObject().getComponent<AudioSource>();
    // Spread the first decisions so a herd does not move as one.
    setState(CreatureState::Idle, Random::range(0.5f, 3.0f));
}

void EnemyAI::onEnable() {
    world()->add(*this);
}

void EnemyAI::onDisable() {
    // Asks the engine instead of calling world(), since a creature can be disabled when no engine
    // or no CreatureWorld exists; there is nothing to unregister from then.
    if (CreatureWorld* w = Engine::currentOrNull() ? Engine::current().findSystem<CreatureWorld>() : nullptr)
        w->remove(*this);
}

// timer_ is shared by all states: rest and wander time, the alert pause, the hit reaction and, in
// Attack, the wind-up. A state change therefore overwrites whatever was still counting. Movement
// is untouched, so callers stop or start it themselves.
void EnemyAI::setState(CreatureState s, float duration) {
    state = s;
    timer_ = duration;
}

void EnemyAI::update() {
    float dt = Time::deltaTime();
    CreatureWorld* w = world();
    w->beginFrame();
    // Nothing below runs while time stands still, which also keeps flyStep from dividing by zero.
    if (dt <= 0.0f) return;
    // A creature put somewhere impossible (a driver, a broken save) is taken back home.
    if (!isFinite(transform().position())) {
        Log::warning("EnemyAI: " + gameObject().path() +
                     " was moved to a position that is not finite; back home");
        transform().setPosition(home_);
    }
    // The order matters: think sets dest_ and speed_, flyStep uses them and writes velocity_, and
    // animate reads that velocity. A dead flyer is moved by thinkDeath instead.
    think(dt);
    if (flying && !isDead()) flyStep(dt);
    animate();
}

// Returns whether the position had to be replaced. placed_ counts only while the creature holds a
// crowd agent; otherwise home_ is used, which awake has checked.
bool EnemyAI::recoverPosition() {
    if (isFinite(transform().position())) return false;
    // Put somewhere impossible (a driver, a broken save): back where the crowd had it.
    Log::warning("EnemyAI: " + gameObject().path() + " was moved to a position that is not finite; put back");
    transform().setPosition(agent_ >= 0 ? placed_ : home_);
    return true;
}

void EnemyAI::think(float dt) {
    // Runs down in every state, so breaking off a fight does not reset the wait: with an
    // attackInterval of 2, a creature that returns 1.5 seconds after starting a blow still waits
    // 0.5.
    attackClock_ = std::max(0.0f, attackClock_ - dt);
    if (isDead()) {
        thinkDeath(dt);
        return;
    }
    timer_ -= dt;
    // A target that is no longer what this creature hunts (the bird is down) is dropped.
    if (currentTarget && (!currentTarget->activeInHierarchy() || !currentTarget->compareTag(targetTag)))
        ClearTarget();
    GameObject* bird = world()->target(targetTag);
    bool sensed = bird && senses(*bird);

    // The hit reaction holds back all other behaviour until timer_ runs out. A creature that still
    // has no target then takes the tagged bird whether it senses it or not, so being hit leads to
    // flight or pursuit as long as there is a bird.
    if (state == CreatureState::Hit) {
        stop();
        if (timer_ > 0.0f) return;
        if (!currentTarget && bird) currentTarget = bird;
        if (currentTarget)
            setState(flees ? CreatureState::Flee : CreatureState::Chase);
        else
            setState(CreatureState::Idle, 1.0f);
        // A flight that starts here gets the full calmDelay.
        sinceSensed_ = 0.0f;
        return;
    }
    if (flees)
        thinkPrey(dt, bird, sensed);
    else
        thinkEnemy(dt, bird);
}

void EnemyAI::thinkCalm(float dt, GameObject* bird, bool sensed) {
    switch (state) {
    case CreatureState::Wander:
        // Wandering ends on arrival or after the 12 seconds set below, so a creature that cannot
        // get to its point does not push towards it forever.
        if (!moving_ || timer_ <= 0.0f) {
            stop();
            if (flees && Random::value() < 0.6f)
                setState(CreatureState::Graze, Random::range(3.0f, 7.0f));
            else
                setState(CreatureState::Idle, Random::range(1.5f, 4.0f));
        }
        break;
    case CreatureState::Idle:
    case CreatureState::Graze:
        stop();
        if (timer_ <= 0.0f) {
            setState(CreatureState::Wander, 12.0f);
            // If no walkable point is found the creature is left standing, and the !moving_ test
            // above ends this Wander on the next frame.
            pickWanderPoint();
        }
        break;
    default:
        setState(CreatureState::Idle, Random::range(1.0f, 3.0f));
        break;
    }
}

void EnemyAI::thinkPrey(float dt, GameObject* bird, bool sensed) {
    if (state != CreatureState::Flee) {
        // Height is measured from the ground under the bird: with an alarmHeight of 10 and terrain
        // at 5 there, a bird at y = 15 causes alarm and one at 16 is ignored, however clearly it
        // is sensed.
        if (sensed &&
            bird->transform().position().y - groundHeight(bird->transform().position()) <= alarmHeight) {
            takeAlarm(*bird);
            // The herd runs with the one that saw it.
            alarmPack(*bird);
            return;
        }
        thinkCalm(dt, bird, sensed);
        return;
    }
    if (!currentTarget) {
        setState(CreatureState::Idle, Random::range(1.0f, 2.0f));
        stop();
        return;
    }
    glm::vec3 p = transform().position();
    glm::vec3 b = currentTarget->transform().position();
    float d = flatDistance(p, b);
    // While fleeing an animal looks back all around.
    if (d <= sightRadius)
        sinceSensed_ = 0.0f;
    else
        sinceSensed_ += dt;
    // Only an unbroken stretch beyond sightRadius counts; a single frame back inside starts it
    // again from zero.
    if (sinceSensed_ >= calmDelay) {
        // ClearTarget sets Idle with a delay of its own, which the setState below replaces.
        ClearTarget();
        stop();
        setState(CreatureState::Idle, Random::range(2.0f, 4.0f));
        return;
    }
    glm::vec3 away(p.x - b.x, 0.0f, p.z - b.z);
    // Directly under or over the bird there is no flat direction away, so the animal runs where it
    // faces. The tiny x offset on the next line keeps normalize from dividing by zero if that
    // direction is vertical.
    if (glm::length(away) < 1e-3f) away = transform().forward();
    away = glm::normalize(glm::vec3(away.x, 0.0f, away.z) + glm::vec3(1e-4f, 0.0f, 0.0f));
    // A new point is chosen when the animal has halted, when its course is more than 60 degrees
    // off straight away (a dot product below 0.5), or when under 3 units remain, so it does not
    // pause between legs.
    if (!moving_ ||
        glm::dot(glm::normalize(glm::vec3(dest_.x - p.x, 0.0f, dest_.z - p.z) + glm::vec3(1e-4f, 0, 0)),
                 away) < 0.5f ||
        flatDistance(dest_, p) < 3.0f) {
        // Straight away if it can, else the way nearest to it that gains ground (a
        // wall or the shore ahead turns it aside).
        glm::vec3 want = p;
        // Turns are in radians and widen to both sides in turn, from 0 to about 103 degrees. A
        // point 10 units out may snap by up to 3, must still be over 5 away, which rejects
        // directions blocked close by, and must be farther from the bird than the animal is now.
        // If none qualifies, want remains the current position.
        for (float turn : {0.0f, 0.6f, -0.6f, 1.2f, -1.2f, 1.8f, -1.8f}) {
            float c = std::cos(turn), s = std::sin(turn);
            glm::vec3 dir(away.x * c - away.z * s, 0.0f, away.x * s + away.z * c);
            glm::vec3 out;
            if (world()->walkablePoint(p + dir * 10.0f, 3.0f, out) && flatDistance(out, p) > 5.0f &&
                flatDistance(out, b) > d) {
                want = out;
                break;
            }
        }
        moveTo(want, runSpeed);
    }
}

void EnemyAI::thinkEnemy(float dt, GameObject* bird) {
    bool calm =
        state == CreatureState::Idle || state == CreatureState::Graze || state == CreatureState::Wander;
    if (calm) {
        // A ground hunter ignores a sensed bird that is too high to strike unless it is fairly
        // near: with a sightRadius of 50, within 30 units on the flat.
        if (bird && senses(*bird) &&
            (flying || reachable(*bird) ||
             flatDistance(transform().position(), bird->transform().position()) <= sightRadius * 0.6f)) {
            takeAlarm(*bird);
            alarmPack(*bird);
            return;
        }
        thinkCalm(dt, bird, false);
        return;
    }
    if (!currentTarget) {
        stop();
        setState(CreatureState::Idle, Random::range(1.0f, 2.5f));
        return;
    }
    GameObject& target = *currentTarget;
    glm::vec3 p = transform().position();
    glm::vec3 b = target.transform().position();
    // Flyers measure in three dimensions. Ground hunters measure on the flat and leave the height
    // to reachable.
    float d = flying ? glm::length(b - p) : flatDistance(p, b);
    if (d > giveUpRadius) {
        ClearTarget();
        stop();
        setState(CreatureState::Idle, Random::range(1.0f, 2.5f));
        return;
    }
    bool canReach = reachable(target);

    if (state == CreatureState::Alert) {
        stop();
        face(b, dt);
        if (timer_ <= 0.0f) setState(CreatureState::Chase);
        return;
    }
    if (state == CreatureState::Chase) {
        // The limit applies only near the bird, so the whole pack closes in and the surplus halts
        // at a ring: with an attackReach of 2, 5 units out. Creatures there re-check each frame
        // and move up once attackersOf drops.
        bool crowded = d <= attackReach * 2.5f && world()->attackersOf(target) >= maxAttackers;
        if (d <= attackReach && canReach && !crowded) {
            stop();
            setState(CreatureState::Attack);
        } else if (crowded) {
            // Enough of the pack at the bird already: wait a few steps off for a turn.
            stop();
            face(b, dt);
        } else if (d <= attackReach * 0.9f) {
            // Right below a bird it cannot reach: wait there and watch.
            stop();
            face(b, dt);
        } else {
            // A new path only when the quarry has moved on: replanning every frame
            // would cost the crowd more than the chase gains.
            if (!moving_ || flatDistance(dest_, b) > 1.0f || (flying && glm::length(dest_ - b) > 1.0f))
                moveTo(b, runSpeed);
        }
        return;
    }
    if (state == CreatureState::Attack) {
        stop();
        face(b, dt);
        // A wind-up that has begun runs to its end even if the bird moves off, and landBlow
        // decides whether it hits. Only between blows can the creature go back to Chase from here.
        if (blowPending_) {
            if (timer_ <= 0.0f) {
                blowPending_ = false;
                landBlow();
            }
            return;
        }
        if (d > attackReach || !canReach) {
            setState(CreatureState::Chase);
            return;
        }
        if (attackClock_ <= 0.0f) startAttack();
    }
}

void EnemyAI::thinkDeath(float dt) {
    if (bodyAtRest_) return;
    glm::vec3 p = transform().position();
    float ground = groundHeight(p);
    // Speed is raised before the step is taken: at 0.1 seconds a frame the body sinks about 0.098
    // in the first and 0.196 in the second. The clamp to the ground keeps a long step from ending
    // below it.
    fallSpeed_ += 9.81f * dt;
    p.y -= fallSpeed_ * dt;
    bool landed = p.y <= ground;
    if (landed) p.y = ground;
    transform().setPosition(p);
    if (landed) layDown();
}

// The body rolls onto its side where it lies, unless its model has a death clip to
// lie down with.
void EnemyAI::layDown() {
    // Set before the early return, so thinkDeath stops moving the body whichever way it comes to
    // lie.
    bodyAtRest_ = true;
    if (gameObject().getComponentInChildren<ModelRenderer>(true)) return;
    glm::vec3 f = transform().forward();
    f.y = 0.0f;
    if (glm::length(f) < 1e-3f) f = glm::vec3(0, 0, 1);
    // The right-hand rotation acts first: it gives the body its heading without any pitch, then
    // the other rolls it 90 degrees about that heading.
    transform().setRotation(glm::angleAxis(glm::half_pi<float>(), glm::normalize(f)) *
                            glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0)));
}

bool EnemyAI::senses(const GameObject& bird) const {
    glm::vec3 p = transform().position();
    glm::vec3 b = bird.transform().position();
    glm::vec3 to = b - p;
    float d = glm::length(to);
    // Hearing works in all directions and through hills; only sight needs the angle and the clear
    // view tested below.
    if (d <= hearingRadius) return true;
    if (d > sightRadius) return false;
    glm::vec3 f = transform().forward();
    glm::vec2 f2(f.x, f.z), t2(to.x, to.z);
    // With the bird straight above or below, or the creature facing vertically, there is no flat
    // angle to compare, so the bird counts as seen.
    if (glm::length(t2) < 1e-4f || glm::length(f2) < 1e-4f) return true;
    // sightAngle is the full width of the view: 120 gives 60 degrees to each side and a cosine of
    // 0.5. Without the cap at 360 the cosine would rise again and narrow the view.
    float cosHalf = std::cos(glm::radians(std::min(sightAngle, 360.0f)) * 0.5f);
    if (glm::dot(glm::normalize(f2), glm::normalize(t2)) < cosHalf) return false;
    return clearView(p + glm::vec3(0.0f, height, 0.0f), b);
}

// No hill between the eyes and the bird: the ground is sampled along the line of sight.
bool EnemyAI::clearView(const glm::vec3& eye, const glm::vec3& target) const {
    constexpr int samples = 8;
    // Seven points at eighths of the line are tested, 10 units apart on a line of 80. Both ends
    // are left out, and the ground may rise 0.3 above the line before it blocks.
    for (int i = 1; i < samples; ++i) {
        glm::vec3 q = glm::mix(eye, target, static_cast<float>(i) / samples);
        if (groundHeight(q) > q.y + 0.3f) return false;
    }
    return true;
}

// The height is taken above the ground beneath the bird, not above the creature, so a hunter
// downhill can still go for a bird sitting on the slope.
bool EnemyAI::reachable(const GameObject& bird) const {
    if (flying) return true;
    glm::vec3 b = bird.transform().position();
    return b.y - groundHeight(b) <= attackHeight;
}

void EnemyAI::takeAlarm(GameObject& bird) {
    if (isDead()) return;
    currentTarget = &bird;
    sinceSensed_ = 0.0f;
    play(alertSound);
    if (flees) {
        setState(CreatureState::Flee);
        // Makes thinkPrey pick a flight point on its next run; otherwise a wander in a suitable
        // direction would go on at walking speed.
        moving_ = false;
    } else {
        setState(CreatureState::Alert, alertTime);
        stop();
    }
}

void EnemyAI::alarmPack(GameObject& bird) {
    if (packRadius <= 0.0f) return;
    glm::vec3 p = transform().position();
    for (EnemyAI* other : world()->creatures()) {
        // Others of the kind that already have a target are left alone. Those alerted get
        // takeAlarm, not alarmPack, so the alarm reaches packRadius around the first creature and
        // does not hop from one to the next.
        if (other == this || other->kind != kind || other->isDead() || other->currentTarget) continue;
        if (glm::length(other->transform().position() - p) <= packRadius) other->takeAlarm(bird);
    }
}

void EnemyAI::startAttack() {
    // The interval counts from the start of the wind-up, not from the blow: with an interval of 2
    // and a wind-up of 0.5, blows fall at about 0.5 and 2.5 seconds.
    attackClock_ = attackInterval;
    blowPending_ = true;
    timer_ = attackWindup;
    play(attackSound);
    if (animator_ && animator_->hasController()) animator_->SetTrigger("Attack");
}

void EnemyAI::landBlow() {
    if (!currentTarget) return;
    GameObject& target = *currentTarget;
    glm::vec3 p = transform().position(), b = target.transform().position();
    // The reach gets 15 percent of slack, so a bird edging back slightly during the wind-up is
    // still hit: a reach of 2 counts as 2.3.
    float d = flying ? glm::length(b - p) : flatDistance(p, b);
    // A bird that got away during the wind-up is missed.
    if (d > attackReach * 1.15f || !reachable(target)) return;
    // Health of the target is not changed here; the blow takes effect through this callback, and
    // without one it has none.
    if (attackLanded) attackLanded(*this, target, static_cast<float>(damage));
}

void EnemyAI::Damage(int amount, Attacker attacker) {
    // Refusing a dead creature also ensures that further hits do not start its death sequence
    // again.
    if (isDead() || amount <= 0 || !isActiveAndEnabled()) return;
    health = std::max(0, health - amount);
    if (health == 0) {
        stop();
        blowPending_ = false;
        currentTarget.reset();
        setState(CreatureState::Death);
        bodyAtRest_ = false;
        fallSpeed_ = 0.0f;
        // A flyer keeps bodyAtRest_ false and falls in thinkDeath until it lands; a ground
        // creature lies down at once.
        if (!flying) layDown();
        play(deathSound);
        if (animator_ && animator_->hasController()) animator_->SetBool("Dead", true);
        // A body is no longer a creature on the map.
        if (MinimapIcon* icon = gameObject().getComponent<MinimapIcon>()) icon->setEnabled(false);
        world()->beginDeath(*this);
        return;
    }
    play(hitSound);
    if (animator_ && animator_->hasController()) animator_->SetTrigger("Hit");
    // A hit by the player gives away the bird at once, at any distance and without sensing.
    if (attacker == Attacker::Player && !currentTarget)
        if (GameObject* bird = world()->target(targetTag)) currentTarget = bird;
    // A hit cancels a blow still winding up. attackClock_ runs on, so the next one waits out the
    // old interval.
    blowPending_ = false;
    stop();
    setState(CreatureState::Hit, hitReactTime);
}

void EnemyAI::ClearTarget() {
    currentTarget.reset();
    blowPending_ = false;
    // Calm states keep their timers, and Hit keeps its reaction time and chooses the next state
    // itself when that ends.
    if (!isDead() && state != CreatureState::Idle && state != CreatureState::Graze &&
        state != CreatureState::Wander && state != CreatureState::Hit) {
        stop();
        setState(CreatureState::Idle, Random::range(1.0f, 2.5f));
    }
}

void EnemyAI::pickWanderPoint() {
    float a = Random::range(0.0f, glm::two_pi<float>());
    // The square root spreads points evenly over the disc instead of crowding them at the centre:
    // with a wanderRadius of 20, a random 0.25 gives 10, and a quarter of the area lies within
    // that. Measuring from home_ keeps the creature from drifting off over time.
    float r = wanderRadius * std::sqrt(Random::value());
    glm::vec3 want = home_ + glm::vec3(std::cos(a) * r, 0.0f, std::sin(a) * r);
    if (flying) {
        // With a flyHeight of 10 the point lies 7 to 13 above the ground there.
        want.y = groundHeight(want) + flyHeight * Random::range(0.7f, 1.3f);
        moveTo(want, walkSpeed);
        return;
    }
    glm::vec3 out;
    if (world()->walkablePoint(want, 4.0f, out))
        moveTo(out, walkSpeed);
    else
        stop();
}

void EnemyAI::moveTo(const glm::vec3& dest, float speed) {
    if (flying) {
        dest_ = dest;
        speed_ = speed;
        moving_ = speed > 0.0f;
        return;
    }
    world()->requestMove(*this, dest, speed);
}

void EnemyAI::stop() {
    // Several states call stop every frame; this keeps them from sending the crowd a request each
    // time.
    if (!moving_) return;
    if (flying) {
        moving_ = false;
        speed_ = 0.0f;
        return;
    }
    world()->requestMove(*this, transform().position(), 0.0f);
}

void EnemyAI::face(const glm::vec3& point, float dt) {
    turn(point - transform().position(), dt);
}

// Towards a heading at the kind's turn rate; the yaw is kept here so that a herd's
// turning does not read every transform back.
void EnemyAI::turn(const glm::vec3& direction, float dt) {
    // A nearly vertical direction has no usable heading, so a bird overhead does not make the
    // creature spin.
    if (glm::length(glm::vec2(direction.x, direction.z)) < 1e-3f) return;
    if (transform().localRotation() != turned_) {
        // Turned by someone else (a driver, a carry): start from where it faces now.
        glm::vec3 f = transform().forward();
        yaw_ = std::atan2(f.x, f.z);
    }
    float want = std::atan2(direction.x, direction.z);
    // Wraps the difference into half a turn either way: from 170 to -170 degrees it turns 20
    // onwards, not 340 back.
    float diff = std::remainder(want - yaw_, glm::two_pi<float>());
    if (std::abs(diff) < 1e-3f) return;
    // turnSpeed is in degrees per second: 180 allows 3.6 degrees in a frame of 0.02 seconds.
    float maxTurn = glm::radians(turnSpeed) * dt;
    yaw_ = std::remainder(yaw_ + std::clamp(diff, -maxTurn, maxTurn), glm::two_pi<float>());
    transform().setRotation(glm::angleAxis(yaw_, glm::vec3(0, 1, 0)));
    // Read back from the transform, so that the exact comparison above fails only when something
    // else has turned the creature.
    turned_ = transform().localRotation();
}

void EnemyAI::placeOnGround(const glm::vec3& position, const glm::vec3& velocity) {
    transform().setPosition(position);
    velocity_ = velocity;
    glm::vec2 v(velocity.x, velocity.z);
    // In Attack and Alert the creature aims with face, and turning along its travel would work
    // against that. Speeds of 0.2 or less are ignored so that small shoves in the crowd do not
    // twist it about.
    if (glm::length(v) > 0.2f && state != CreatureState::Attack && state != CreatureState::Alert)
        turn(velocity, Time::deltaTime());
}

void EnemyAI::flyStep(float dt) {
    glm::vec3 p = transform().position();
    glm::vec3 next = p;
    if (moving_) {
        glm::vec3 to = dest_ - p;
        float d = glm::length(to);
        float stepLen = speed_ * dt;
        // A hunter halts short of the bird but within striking distance: at 1.6 for an attackReach
        // of 2. Other flights go right to dest_.
        float stopAt = currentTarget && !flees ? attackReach * 0.8f : 0.0f;
        if (d - stopAt <= stepLen) {
            // The last step is shortened to end on the stopping distance, and a flyer already
            // inside it stays put instead of backing off.
            next = d > stopAt ? p + to / d * std::max(0.0f, d - stopAt) : p;
            moving_ = false;
        } else {
            next = p + to / d * stepLen;
        }
    }
    float floor = groundHeight(next) + 0.5f;
    next.y = std::max(next.y, floor);
    // Taken from the actual displacement, so it includes the lift off the ground above and a
    // shortened last step.
    velocity_ = (next - p) / dt;
    transform().setPosition(next);
    glm::vec2 v(velocity_.x, velocity_.z);
    if (glm::length(v) > 0.2f) turn(velocity_, dt);
}

void EnemyAI::play(const AudioClip& clip) {
    if (clip && audio_) audio_->PlayOneShot(clip);
}

void EnemyAI::animate() {
    if (!animator_ || !animator_->hasController()) return;
    animator_->SetFloat("Speed", glm::length(velocity_));
    animator_->SetBool("Grazing", state == CreatureState::Graze);
}

float EnemyAI::groundHeight(const glm::vec3& p) const {
    return world()->groundHeight(p);
}

TALON_REGISTER(EnemyAI) {
    using E = EnemyAI;
    TALON_FIELD(kind);
    TALON_FIELD(health);
    TALON_FIELD(damage);
    TALON_FIELD(walkSpeed);
    TALON_FIELD(runSpeed);
    TALON_FIELD(turnSpeed);
    TALON_FIELD(sightRadius);
    TALON_FIELD(sightAngle);
    TALON_FIELD(hearingRadius);
    TALON_FIELD(flees);
    TALON_FIELD(alarmHeight);
    TALON_FIELD(calmDelay);
    TALON_FIELD(attackReach);
    TALON_FIELD(attackInterval);
    TALON_FIELD(attackWindup);
    TALON_FIELD(attackHeight);
    TALON_FIELD(alertTime);
    TALON_FIELD(giveUpRadius);
    TALON_FIELD(packRadius);
    TALON_FIELD(wanderRadius);
    TALON_FIELD(hitReactTime);
    TALON_FIELD(flying);
    TALON_FIELD(flyHeight);
    TALON_FIELD(radius);
    TALON_FIELD(height);
    TALON_FIELD(targetTag);
    TALON_FIELD(alertSound);
    TALON_FIELD(attackSound);
    TALON_FIELD(hitSound);
    TALON_FIELD(deathSound);
    TALON_FIELD(currentTarget);
    TALON_FIELD(state);
    // Registered by hand because the outside name lacks the member's trailing underscore.
    r.field("home", &E::home_);
    TALON_METHOD(Damage);
    TALON_METHOD(ClearTarget);
    TALON_METHOD(isDead);
}

} // namespace talon

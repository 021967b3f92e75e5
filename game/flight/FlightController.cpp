#include "game/flight/FlightController.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace talon {

Ref<FlightController> FlightController::ins;

namespace {

float lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

const glm::vec3 worldUp{0.0f, 1.0f, 0.0f};

// The airborne clips a take-off settles into: hovering, or flying on with the stick
// forward, alone or carrying. Carrying has clips of its own, and a take-off whose end
// never played plain "Hover" would keep soaring and never land.
bool endsTakeOff(const std::string& clip) {
    return clip == "Hover" || clip == "Fly" || clip == "CarryHover" || clip == "CarryFly";
}

// Actions the keys fire. One pressed in the air that only the ground plays (sitting,
// say, which the descend key also fires) would otherwise wait and play on touchdown.
// "Down" and "Rebirth" stay: they also carry the bird's death and revival.
constexpr const char* kActionTriggers[] = {"Attack",  "Attack2",  "JumpLeftFoot", "Hit",  "SitDown",
                                           "StandUp", "Grooming", "Grooming2",    "Call", "Eat"};

} // namespace

void FlightController::start() {
    ins = Ref<FlightController>(this);
    baldEagleAnimator = Ref<Animator>(gameObject().getComponent<Animator>());
    baldEagleRigid = Ref<Rigidbody>(gameObject().getComponent<Rigidbody>());
    if (baldEagleRigid) groundFriction_ = baldEagleRigid->friction;
}

void FlightController::update() {
    Move();
    if (baldEagleAnimator) {
        std::string clip = baldEagleAnimator->currentClipName();
        if (soaring && endsTakeOff(clip)) {
            soaring = false;
            setBool("IsSoaring", false);
            setRootMotion(false);
        } else if (clip == "HoverOnce") {
            forwardSpeed = meanForwardSpeed;
            setRootMotion(false);
            isFlying = true;
        }
    }
    GroundedCheck();
    if (baldEagleRigid) baldEagleRigid->friction = isFlying ? flightFriction : groundFriction_;
}

void FlightController::onDisable() {
    // A panel took the controls: the animator must not go on walking the bird by root
    // motion with the last stick it was given.
    forwardAcceleration = 0.0f;
    yawVelocity = 0.0f;
    upDown = 0.0f;
    setFloat("Forward", 0.0f);
    setFloat("Turn", 0.0f);
    setFloat("UpDown", 0.0f);
}

void FlightController::Move() {
    float dt = Time::deltaTime();
    setFloat("Forward", forwardAcceleration * runSpeed);
    setFloat("Turn", yawVelocity);
    setFloat("UpDown", upDown);
    setFloat("UpVelocity", baldEagleRigid ? baldEagleRigid->velocity().y : 0.0f);
    if (!isFlying) return;

    // Letting go of the stick sheds the speed above cruising, but never takes the bird
    // below the cruising speed (or below what it kept after braking): left as a plain
    // pull to 0 it would outrun the slow pull up to cruising and stall the bird in the air.
    if (forwardAcceleration == 0.0f)
        forwardSpeed =
            std::max(lerp(forwardSpeed, 0.0f, 3.0f * dt), std::min(forwardSpeed, meanForwardSpeed));
    // Braking or descending opens the vertical motion only while descend is held, so
    // the bird never climbs while slowing down.
    bool gate = (forwardAcceleration < 0.0f || upDown < 0.0f) ? downFly : upFly;
    Transform& t = transform();
    glm::vec3 velocity = t.forward() * forwardSpeed;
    if (gate) velocity += t.up() * (upDown * climbSpeed);
    if (baldEagleRigid) baldEagleRigid->setVelocity(velocity);

    t.rotateAround(t.position(), worldUp, dt * yawVelocity * turnSpeed);

    forwardSpeed = lerp(forwardSpeed, std::max(meanForwardSpeed, forwardSpeed), dt * speedDumpingTime);
    forwardSpeed = std::clamp(forwardSpeed + forwardAcceleration * acceleration * dt, 0.0f, maxForwardSpeed);
    upDown = lerp(upDown, 0.0f, 3.0f * dt);
}

void FlightController::GroundedCheck() {
    Transform& self = transform();
    glm::vec3 origin = self.position() + worldUp * groundedCheckOffset;
    // The bird's own colliders (and whatever it carries) are not ground, nor are trigger
    // volumes: the bird would land in mid-air over an ally or a drop point.
    bool hit = false;
    for (const RaycastHit& h : Physics::RaycastAll(origin, -worldUp, groundCheckDistance,
                                                   Layers::DefaultRaycastMask, TriggerQuery::Ignore)) {
        Transform* ht = h.transform();
        if (ht && ht->isChildOf(self)) continue;
        hit = true;
        break;
    }
    if (hit) {
        if (soaring) return;
        if (!isGrounded && !Picked) {
            Landing();
            isGrounded = true;
        } else if (Picked && !isFlying && !isGrounded) {
            // Handed back low while carrying (after a pick-up): a carrying bird never
            // lands, so it must fly on rather than hang with neither state. The carry may
            // have started on the ground, with the clips still moving the body.
            setGravity(false);
            setRootMotion(false);
            isFlying = true;
        }
        return;
    }
    isGrounded = false;
    if (!isFlying) {
        clearActionTriggers(); // off a ledge: a take-off too
        setBool("Landing", false);
        setBool("IsSoaring", true);
        setGravity(false);
        isFlying = true;
        soaring = true;
    }
}

void FlightController::Landing() {
    clearActionTriggers();
    setBool("Landing", true);
    setRootMotion(true);
    setGravity(true);
    isFlying = false;
}

void FlightController::Soar() {
    if (!isGrounded) return;
    clearActionTriggers();
    setBool("Landing", false);
    setBool("IsSoaring", true);
    setGravity(false);
    soaring = true;
    isGrounded = false;
}

void FlightController::Attack() {
    setTrigger("Attack");
}
void FlightController::Attack2() {
    setTrigger("Attack2");
}
void FlightController::Jump() {
    setTrigger("JumpLeftFoot");
}
void FlightController::Hit() {
    setTrigger("Hit");
}
void FlightController::SitDown() {
    setTrigger("SitDown");
}
void FlightController::StandUp() {
    setTrigger("StandUp");
}
void FlightController::Down() {
    setTrigger("Down");
}
void FlightController::Rebirth() {
    setTrigger("Rebirth");
}
void FlightController::Grooming() {
    setTrigger("Grooming");
}
void FlightController::TailGrooming() {
    setTrigger("Grooming2");
}
void FlightController::Call() {
    setTrigger("Call");
}
void FlightController::Eat() {
    setTrigger("Eat");
}
void FlightController::CrouchStart() {
    setBool("Crouch", true);
}
void FlightController::CrouchEnd() {
    setBool("Crouch", false);
}
void FlightController::RunStart() {
    runSpeed = 2.0f;
}
void FlightController::RunEnd() {
    runSpeed = 1.0f;
}

void FlightController::setTrigger(const char* name) {
    if (baldEagleAnimator) baldEagleAnimator->SetTrigger(name);
}
void FlightController::setBool(const char* name, bool value) {
    if (baldEagleAnimator) baldEagleAnimator->SetBool(name, value);
}
void FlightController::setFloat(const char* name, float value) {
    if (baldEagleAnimator) baldEagleAnimator->SetFloat(name, value);
}
void FlightController::setRootMotion(bool on) {
    if (baldEagleAnimator) baldEagleAnimator->applyRootMotion = on;
}
void FlightController::setGravity(bool on) {
    if (baldEagleRigid) baldEagleRigid->useGravity = on;
}
void FlightController::clearActionTriggers() {
    if (!baldEagleAnimator) return;
    for (const char* t : kActionTriggers)
        baldEagleAnimator->ResetTrigger(t);
}

TALON_REGISTER(FlightController) {
    TALON_FIELD(baldEagleAnimator);
    TALON_FIELD(baldEagleRigid);
    TALON_FIELD(isFlying);
    TALON_FIELD(upDown);
    TALON_FIELD(forwardAcceleration);
    TALON_FIELD(yawVelocity);
    TALON_FIELD(groundCheckDistance);
    TALON_FIELD(soaring);
    TALON_FIELD(isGrounded);
    TALON_FIELD(forwardSpeed);
    TALON_FIELD(maxForwardSpeed);
    TALON_FIELD(meanForwardSpeed);
    TALON_FIELD(speedDumpingTime);
    TALON_FIELD(groundedCheckOffset);
    TALON_FIELD(runSpeed);
    TALON_FIELD(Picked);
    TALON_FIELD(PickPoint);
    TALON_STATIC(ins);
    TALON_FIELD(upFly);
    TALON_FIELD(downFly);
    TALON_FIELD(turnSpeed);
    TALON_FIELD(climbSpeed);
    TALON_FIELD(acceleration);
    TALON_FIELD(flightFriction);
    TALON_METHOD(Move);
    TALON_METHOD(GroundedCheck);
    TALON_METHOD(Landing);
    TALON_METHOD(Soar);
    TALON_METHOD(Attack);
    TALON_METHOD(Attack2);
    TALON_METHOD(Jump);
    TALON_METHOD(Hit);
    TALON_METHOD(SitDown);
    TALON_METHOD(StandUp);
    TALON_METHOD(Down);
    TALON_METHOD(Rebirth);
    TALON_METHOD(Grooming);
    TALON_METHOD(TailGrooming);
    TALON_METHOD(Call);
    TALON_METHOD(Eat);
    TALON_METHOD(CrouchStart);
    TALON_METHOD(CrouchEnd);
    TALON_METHOD(RunStart);
    TALON_METHOD(RunEnd);
}

} // namespace talon

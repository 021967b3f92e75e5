// The player bird's movement: steers its rigid body while airborne, runs the
// take-off / landing state from a ground ray and feeds its animator controller.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class Animator;
class Rigidbody;
class GameObject;

class FlightController : public Behaviour {
    TALON_COMPONENT(FlightController)
  public:
    Ref<Animator> baldEagleAnimator;
    Ref<Rigidbody> baldEagleRigid;
    bool isFlying = false;
    float upDown = 0.0f;
    float forwardAcceleration = 0.0f;
    float yawVelocity = 0.0f;
    float groundCheckDistance = 5.0f;
    bool soaring = false;
    bool isGrounded = true;
    float forwardSpeed = 0.0f;
    float maxForwardSpeed = 3.0f;
    float meanForwardSpeed = 1.5f;
    float speedDumpingTime = 0.1f;
    float groundedCheckOffset = 1.0f;
    float runSpeed = 1.0f;
    bool Picked = false;
    Ref<GameObject> PickPoint;
    // The bird that last ran its first frame: how the rest of the game reaches the player.
    static Ref<FlightController> ins;
    bool upFly = false;
    bool downFly = false;
    // Handling, for the scene to tune; the defaults fly as the bird always has.
    float turnSpeed = 100.0f;  // degrees per second per unit of yawVelocity
    float climbSpeed = 3.0f;   // metres per second per unit of upDown while climbing or descending
    float acceleration = 1.0f; // change of forwardSpeed per second per unit of forward input
    // The body's grip while flying: none, so that a bird driven into a tree or a wall at
    // a slant slides along it instead of sticking there. On the ground it keeps the
    // body's own.
    float flightFriction = 0.0f;

    void start() override;
    void update() override;
    void onDisable() override;

    void Move();
    void GroundedCheck();
    void Landing();
    void Soar();
    void Attack();
    void Attack2();
    void Jump();
    void Hit();
    void SitDown();
    void StandUp();
    void Down();
    void Rebirth();
    void Grooming();
    void TailGrooming();
    void Call();
    void Eat();
    void CrouchStart();
    void CrouchEnd();
    void RunStart();
    void RunEnd();

  private:
    void setTrigger(const char* name);
    void setBool(const char* name, bool value);
    void setFloat(const char* name, float value);
    void setRootMotion(bool on);
    void setGravity(bool on);
    void clearActionTriggers();

    float groundFriction_ = 0.5f;
};

} // namespace talon

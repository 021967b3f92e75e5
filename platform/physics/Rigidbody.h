// A rigid body moves its object under physics. A dynamic body writes its pose back
// to the transform after each step, and a pose that game code sets on the transform
// teleports it (its velocity is kept). A kinematic body follows its transform,
// including moves of a parent, and pushes dynamic bodies out of its way. Colliders on
// the object and on children without a body of their own move with it.
//
// A body whose velocity or pose becomes non-finite, or that falls below the world's
// floor, is reported once in the log and kept out of the simulation until game code
// places it again through its transform (its velocities are then zero).
// Disabling the component takes the body out; its colliders are static meanwhile.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"

namespace talon {

class PhysicsWorld;
namespace physics {
struct BodySlot;
struct Impl;
} // namespace physics

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Bit flags of Rigidbody::constraints (world axes).
namespace RigidbodyConstraints {
constexpr int None = 0;
constexpr int FreezePositionX = 1 << 1;
constexpr int FreezePositionY = 1 << 2;
constexpr int FreezePositionZ = 1 << 3;
constexpr int FreezeRotationX = 1 << 4;
constexpr int FreezeRotationY = 1 << 5;
constexpr int FreezeRotationZ = 1 << 6;
constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
constexpr int FreezeAll = FreezePosition | FreezeRotation;
} // namespace RigidbodyConstraints

class Rigidbody final : public Component {
    TALON_COMPONENT(Rigidbody)
  public:
    // Settings; changes apply at the next physics step.
    float mass = 1.0f;
    float drag = 0.0f; // linear: velocity loses drag * velocity per second
    float angularDrag = 0.05f;
    // How much the body's surfaces grip what they slide on: 0 glides along, and a body
    // driven into a wall at a slant slides along it rather than sticking. A contact
    // grips by the product of both sides' values; static colliders count 0.5.
    float friction = 0.5f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = RigidbodyConstraints::None;

    // Metres per second, world space. Setting wakes the body.
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    // Radians per second, world space.
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(const glm::vec3& w);

    bool freezeRotation() const;
    void setFreezeRotation(bool freeze);

    // Applied during the next physics step (dynamic bodies only).
    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    void wakeUp();
    void sleep();
    bool isSleeping() const;

    // The simulated pose (the transform's while not simulated).
    glm::vec3 position() const;
    glm::quat rotation() const;

    // Registered (on an active object) and not kept out by a fault.
    bool inSimulation() const;

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct physics::Impl;
    physics::BodySlot* slot_ = nullptr;
    // Held while the body is not simulated, and handed over when it is.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 pendingForce_{0.0f};
    glm::vec3 pendingTorque_{0.0f};
    glm::vec3 pendingVelocityChange_{0.0f};
    glm::vec3 pendingAngularChange_{0.0f};
};

} // namespace talon

// A small particle effect: camera-facing puffs emitted from the object at a rate and in
// bursts, each living a while under gravity and drag while its size and colour move
// from their start to their end values (blood, sparks, dust, splashes, feathers).
// Simulated once per frame in scaled time (time scale 0 holds it), after the frame
// callbacks; the GL renderer draws every live particle in one instanced call. Its
// randomness is its own, so an effect never changes the game's random sequence.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace talon {

struct Particle {
    glm::vec3 position{0.0f}; // world space
    glm::vec3 velocity{0.0f};
    float age = 0.0f, lifetime = 1.0f;
    float sizeScale = 1.0f; // this particle's share of the size, for a little variety
};

class ParticleEmitter : public Behaviour {
    TALON_COMPONENT(ParticleEmitter)
  public:
    bool playOnAwake = true;
    float duration = 1.0f; // seconds of emission per play
    bool loop = false;     // plays again when the duration ends
    float rate = 10.0f;    // particles per second while emitting
    int burst = 0;         // particles at once when a play starts
    float lifetime = 1.0f;
    float lifetimeSpread = 0.0f; // fraction: lifetimes in lifetime * [1 - spread, 1]
    float speed = 1.0f;
    float speedSpread = 0.0f;              // fraction, like lifetimeSpread
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; // local to the object
    float spread = 30.0f;                  // degrees from the direction (180: every way)
    float shapeRadius = 0.0f;              // particles start within this sphere
    float gravity = 0.0f;                  // times 9.81 m/s^2 downwards
    float drag = 0.0f;                     // share of the velocity lost per second
    float startSize = 0.2f, endSize = 0.2f;
    glm::vec4 startColor{1.0f}, endColor{1.0f, 1.0f, 1.0f, 0.0f};
    bool additive = false; // light that adds up (sparks) instead of paint that covers
    int maxParticles = 200;

    void Play();
    void Stop();          // no more particles; the live ones play out
    void Emit(int count); // this many at once, now
    void Clear();
    bool isEmitting() const { return emitting_; }
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Size and colour of a particle at its age.
    float sizeOf(const Particle& p) const;
    glm::vec4 colorOf(const Particle& p) const;

    void simulate(float dt);
    void awake() override;
    void onEnable() override;

  private:
    float random01();
    void spawn();

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float playTime_ = 0.0f, owed_ = 0.0f;
    std::uint32_t seed_ = 0x9e3779b9u;
};

// Steps every live, enabled emitter once per frame.
class ParticleSystem : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Animation; }
    void endFrame() override;
    void add(ParticleEmitter& e);
    // The emitters with particles to draw.
    std::vector<const ParticleEmitter*> drawable() const;

  private:
    std::vector<Ref<ParticleEmitter>> items_;
};

} // namespace talon

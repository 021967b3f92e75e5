/*
 * Emitters register with the ParticleSystem in awake; its endFrame steps the enabled ones, and
 * drawable hands out those that have particles. Play starts a run, while simulate ages, moves and
 * drops particles, then turns elapsed time into new ones. Both create them through Emit, which
 * holds the maxParticles cap, and spawn, which draws from the emitter's own seed. New particles
 * first move at the next step.
 */
#include "platform/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/GameObject.h"

namespace talon {

void ParticleEmitter::awake() {
    Engine::current().system<ParticleSystem>().add(*this);
    // A seed of its own from the object's place in the world and its name: replays
    // draw the same puffs without taking numbers from the game's random source.
    for (char c : gameObject().name())
        seed_ = seed_ * 16777619u ^ static_cast<std::uint8_t>(c);
}

void ParticleEmitter::onEnable() {
    if (playOnAwake) Play();
}

// Xorshift on the seed; its top 24 bits fit a float exactly, so the result is at least 0 and stays
// below 1.
float ParticleEmitter::random01() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::Play() {
    emitting_ = true;
    playTime_ = 0.0f;
    owed_ = 0.0f;
    Emit(burst);
}

void ParticleEmitter::Stop() {
    emitting_ = false;
}

void ParticleEmitter::Clear() {
    particles_.clear();
}

void ParticleEmitter::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i)
        spawn();
}

void ParticleEmitter::spawn() {
    Particle p;
    const Transform& t = transform();
    // A direction within the cone: uniform over the cap's area.
    float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // An even z between cos(spread) and 1 gives equal areas equal chances: spread 30 draws z from
    // about 0.866 to 1, spread 180 from -1 to 1.
    float z = 1.0f - random01() * (1.0f - cosMax);
    float a = random01() * glm::two_pi<float>();
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    glm::vec3 local(r * std::cos(a), r * std::sin(a), z);
    glm::vec3 axis = glm::length(direction) > 1e-6f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    glm::vec3 dir = glm::rotation(glm::vec3(0, 0, 1), axis) * local;
    dir = t.rotation() * dir;
    glm::vec3 offset(0.0f);
    if (shapeRadius > 0.0f) {
        glm::vec3 q(random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1);
        // The cube root evens out the density from centre to edge: a draw of 0.5 lands at 0.79 of
        // the radius. The floor under the length avoids dividing by zero.
        offset = q * shapeRadius * std::cbrt(random01()) / std::max(glm::length(q), 1e-3f);
    }
    p.position = t.position() + offset;
    p.velocity = dir * speed * (1.0f - speedSpread * random01());
    // The floor keeps the lifetime above zero, since sizeOf and colorOf divide by it.
    p.lifetime = std::max(lifetime * (1.0f - lifetimeSpread * random01()), 1e-3f);
    p.sizeScale = 0.8f + 0.4f * random01();
    particles_.push_back(p);
}

float ParticleEmitter::sizeOf(const Particle& p) const {
    float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return (startSize + (endSize - startSize) * k) * p.sizeScale;
}

glm::vec4 ParticleEmitter::colorOf(const Particle& p) const {
    float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return startColor + (endColor - startColor) * k;
}

void ParticleEmitter::simulate(float dt) {
    if (dt <= 0.0f) return;
    glm::vec3 g(0.0f, -9.81f * gravity, 0.0f);
    float keep = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        // Exact for constant gravity without drag.
        p.position += p.velocity * dt + 0.5f * g * dt * dt;
        p.velocity = (p.velocity + g * dt) * keep;
    }
    // Expired particles go before emission, so their places under maxParticles are free again in
    // this step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_) return;
    // A one-shot play emits only for what is left of it: duration 1 at playTime_ 0.99 with dt 0.02
    // emits for 0.01 s. With a duration of zero or less it emits until Stop.
    float left = duration > 0.0f ? std::max(0.0f, duration - playTime_) : dt;
    float emitTime = loop ? dt : std::min(dt, left);
    // Fractions carry over: rate 10 at dt 0.05 owes 0.5, so one particle comes every second step.
    // Whole ones that the cap refuses are not owed again.
    owed_ += rate * emitTime;
    int n = static_cast<int>(owed_);
    owed_ -= static_cast<float>(n);
    Emit(n);
    playTime_ += dt;
    if (duration > 0.0f && playTime_ >= duration) {
        if (loop) {
            // Keeps the overshoot so that loops stay in time: 1.02 of duration 1 resumes at 0.02.
            playTime_ = std::fmod(playTime_, duration);
            Emit(burst);
        } else {
            emitting_ = false;
        }
    }
}

TALON_REGISTER(ParticleEmitter) {
    TALON_FIELD(playOnAwake);
    TALON_FIELD(duration);
    TALON_FIELD(loop);
    TALON_FIELD(rate);
    TALON_FIELD(burst);
    TALON_FIELD(lifetime);
    TALON_FIELD(lifetimeSpread);
    TALON_FIELD(speed);
    TALON_FIELD(speedSpread);
    TALON_FIELD(direction);
    TALON_FIELD(spread);
    TALON_FIELD(shapeRadius);
    TALON_FIELD(gravity);
    TALON_FIELD(drag);
    TALON_FIELD(startSize);
    TALON_FIELD(endSize);
    TALON_FIELD(startColor);
    TALON_FIELD(endColor);
    TALON_FIELD(additive);
    TALON_FIELD(maxParticles);
    TALON_METHOD(Play);
    TALON_METHOD(Stop);
    TALON_METHOD(Emit);
    TALON_METHOD(Clear);
    r.property<bool>(
        "isEmitting", [](const ParticleEmitter& e) { return e.isEmitting(); }, nullptr);
}

// ---------------------------------------------------------------- ParticleSystem

void ParticleSystem::add(ParticleEmitter& e) {
    for (const auto& r : items_)
        if (r.get() == &e) return;
    items_.emplace_back(&e);
}

void ParticleSystem::endFrame() {
    // Pruned first, so the loop below can use each reference without a null check.
    std::erase_if(items_, [](const Ref<ParticleEmitter>& r) { return !r || r->isRemoving(); });
    Engine* e = Engine::currentOrNull();
    if (!e) return;
    float dt = e->time().deltaTime;
    for (const auto& r : items_)
        if (r->isActiveAndEnabled()) r->simulate(dt);
}

std::vector<const ParticleEmitter*> ParticleSystem::drawable() const {
    std::vector<const ParticleEmitter*> out;
    for (const auto& r : items_)
        if (r && !r->isRemoving() && r->isActiveAndEnabled() && !r->particles().empty())
            out.push_back(r.get());
    return out;
}

} // namespace talon

/*
 * Plays a ParticleEmitter inside a real Engine and checks how many particles live, where they are
 * and how they look after a set time. The fixture switches off rate, burst and automatic start, so
 * a test emits only what it configures before calling Play, and run then advances whole frames of
 * dt.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/ParticleEmitter.h"

using namespace talon;

namespace {

// A binary fraction, so that times add up exactly.
constexpr float dt = 0.0625f;

class ParticleTest : public ::testing::Test {
  protected:
    Engine engine;
    // Initialised by make(), which uses the engine, so engine must stay declared above it.
    ParticleEmitter& emitter = make();
    ParticleEmitter& make() {
        GameObject& o = engine.createObject("Sparks");
        o.transform().setPosition({1, 10, 2});
        auto& e = o.addComponent<ParticleEmitter>();
        e.rate = 0;
        e.burst = 0;
        e.playOnAwake = false;
        return e;
    }
    // Half a second is 8 frames. The small margin keeps rounding from adding one more.
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            engine.runFrame(dt);
    }
};

TEST_F(ParticleTest, ParticlesFallUnderGravityAndFadeOverTheirLife) {
    emitter.speed = 0;
    emitter.gravity = 1;
    emitter.lifetime = 1;
    emitter.startSize = 1;
    emitter.endSize = 3;
    emitter.startColor = {1, 0, 0, 1};
    emitter.endColor = {0, 0, 1, 0};
    emitter.burst = 5;
    emitter.duration = 0.25f;
    emitter.Play();
    // The burst appears within Play itself, before any frame has run.
    ASSERT_EQ(emitter.particles().size(), 5u);
    run(0.5f);
    ASSERT_EQ(emitter.particles().size(), 5u);
    for (const Particle& p : emitter.particles()) {
        // Starting at rest, the fall is half g t squared: 0.5 * 9.81 * 0.25, about 1.23 m. Colour
        // and size are at the midpoint of their ranges, as age is half the lifetime.
        EXPECT_FLOAT_EQ(p.position.y, 10.0f - 0.5f * 9.81f * 0.25f);
        EXPECT_EQ(emitter.colorOf(p), glm::vec4(0.5f, 0, 0.5f, 0.5f));
        EXPECT_FLOAT_EQ(emitter.sizeOf(p) / p.sizeScale, 2.0f);
    }
    EXPECT_FALSE(emitter.isEmitting()); // a quarter second of emission is over
    run(0.5f);
    EXPECT_TRUE(emitter.particles().empty());
    EXPECT_FALSE(emitter.IsAlive());
}

TEST_F(ParticleTest, RateEmitsForTheDurationWithinTheCapAndTheCone) {
    struct Case {
        const char* name;
        float rate, duration;
        bool loop;
        int cap;
        std::size_t after1s;
    };
    // 16/s for 0.5 s gives 8; looping fills the whole second with 16; the cap stops that at 10.
    // The lifetime of 5 s means none expire before the count.
    const Case cases[] = {
        {"half a second at 16/s", 16, 0.5f, false, 100, 8},
        {"looping", 16, 0.5f, true, 100, 16},
        {"capped", 16, 0.5f, true, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The emitter is reused, so particles left from the previous case would be counted again.
        emitter.Clear();
        emitter.rate = c.rate;
        emitter.duration = c.duration;
        emitter.loop = c.loop;
        emitter.maxParticles = c.cap;
        emitter.lifetime = 5;
        emitter.speed = 2;
        emitter.spread = 10;
        emitter.Play();
        run(1.0f);
        EXPECT_EQ(emitter.particles().size(), c.after1s);
        for (const Particle& p : emitter.particles()) {
            // Upwards within 10 degrees, at the emitter's speed.
            EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
            // With a speed of 2, y / 2 is the cosine of the angle from vertical, at least about
            // 0.985 for 10 degrees.
            EXPECT_GT(p.velocity.y / 2.0f, std::cos(glm::radians(10.0f)) - 1e-4f);
        }
    }
}

} // namespace

/*
 * Runs bodies for a known number of 0.02 s steps and compares the result with motion worked out by
 * hand. A step changes the velocity first and then moves the body with the new velocity, which is
 * why distances come out slightly above the textbook formula. The tests cover gravity, kinematic
 * bodies, teleports, force modes, drag, frozen axes and resting contact. Others feed in bad
 * values, and expect one log line, a body or collider taken out of the simulation, and its return
 * once the value is put right.
 */
#include <cmath>

#include "PhysicsFixture.h"

using namespace talon;
using namespace talon::testing;

namespace {

struct RigidbodyTest : PhysicsTest {};

// Must equal the world's default gravity, since the tests compare against it without setting it.
constexpr float g = 9.81f;

} // namespace

TEST_F(RigidbodyTest, GravityOnAndOff) {
    GameObject& falling = object("falling", glm::vec3(0, 100, 0));
    box(falling);
    body(falling);
    GameObject& floating = object("floating", glm::vec3(5, 100, 0));
    box(floating);
    Rigidbody& floatBody = body(floating, false, false);
    steps(50); // one second
    float t = 1.0f;
    float fall = 100.0f - falling.transform().position().y;
    // In 50 steps the body falls g * 0.02² * (50 * 51 / 2) = 5.00, against 4.905 by the formula.
    // That is 2 % more, so the 3 % margin is needed.
    EXPECT_NEAR(fall, 0.5f * g * t * t, 0.03f * 0.5f * g * t * t);
    EXPECT_FLOAT_EQ(floating.transform().position().y, 100.0f);
    EXPECT_NEAR(falling.getComponent<Rigidbody>()->velocity().y, -g * t, 0.01f * g);

    // Switched on later, it starts falling from rest.
    floatBody.useGravity = true;
    steps(25);
    float t2 = 0.5f;
    // With fewer steps the excess grows: 25 of them give 1.275 against 1.226, or 4 %, hence the
    // wider 5 % here.
    EXPECT_NEAR(100.0f - floating.transform().position().y, 0.5f * g * t2 * t2, 0.05f * 0.5f * g * t2 * t2);

    world().setGravity(glm::vec3(0.0f));
    // By now the body falls at about 4.9. Turning gravity off must keep that speed, not stop the
    // body.
    glm::vec3 v = floatBody.velocity();
    steps(5);
    EXPECT_NEAR(floatBody.velocity().y, v.y, 1e-4f) << "no gravity, no drag: constant velocity";
}

// A kinematic body under a moving parent stays at its local pose, in the transform and
// in the simulation (rays meet it there).
TEST_F(RigidbodyTest, KinematicBodyFollowsAMovingParent) {
    GameObject& carrier = object("carrier", glm::vec3(0, 5, 0));
    GameObject& item = object("item", glm::vec3(0), &carrier.transform());
    item.transform().setLocalPosition(glm::vec3(2, 0, 0));
    box(item);
    Rigidbody& rb = body(item, true);
    for (int i = 1; i <= 20; ++i) {
        // Twenty turns of 9 degrees make half a circle, so the item is swung around the carrier as
        // well as carried along.
        carrier.transform().translate(glm::vec3(0.3f, 0.1f, 0), Space::World);
        carrier.transform().rotate(glm::vec3(0, 1, 0), 9.0f, Space::World);
        steps(1);
        glm::vec3 expected = carrier.transform().transformPoint(glm::vec3(2, 0, 0));
        ASSERT_LT(glm::length(item.transform().position() - expected), 1e-4f) << "step " << i;
        // The transform and the simulated body are checked apart, since one could lag a step
        // behind the other.
        ASSERT_LT(glm::length(rb.position() - expected), 1e-4f) << "step " << i;
        auto hit = Physics::Raycast(expected + glm::vec3(0, 10, 0), glm::vec3(0, -1, 0));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider.get(), item.getComponent<BoxCollider>());
        // The carrier turns about Y, so the box's top stays level, 0.5 above its centre.
        EXPECT_NEAR(hit->point.y, expected.y + 0.5f, 1e-3f);
    }
}

// A pose set on the transform teleports a dynamic body and keeps its velocity.
TEST_F(RigidbodyTest, TransformSetOnADynamicBodyTeleports) {
    GameObject& ball = object("ball", glm::vec3(0, 50, 0));
    sphere(ball);
    Rigidbody& rb = body(ball);
    steps(10);
    float vy = rb.velocity().y;
    ball.transform().setPosition(glm::vec3(30, 80, 0));
    steps(1);
    EXPECT_NEAR(ball.transform().position().x, 30.0f, 1e-4f);
    // After ten steps vy is about -1.96. The step after the move makes it -2.16 and lowers the
    // body by 0.043, to about 79.957. Had the move cleared the velocity, the drop would be just
    // 0.004.
    EXPECT_NEAR(ball.transform().position().y, 80.0f + (vy - g * 0.02f) * 0.02f, 1e-3f);
}

// Each force mode changes the velocity as its units say, over one 0.02 s step.
TEST_F(RigidbodyTest, ForceModesAndDrag) {
    struct Case {
        ForceMode mode;
        float expectedDv; // for 10 units along X on a 2 kg body
    };
    // For the 2 kg body these come to 0.1, 0.2, 5 and 10: the first and third divide by mass, the
    // first two multiply by the step time.
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        GameObject& go = object("b", glm::vec3(0, 10, 0));
        sphere(go);
        Rigidbody& rb = body(go, false, false);
        rb.mass = 2.0f;
        steps(1);
        rb.addForce(glm::vec3(10, 0, 0), c.mode);
        steps(1);
        EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f) << static_cast<int>(c.mode);
        steps(1);
        // A force that stayed on would double the first case to 0.2 in this second step.
        EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f) << "forces last one step";
        // Every case puts its sphere at the same spot, so one left behind would overlap the next
        // and push it.
        engine.destroyImmediate(go);
    }
    // Drag: the velocity is divided by (1 + drag * dt) each step.
    GameObject& go = object("dragged", glm::vec3(0, 10, 0));
    sphere(go);
    Rigidbody& rb = body(go, false, false);
    rb.drag = 1.0f;
    rb.setVelocity(glm::vec3(10, 0, 0));
    steps(50);
    // This gives 10 / 2.69 = 3.715. Smooth exponential decay would give 3.679, which is outside
    // the tolerance, so the check fixes the per-step formula.
    EXPECT_NEAR(rb.velocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.01f);
}

TEST_F(RigidbodyTest, ConstraintsFreezeAxes) {
    GameObject& bird = object("bird", glm::vec3(0, 10, 0));
    CapsuleCollider& cap = bird.addComponent<CapsuleCollider>();
    cap.direction = 2;
    Rigidbody& rb = body(bird);
    rb.setFreezeRotation(true);
    // Or-ing adds this axis and leaves constraints that are already set in place.
    rb.constraints |= RigidbodyConstraints::FreezePositionY;
    rb.setAngularVelocity(glm::vec3(1, 2, 3));
    rb.setVelocity(glm::vec3(1, 5, 0));
    steps(10);
    glm::quat q = bird.transform().rotation();
    // q and -q are the same rotation, so an unturned body may have w at 1 or -1.
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-5f);
    EXPECT_NEAR(bird.transform().position().y, 10.0f, 1e-4f);
    // X is left free: 1 unit per second over ten steps of 0.02 s is 0.2. Y holds against both
    // gravity and the upward 5 set above.
    EXPECT_NEAR(bird.transform().position().x, 0.2f, 1e-3f);
}

// Bad input is reported once and kept out; other bodies go on as before.
TEST_F(RigidbodyTest, BadInputIsLoggedOnceAndKeptOut) {
    enum class Fault { ZeroSizeBox, NanVelocity, NanPosition, BelowFloor };
    struct Case {
        const char* name;
        Fault fault;
        const char* line;
        float startY;
        // Not read for the zero-size box or the NaN position, so their 0 has no meaning.
        float stopsAbove; // where a body that is kept out stays
    };
    const Case cases[] = {
        {"zero-size box", Fault::ZeroSizeBox, "size must be positive", 100.0f, 0.0f},
        {"NaN velocity", Fault::NanVelocity, "velocity is not finite", 100.0f, 99.9f},
        {"NaN position", Fault::NanPosition, "transform is not finite", 100.0f, 0.0f},
        {"below the floor", Fault::BelowFloor, "fell below the floor", -998.0f, -1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts below look at the whole capture, so lines from the previous case must go.
        Log::capture().clear();
        GameObject& good = object("good", glm::vec3(0, 100, 0));
        box(good);
        body(good);
        GameObject& bad = object("bad", glm::vec3(10, c.startY, 0));
        BoxCollider& badBox = box(bad);
        Rigidbody& badBody = body(bad);
        // Both bodies fall normally first, so the fault reaches a body that is already being
        // simulated.
        steps(5);
        switch (c.fault) {
        case Fault::ZeroSizeBox:
            badBox.size = glm::vec3(1, 0, 1);
            break;
        case Fault::NanVelocity:
            badBody.setVelocity(glm::vec3(NAN, 0, 0));
            break;
        case Fault::NanPosition:
            bad.transform().setPosition(glm::vec3(10, NAN, 0));
            break;
        case Fault::BelowFloor:
            break; // the floor is at -1000
        }
        // With the five steps above this makes 50, one second, which the good body's free fall is
        // measured over.
        steps(45);
        EXPECT_EQ(Log::capture().count(c.line), 1u);
        EXPECT_TRUE(Log::capture().contains("'bad'"));
        float t = 1.0f;
        EXPECT_NEAR(100.0f - good.transform().position().y, 0.5f * g * t * t, 0.03f * 0.5f * g * t * t);
        EXPECT_NEAR(good.transform().position().x, 0.0f, 1e-5f);
        if (c.fault == Fault::ZeroSizeBox) {
            EXPECT_FALSE(badBox.inSimulation());
            EXPECT_FALSE(
                Physics::Raycast(bad.transform().position() + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0)));
            // Put right, it joins again.
            badBox.size = glm::vec3(1);
            steps(1);
            EXPECT_TRUE(badBox.inSimulation());
        } else {
            EXPECT_FALSE(badBody.inSimulation());
            // This case set the height itself to NaN, so there is none to compare.
            if (c.fault != Fault::NanPosition) {
                float y = bad.transform().position().y;
                // The NaN velocity arrives after five steps, at about 99.94. The low body is at
                // about -999.95 after 31 steps and the next would take it past -1000, so it must
                // keep its last pose above the floor.
                EXPECT_GT(y, c.stopsAbove) << "it stopped where it was";
                EXPECT_LT(y, c.stopsAbove + 0.5f);
            }
            // Placed again by game code, it rejoins from rest.
            bad.transform().setPosition(glm::vec3(10, 200, 0));
            steps(1);
            EXPECT_TRUE(badBody.inSimulation());
            // From rest one step gives -9.81 * 0.02 = -0.196. A speed kept from the earlier fall
            // would show here.
            EXPECT_NEAR(badBody.velocity().y, -g * 0.02f, 1e-3f);
        }
        // Counted again, because the return to the simulation must not repeat the report.
        EXPECT_EQ(Log::capture().count(c.line), 1u);
        engine.destroyImmediate(good);
        engine.destroyImmediate(bad);
    }
}

TEST_F(RigidbodyTest, StaticColliderWithANonFinitePoseIsLeftOutUntilPlacedAgain) {
    GameObject& wall = object("wall", glm::vec3(0, 0, 5));
    BoxCollider& wallBox = box(wall);
    GameObject& post = object("post", glm::vec3(3, 0, 5));
    box(post);
    steps(1);
    wall.transform().setPosition(glm::vec3(NAN, 0, 5));
    steps(20);
    EXPECT_EQ(Log::capture().count("'wall' is left out of the simulation: its transform is not finite"), 1u);
    EXPECT_FALSE(wallBox.inSimulation());
    // The ray runs along the line of both boxes. The wall would be met first, at x = -0.5, so
    // reaching the post shows that the wall is gone.
    auto hit = Physics::Raycast(glm::vec3(-5, 0, 5), glm::vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "post");
    wall.transform().setPosition(glm::vec3(0, 0, 5));
    steps(1);
    hit = Physics::Raycast(glm::vec3(-5, 0, 5), glm::vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &wallBox);
}

TEST_F(RigidbodyTest, BodiesRestOnBoxesAndTerrain) {
    // The heightfield starts at its object's position and extends 40 units in x and z, so this
    // offset puts the crate near the middle.
    GameObject& ground = object("ground", glm::vec3(-20, 0, -20));
    auto& terrain = ground.addComponent<TerrainCollider>();
    terrain.resolution = 33;
    terrain.size = glm::vec2(40.0f);
    terrain.amplitude = 3.0f;
    terrain.seed = 7;
    GameObject& crate = object("crate", glm::vec3(3, 10, 4));
    box(crate);
    body(crate);
    // Three seconds: falling 10 units takes about 1.4, and the rest lets the crate settle.
    steps(150);
    const Heightfield& f = terrain.heightfield();
    glm::vec3 p = crate.transform().position();
    // The ground is neither turned nor scaled, so subtracting its position is enough to get
    // heightfield coordinates.
    glm::vec3 local = p - ground.transform().position();
    // Resting on a slope: the lowest corner touches, so the centre is within a box of the surface.
    float surface = f.heightAt(local.x, local.z);
    EXPECT_GT(p.y, surface);
    EXPECT_LT(p.y, surface + 1.0f);
}

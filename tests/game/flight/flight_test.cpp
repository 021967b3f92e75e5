// The bird's flight driven headless through the engine: a flat ground (or a high
// platform), the Bird template, and the scripted input source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/flight/FlightController.h"
#include "game/flight/FlightInputController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {
namespace {

Json groundBox() {
    return Json::parse(R"({"name": "Ground", "localPosition": [0, -0.5, 0],
                           "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]})");
}

Json birdAt(glm::vec3 p) {
    Json b = {{"template", "Bird"}, {"name", "Bird"}, {"localPosition", {p.x, p.y, p.z}}};
    return b;
}

class FlightTest : public ::testing::Test {
  protected:
    Runtime rt{RuntimeOptions::forTests()};

    void load(std::vector<Json> objects) {
        Json doc = {{"name", "FlightTest"}, {"objects", objects}};
        ASSERT_TRUE(rt.engine().scenes().loadSceneFromJson(doc, "FlightTest"));
        ASSERT_EQ(rt.engine().scenes().lastLoadErrors(), 0u);
        bird = rt.engine().findByName("Bird");
        ASSERT_NE(bird, nullptr);
        ASSERT_NE(bird->getComponent<FlightController>(), nullptr);
    }
    // The bird standing on flat ground, settled.
    void standOnGround() {
        load({groundBox(), birdAt({0, 0.3f, 0})});
        rt.step(30);
    }
    // The bird flying level at a height, as after a take-off.
    void flyAt(float height, bool withGround = true, std::vector<Json> objects = {}) {
        if (withGround) objects.push_back(groundBox());
        objects.push_back(birdAt({0, height, 0}));
        load(objects);
        rt.step(1); // first frames: references found, ins set
        fc().isFlying = true;
        fc().soaring = false;
        fc().isGrounded = false;
        fc().forwardSpeed = 0.0f;
        body().useGravity = false;
        body().setVelocity({0, 0, 0});
        anim().applyRootMotion = false;
        anim().Play("Hover");
        anim().SetBool("Landing", false);
        anim().SetBool("IsSoaring", false);
    }
    // A pick-up or a drop hands the bird back as the interaction code does: both
    // components off for a while, then on with neither flying nor grounded set.
    void handBack() {
        fc().setEnabled(false);
        input().setEnabled(false);
        rt.step(10);
        fc().setEnabled(true);
        input().setEnabled(true);
        fc().isGrounded = false;
        fc().isFlying = false;
    }

    FlightController& fc() { return *bird->getComponent<FlightController>(); }
    FlightInputController& input() { return *bird->getComponent<FlightInputController>(); }
    Rigidbody& body() { return *bird->getComponent<Rigidbody>(); }
    Animator& anim() { return *bird->getComponent<Animator>(); }
    ScriptedInputSource& script() { return rt.engine().system<InputSystem>().scripted(); }
    glm::vec3 pos() { return bird->transform().position(); }
    float dt() const { return rt.dt(); }

    // Steps until the condition holds after a frame; the number of frames, or -1.
    int stepUntil(const std::function<bool()>& cond, int maxFrames) {
        for (int i = 1; i <= maxFrames; ++i) {
            rt.step(1);
            if (cond()) return i;
        }
        return -1;
    }

    GameObject* bird = nullptr;
};

// ---------------------------------------------------------------- take-off and landing

TEST_F(FlightTest, JumpTakesOffThroughTakeOffHoverOnceAndHover) {
    standOnGround();
    EXPECT_TRUE(fc().isGrounded);
    EXPECT_FALSE(fc().isFlying);
    EXPECT_TRUE(body().useGravity);
    EXPECT_EQ(FlightController::ins.get(), &fc());
    float groundY = pos().y;

    script().buttonTap("Jump");
    rt.step(1);
    EXPECT_TRUE(fc().soaring);
    EXPECT_FALSE(fc().isGrounded);
    EXPECT_FALSE(fc().isFlying);
    EXPECT_FALSE(body().useGravity);
    EXPECT_TRUE(anim().GetBool("IsSoaring"));
    EXPECT_FALSE(anim().GetBool("Landing"));

    std::vector<std::string> clips;
    float speedInHoverOnce = -1.0f;
    bool rootMotionInHoverOnce = true;
    int frames = stepUntil(
        [&] {
            std::string c = anim().currentClipName();
            if (clips.empty() || clips.back() != c) clips.push_back(c);
            if (c == "HoverOnce") {
                speedInHoverOnce = fc().forwardSpeed;
                rootMotionInHoverOnce = anim().applyRootMotion;
            }
            return c == "Hover" && !fc().soaring;
        },
        600);
    ASSERT_GT(frames, 0) << "never reached Hover";
    EXPECT_EQ(clips, (std::vector<std::string>{"TakeOff", "HoverOnce", "Hover"}));
    EXPECT_FLOAT_EQ(speedInHoverOnce, fc().meanForwardSpeed);
    EXPECT_FALSE(rootMotionInHoverOnce);
    EXPECT_FALSE(anim().GetBool("IsSoaring"));
    EXPECT_TRUE(fc().isFlying);

    // The take-off lifted it out of the ground ray's reach: it stays up and flies on.
    EXPECT_GT(pos().y - groundY, fc().groundCheckDistance - fc().groundedCheckOffset);
    rt.step(120);
    EXPECT_TRUE(fc().isFlying);
    EXPECT_FALSE(fc().isGrounded);
    EXPECT_FALSE(body().useGravity);
    EXPECT_EQ(anim().currentClipName(), "Hover");

    // Jump in the air does nothing: a take-off starts only from the ground.
    script().buttonTap("Jump");
    rt.step(2);
    EXPECT_FALSE(fc().soaring);
    EXPECT_FALSE(anim().GetBool("IsSoaring"));
}

TEST_F(FlightTest, TakeOffUnderAGroundRayThatAlwaysHits) {
    // With a ray long enough to reach the ground throughout, only the "HoverOnce" clip
    // starts the flight, and "Hover" ending the take-off lets the bird land again.
    standOnGround();
    fc().groundCheckDistance = 100.0f;
    script().buttonTap("Jump");
    rt.step(1);
    ASSERT_TRUE(fc().soaring);
    int toHoverOnce = stepUntil([&] { return fc().isFlying; }, 600);
    ASSERT_GT(toHoverOnce, 0);
    EXPECT_EQ(anim().currentClipName(), "HoverOnce");
    EXPECT_FLOAT_EQ(fc().forwardSpeed, fc().meanForwardSpeed);
    EXPECT_TRUE(fc().soaring); // no landing while the take-off runs
    ASSERT_GT(stepUntil([&] { return !fc().soaring; }, 600), 0);
    // "Hover" ended the take-off and the landing came in the same frame.
    EXPECT_EQ(anim().currentClipName(), "Land");
    EXPECT_FALSE(fc().isFlying);
    EXPECT_TRUE(fc().isGrounded);
    EXPECT_TRUE(body().useGravity);
    EXPECT_TRUE(anim().GetBool("Landing"));
}

TEST_F(FlightTest, JumpTakesOffFromEveryRestingPose) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"standing", [&] { standOnGround(); }},
        {"crouching",
         [&] {
             standOnGround();
             script().keyDown(KeyCode::C);
             rt.step(5);
             ASSERT_EQ(anim().currentStateName(), "Crouch");
         }},
        {"sitting",
         [&] {
             standOnGround();
             fc().SitDown();
             ASSERT_GT(stepUntil([&] { return anim().currentStateName() == "Sit"; }, 300), 0);
         }},
        {"lying down",
         [&] {
             standOnGround();
             script().keyTap(KeyCode::K);
             ASSERT_GT(stepUntil([&] { return anim().currentStateName() == "Lying"; }, 300), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fc().isGrounded);
        float y = pos().y;
        script().buttonTap("Jump");
        EXPECT_GT(stepUntil([&] { return fc().isFlying && !fc().soaring; }, 600), 0);
        EXPECT_EQ(anim().currentClipName(), "Hover");
        EXPECT_FALSE(body().useGravity);
        EXPECT_GT(pos().y, y + 1.0f);
        script().keyUp(KeyCode::C);
        rt.step(1);
    }
}

TEST_F(FlightTest, DescendingToTheGroundLands) {
    flyAt(8.0f);
    script().keyDown(KeyCode::N);
    int frames = stepUntil([&] { return !fc().isFlying; }, 600);
    ASSERT_GT(frames, 0);
    script().keyUp(KeyCode::N);
    // Landing: gravity and root motion on, "Landing" set, grounded once the ray hits.
    EXPECT_TRUE(fc().isGrounded);
    EXPECT_TRUE(body().useGravity);
    EXPECT_TRUE(anim().applyRootMotion);
    EXPECT_TRUE(anim().GetBool("Landing"));
    EXPECT_LE(pos().y, fc().groundCheckDistance - fc().groundedCheckOffset + 0.05f);

    // It settles on the ground through the landing clip and can take off again.
    ASSERT_GT(stepUntil([&] { return anim().currentClipName() == "Idle"; }, 300), 0);
    rt.step(30);
    EXPECT_NEAR(pos().y, 0.3f, 0.1f);
    EXPECT_TRUE(fc().isGrounded);
    script().buttonTap("Jump");
    rt.step(1);
    EXPECT_TRUE(fc().soaring);
}

TEST_F(FlightTest, ADescentLandingLeavesTheBirdOnItsFeetAndGently) {
    // The descend key also fires "SitDown"; pressed in the air, it must not make the
    // bird sit down when it touches the ground.
    flyAt(8.0f);
    script().keyDown(KeyCode::N);
    ASSERT_GT(stepUntil([&] { return !fc().isFlying; }, 600), 0);
    script().keyUp(KeyCode::N);
    float impact = 0.0f; // the fastest fall in the last metre above the ground
    std::vector<std::string> states;
    int frames = stepUntil(
        [&] {
            if (pos().y < 1.3f) impact = std::max(impact, -body().velocity().y);
            std::string st = anim().currentStateName();
            if (states.empty() || states.back() != st) states.push_back(st);
            return st == "Grounded" && body().velocity().y > -0.05f;
        },
        300);
    ASSERT_GT(frames, 0);
    rt.step(60);
    EXPECT_EQ(anim().currentStateName(), "Grounded");
    EXPECT_EQ(std::count(states.begin(), states.end(), "SitDown"), 0);
    // It glides down instead of dropping the height of the ray onto the ground.
    EXPECT_LT(impact, 5.0f);
    // The stick walks it at once.
    float z = pos().z;
    script().setAxis("Vertical", 1.0f);
    rt.step(60);
    EXPECT_EQ(anim().currentStateName(), "Walk");
    EXPECT_GT(pos().z, z + 0.5f);
    script().setAxis("Vertical", 0.0f);
}

TEST_F(FlightTest, LevelFlightAfterTakeOffClearsGroundThatRises) {
    // Flat ground, then 2 m higher ground for 300 m ahead.
    load({groundBox(), Json::parse(R"({"name": "Rise", "localPosition": [0, 1, 180],
                          "components": [{"type": "BoxCollider", "size": [60, 2, 300]}]})"),
          birdAt({0, 0.3f, 0})});
    rt.step(30);
    script().buttonTap("Jump");
    ASSERT_GT(stepUntil([&] { return fc().isFlying && !fc().soaring; }, 600), 0);
    script().setAxis("Vertical", 1.0f);
    ASSERT_GT(stepUntil([&] { return pos().z > 250.0f || !fc().isFlying; }, 60 * 120), 0);
    EXPECT_TRUE(fc().isFlying) << "landed at z " << pos().z;
    EXPECT_FALSE(fc().isGrounded);
    script().setAxis("Vertical", 0.0f);
}

TEST_F(FlightTest, TriggerVolumesAreNotGround) {
    // An ally's touch volume reaches up under a bird flying with no ground below.
    Json ally = Json::parse(R"({"name": "Ally", "tag": "Ally", "localPosition": [0, 0, 0],
                                "components": [{"type": "BoxCollider", "size": [6, 6, 6], "isTrigger": true}]})");
    load({ally, birdAt({0, 4, 0})});
    rt.step(1);
    fc().isFlying = true;
    fc().isGrounded = false;
    body().useGravity = false;
    anim().applyRootMotion = false;
    anim().Play("Hover");
    int landedFrames = 0;
    for (int i = 0; i < 60; ++i) {
        rt.step(1);
        landedFrames += !fc().isFlying || fc().isGrounded || anim().GetBool("Landing");
    }
    EXPECT_EQ(landedFrames, 0);
    EXPECT_NEAR(pos().y, 4.0f, 0.05f);
}

TEST_F(FlightTest, CarryingBirdDoesNotLandOverLowGround) {
    struct Case {
        bool picked;
        bool lands;
    };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.picked ? "carrying" : "not carrying");
        flyAt(2.0f); // the ground ray hits from the first frame
        fc().Picked = c.picked;
        rt.step(90);
        EXPECT_EQ(fc().isFlying, !c.lands);
        EXPECT_EQ(fc().isGrounded, c.lands);
        EXPECT_EQ(body().useGravity, c.lands);
        EXPECT_EQ(anim().GetBool("Landing"), c.lands);
        if (!c.lands) EXPECT_NEAR(pos().y, 2.0f, 0.05f); // keeps its height with no climb or descend key
    }
}

TEST_F(FlightTest, CarryingBirdHandedBackLowFliesOn) {
    // A pick-up (or the special attack's carry) switches both components off, then
    // hands the bird back with neither flying nor grounded set, low over the ground.
    // The carry may have begun in the air or standing on the ground (root motion on).
    for (bool fromGround : {false, true}) {
        SCOPED_TRACE(fromGround ? "from the ground" : "from the air");
        if (fromGround)
            standOnGround();
        else
            flyAt(2.0f);
        float height = pos().y;
        fc().Picked = true;
        handBack();
        rt.step(2);
        EXPECT_TRUE(fc().isFlying);
        EXPECT_FALSE(fc().isGrounded);
        EXPECT_FALSE(body().useGravity);
        EXPECT_FALSE(anim().applyRootMotion);
        script().setAxis("Vertical", 1.0f);
        float z = pos().z;
        rt.step(60);
        EXPECT_GT(pos().z, z + 0.3f); // steerable again, at its flight speed
        // The body flies at the speed of the frame before (it changes after the velocity is set).
        EXPECT_NEAR(body().velocity().z, fc().forwardSpeed, fc().acceleration * dt() + 0.02f);
        EXPECT_NEAR(pos().y, height, 0.05f);
        script().setAxis("Vertical", 0.0f);
    }
}

TEST_F(FlightTest, AfterACarrySteeringReturnsAndTheBirdCanLand) {
    auto handBackPicked = [&](bool picked) {
        fc().Picked = picked;
        anim().SetBool("Picked", picked);
        handBack();
    };
    struct Case {
        const char* name;
        float vertical; // stick held through the carry and after it
        float dropHeight;
    };
    const Case cases[] = {
        {"dropped high, stick forward", 1.0f, 20.0f},
        {"dropped high, stick released", 0.0f, 20.0f},
        {"dropped low", 0.0f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flyAt(20.0f);
        script().setAxis("Vertical", c.vertical);
        handBackPicked(true);
        rt.step(30);
        EXPECT_TRUE(fc().isFlying);
        EXPECT_FALSE(fc().soaring) << "still taking off in " << anim().currentClipName();
        // Carrying, it goes down to the drop height without landing.
        script().keyDown(KeyCode::N);
        ASSERT_GT(stepUntil([&] { return pos().y <= c.dropHeight; }, 1200), 0);
        script().keyUp(KeyCode::N);
        EXPECT_TRUE(fc().isFlying);
        handBackPicked(false);
        rt.step(5);
        if (c.dropHeight < fc().groundCheckDistance - fc().groundedCheckOffset) {
            // Low: it lands, and the stick walks it.
            ASSERT_GT(stepUntil([&] { return anim().currentStateName() == "Grounded"; }, 300), 0);
            float z = pos().z;
            script().setAxis("Vertical", 1.0f);
            rt.step(60);
            EXPECT_GT(pos().z, z + 0.5f);
        } else {
            // High: it steers, and descending lands it.
            EXPECT_TRUE(fc().isFlying);
            float yaw = bird->transform().eulerAngles().y;
            script().setAxis("Horizontal", 1.0f);
            rt.step(30);
            script().setAxis("Horizontal", 0.0f);
            EXPECT_GT(std::abs(bird->transform().eulerAngles().y - yaw), 5.0f);
            script().keyDown(KeyCode::N);
            EXPECT_GT(stepUntil([&] { return fc().isGrounded && !fc().isFlying; }, 1200), 0);
            script().keyUp(KeyCode::N);
        }
        script().setAxis("Vertical", 0.0f);
        rt.step(1);
    }
}

TEST_F(FlightTest, WalkingOffALedgeStartsFlight) {
    // A 1 m platform, 20 m above open air.
    load({Json::parse(R"({"name": "Ledge", "localPosition": [0, 19.5, 0],
                          "components": [{"type": "BoxCollider", "size": [2, 1, 2]}]})"),
          birdAt({0, 20.3f, 0})});
    rt.step(30);
    ASSERT_TRUE(fc().isGrounded);
    ASSERT_FALSE(fc().isFlying);
    script().setAxis("Vertical", 1.0f); // walks forward by root motion
    int frames = stepUntil([&] { return fc().isFlying; }, 300);
    ASSERT_GT(frames, 0) << "never left the ledge";
    script().setAxis("Vertical", 0.0f);
    EXPECT_GT(pos().z, 0.5f);
    EXPECT_TRUE(fc().soaring);
    EXPECT_FALSE(fc().isGrounded);
    EXPECT_FALSE(body().useGravity);
    EXPECT_TRUE(anim().GetBool("IsSoaring"));
    EXPECT_FALSE(anim().GetBool("Landing"));
    // The take-off animation then ends the soaring as usual.
    ASSERT_GT(stepUntil([&] { return !fc().soaring; }, 600), 0);
    EXPECT_EQ(anim().currentClipName(), "Hover");
    EXPECT_TRUE(fc().isFlying);
}

TEST_F(FlightTest, APanelThatTakesTheControlsStopsAWalkingBird) {
    standOnGround();
    script().setAxis("Vertical", 1.0f);
    rt.step(60);
    ASSERT_GT(pos().z, 0.3f) << "the bird should be walking";
    // A shop or seller panel disables the controller while the stick is still held.
    fc().setEnabled(false);
    script().setAxis("Vertical", 0.0f);
    rt.step(10);
    glm::vec3 at = pos();
    rt.step(300);
    EXPECT_LT(glm::length(glm::vec2(pos().x - at.x, pos().z - at.z)), 0.05f);
    EXPECT_EQ(anim().GetFloat("Forward"), 0.0f);
}

// ---------------------------------------------------------------- cruising speed

TEST_F(FlightTest, ForwardInputAcceleratesUpToTheMaximumAndBrakingStopsAtZero) {
    flyAt(30.0f, false);
    fc().forwardSpeed = fc().meanForwardSpeed;
    script().setAxis("Vertical", 1.0f);
    // The axis is read in the first physics step after its report.
    ASSERT_GT(stepUntil([&] { return fc().forwardAcceleration == 1.0f; }, 5), 0);
    float before = fc().forwardSpeed;
    rt.step(1);
    EXPECT_NEAR(fc().forwardSpeed - before, fc().acceleration * dt(), 1e-3f);
    rt.stepSeconds(fc().maxForwardSpeed / fc().acceleration + 0.5);
    EXPECT_FLOAT_EQ(fc().forwardSpeed, fc().maxForwardSpeed);
    // The body moves along the bird's forward axis at that speed, level.
    glm::vec3 v = body().velocity();
    EXPECT_NEAR(v.z, fc().maxForwardSpeed, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(anim().GetFloat("Forward"), 1.0f);

    // Holding back brakes to a hover (the pull up to cruising is weaker than the brake).
    script().setAxis("Vertical", -1.0f);
    ASSERT_GT(stepUntil([&] { return fc().forwardSpeed == 0.0f; }, 60 * 20), 0);
    rt.step(30);
    EXPECT_FLOAT_EQ(fc().forwardSpeed, 0.0f); // never flies backwards
    EXPECT_NEAR(body().velocity().z, 0.0f, 1e-4f);
}

TEST_F(FlightTest, ABirdDrivenIntoAnObstacleAtASlantSlidesAlongIt) {
    // Nearly head-on, where a gripping body sticks for as long as forward is held: a
    // tree crown as the play scene's (its axis 5 degrees off the bird's line) and a
    // wall turned 10 degrees across the bird's way.
    struct Case {
        const char* name;
        const char* obstacle;
    } cases[] = {
        {"crown", R"({"name": "Crown", "localPosition": [0.33, 30, 8],
                      "components": [{"type": "CapsuleCollider", "radius": 3.45, "height": 10.7}]})"},
        {"wall", R"({"name": "Wall", "localPosition": [0, 30, 8], "localRotation": [0, 10, 0],
                     "components": [{"type": "BoxCollider", "size": [80, 20, 1]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flyAt(30.0f, false, {Json::parse(c.obstacle)});
        fc().forwardSpeed = fc().meanForwardSpeed;
        script().setAxis("Vertical", 1.0f);
        rt.stepSeconds(1.0); // into the obstacle
        for (int second = 0; second < 5; ++second) {
            glm::vec3 from = pos();
            rt.stepSeconds(1.0);
            EXPECT_GT(glm::distance(pos(), from), 1.0f) << "second " << second << " at z " << pos().z;
            EXPECT_TRUE(fc().isFlying);
        }
        if (std::string(c.name) == "crown") EXPECT_GT(pos().z, 12.0f) << "not past the crown";
        script().setAxis("Vertical", 0.0f);
    }
}

TEST_F(FlightTest, WithoutForwardInputTheBirdKeepsAtLeastTheCruisingSpeed) {
    // Above cruising it sheds speed down to cruising; below it (after braking) it keeps
    // what it has and is pulled up towards cruising at the damping rate.
    struct Case {
        float speedDumpingTime;
        float start;
    };
    for (Case c : {Case{0.1f, 3.0f}, Case{0.1f, 1.5f}, Case{0.1f, 1.0f}, Case{0.1f, 0.0f}, Case{30.0f, 0.0f},
                   Case{30.0f, 3.0f}}) {
        SCOPED_TRACE(testing::Message() << "rate " << c.speedDumpingTime << ", from " << c.start);
        flyAt(30.0f, false);
        fc().speedDumpingTime = c.speedDumpingTime;
        fc().forwardSpeed = c.start;
        const float mean = fc().meanForwardSpeed;
        const float floor = std::min(c.start, mean);
        float lowest = c.start;
        const int frames = static_cast<int>(std::lround(6.0 / dt()));
        for (int i = 0; i < frames; ++i) {
            rt.step(1);
            lowest = std::min(lowest, fc().forwardSpeed);
        }
        EXPECT_GE(lowest, floor - 1e-4f);
        // Continuous form of the pull up: mean - (mean - s0) e^(-k t), from min(s0, mean).
        float expected = mean - (mean - floor) * std::exp(-c.speedDumpingTime * 6.0f);
        EXPECT_NEAR(fc().forwardSpeed, expected, 0.01f);
        EXPECT_LE(fc().forwardSpeed, std::max(c.start, mean) + 1e-4f);
        glm::vec3 v = body().velocity();
        EXPECT_NEAR(v.z, fc().forwardSpeed, 0.02f); // the body flies at that speed
    }
}

TEST_F(FlightTest, RunKeyDoublesTheForwardParameterAndAlsoFiresRebirth) {
    flyAt(30.0f, false);
    script().setAxis("Vertical", 0.5f);
    rt.step(2);
    EXPECT_FLOAT_EQ(anim().GetFloat("Forward"), 0.5f);
    script().keyDown(KeyCode::R);
    rt.step(1);
    EXPECT_FLOAT_EQ(fc().runSpeed, 2.0f);
    EXPECT_TRUE(anim().GetTrigger("Rebirth")); // nothing in the air consumes it
    rt.step(1);
    EXPECT_FLOAT_EQ(anim().GetFloat("Forward"), 1.0f);
    script().keyUp(KeyCode::R);
    rt.step(2);
    EXPECT_FLOAT_EQ(fc().runSpeed, 1.0f);
    EXPECT_FLOAT_EQ(anim().GetFloat("Forward"), 0.5f);
}

// ---------------------------------------------------------------- vertical gate

TEST_F(FlightTest, ClimbAndDescendMoveOnlyWhileTheirGateKeyIsHeld) {
    struct Case {
        const char* name;
        int key;            // held for the whole case; 0 for none
        float vertical;     // forward axis
        float presetUpDown; // upDown before the case
        int expectSign;     // of the height change
    };
    const Case cases[] = {
        {"no key keeps height whatever upDown is", 0, 0.5f, 0.9f, 0},
        {"no key, negative upDown", 0, 0.5f, -0.9f, 0},
        {"U climbs", KeyCode::U, 0.5f, 0.0f, +1},
        {"U while braking does not climb", KeyCode::U, -1.0f, 0.0f, 0},
        {"N descends", KeyCode::N, 0.5f, 0.0f, -1},
        {"N with upDown already negative descends", KeyCode::N, 0.5f, -0.5f, -1},
        {"N while braking descends", KeyCode::N, -1.0f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flyAt(30.0f, false);
        script().setAxis("Vertical", c.vertical);
        rt.step(1);
        fc().upDown = c.presetUpDown;
        if (c.key) script().keyDown(c.key);
        float y = pos().y;
        rt.step(60);
        float dy = pos().y - y;
        if (c.expectSign == 0)
            EXPECT_NEAR(dy, 0.0f, 1e-3f);
        else
            EXPECT_GT(dy * static_cast<float>(c.expectSign), 0.5f);
        EXPECT_GE(fc().upDown, -1.0f);
        EXPECT_LE(fc().upDown, 1.0f);
        if (c.key) script().keyUp(c.key);
        rt.step(1);
    }
}

TEST_F(FlightTest, ReleasingTheClimbKeyStopsRisingAtOnce) {
    flyAt(30.0f, false);
    script().keyDown(KeyCode::U);
    rt.step(30);
    EXPECT_TRUE(fc().upFly);
    EXPECT_GT(body().velocity().y, 1.0f);
    script().keyUp(KeyCode::U);
    rt.step(2); // a key still counts as held in the frame it goes up
    EXPECT_FALSE(fc().upFly);
    EXPECT_GT(fc().upDown, 0.5f);                  // decays only gradually...
    EXPECT_NEAR(body().velocity().y, 0.0f, 1e-4f); // ...but the gate is shut
    float y = pos().y;
    rt.step(30);
    EXPECT_NEAR(pos().y, y, 1e-3f);
}

// ---------------------------------------------------------------- turning

TEST_F(FlightTest, HorizontalAxisTurnsAboutTheVerticalAndKeepsTheBirdLevel) {
    flyAt(30.0f, false);
    fc().forwardSpeed = 0.0f;
    fc().meanForwardSpeed = 0.0f; // no cruising speed to pull it along
    glm::vec3 start = pos();
    script().setAxis("Horizontal", 1.0f);
    rt.step(2);
    EXPECT_FLOAT_EQ(fc().yawVelocity, 0.25f);
    EXPECT_FLOAT_EQ(anim().GetFloat("Turn"), 0.25f);
    float yaw0 = bird->transform().eulerAngles().y;
    rt.step(60); // one second at 0.25 x turnSpeed degrees per second
    glm::vec3 e = bird->transform().eulerAngles();
    EXPECT_NEAR(e.y - yaw0, 0.25f * fc().turnSpeed, 0.5f);
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    // It turns in place about its own position, and flies off along its new heading.
    EXPECT_NEAR(pos().x, start.x, 0.05f);
    script().setAxis("Horizontal", 0.0f);
    script().setAxis("Vertical", 1.0f);
    rt.step(3);
    glm::vec3 v = body().velocity();
    glm::vec3 f = bird->transform().forward();
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(v.x, 0, v.z)), f), 1.0f, 1e-3f);
    EXPECT_GT(v.x, 0.0f);
}

// ---------------------------------------------------------------- input mapping and switches
TEST_F(FlightTest, OnScreenControlsTakeOffSteerAndClimb) {
    standOnGround();
    rt.engine().system<InputSystem>().setTouchControls(true);
    glm::vec2 screen(static_cast<float>(rt.screenWidth()), static_cast<float>(rt.screenHeight()));
    auto control = [&](std::string_view name) {
        for (const auto& c : InputMap::controls())
            if (c.name == name) return 0.5f * (c.low(screen) + c.high(screen));
        ADD_FAILURE() << "no control " << name;
        return glm::vec2(0.0f);
    };

    script().touchTap(control("JumpButton"), 1);
    rt.step(2);
    EXPECT_TRUE(fc().soaring);
    ASSERT_GT(stepUntil([&] { return fc().isFlying && !fc().soaring; }, 600), 0);

    // Stick pushed fully forward, and the climb button held with another finger.
    glm::vec2 stick = control("Joystick");
    script().touch(stick, TouchPhase::Began, 2);
    script().touch(control("ClimbButton"), TouchPhase::Began, 3);
    rt.step(1);
    glm::vec3 start = pos();
    for (int i = 0; i < 90; ++i) {
        script().touch(stick - glm::vec2(0.0f, InputMap::joystickRadius), TouchPhase::Moved, 2);
        rt.step(1);
    }
    EXPECT_FLOAT_EQ(fc().forwardAcceleration, 1.0f);
    EXPECT_TRUE(fc().upFly);
    EXPECT_GT(pos().y, start.y + 1.0f);
    EXPECT_GT(glm::length(glm::vec2(pos().x - start.x, pos().z - start.z)), 1.0f);

    // Lifting both fingers: no more climbing, no more forward input.
    script().touch(stick, TouchPhase::Ended, 2);
    script().touch(control("ClimbButton"), TouchPhase::Ended, 3);
    rt.step(3);
    EXPECT_FALSE(fc().upFly);
    EXPECT_FLOAT_EQ(fc().forwardAcceleration, 0.0f);
    EXPECT_NEAR(body().velocity().y, 0.0f, 1e-4f);
}

TEST_F(FlightTest, KeysAndButtonsFireTheirAnimatorTriggersOncePerPress) {
    // A controller with the parameters and no transitions keeps every trigger set.
    Json params = Json::array();
    const char* triggers[] = {"Attack", "Attack2", "JumpLeftFoot", "Hit",       "SitDown", "StandUp",
                              "Down",   "Rebirth", "Grooming",     "Grooming2", "Call",    "Eat"};
    for (const char* t : triggers)
        params.push_back({{"name", t}, {"type", "trigger"}});
    for (const char* f : {"Forward", "Turn", "UpDown", "UpVelocity"})
        params.push_back({{"name", f}, {"type", "float"}});
    for (const char* b : {"IsSoaring", "Landing", "Crouch"})
        params.push_back({{"name", b}, {"type", "bool"}});
    ASSERT_TRUE(AnimatorController::add("FlightParamsOnly",
                                        {{"parameters", params}, {"states", {{{"name", "Still"}}}}}));
    standOnGround();
    anim().controller = "FlightParamsOnly";

    struct Case {
        int key; // 0: a button
        const char* button;
        const char* trigger;
    };
    const Case cases[] = {
        {KeyCode::J, nullptr, "JumpLeftFoot"},
        {KeyCode::H, nullptr, "Hit"},
        {KeyCode::N, nullptr, "SitDown"},
        {KeyCode::U, nullptr, "StandUp"},
        {KeyCode::K, nullptr, "Down"},
        {KeyCode::R, nullptr, "Rebirth"},
        {KeyCode::G, nullptr, "Grooming"},
        {KeyCode::T, nullptr, "Grooming2"},
        {KeyCode::V, nullptr, "Call"},
        {0, "Fire1", "Attack"},
        {0, "Fire2", "Attack2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        for (const char* t : triggers)
            anim().ResetTrigger(t);
        if (c.key)
            script().keyDown(c.key);
        else
            script().buttonDown(c.button);
        rt.step(1);
        for (const char* t : triggers)
            EXPECT_EQ(anim().GetTrigger(t), std::string(t) == c.trigger) << t;
        // Held on: no second firing.
        anim().ResetTrigger(c.trigger);
        rt.step(3);
        EXPECT_FALSE(anim().GetTrigger(c.trigger));
        if (c.key)
            script().keyUp(c.key);
        else
            script().buttonUp(c.button);
        rt.step(1);
    }

    script().keyDown(KeyCode::C);
    rt.step(1);
    EXPECT_TRUE(anim().GetBool("Crouch"));
    script().keyUp(KeyCode::C);
    rt.step(1);
    EXPECT_FALSE(anim().GetBool("Crouch"));
}

TEST_F(FlightTest, TheBirdControllerPlaysEachActionAndReturns) {
    standOnGround();
    struct Case {
        void (FlightController::*op)();
        const char* state;
        const char* back;
    };
    const Case ground[] = {
        {&FlightController::Attack, "Attack", "Grounded"},
        {&FlightController::Attack2, "Attack2", "Grounded"},
        {&FlightController::Jump, "Jump", "Grounded"},
        {&FlightController::Hit, "Hit", "Grounded"},
        {&FlightController::Grooming, "Grooming", "Grounded"},
        {&FlightController::TailGrooming, "Grooming2", "Grounded"},
        {&FlightController::Call, "Call", "Grounded"},
        {&FlightController::Eat, "Eat", "Grounded"},
        {&FlightController::SitDown, "SitDown", "Sit"},
        {&FlightController::StandUp, "StandUp", "Grounded"},
        {&FlightController::Down, "Down", "Lying"},
        {&FlightController::Rebirth, "Rebirth", "Grounded"},
    };
    for (const Case& c : ground) {
        SCOPED_TRACE(c.state);
        (fc().*c.op)();
        rt.step(1);
        EXPECT_EQ(anim().currentStateName(), c.state);
        EXPECT_GT(stepUntil([&] { return anim().currentStateName() == c.back; }, 600), 0);
    }
    // In the air the attacks have their own states and return to hovering.
    flyAt(30.0f, false);
    rt.step(1);
    for (auto op : {&FlightController::Attack, &FlightController::Attack2}) {
        (fc().*op)();
        rt.step(1);
        EXPECT_NE(anim().currentStateName(), "Hover");
        EXPECT_GT(stepUntil([&] { return anim().currentStateName() == "Hover"; }, 600), 0);
        EXPECT_TRUE(fc().isFlying);
    }
}

TEST_F(FlightTest, SwitchedOffComponentsIgnoreInputWhileTheBodyMovesOn) {
    flyAt(30.0f, false);
    script().setAxis("Vertical", 1.0f);
    rt.stepSeconds(1.0);
    glm::vec3 v = body().velocity();
    ASSERT_GT(v.z, 1.0f);
    fc().setEnabled(false);
    input().setEnabled(false);
    float speed = fc().forwardSpeed;
    script().setAxis("Horizontal", 1.0f);
    script().keyDown(KeyCode::U);
    script().buttonTap("Fire1");
    float z = pos().z;
    rt.step(30);
    EXPECT_FLOAT_EQ(fc().forwardSpeed, speed);
    EXPECT_FLOAT_EQ(fc().yawVelocity, 0.0f);
    EXPECT_FLOAT_EQ(fc().upDown, 0.0f);
    EXPECT_FALSE(anim().GetTrigger("Attack"));
    EXPECT_NEAR(bird->transform().eulerAngles().y, 0.0f, 1e-3f);
    EXPECT_NEAR(pos().z - z, v.z * 30 * dt(), 0.05f); // coasting on its last velocity
}

TEST_F(FlightTest, InsIsTheLastStartedControllerAndEmptiesWhenItGoes) {
    load({groundBox(), birdAt({0, 0.3f, 0}), birdAt({5, 0.3f, 0})});
    rt.step(1);
    auto birds = rt.engine().findObjectsOfType<FlightController>();
    ASSERT_EQ(birds.size(), 2u);
    ASSERT_TRUE(FlightController::ins);
    FlightController* first = FlightController::ins.get();
    EXPECT_TRUE(first == birds[0] || first == birds[1]);
    rt.engine().destroy(first->gameObject());
    rt.step(1);
    EXPECT_FALSE(FlightController::ins);
    // A bird created later takes over on its first frame.
    Template t{"Bird", rt.engine().scenes().loadTemplate("Bird"), {}};
    GameObject* late = rt.engine().scenes().instantiate(t, {10, 0.3f, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(late, nullptr);
    rt.step(1);
    EXPECT_EQ(FlightController::ins.get(), late->getComponent<FlightController>());
}

TEST_F(FlightTest, SceneFilesSetEveryTunableByItsName) {
    // A bird written out in full rather than from the template.
    Json full = Json::parse(R"({"name": "Bird", "localPosition": [0, 0.3, 0], "components": [
        {"type": "Rigidbody", "constraints": 112},
        {"type": "CapsuleCollider", "radius": 0.3, "height": 1.4, "direction": 2},
        {"type": "Animator", "controller": "Bird"},
        {"type": "FlightController", "groundCheckDistance": 7, "maxForwardSpeed": 4, "meanForwardSpeed": 2,
         "speedDumpingTime": 0.5, "groundedCheckOffset": 1.5, "runSpeed": 1, "Picked": false,
         "isGrounded": true, "isFlying": false, "soaring": false, "upDown": 0, "forwardAcceleration": 0,
         "yawVelocity": 0, "forwardSpeed": 0, "upFly": false, "downFly": false, "PickPoint": "Bird/PickPoint"},
        {"type": "FlightInputController", "upDownInputSpeed": 5}],
        "children": [{"name": "PickPoint"}]})");
    load({groundBox(), full});
    EXPECT_FLOAT_EQ(fc().groundCheckDistance, 7.0f);
    EXPECT_FLOAT_EQ(fc().maxForwardSpeed, 4.0f);
    EXPECT_FLOAT_EQ(fc().meanForwardSpeed, 2.0f);
    EXPECT_FLOAT_EQ(fc().speedDumpingTime, 0.5f);
    EXPECT_FLOAT_EQ(fc().groundedCheckOffset, 1.5f);
    EXPECT_FLOAT_EQ(input().upDownInputSpeed, 5.0f);
    ASSERT_TRUE(fc().PickPoint);
    EXPECT_EQ(fc().PickPoint->name(), "PickPoint");
    EXPECT_EQ(&fc().PickPoint->transform().parent()->gameObject(), bird);
    rt.step(1);
    EXPECT_EQ(fc().baldEagleAnimator.get(), &anim());
    EXPECT_EQ(fc().baldEagleRigid.get(), &body());
    EXPECT_EQ(input().baldEagleCharacter.get(), &fc());
    // The driver reaches the live instance through the registry's static.
    const TypeInfo* ti = Registry::instance().find("FlightController");
    ASSERT_NE(ti, nullptr);
    const StaticInfo* ins = Registry::instance().staticField(*ti, "ins");
    ASSERT_NE(ins, nullptr);
    WriteContext w;
    w.reference = [](const GameObject* go) -> Json { return go ? Json(go->path()) : Json(); };
    EXPECT_EQ(ins->get(w), Json("Bird"));
}

} // namespace
} // namespace talon::test

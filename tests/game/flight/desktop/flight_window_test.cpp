// The bird in the desktop window (Xvfb): after the quest is confirmed, the keyboard
// and the on-screen controls under the mouse fly it through the input layer alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "game/flight/FlightController.h"
#include "game/quests/QuestManager.h"
#include "platform/input/InputSystem.h"
#include "platform/render/gl/Desktop.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/SdlEvents.h"

namespace talon::test {
namespace {

class FlightWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under xvfb-run";
        RuntimeOptions o;
        o.temporaryDataDir = true;
        o.headless = false;
        rt = std::make_unique<Runtime>(o);
        ASSERT_TRUE(rt->start("GamePlay"));
    }
    // Runs the window for a number of frames; the script sends events before frames.
    void run(int frames, std::function<void(int)> script) {
        DesktopOptions d;
        d.frames = frames;
        d.vsync = false;
        d.beforeFrame = [&](int f) {
            if (f == 2) rt->engine().findObjectOfType<QuestManager>()->StartGame(); // the player confirms
            script(f);
        };
        ASSERT_EQ(runDesktop(*rt, d), 0);
    }
    FlightController& bird() { return *FlightController::ins; }
    std::unique_ptr<Runtime> rt;
};

TEST_F(FlightWindowTest, KeyboardTakesOffFliesAndClimbs) {
    glm::vec3 start{}, before{};
    bool soaredOnSpace = false;
    run(330, [&](int f) {
        if (f == 10) {
            ASSERT_TRUE(FlightController::ins);
            start = bird().transform().position();
            push(key(true, SDLK_SPACE));
        }
        if (f == 12) {
            soaredOnSpace = bird().soaring;
            push(key(false, SDLK_SPACE));
        }
        if (f == 200) {
            before = bird().transform().position();
            push(key(true, SDLK_w)); // forward
            push(key(true, SDLK_u)); // climb
        }
    });
    EXPECT_TRUE(soaredOnSpace);
    EXPECT_TRUE(bird().isFlying);
    EXPECT_TRUE(bird().upFly);
    glm::vec3 now = bird().transform().position();
    EXPECT_GT(before.y, start.y + 1.0f) << "the take-off lifted the bird";
    EXPECT_GT(now.y, before.y + 1.0f) << "U climbs";
    EXPECT_GT(glm::length(glm::vec2(now.x - before.x, now.z - before.z)), 2.0f) << "W flies forward";
}

TEST_F(FlightWindowTest, OnScreenJumpButtonUnderTheMouseTakesOff) {
    // The jump control sits in the bottom right corner of the landscape layout.
    glm::vec2 jump(0.94f * 1280.0f, 0.90f * 720.0f);
    bool soared = false;
    run(120, [&](int f) {
        if (f == 10) push(mouse(true, jump));
        if (f == 12) {
            soared = bird().soaring;
            push(mouse(false, jump));
        }
    });
    EXPECT_TRUE(soared);
    EXPECT_TRUE(bird().isFlying);
}

} // namespace
} // namespace talon::test

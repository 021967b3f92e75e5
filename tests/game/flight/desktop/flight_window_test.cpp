// The bird in the desktop window (Xvfb): after the quest is confirmed, the keyboard
// and the on-screen controls under the mouse fly it through the input layer alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "game/flight/FlightController.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/media/ImageCodec.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/store/PreferenceStore.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

class FlightWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under xvfb-run";
        RuntimeOptions o = RuntimeOptions::forTests();
        o.headless = false;
        rt = std::make_unique<Runtime>(o);
        // The tutorial is done, so no panel covers the play controls after the start.
        rt->prefs().setInt(SavedState::tutorial, 1);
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

// Pixels of a box of the screen (fractions) that differ visibly between two pictures.
int changedPixels(const Image& a, const Image& b, glm::vec2 lo, glm::vec2 hi) {
    return differingPixels(a, b, static_cast<int>(lo.x * a.width), static_cast<int>(lo.y * a.height),
                           static_cast<int>(hi.x * a.width), static_cast<int>(hi.y * a.height), 6);
}

TEST_F(FlightWindowTest, InLevelFlightTheGroundMovesInEveryFrame) {
    // Cruise level, then picture seven frames in a row, 1/60 s apart; at 50 physics
    // steps a second one of the six frames between them has no step.
    // The window brings its own input source; scripted input joins it once it runs.
    auto script = [&]() -> ScriptedInputSource& { return rt->engine().system<InputSystem>().scripted(); };
    run(240, [&](int f) {
        if (f == 4) rt->engine().findByPath("Canvas/TutorialPanel")->setActive(false);
        if (f == 10) script().buttonTap("Jump");
        if (f == 150) script().setAxis("Vertical", 1.0f);
    });
    ASSERT_TRUE(bird().isFlying);
    ASSERT_FALSE(bird().soaring);
    TempDir dir;
    std::filesystem::path folder = shotFolder("TALON_FLIGHT_SHOTS", dir.path());
    std::vector<Image> shots;
    int framesWithoutStep = 0;
    for (int i = 0; i < 7; ++i) {
        double fixedBefore = rt->engine().time().fixedTime;
        DesktopOptions d;
        d.frames = 1;
        d.vsync = false;
        d.screenshot = (folder / ("level-flight-" + std::to_string(i) + ".png")).string();
        ASSERT_EQ(runDesktop(*rt, d), 0);
        if (i > 0 && rt->engine().time().fixedTime == fixedBefore) ++framesWithoutStep;
        ImageResult r = readPngFile(d.screenshot);
        ASSERT_TRUE(r) << r.error;
        shots.push_back(*r.image);
    }
    EXPECT_GE(framesWithoutStep, 1);
    // The land ahead (its trees and ridges; the grass itself is plain), above the bird
    // and clear of the on-screen controls and the minimap.
    for (std::size_t i = 1; i < shots.size(); ++i)
        EXPECT_GT(changedPixels(shots[i - 1], shots[i], {0.05f, 0.15f}, {0.78f, 0.42f}), 50) << "frame " << i;
    EXPECT_TRUE(bird().isFlying);
}

} // namespace
} // namespace talon::test

// The bird's actions in the desktop window (Xvfb), worked with the keyboard and mouse
// clicks on the play screen: a meal, a branch carried in flight, and the special
// attack's target chosen by a click on a marked creature. Each keeps a screenshot
// (in TALON_BIRD_SHOTS when set).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "game/combat/PlayerSpecialAttack.h"
#include "game/flight/FlightController.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "game/world/GamePlay.h"
#include "platform/media/ImageCodec.h"
#include "platform/net/Device.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

class BirdWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under xvfb-run";
        folder = shotFolder("TALON_BIRD_SHOTS", dir.path());
    }
    void open(int quest) {
        RuntimeOptions o = RuntimeOptions::forTests();
        o.headless = false;
        rt = std::make_unique<Runtime>(o);
        rt->prefs().setInt(SavedState::currentQuest, quest);
        rt->prefs().setInt(SavedState::tutorial, 1);
        rt->prefs().setInt(SavedState::attack, 2);
        ASSERT_TRUE(rt->start("GamePlay"));
        phase(3, [](int) { return false; });
        click(widget("Canvas/InstructionPanel/ConfirmButton"));
    }
    // One window for a stretch of play: the step sees each frame's number before it
    // runs and ends the stretch by returning true. Keeps a picture of the last frame
    // when named.
    void phase(int maxFrames, const std::function<bool(int)>& step, const std::string& picture = {}) {
        DesktopOptions d;
        d.frames = maxFrames;
        d.vsync = false;
        if (!picture.empty()) d.screenshot = (folder / picture).string();
        d.beforeFrame = [&](int f) {
            if (step(f)) rt->quit();
        };
        ASSERT_EQ(runDesktop(*rt, d), 0);
        // The stretch ended by asking the game to quit; the next one goes on playing.
        Device::reset();
        Device::setHeadless(false);
    }
    // A left click at a pixel: down in one frame, up two frames later.
    void click(glm::vec2 at, const std::string& picture = {}, int after = 3) {
        phase(
            3 + after,
            [&](int f) {
                if (f == 0) push(mouse(true, at));
                if (f == 2) push(mouse(false, at));
                return false;
            },
            picture);
    }
    glm::vec2 widget(const std::string& path) {
        return rt->engine().findByPath(path)->getComponent<ui::RectTransform>()->screenRect().center();
    }
    bool shown(const std::string& path) {
        GameObject* o = rt->engine().findByPath(path);
        return o && o->activeInHierarchy();
    }
    Image picture(const std::string& name) {
        ImageResult r = readPngFile(folder / name);
        EXPECT_TRUE(r) << r.error;
        return r ? *r.image : Image{};
    }
    FlightController& fc() { return *FlightController::ins; }
    void takeOff() {
        phase(400, [&](int f) {
            if (f == 0) push(key(true, SDLK_SPACE));
            if (f == 2) push(key(false, SDLK_SPACE));
            return f > 2 && fc().isFlying && !fc().soaring;
        });
        ASSERT_TRUE(fc().isFlying);
    }

    TempDir dir;
    std::filesystem::path folder;
    std::unique_ptr<Runtime> rt;
};

// Whether most pixels of a screen rectangle's left part are near a colour.
bool filledWith(const Image& shot, const ui::Rect& r, glm::vec3 colour) {
    int near = 0, all = 0;
    for (int y = static_cast<int>(r.y + 4); y < static_cast<int>(r.y + r.height - 4); ++y)
        for (int x = static_cast<int>(r.x + 4); x < static_cast<int>(r.x + r.width * 0.25f); ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 4;
            glm::vec3 c(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]);
            near += glm::length(c / 255.0f - colour) < 0.15f;
            ++all;
        }
    return all > 0 && near * 2 > all;
}

TEST_F(BirdWindowTest, TheBirdWalksToTheRabbitAndAClickOnEatStartsTheMeal) {
    open(0);
    phase(900, [&](int f) {
        if (f == 0) push(key(true, SDLK_w));
        return shown("Canvas/ActionBtns/Eat");
    });
    phase(10, [&](int f) {
        if (f == 0) push(key(false, SDLK_w));
        return false;
    });
    ASSERT_TRUE(shown("Canvas/ActionBtns/Eat"));
    click(widget("Canvas/ActionBtns/Eat"), "meal.png", 60);
    ASSERT_TRUE(QuestManager::ins->Player->getComponent<GamePlay>()->Action);
    ui::Rect bar =
        rt->engine().findByPath("Canvas/Hud/ActionBar")->getComponent<ui::RectTransform>()->screenRect();
    EXPECT_TRUE(filledWith(picture("meal.png"), bar, {0.95f, 0.9f, 0.4f}))
        << "the action bar fills on the screen";
    phase(300, [&](int) { return shown("Canvas/Results/SuccessPanel"); });
    EXPECT_TRUE(shown("Canvas/Results/SuccessPanel"));
    EXPECT_EQ(rt->engine().findByName("Rabbit"), nullptr) << "eaten";
}

TEST_F(BirdWindowTest, AClickOnPickInFlightCarriesTheBranch) {
    open(2);
    takeOff();
    phase(600, [&](int) { return shown("Canvas/ActionBtns/Pick"); });
    ASSERT_TRUE(shown("Canvas/ActionBtns/Pick"));
    click(widget("Canvas/ActionBtns/Pick"), "carrying.png", 40);
    ASSERT_TRUE(fc().Picked);
    GameObject* branch = rt->engine().findByName("Branch0");
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->transform().parent(), &fc().PickPoint->transform());
    EXPECT_TRUE(shown("Canvas/ActionBtns/Drop"));
}

// Where a creature shows on the screen; z is its depth (behind the camera when not positive).
glm::vec3 onScreen(GameObject& c) {
    return Camera::main()->WorldToScreenPoint(c.transform().position() + glm::vec3(0, 0.3f, 0));
}

TEST_F(BirdWindowTest, AClickOnAMarkedCreatureLaunchesTheSpecialAttack) {
    open(1);
    takeOff();
    // Turn with the arrow keys towards the nearest creature until it is ahead.
    GameObject* prey = nullptr;
    for (GameObject* c : rt->engine().findAllWithTag("Respawn"))
        if (!prey || glm::length(c->transform().position() - fc().transform().position()) <
                         glm::length(prey->transform().position() - fc().transform().position()))
            prey = c;
    ASSERT_NE(prey, nullptr);
    SDL_Keycode held = 0;
    phase(600, [&](int) {
        glm::vec3 to = prey->transform().position() - fc().transform().position();
        glm::vec3 fwd = fc().transform().forward();
        float side = fwd.z * to.x - fwd.x * to.z; // positive: the creature is to the right
        glm::vec3 s = onScreen(*prey);
        bool ahead = s.z > 0 && s.x > 440 && s.x < 840;
        SDL_Keycode want = ahead ? 0 : (side > 0 ? SDLK_RIGHT : SDLK_LEFT);
        if (want != held) {
            if (held) push(key(false, held));
            if (want) push(key(true, want));
            held = want;
        }
        return ahead;
    });
    if (held) push(key(false, held));
    click(widget("Canvas/AttackBtn"), "targets.png");
    PlayerSpecialAttack& special = *PlayerSpecialAttack::ins;
    ASSERT_TRUE(special.ActiveAttack);
    glm::vec3 s = onScreen(*prey);
    ASSERT_GT(s.z, 0.0f) << "the creature went out of sight";
    click({s.x, s.y}, "approach.png", 20);
    EXPECT_TRUE(special.Attack || fc().Picked) << "the click chose the creature";
    EXPECT_TRUE(shown("Bird/AttackCam"));
    phase(
        900, [&](int) { return fc().Picked; }, "carried.png");
    EXPECT_TRUE(fc().Picked) << "quest 1 carries what was struck";
}

} // namespace
} // namespace talon::test

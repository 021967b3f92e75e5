// The play screen in desktop windows of three shapes (Xvfb): after a click on the
// instruction screen's button the HUD and the touch controls are drawn where the layout
// puts them at that size, grown on a large screen; with the goal off the screen its
// arrow shows at the edge, clear of the HUD, and its dot on the minimap's edge. Each
// keeps a screenshot (in TALON_HUD_SHOTS when set).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/quests/GoalMarker.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/input/InputMap.h"
#include "platform/input/Screen.h"
#include "platform/media/ImageCodec.h"
#include "platform/net/Device.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

std::string named(glm::ivec2 size) {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

class HudWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under xvfb-run";
        folder = shotFolder("TALON_HUD_SHOTS", dir.path());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { Screen::setSize(1280, 720); }

    // The play scene of the first quest in a window of this size, started by a click.
    void open(glm::ivec2 size) {
        window = size;
        RuntimeOptions o = RuntimeOptions::forTests();
        o.headless = false;
        o.screenWidth = size.x;
        o.screenHeight = size.y;
        rt.reset(); // one runtime at a time: the engine is the process's current one
        rt = std::make_unique<Runtime>(o);
        rt->prefs().setInt(SavedState::tutorial, 1);
        ASSERT_TRUE(rt->start("GamePlay"));
        phase(3, [](int) {});
        glm::vec2 at = rect("Canvas/InstructionPanel/ConfirmButton").center();
        phase(6, [&](int f) {
            if (f == 0) push(mouse(true, at));
            if (f == 2) push(mouse(false, at));
        });
        ASSERT_FALSE(rt->engine().findByPath("Canvas/InstructionPanel")->activeInHierarchy());
    }
    // A stretch of frames in the window; the last one's picture when named.
    void phase(int frames, const std::function<void(int)>& step, const std::string& picture = {}) {
        DesktopOptions d;
        d.width = window.x;
        d.height = window.y;
        d.frames = frames;
        d.vsync = false;
        if (!picture.empty()) d.screenshot = (folder / picture).string();
        d.beforeFrame = step;
        ASSERT_EQ(runDesktop(*rt, d), 0);
        Device::reset();
        Device::setHeadless(false);
    }
    ui::Rect rect(const std::string& path) {
        GameObject* go = rt->engine().findByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return go ? go->getComponent<ui::RectTransform>()->screenRect() : ui::Rect{};
    }
    Image picture(const std::string& name) {
        ImageResult r = readPngFile(folder / name);
        EXPECT_TRUE(r) << r.error;
        return r ? *r.image : Image{};
    }

    TempDir dir;
    std::filesystem::path folder;
    glm::ivec2 window{1280, 720};
    std::unique_ptr<Runtime> rt;
};

glm::vec3 pixel(const Image& shot, int x, int y) {
    std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 4;
    return glm::vec3(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]) / 255.0f;
}

// The share of a rectangle's pixels (a little inside its edges) near a colour.
float shareOf(const Image& shot, const ui::Rect& r, glm::vec3 colour, float near = 0.12f) {
    int hits = 0, all = 0;
    const float inset = 0.08f * std::min(r.width, r.height);
    for (int y = static_cast<int>(r.y + inset); y < static_cast<int>(r.y + r.height - inset); ++y)
        for (int x = static_cast<int>(r.x + inset); x < static_cast<int>(r.x + r.width - inset); ++x) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
            hits += glm::distance(pixel(shot, x, y), colour) < near;
            ++all;
        }
    return all ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
}

// The pause button's green and the goal pin's gold, as drawn.
const glm::vec3 buttonGreen(0.16f, 0.45f, 0.3f);
const glm::vec3 pinGold(1.0f, 0.78f, 0.2f);

TEST_F(HudWindowTest, ThePlayScreenIsDrawnWhereTheLayoutPutsItAtEachSize) {
    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1024, 768), glm::ivec2(2560, 1080)}) {
        SCOPED_TRACE(named(size));
        open(size);
        const std::string name = "play-" + named(size) + ".png";
        phase(
            30, [](int) {}, name);
        Image shot = picture(name);
        ASSERT_EQ(shot.width, size.x);
        ASSERT_EQ(shot.height, size.y);
        const float grown = Screen::uiScale(glm::vec2(size));
        ui::Rect pause = rect("Canvas/GameBtns/PauseBtn");
        EXPECT_NEAR(pause.width, 56.0f * grown, 0.5f) << "the button grows with the screen";
        EXPECT_GT(shareOf(shot, pause, buttonGreen), 0.6f) << "the pause button where the layout puts it";
        // The stick's ring, drawn round the middle of its area, on the screen at its size.
        for (const InputMap::Control& c : InputMap::controls()) {
            if (c.kind != InputMap::ControlKind::Joystick) continue;
            glm::vec2 mid = 0.5f * (c.low(glm::vec2(size)) + c.high(glm::vec2(size)));
            float r = InputMap::joystickRadiusOn(glm::vec2(size));
            glm::vec3 ring = pixel(shot, static_cast<int>(mid.x + r * 0.7f), static_cast<int>(mid.y));
            glm::vec3 outside = pixel(shot, static_cast<int>(mid.x + r * 1.15f), static_cast<int>(mid.y));
            EXPECT_GT(ring.r + ring.g + ring.b, outside.r + outside.g + outside.b + 0.15f)
                << "the stick is lighter than the ground beside it";
        }
    }
}

TEST_F(HudWindowTest, AGoalOffTheScreenShowsAnArrowAtTheEdgeClearOfTheControls) {
    open({1280, 720});
    const QuestManager& qm = *QuestManager::ins.get();
    std::optional<glm::vec3> goal = GoalMarker::goal(qm, qm.Player->transform().position());
    ASSERT_TRUE(goal);
    GameObject* target = nullptr;
    for (GameObject* go : rt->engine().findAllWithTag("Dead"))
        if (glm::distance(go->transform().position(), *goal) < 0.01f) target = go;
    ASSERT_NE(target, nullptr) << "the first quest's goal is a body to eat";
    // Down and to the left, past the stick's corner: the way a player looks away from it.
    phase(
        4,
        [&](int) {
            const Transform& cam = Camera::main()->transform();
            target->transform().setPosition(cam.position() + cam.forward() * 20.0f - cam.right() * 300.0f -
                                            cam.up() * 300.0f);
        },
        "goal-off-screen-1280x720.png");
    Image shot = picture("goal-off-screen-1280x720.png");
    GameObject* marker = rt->engine().findByPath("Canvas/GoalMarker");
    ASSERT_EQ(marker->getComponent<ui::Image>()->sprite.name, "ui/GoalArrow3") << "pointing down and left";
    ui::Rect arrow = rect("Canvas/GoalMarker");
    EXPECT_LT(arrow.x, 640.0f);
    EXPECT_GT(arrow.y, 360.0f);
    EXPECT_GT(shareOf(shot, arrow, pinGold, 0.2f), 0.15f) << "the arrow is drawn there";
    // The minimap keeps the goal's dot on its edge towards it: the left one.
    ui::Rect map = rect("Canvas/MiniMap");
    ui::Rect leftEdge{map.x, map.y, map.width * 0.12f, map.height};
    EXPECT_GT(shareOf(shot, leftEdge, pinGold, 0.2f), 0.01f) << "the goal's dot on the minimap's left edge";
    for (const InputMap::Control& c : InputMap::controls()) {
        if (c.kind == InputMap::ControlKind::LookPad) continue;
        glm::vec2 lo = c.low({1280, 720}), hi = c.high({1280, 720});
        bool apart = arrow.x >= hi.x || arrow.x + arrow.width <= lo.x || arrow.y >= hi.y ||
                     arrow.y + arrow.height <= lo.y;
        EXPECT_TRUE(apart) << "the arrow is over " << c.name;
    }
}

} // namespace
} // namespace talon::test

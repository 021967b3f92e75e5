// The play scene's small effects in the desktop window (Xvfb): the trees sway in the
// wind of "FV_WindZone", and the breakable door by the home breaks under the bird's
// attack. Set TALON_EFFECTS_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "game/cameras/LookOut.h"
#include "game/combat/DoorBreaker.h"
#include "game/combat/DoorController.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/media/ImageCodec.h"
#include "platform/packages/VegetationSway.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Slider.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

struct Box {
    int x0, y0, x1, y1;
};

class EffectsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under xvfb-run";
        folder = shotFolder("TALON_EFFECTS_SHOTS", dir.path());
        RuntimeOptions o = RuntimeOptions::forTests();
        o.headless = false;
        rt = std::make_unique<Runtime>(o);
        rt->prefs().setInt(SavedState::tutorial, 1);
        ASSERT_TRUE(rt->start("GamePlay"));
    }
    // Runs frames in the window; the last one is pictured when a name is given.
    // The window brings its own input source; scripted input joins it while it runs.
    Image run(int frames, const std::string& picture = "", std::function<void(int)> script = {}) {
        DesktopOptions d;
        d.frames = frames;
        d.vsync = false;
        if (script) d.beforeFrame = script;
        if (!picture.empty()) d.screenshot = (folder / picture).string();
        EXPECT_EQ(runDesktop(*rt, d), 0);
        if (picture.empty()) return {};
        ImageResult r = readPngFile(d.screenshot);
        EXPECT_TRUE(r) << r.error;
        return r ? *r.image : Image{};
    }
    GameObject& obj(const std::string& path) { return *rt->engine().findByPath(path); }

    TempDir dir;
    std::filesystem::path folder;
    std::unique_ptr<Runtime> rt;
};

int changedIn(const Image& a, const Image& b, const std::vector<Box>& boxes) {
    int changed = 0;
    for (const Box& box : boxes)
        changed += differingPixels(a, b, box.x0, box.y0, box.x1, box.y1, 12);
    return changed;
}

TEST_F(EffectsWindowTest, TreesSwayInTheWindAndStandStillWithoutIt) {
    run(3);
    QuestManager::ins->StartGame();
    run(40); // the camera settles behind the standing bird
    // The screen boxes of the trees in view, clear of the controls and the bird.
    Camera& cam = *Camera::main();
    glm::vec2 size = Camera::screenSize();
    std::vector<Box> trees;
    for (VegetationSway* plant : rt->engine().findObjectsOfType<VegetationSway>()) {
        Transform& t = plant->transform();
        if (!plant->gameObject().activeInHierarchy() || t.lossyScale().y < 1.0f) continue;
        glm::vec3 foot = cam.WorldToScreenPoint(t.position(), size);
        glm::vec3 top = cam.WorldToScreenPoint(t.transformPoint({0, 5.5f, 0}), size);
        if (foot.z <= 0 || foot.z > 300) continue;
        int h = static_cast<int>(foot.y - top.y);
        Box b{static_cast<int>(top.x) - h / 2, static_cast<int>(top.y), static_cast<int>(top.x) + h / 2,
              static_cast<int>(foot.y)};
        if (h < 25 || b.x0 < 0.05f * size.x || b.x1 > 0.8f * size.x || b.y0 < 0.12f * size.y ||
            b.y1 > 0.6f * size.y)
            continue;
        trees.push_back(b);
    }
    ASSERT_GE(trees.size(), 2u) << "no trees in view";
    Image a = run(1, "trees-sway-0.png");
    Image b = run(30, "trees-sway-1.png");
    obj("FV_WindZone").setActive(false);
    Image c = run(1, "trees-still-0.png");
    Image d = run(30, "trees-still-1.png");
    int swaying = changedIn(a, b, trees), still = changedIn(c, d, trees);
    EXPECT_GT(swaying, 300) << trees.size() << " trees";
    EXPECT_GT(swaying, 5 * std::max(still, 1)) << "still " << still;
}

TEST_F(EffectsWindowTest, TheBirdsAttackKnocksTheBarnDoorDown) {
    run(3);
    QuestManager::ins->StartGame();
    // The bird stands before the barn door, facing it.
    GameObject& door = obj("World/Barn/Door");
    Transform& bird = obj("Bird").transform();
    glm::quat facing = door.transform().rotation() * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    // From afar first: the barn and the windmill beside it, its sails turning.
    bird.setPosition(door.transform().transformPoint({4, 0.3f, 22}));
    bird.setRotation(facing);
    run(40, "barn.png");
    bird.setPosition(door.transform().transformPoint({0, 0.3f, 1.3f}));
    bird.setRotation(facing);
    run(60, "door-closed.png");
    ASSERT_FALSE(door.getComponent<DoorBreaker>()->broken());
    run(80, "door-broken.png", [&](int f) {
        if (f == 1) rt->engine().system<InputSystem>().scripted().buttonTap("Fire1");
    });
    DoorController& d = *door.getComponent<DoorController>();
    EXPECT_TRUE(d.breakDoorBackward) << "struck from the front, it falls away from the bird";
    EXPECT_FALSE(d.breakDoorForward);
    EXPECT_EQ(d.animator()->currentStateName(), "BreakBackward");
}

TEST_F(EffectsWindowTest, TheLookOutsScopeShowsTheValleyAndZoomsIn) {
    run(3);
    QuestManager::ins->StartGame();
    obj("Bird").transform().setPosition(obj("LookOutTower/Platform").transform().position() +
                                        glm::vec3(0, 0.5f, 0));
    run(40, "lookout.png");
    ASSERT_TRUE(obj("Canvas/ScopeButton").activeInHierarchy());
    obj("LookOutTower/Zone").getComponent<LookOut>()->Look();
    Image wide = run(10, "scope-wide.png");
    obj("Canvas/ScopePanel/Zoom").getComponent<ui::Slider>()->setValue(0.25f);
    Image zoomed = run(10, "scope-zoomed.png");
    EXPECT_EQ(Camera::main(), obj("LookOutTower/ScopeCamera").getComponent<Camera>());
    EXPECT_GT(changedIn(wide, zoomed, {{0, 100, 1280, 600}}), 20000) << "the zoom changes the picture";
}

// Coins earned in the window: a gold "+150" rises from over the bird to the counter.
TEST_F(EffectsWindowTest, EarnedCoinsFlyUpToTheCounter) {
    run(3);
    QuestManager::ins->StartGame();
    Image before = run(30, "coins-before.png");
    CurrencyStore::current()->add(CurrencyStore::coins, 150);
    Image rising = run(25, "coins-fly-out.png");
    // Pixels turned gold (the label's colour; the goal pin was gold before) in the
    // middle column between the bird and the counter.
    auto isGold = [](const Image& im, int x, int y) {
        const std::uint8_t* p = &im.rgba[(static_cast<std::size_t>(y) * im.width + x) * 4];
        return p[0] > 200 && p[1] > 170 && p[1] < 235 && p[2] < 120;
    };
    int turned = 0;
    for (int y = 90; y < 340; ++y)
        for (int x = 540; x < 740; ++x) {
            turned += isGold(rising, x, y) && !isGold(before, x, y);
        }
    EXPECT_GT(turned, 150) << "the label is in the picture";
}

} // namespace
} // namespace talon::test

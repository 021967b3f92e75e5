// The front end in a real window: the menu, a loading screen half way and the
// tutorial's first step, read back from their screenshots. With TALON_SHOTS set the
// pictures are kept in that folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "game/frontend/Loader.h"
#include "platform/media/ImageCodec.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"

using namespace talon;

namespace {

struct Rgb {
    int r, g, b;
};

// Each test starts a scene on rt, calls draw to run the window and load its screenshot, and then
// compares pixels from at with layout rectangles from rectOf. Until draw has run, picture is empty
// and at has nothing to read.
class FrontendWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here also keeps the test body from running, which would use rt while it is
        // still null.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display; scripts/window-test runs this under xvfb-run";
        RuntimeOptions o = RuntimeOptions::forTests();
        o.headless = false;
        rt = std::make_unique<Runtime>(o);
    }
    std::string shot(const std::string& name) const {
        return (test::shotFolder("TALON_SHOTS", dir.path()) / name).string();
    }
    // Runs the window for some frames and reads its last one back.
    void draw(int frames, const std::string& name) {
        DesktopOptions d;
        d.frames = frames;
        d.screenshot = shot(name);
        ASSERT_EQ(runDesktop(*rt, d), 0);
        ImageResult r = test::readPngFile(d.screenshot);
        ASSERT_TRUE(r);
        picture = *r.image;
        ASSERT_EQ(picture.width, 1280);
        // Right pixels are not enough: a logged line that mentions the renderer or a sprite fails
        // the test as well.
        for (const std::string& line : rt->logLines()) {
            EXPECT_EQ(line.find("renderer:"), std::string::npos) << line;
            EXPECT_EQ(line.find("sprite"), std::string::npos) << line;
        }
    }
    // Fractions are cut off and four bytes make a pixel: in a picture 1280 wide, at(8.9, 2) reads
    // from byte (2 * 1280 + 8) * 4 = 10272. The point must lie inside the picture, as nothing
    // checks it.
    Rgb at(float x, float y) const {
        std::size_t i = (static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 4;
        return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]};
    }
    // Laid out for a screen 1280 wide, the width draw insists on, so its units are picture pixels.
    // The path must name an object with a RectTransform.
    ui::Rect rectOf(const std::string& path) const {
        return rt->engine().findByPath(path)->getComponent<ui::RectTransform>()->screenRect(
            {1280.0f, 720.0f});
    }
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    Image picture;
};

// Compares the channels with each other, so the exact shade does not matter: (60,140,90) is green,
// white is not.
bool green(Rgb c) {
    return c.g > c.r + 40 && c.g > c.b + 20;
}
// The low blue is what rules out white.
bool gold(Rgb c) {
    return c.r > 200 && c.g > 140 && c.b < 120;
}

TEST_F(FrontendWindow, MenuShowsItsButtonsAndNoPlayControls) {
    ASSERT_TRUE(rt->start("MainMenu"));
    draw(8, "menu.png");
    ui::Rect play = rectOf("Canvas/MainMenu/MainPanel/PlayButton");
    EXPECT_TRUE(green(at(play.x + 8, play.y + 8)));
    EXPECT_FALSE(green(at(play.x - 8, play.y + 8)));
    // The sound icon is drawn white from its sprite.
    ui::Rect sound = rectOf("Canvas/MainMenu/MainPanel/SoundButton");
    Rgb icon = at(sound.x + sound.width * 0.3f, sound.center().y);
    EXPECT_GT(icon.r + icon.g + icon.b, 700);
}

TEST_F(FrontendWindow, LoadingScreenMidLoadShowsAPartBarAndItsPercentage) {
    ASSERT_TRUE(rt->start("Loading"));
    draw(90, "loading.png"); // 1.5 s of a bar that fills in 3
    auto* fill = rt->engine().findByPath("Canvas/Bar/Fill")->getComponent<ui::Image>();
    // stoi reads the leading digits and stops at the first other character, such as a percent
    // sign.
    int percent =
        std::stoi(rt->engine().findByPath("Canvas/Bar/Fill/Percent")->getComponent<ui::Text>()->text);
    EXPECT_GT(percent, 20);
    EXPECT_LT(percent, 80);
    EXPECT_EQ(rt->engine().scenes().activeSceneName(), "Loading");
    ui::Rect bar = rectOf("Canvas/Bar/Fill");
    float y = bar.y + 4;
    // The rectangle spans the whole bar and fillAmount says how much of it is painted: for a bar
    // 600 wide at 0.5, the samples at 294 and 306 stand on either side of the edge.
    EXPECT_TRUE(gold(at(bar.x + 4, y)));
    EXPECT_TRUE(gold(at(bar.x + bar.width * fill->fillAmount() - 6, y)));
    EXPECT_FALSE(gold(at(bar.x + bar.width * fill->fillAmount() + 6, y)));
    EXPECT_FALSE(gold(at(bar.x + bar.width - 4, y)));
}

TEST_F(FrontendWindow, TutorialOpensOnItsFirstStep) {
    ASSERT_TRUE(rt->start("Tutorial"));
    draw(8, "tutorial.png");
    auto shown = [&](const char* path) { return rt->engine().findByPath(path)->activeInHierarchy(); };
    EXPECT_TRUE(shown("Canvas/TutorialPanel/Hand0"));
    EXPECT_TRUE(shown("Canvas/TutorialPanel/InfoPnl/Info0"));
    EXPECT_FALSE(shown("Canvas/QuestPanel"));
    // The health bar of the first step is drawn red.
    ui::Rect health = rectOf("Canvas/Hud/HealthBar");
    Rgb c = at(health.center().x, health.center().y);
    EXPECT_GT(c.r, c.g + 60);
}

} // namespace

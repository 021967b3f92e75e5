// The desktop window end to end: a scene drawn into a real window (Xvfb with Mesa's
// software renderer under scripts/window-test), read back from its screenshot, and
// mouse and keyboard events going through the input layer into the game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TempDir.h"

using namespace talon;
using talon::test::key;
using talon::test::mouse;
using talon::test::push;
using talon::test::readPngFile;

namespace {

// The size that layout and camera projection are worked out for. It has to match the window, or
// rectangles and projected points would not line up with screenshot pixels.
const glm::vec2 screen(1280.0f, 720.0f);

struct Rgb {
    int r, g, b;
};

// A file that cannot be read leaves the image empty, and at checks no bounds, so a test asserts
// the width before it reads a pixel.
class Picture {
  public:
    explicit Picture(const std::filesystem::path& file) {
        ImageResult r = readPngFile(file);
        if (r) image = *r.image;
    }
    Rgb at(float x, float y) const { return at(static_cast<int>(x), static_cast<int>(y)); }
    Rgb at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
    // Looks at one pixel in seven, so the result is a lower bound; of 1280 by 720 pixels it
    // samples 131658. A colour is packed into one number for the set, (255,128,0) becoming
    // 0xFF8000.
    int distinctColours() const {
        std::unordered_set<std::uint32_t> seen;
        for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4 * 7)
            seen.insert(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]);
        return static_cast<int>(seen.size());
    }
    Image image;
};

// Channels are judged one by one: with the tolerance of 3, (252,3,255) passes for magenta and
// (251,0,255) does not.
bool near(Rgb c, Rgb want, int tolerance = 3) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}
std::string show(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display; scripts/window-test runs this under xvfb-run";
    }
    // The default content is the tests' own window data; another folder can be passed to run the
    // game's scenes. Headless is off because the screenshot is to come from a real window.
    static RuntimeOptions options(std::filesystem::path content = TALON_TEST_DATA_DIR "/window") {
        RuntimeOptions o;
        o.contentDir = std::move(content);
        o.temporaryDataDir = true;
        o.headless = false;
        return o;
    }
    static ui::Rect rectOf(Runtime& rt, const char* name) {
        return rt.engine().findByName(name)->getComponent<ui::RectTransform>()->screenRect(screen);
    }
    test::TempDir dir;
};

TEST_F(WindowTest, DrawsTheWorldAndTheUiWhereTheLayoutPutsThem) {
    Runtime rt(options());
    ASSERT_TRUE(rt.start("Window"));
    // Rectangles and projected points are taken before the window runs and compared with its
    // screenshot afterwards, so these objects must not move in between.
    ui::Rect panel = rectOf(rt, "Panel"), title = rectOf(rt, "TitleBack"), bar = rectOf(rt, "BarBack");
    ui::Rect picture = rectOf(rt, "Picture"), dial = rectOf(rt, "Dial");
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    glm::vec3 box =
        cam->WorldToScreenPoint(rt.engine().findByName("Red Box")->transform().position(), screen);
    glm::vec3 sign = cam->WorldToScreenPoint(rt.engine().findByName("Sign")->transform().position(), screen);

    DesktopOptions d;
    d.frames = 4;
    d.screenshot = (dir / "shot.png").string();
    ASSERT_EQ(runDesktop(rt, d), 0);
    Picture pic(d.screenshot);
    ASSERT_EQ(pic.image.width, 1280);
    ASSERT_EQ(pic.image.height, 720);
    EXPECT_GT(pic.distinctColours(), 200) << "a lit, fogged world under a sky gradient has many shades";

    // The magenta panel covers exactly its layout rectangle.
    const Rgb magenta{255, 0, 255};
    glm::vec2 c = panel.center();
    EXPECT_TRUE(near(pic.at(c.x, c.y), magenta)) << show(pic.at(c.x, c.y));
    int first = -1, last = -1, top = -1, bottom = -1;
    // Walks the panel's middle row and then its middle column, keeping the first and last magenta
    // pixel. The panel has to lie within the left 640 columns and the top 400 rows to be measured
    // whole.
    for (int x = 0; x < 640; ++x)
        if (near(pic.at(x, static_cast<int>(c.y)), magenta)) {
            if (first < 0) first = x;
            last = x;
        }
    for (int y = 0; y < 400; ++y)
        if (near(pic.at(static_cast<int>(c.x), y), magenta)) {
            if (top < 0) top = y;
            bottom = y;
        }
    EXPECT_EQ(first, static_cast<int>(panel.x));
    // The last pixel still belongs to the panel, hence the minus one: starting at x 20 and 100
    // wide, it covers columns 20 to 119.
    EXPECT_EQ(last, static_cast<int>(panel.x + panel.width) - 1);
    EXPECT_EQ(top, static_cast<int>(panel.y));
    EXPECT_EQ(bottom, static_cast<int>(panel.y + panel.height) - 1);

    // White lettering on the dark title plate, and nowhere else on it.
    int white = 0, strayWhite = 0;
    for (int y = static_cast<int>(title.y); y < static_cast<int>(title.y + title.height); ++y)
        for (int x = static_cast<int>(title.x); x < static_cast<int>(title.x + title.width); ++x) {
            Rgb p = pic.at(x, y);
            bool isWhite = p.r > 200 && p.g > 200 && p.b > 200;
            // The outer 60 columns on either side must stay free of lettering; white there counts
            // as stray, which shows up text that is misplaced or too wide.
            bool central = x > title.x + 60 && x < title.x + title.width - 60;
            (central ? white : strayWhite) += isWhite ? 1 : 0;
        }
    EXPECT_GT(white, 150);
    EXPECT_EQ(strayWhite, 0);
    EXPECT_TRUE(near(pic.at(title.x + 3, title.y + 3), {26, 26, 77}, 2))
        << show(pic.at(title.x + 3, title.y + 3));

    // The bar is filled to a quarter.
    float barY = bar.y + bar.height * 0.5f;
    // The samples at 0.24 and 0.27 sit close on either side of the edge at 0.25, so a fill that is
    // off by a few hundredths is caught.
    EXPECT_TRUE(near(pic.at(bar.x + bar.width * 0.1f, barY), {255, 217, 0}, 2));
    EXPECT_TRUE(near(pic.at(bar.x + bar.width * 0.24f, barY), {255, 217, 0}, 2));
    EXPECT_TRUE(near(pic.at(bar.x + bar.width * 0.27f, barY), {51, 51, 51}, 2));
    EXPECT_TRUE(near(pic.at(bar.x + bar.width * 0.9f, barY), {51, 51, 51}, 2));

    // The sprite keeps its top row at the top: red and green above, blue and white below.
    auto quarter = [&](const ui::Rect& r, float fx, float fy) {
        // Takes a point by its fractions of the rectangle, so 0.25 and 0.75 land in the middle of
        // a quarter, away from edges where colours may blend.
        return pic.at(r.x + r.width * fx, r.y + r.height * fy);
    };
    EXPECT_TRUE(near(quarter(picture, 0.25f, 0.25f), {255, 0, 0})) << show(quarter(picture, 0.25f, 0.25f));
    EXPECT_TRUE(near(quarter(picture, 0.75f, 0.25f), {0, 255, 0})) << show(quarter(picture, 0.75f, 0.25f));
    EXPECT_TRUE(near(quarter(picture, 0.25f, 0.75f), {0, 0, 255})) << show(quarter(picture, 0.25f, 0.75f));
    EXPECT_TRUE(near(quarter(picture, 0.75f, 0.75f), {255, 255, 255}))
        << show(quarter(picture, 0.75f, 0.75f));

    // A quarter of a dial that fills clockwise from the bottom covers the lower left quarter.
    const Rgb dialBlue{0, 153, 255};
    // Clockwise from the bottom leads to the left. The first point is halfway through the quarter
    // turn and the second about 83 degrees in, near its end.
    EXPECT_TRUE(near(quarter(dial, 0.3f, 0.7f), dialBlue)) << show(quarter(dial, 0.3f, 0.7f));
    EXPECT_TRUE(near(quarter(dial, 0.1f, 0.55f), dialBlue)) << show(quarter(dial, 0.1f, 0.55f));
    // The wide tolerance makes this check stricter: even a colour roughly like the dial's blue
    // fails in the other three quarters.
    for (auto [fx, fy] : {std::pair{0.7f, 0.7f}, {0.3f, 0.3f}, {0.7f, 0.3f}})
        EXPECT_FALSE(near(quarter(dial, fx, fy), dialBlue, 40)) << fx << "," << fy;

    // The lit red box where the camera projects it, the world-space sign over it, the sky above.
    Rgb red = pic.at(box.x, box.y + 20.0f);
    // Light changes the box's shade, so red need only be above 90 and more than twice each other
    // channel, as in (120,40,40).
    EXPECT_TRUE(red.r > 90 && red.r > 2 * red.g && red.r > 2 * red.b) << show(red);
    Rgb orange = pic.at(sign.x, sign.y);
    // The sign is held closely to one colour, so lighting or fog that visibly changed it would
    // fail the test.
    EXPECT_TRUE(near(orange, {255, 128, 0}, 2)) << show(orange);
    Rgb sky = pic.at(900, 12);
    EXPECT_TRUE(sky.b > 150 && sky.b > sky.r) << show(sky);
}

TEST_F(WindowTest, MouseAndKeysReachTheGameThroughTheInputLayer) {
    Runtime rt(options());
    ASSERT_TRUE(rt.start("Window"));
    Engine& engine = rt.engine();
    glm::vec2 go = rectOf(rt, "Go").center(), off = rectOf(rt, "Off").center();
    ui::Rect lampRect = rectOf(rt, "Lamp");
    auto* lamp = engine.findByName("Lamp")->getComponent<ui::Image>();
    int goClicks = 0, offClicks = 0;
    // Each listener also paints the lamp, green for Go and blue for Off, so the last screenshot
    // shows which click came through.
    engine.findByName("Go")->getComponent<ui::Button>()->onClick.addListener([&] {
        ++goClicks;
        lamp->color = {0, 1, 0, 1};
    });
    engine.findByName("Off")->getComponent<ui::Button>()->onClick.addListener([&] {
        ++offClicks;
        lamp->color = {0, 0, 1, 1};
    });

    struct Seen {
        bool eDown = false, jumpDown = false, eHeld = false, eUp = false, escape = false, vertical = false;
    } seen;
    DesktopOptions d;
    d.frames = 7;
    d.screenshot = (dir / "clicked.png").string();
    // Events pushed before one frame are taken in during it, so their effect is read in the next
    // call: E goes down at 1, is a new press at 2, is merely held at 3, and is released there to
    // be seen as up at 4.
    d.beforeFrame = [&](int frame) {
        InputSystem& in = rt.input();
        switch (frame) {
        case 1:
            push(mouse(true, go));
            push(key(true, SDLK_e));
            push(key(true, SDLK_SPACE));
            push(key(true, SDLK_w));
            break;
        case 2:
            seen.eDown = in.keyDown(KeyCode::E);
            seen.jumpDown = in.buttonDown("Jump");
            seen.vertical = in.axis("Vertical") == 1.0f;
            // The release comes a frame after the press, at the same point, which completes the
            // click on Go.
            push(mouse(false, go));
            break;
        case 3:
            seen.eHeld = in.key(KeyCode::E) && !in.keyDown(KeyCode::E);
            push(key(false, SDLK_e));
            push(mouse(true, off));
            break;
        case 4:
            seen.eUp = in.keyUp(KeyCode::E);
            push(mouse(false, off));
            push(key(true, SDLK_ESCAPE));
            break;
        case 5:
            seen.escape = in.keyDown(KeyCode::Escape);
            break;
        default:
            break;
        }
    };
    ASSERT_EQ(runDesktop(rt, d), 0);
    EXPECT_TRUE(seen.eDown);
    EXPECT_TRUE(seen.jumpDown) << "Space works the Jump button";
    EXPECT_TRUE(seen.vertical) << "W drives the Vertical axis";
    EXPECT_TRUE(seen.eHeld);
    EXPECT_TRUE(seen.eUp);
    EXPECT_TRUE(seen.escape);
    EXPECT_EQ(goClicks, 1);
    EXPECT_EQ(offClicks, 0) << "a button that is not interactable takes no click";

    Picture pic(d.screenshot);
    ASSERT_EQ(pic.image.width, 1280);
    glm::vec2 c = lampRect.center();
    // Green means Go's listener was the last to paint the lamp; blue would mean the later click on
    // Off had got through.
    EXPECT_TRUE(near(pic.at(c.x, c.y), {0, 255, 0})) << show(pic.at(c.x, c.y));
}

TEST_F(WindowTest, PlaySceneDrawsWithoutRendererErrors) {
    Runtime rt(options(TALON_CONTENT_DIR));
    ASSERT_TRUE(rt.start("GamePlay"));
    if (!Camera::main()) GTEST_SKIP() << "GamePlay has no camera yet";
    DesktopOptions d;
    d.frames = 3;
    d.screenshot = (dir / "play.png").string();
    ASSERT_EQ(runDesktop(rt, d), 0);
    Picture pic(d.screenshot);
    ASSERT_EQ(pic.image.width, 1280);
    EXPECT_GT(pic.distinctColours(), 50);
    // The instruction screen's green Start button sits where its layout puts it: green
    // just inside its left edge (clear of its label), the dark panel just outside.
    ui::Rect start = rectOf(rt, "ConfirmButton");
    auto greenish = [](Rgb c) { return c.g > c.r + 40 && c.g > c.b + 20; };
    Rgb inside = pic.at(start.x + 6.0f, start.center().y);
    Rgb outside = pic.at(start.x - 6.0f, start.center().y);
    EXPECT_TRUE(greenish(inside)) << show(inside);
    EXPECT_FALSE(greenish(outside)) << show(outside);
    // The bottom edge is tested the same way, so a button drawn too tall is noticed as well.
    Rgb below = pic.at(start.center().x, start.y + start.height + 6.0f);
    EXPECT_FALSE(greenish(below)) << show(below);
    // A picture can look right although something failed to draw, so the log is searched for
    // complaints too.
    for (const std::string& line : rt.logLines()) {
        EXPECT_EQ(line.find("renderer:"), std::string::npos) << line;
        EXPECT_EQ(line.find("sprite"), std::string::npos) << line;
    }
}

} // namespace

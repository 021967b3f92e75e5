// The generated bird drawn skinned in a real window (Xvfb, software GL under
// scripts/window-test): two moments of its flying clip put the wings in different
// places on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/media/ImageCodec.h"
#include "platform/render/Model.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/sdl/Desktop.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"

using namespace talon;

namespace {

// The bird faces the camera in front of a flat sky (no gradient): every pixel not of
// the sky colour is the bird.
const char* scene = R"({"name": "Birds", "objects": [
  {"name": "Look", "components": [{"type": "RenderSettings", "fog": false, "skyTopColor": [0.2, 0.6, 0.9],
    "skyHorizonColor": [0.2, 0.6, 0.9], "skyGroundColor": [0.2, 0.6, 0.9]}]},
  {"name": "Main Camera", "tag": "MainCamera", "localPosition": [0, 0.2, 3.2], "localRotation": [0, 180, 0],
   "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Bird", "components": [{"type": "ModelRenderer", "model": "Bird"},
    {"type": "ClipAnimation", "clip": "Fly", "clips": [{"name": "Fly", "length": 0.8, "loop": true}]}]}]})";

struct Shot {
    int birdPixels = 0;
    double outerRowSum = 0.0; // rows of bird pixels wide of the body, where the wings are
    int outerPixels = 0;
    double outerMeanRow() const { return outerPixels ? outerRowSum / outerPixels : 0.0; }
};

class ModelWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display; scripts/window-test runs this under xvfb-run";
        const char* c = std::getenv("TALON_CONTENT");
        std::filesystem::path content = c && *c ? c : TALON_CONTENT_DIR;
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directory_symlink(std::filesystem::absolute(content / "models"),
                                                  dir / "models");
        std::ofstream(dir / "build.json") << R"({"scenes": ["Birds"]})";
        std::ofstream(dir / "scenes/Birds.json") << scene;
        Model::clearCache();
    }
    void TearDown() override { Model::clearCache(); }

    // The picture after n frames of 0.05 s.
    Shot shoot(int frames, const std::string& name) {
        RuntimeOptions o;
        o.contentDir = dir.path();
        o.temporaryDataDir = true;
        o.headless = false;
        o.dt = 0.05f;
        Runtime rt(o);
        EXPECT_TRUE(rt.start("Birds"));
        DesktopOptions d;
        d.frames = frames;
        d.touchControls = false;
        d.screenshot = (dir / name).string();
        EXPECT_EQ(runDesktop(rt, d), 0);
        ImageResult r = test::readPngFile(d.screenshot);
        Shot s;
        if (!r) return s;
        const Image& img = *r.image;
        const std::uint8_t* sky = &img.rgba[0];
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
                if (std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) < 12)
                    continue;
                ++s.birdPixels;
                if (std::abs(x - img.width / 2) > img.width / 16) {
                    s.outerRowSum += y;
                    ++s.outerPixels;
                }
            }
        return s;
    }
    test::TempDir dir;
};

TEST_F(ModelWindowTest, FlyingClipMovesTheWingsUpAndDown) {
    // The clip keys wings up at 0 s and 0.8 s and down at 0.4 s.
    Shot up = shoot(16, "up.png"), down = shoot(8, "down.png");
    ASSERT_GT(up.birdPixels, 5000) << "the bird is in the picture";
    ASSERT_GT(down.birdPixels, 5000);
    ASSERT_GT(up.outerPixels, 500) << "the wings reach out wide of the body";
    ASSERT_GT(down.outerPixels, 500);
    // Screen rows grow downwards: raised wing tips sit well above lowered ones.
    EXPECT_LT(up.outerMeanRow() + 60.0, down.outerMeanRow())
        << up.outerMeanRow() << " vs " << down.outerMeanRow();
}

} // namespace

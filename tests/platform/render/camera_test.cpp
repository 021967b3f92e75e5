// Camera rays, world-to-screen projection and the choice of the main camera.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/input/Screen.h"
#include "platform/render/Camera.h"

using namespace talon;

namespace {

// Passed explicitly to the camera calls, so most tests do not depend on the current Screen size.
const glm::vec2 screen(1280.0f, 720.0f);

// The angles are in degrees; fov is the full vertical angle.
struct Pose {
    const char* name;
    glm::vec3 position;
    glm::vec3 euler;
    float fov;
};

// Each test gets a new fixture and so its own engine, which starts without cameras. Cameras made
// in a loop pile up within a test, so the tests work on the returned reference and not on
// Camera::main().
class CameraTest : public ::testing::Test {
  protected:
    // The engine owns the object; the reference is good only until the object or its camera is
    // destroyed. The default tag leaves the camera without priority in Camera::main().
    Camera& makeCamera(const Pose& pose, const std::string& tag = "Untagged") {
        GameObject& go = engine.createObject(pose.name);
        go.setTag(tag);
        go.transform().setPosition(pose.position);
        go.transform().setEulerAngles(pose.euler);
        Camera& c = go.addComponent<Camera>();
        c.fieldOfView = pose.fov;
        return c;
    }
    Engine engine;
};

const Pose poses[] = {
    {"level", {0, 0, 0}, {0, 0, 0}, 60.0f},
    {"turned", {3, 12, -40}, {25, 130, 0}, 45.0f},
    {"rolled", {-7, 2, 5}, {-10, -60, 30}, 90.0f},
};

// Goes from pixel to ray to world point and back to the pixel, for poses that include turn, pitch
// and roll, so a wrong rotation order or sign shows up.
TEST_F(CameraTest, RayThroughPixelProjectsBackOntoThatPixel) {
    const glm::vec2 pixels[] = {{640, 360}, {0, 0}, {1279, 719}, {100, 650}, {1200, 40}};
    for (const Pose& pose : poses) {
        Camera& cam = makeCamera(pose);
        for (glm::vec2 px : pixels) {
            SCOPED_TRACE(std::string(pose.name) + " at " + std::to_string(px.x) + "," + std::to_string(px.y));
            Ray ray = cam.ScreenPointToRay(px, screen);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // The direction has unit length, so these are lengths along the ray. Away from the
            // screen centre they exceed the depth, which is why only the sign of s.z is checked.
            for (float distance : {1.0f, 25.0f, 400.0f}) {
                glm::vec3 s = cam.WorldToScreenPoint(ray.getPoint(distance), screen);
                EXPECT_NEAR(s.x, px.x, 0.02f);
                EXPECT_NEAR(s.y, px.y, 0.02f);
                EXPECT_GT(s.z, 0.0f);
            }
            // ScreenToWorldPoint is the inverse at any depth.
            glm::vec3 w = cam.ScreenToWorldPoint({px.x, px.y, 17.0f}, screen);
            // Here 17 is a depth along the camera's forward axis, not a length along the ray, so
            // it must come back unchanged as z.
            glm::vec3 back = cam.WorldToScreenPoint(w, screen);
            EXPECT_NEAR(back.x, px.x, 0.02f);
            EXPECT_NEAR(back.y, px.y, 0.02f);
            EXPECT_NEAR(back.z, 17.0f, 1e-3f);
        }
    }
}

TEST_F(CameraTest, ScreenOriginIsTopLeftWithXRightAndYDown) {
    Camera& cam = makeCamera({"level", {0, 0, 0}, {0, 0, 0}, 90.0f});
    // fov 90: at depth 10 the top edge is 10 up; the side edges are 10 * aspect across.
    const float aspect = 1280.0f / 720.0f;
    // At depth 10 half the screen height is 10 units, or 360 pixels. A point 5 below the axis thus
    // lands at 360 + 180 = 540, and one 5 * aspect to the left at 640 - 320 = 320.
    struct Case {
        glm::vec3 world;
        glm::vec3 expected;
    } cases[] = {
        {{0, 0, 10}, {640, 360, 10}},           {{0, 10, 10}, {640, 0, 10}},
        {{0, -5, 10}, {640, 540, 10}},          {{10 * aspect, 0, 10}, {1280, 360, 10}},
        {{-5 * aspect, 0, 10}, {320, 360, 10}}, {{0, 0, -10}, {640, 360, -10}}, // behind: depth is negative
    };
    for (const Case& c : cases) {
        glm::vec3 s = cam.WorldToScreenPoint(c.world, screen);
        EXPECT_NEAR(s.x, c.expected.x, 0.01f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.expected.y, 0.01f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.z, c.expected.z, 1e-4f);
    }
    // The centre ray starts on the near plane and runs along forward.
    cam.nearClipPlane = 0.5f;
    // The camera sits at the world origin facing +Z, so a near plane of 0.5 puts the ray's start
    // at (0, 0, 0.5).
    Ray centre = cam.ScreenPointToRay({640, 360}, screen);
    EXPECT_NEAR(glm::distance(centre.origin, glm::vec3(0, 0, 0.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(centre.direction, glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    // A pixel on the left edge looks left.
    EXPECT_LT(cam.ScreenPointToRay({0, 360}, screen).direction.x, 0.0f);
}

// The renderer draws with the matrices; touches are turned into rays with the
// direct formulas. Both must put a point on the same pixel.
TEST_F(CameraTest, MatricesAgreeWithWorldToScreenPoint) {
    for (const Pose& pose : poses) {
        Camera& cam = makeCamera(pose);
        cam.nearClipPlane = 0.3f;
        cam.farClipPlane = 2000.0f;
        // The view matrix stands on the right because it applies first: world to camera space,
        // then to clip space.
        glm::mat4 viewProj = cam.projectionMatrix(screen) * cam.viewMatrix();
        for (glm::vec3 offset : {glm::vec3(1, 2, 30), glm::vec3(-20, 5, 80), glm::vec3(3, -4, 6)}) {
            // The offsets are in the camera's own frame, so whatever the pose the points lie 6 to
            // 80 in front of it, between the two clip planes.
            glm::vec3 world = pose.position + cam.transform().rotation() * offset;
            glm::vec4 clip = viewProj * glm::vec4(world, 1.0f);
            ASSERT_GT(clip.w, 0.0f);
            glm::vec3 ndc = glm::vec3(clip) / clip.w;
            EXPECT_GT(ndc.z, -1.0f);
            EXPECT_LT(ndc.z, 1.0f);
            glm::vec3 s = cam.WorldToScreenPoint(world, screen);
            // Normalized coordinates run from -1 to 1 with y up, while pixels count down from the
            // top. So y is flipped: ndc.y of 1 gives row 0, and -1 gives row 720.
            EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * screen.x, s.x, 0.05f) << pose.name;
            EXPECT_NEAR((0.5f - ndc.y * 0.5f) * screen.y, s.y, 0.05f) << pose.name;
            // With a perspective projection the clip w is the depth in front of the camera, the
            // same value that WorldToScreenPoint returns as z.
            EXPECT_NEAR(clip.w, s.z, 1e-3f) << pose.name;
        }
    }
}

// The point is 10 ahead and 2 up with no sideways offset, so it must land on the middle column,
// 400 of 800.
TEST_F(CameraTest, DefaultScreenSizeIsTheScreens) {
    Camera& cam = makeCamera(poses[1]);
    glm::vec3 world =
        cam.transform().position() + cam.transform().forward() * 10.0f + cam.transform().up() * 2.0f;
    Screen::setSize(800, 600);
    glm::vec3 atScreen = cam.WorldToScreenPoint(world);
    glm::vec3 explicitSize = cam.WorldToScreenPoint(world, {800.0f, 600.0f});
    // Both projections are done by now. Setting the size back before the checks means that a
    // failing one cannot leave 800 by 600 behind.
    Screen::setSize(1280, 720);
    EXPECT_NEAR(atScreen.x, 400.0f, 0.01f);
    EXPECT_NEAR(atScreen.x, explicitSize.x, 1e-4f);
    EXPECT_NEAR(atScreen.y, explicitSize.y, 1e-4f);
}

// Usable means that the object is active and the camera is enabled. The tag wins over creation
// order, but only while the tagged camera is usable.
TEST_F(CameraTest, MainIsTheTaggedCameraElseTheFirstUsableOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = makeCamera(poses[0]);
    Camera& tagged = makeCamera(poses[1], "MainCamera");
    Camera& third = makeCamera(poses[2]);
    EXPECT_EQ(Camera::main(), &tagged);

    // The game switches views by deactivating the main camera's object.
    tagged.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(), &third);
    tagged.gameObject().setActive(true);
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.setEnabled(false);
    // The first camera is still disabled from above, so the choice falls to the third.
    EXPECT_EQ(Camera::main(), &third);
    third.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);

    // Removed cameras are gone from the end of the frame of their removal.
    tagged.setEnabled(true);
    ASSERT_EQ(Camera::main(), &tagged);
    engine.destroy(tagged.gameObject());
    // The destroy call above is deferred, and running a frame completes it.
    engine.runFrame(0.016f);
    first.setEnabled(true);
    EXPECT_EQ(Camera::main(), &first);
    // This removes only the camera component, not its object. The third camera's object is still
    // inactive, so no usable camera is left.
    engine.destroy(first);
    engine.runFrame(0.016f);
    EXPECT_EQ(Camera::main(), nullptr);
}

} // namespace

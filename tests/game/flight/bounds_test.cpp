// The world's edges and the follow camera, on a small terrain with the Bird template.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/flight/CameraClearance.h"
#include "game/flight/FlightController.h"
#include "game/flight/WorldBounds.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/runtime/Runtime.h"

namespace talon::test {
namespace {

// Flies a bird over a 400 m terrain generated in code and compares the bird and its camera with
// the limits that WorldBounds reports, frame by frame. load() builds the scene and must come
// first, since the other helpers go through the pointers it sets; fly() then puts the bird
// straight into level flight, and scripted input steers it. inner() packs the allowed area as
// lowest x, lowest z, highest x, highest z, and the checks share that layout. One runtime serves
// all cases of a test, so held input has to be released before the next case.
constexpr int kRes = 41;
constexpr float kSize = 400.0f; // 10 m between samples

class BoundsTest : public ::testing::Test {
  protected:
    Runtime rt{RuntimeOptions::forTests()};

    // A terrain whose height comes from fn(x, z), the bird above it, and its camera.
    void load(const std::function<float(float, float)>& height, glm::vec3 birdAt, float yaw) {
        Json heights = Json::array();
        // Rows run along z, with x changing fastest. Dividing by kRes - 1 puts the last sample
        // exactly on the far edge: 40 * 400 / 40 = 400.
        for (int iz = 0; iz < kRes; ++iz)
            for (int ix = 0; ix < kRes; ++ix)
                heights.push_back(height(ix * kSize / (kRes - 1), iz * kSize / (kRes - 1)));
        Json terrain = {{"name", "Terrain"},
                        {"components",
                         {{{"type", "TerrainCollider"},
                           {"resolution", kRes},
                           {"size", {kSize, kSize}},
                           {"heights", heights}}}}};
        // The camera is a child of the bird, so this offset of 2.6 up and 7.5 behind turns with
        // it.
        Json camera = {{"name", "MainCamera"},
                       {"tag", "MainCamera"},
                       {"localPosition", {0, 2.6, -7.5}},
                       {"components", {{{"type", "Camera"}}, {{"type", "CameraClearance"}}}}};
        Json bird = {{"template", "Bird"},
                     {"name", "Bird"},
                     {"localPosition", {birdAt.x, birdAt.y, birdAt.z}},
                     {"localRotation", {0, yaw, 0}},
                     {"children", {camera}}};
        Json doc = {{"name", "BoundsTest"}, {"objects", {terrain, bird}}};
        ASSERT_TRUE(rt.engine().scenes().loadSceneFromJson(doc, "BoundsTest"));
        ASSERT_EQ(rt.engine().scenes().lastLoadErrors(), 0u);
        // Looked up again on each load, because the objects of the previous case's scene are gone.
        go = rt.engine().findByName("Bird");
        cam = rt.engine().findByName("MainCamera");
        // One frame lets the components start before fly() overwrites their state.
        rt.step(1);
    }
    // Skips the take-off by setting the state it would end in. Gravity and root motion must both
    // be off, or falling and the animation would move the bird as well.
    void fly() {
        fc().isFlying = true;
        fc().soaring = false;
        fc().isGrounded = false;
        fc().forwardSpeed = fc().meanForwardSpeed;
        go->getComponent<Rigidbody>()->useGravity = false;
        go->getComponent<Animator>()->applyRootMotion = false;
        go->getComponent<Animator>()->Play("Hover");
    }
    FlightController& fc() { return *go->getComponent<FlightController>(); }
    WorldBounds& bounds() { return *go->getComponent<WorldBounds>(); }
    ScriptedInputSource& script() { return rt.engine().system<InputSystem>().scripted(); }
    glm::vec3 pos() { return go->transform().position(); }

    GameObject* go = nullptr;
    GameObject* cam = nullptr;
};

float flat(float, float) {
    return 0.0f;
}

TEST_F(BoundsTest, TheSoftWallTurnsTheBirdBackBeforeTheEdge) {
    // Towards each edge, straight at it or at a slant, at full speed.
    struct Case {
        const char* name;
        glm::vec3 start;
        float yaw;
    };
    // Yaw is in degrees from north (+z) towards east (+x). So 250 heads along about (-0.94, -0.34)
    // in x and z, mostly west and a little south.
    const Case cases[] = {
        {"east, straight", {200, 20, 200}, 90},
        {"west, slanting", {200, 20, 200}, 250},
        {"north-east corner", {300, 20, 300}, 45},
        {"south", {200, 20, 200}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(flat, c.start, c.yaw);
        fly();
        script().setAxis("Vertical", 1.0f);
        glm::vec4 box = bounds().inner();
        // Keeps the smallest distance to any of the four sides over the whole flight. A negative
        // value means the bird was outside at some frame.
        float closest = 1e9f;
        for (int i = 0; i < 60 * 20; ++i) {
            rt.step(1);
            glm::vec3 p = pos();
            closest = std::min({closest, p.x - box.x, box.z - p.x, p.z - box.y, box.w - p.z});
        }
        EXPECT_GE(closest, -1e-3f) << "passed the edge";
        EXPECT_TRUE(fc().isFlying);
        // Still flying at speed, inside, after meeting the walls for 20 s.
        EXPECT_GT(glm::length(go->getComponent<Rigidbody>()->velocity()), 5.0f);
        script().setAxis("Vertical", 0.0f);
    }
}

TEST_F(BoundsTest, TheBirdStaysAboveTheGroundAndBelowTheCeiling) {
    struct Case {
        const char* name;
        glm::vec3 start;
        int key;
    };
    // A key of 0 means that none is held.
    const Case cases[] = {
        {"placed outside, descending", {-30, 5, -30}, KeyCode::N},
        {"placed under the ground", {200, -6, 200}, 0},
        {"climbing for long", {200, 240, 200}, KeyCode::U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(flat, c.start, 0);
        fly();
        if (c.key) script().keyDown(c.key);
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 60 * 10; ++i) {
            rt.step(1);
            glm::vec3 p = pos();
            glm::vec4 box = bounds().inner();
            // This holds from the first frame checked, so a bird placed at -30 must already be
            // back inside after load()'s single frame and this one.
            ASSERT_TRUE(p.x >= box.x - 1e-3f && p.x <= box.z + 1e-3f && p.z >= box.y - 1e-3f &&
                        p.z <= box.w + 1e-3f)
                << "outside at frame " << i;
            // The lowest value is a height above the ground under the bird, while the highest is a
            // plain y, as the ceiling is.
            lowest = std::min(lowest, p.y - bounds().surfaceHeight(p.x, p.z));
            highest = std::max(highest, p.y);
        }
        if (c.key) script().keyUp(c.key);
        EXPECT_GE(lowest, bounds().floorClearance - 0.05f);
        EXPECT_LE(highest, bounds().ceiling + 0.2f);
    }
}

TEST_F(BoundsTest, TheCameraKeepsTheBirdInSightAndStaysClearOfTheGround) {
    // A ridge right behind a bird standing on flat ground: the camera's place behind
    // it is inside the hill. And a bird flying along the world's edge.
    auto ridge = [](float, float z) { return z < 195.0f ? std::min(30.0f, (195.0f - z) * 3.0f) : 0.0f; };
    struct Case {
        const char* name;
        std::function<float(float, float)> height;
        glm::vec3 start;
        float yaw;
        bool flying;
    };
    // Sampled every 10 m, the ridge is 15 m high at z 190 and 0 at z 200. Behind the standing bird
    // the camera's place is at z 192.5 and y 2.9, where the slope is about 11 m high. In the edge
    // case the bird turns from west to north, which swings the camera towards the southern edge.
    const Case cases[] = {
        {"ridge behind", ridge, {200, 0.3f, 200}, 0, false},
        {"along the edge", flat, {200, 3, 14}, 270, true},
        {"turning low over the ridge", ridge, {200, 8, 205}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.height, c.start, c.yaw);
        if (c.flying) {
            fly();
            script().setAxis("Horizontal", 1.0f);
        }
        for (int i = 0; i < 120; ++i) {
            rt.step(1);
            glm::vec3 eye = cam->transform().position();
            // A point 1 m above the bird's origin in its own frame, used as the target of both the
            // sight line and the camera's direction.
            glm::vec3 pivot = go->transform().transformPoint({0, 1, 0});
            ASSERT_GE(eye.y, bounds().surfaceHeight(eye.x, eye.z) + 1.0f - 1e-3f) << "frame " << i;
            glm::vec4 box = bounds().inner();
            ASSERT_TRUE(eye.x >= box.x - 1e-3f && eye.x <= box.z + 1e-3f && eye.z >= box.y - 1e-3f &&
                        eye.z <= box.w + 1e-3f);
            // Nothing solid between the camera and the bird, and the camera looks at it.
            glm::vec3 toBird = pivot - eye;
            // The ray stops half a metre short of the pivot, so that what is right at the bird
            // does not count as an obstacle. Trigger volumes do not block the view either.
            auto hit = Physics::Raycast(eye, toBird, glm::length(toBird) - 0.5f, Layers::DefaultRaycastMask,
                                        TriggerQuery::Ignore);
            // The message reads the hit only when the assertion fails, so an empty result is never
            // dereferenced.
            ASSERT_FALSE(hit) << "frame " << i << ": " << hit->transform()->gameObject().name();
            // A cosine of 0.999 allows the view to be off by about 2.5 degrees.
            EXPECT_GT(glm::dot(glm::normalize(toBird), cam->transform().forward()), 0.999f);
        }
        script().setAxis("Horizontal", 0.0f);
    }
}

} // namespace
} // namespace talon::test

// Drawn poses of a body that physics moves in fixed steps, at a frame rate that does
// not divide the step rate.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/PoseInterpolation.h"

using namespace talon;

namespace {

class PoseInterpolationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.system<PhysicsWorld>();
        GameObject& go = engine.createObject("Body");
        go.transform().setPosition({0, 50, 0});
        go.addComponent<SphereCollider>();
        body = &go.addComponent<Rigidbody>();
        body->useGravity = false;
        smooth = &go.addComponent<PoseInterpolation>();
        rider = &engine.createObject("Rider", &go.transform());
        rider->transform().setLocalPosition({0, 2, -6});
        camera = &rider->addComponent<Camera>();
        engine.runFrame(1.0f / 60.0f);
    }
    void frame() { engine.runFrame(1.0f / 60.0f); }
    glm::vec3 drawnRider() { return glm::vec3(PoseInterpolation::renderMatrix(rider->transform())[3]); }
    glm::vec3 cameraEye() { return glm::vec3(glm::inverse(camera->viewMatrix())[3]); }

    Engine engine;
    Rigidbody* body = nullptr;
    PoseInterpolation* smooth = nullptr;
    GameObject* rider = nullptr;
    Camera* camera = nullptr;
};

TEST_F(PoseInterpolationTest, MovesInEveryFrameAtTheBodysSpeedOneStepLate) {
    const float speed = 12.0f;
    int stillFrames = 0;
    float lastDrawn = 0.0f, lastSimulated = 0.0f;
    for (int i = 0; i < 120; ++i) {
        body->setVelocity({0, 0, speed});
        frame();
        float simulated = body->transform().position().z;
        float drawn = smooth->renderPosition().z;
        if (simulated == lastSimulated) ++stillFrames;
        if (i > 2) {
            SCOPED_TRACE(i);
            // Every frame moves by one frame's worth of travel, never by none or two.
            EXPECT_NEAR(drawn - lastDrawn, speed / 60.0f, 1e-3f);
            // Drawn behind the simulation by less than one step.
            EXPECT_LE(drawn, simulated + 1e-4f);
            EXPECT_GE(drawn, simulated - speed * 0.02f - 1e-4f);
            // Children and the camera on the body are drawn with the same shift.
            glm::vec3 shift = smooth->renderPosition() - body->transform().position();
            glm::vec3 rider0 = rider->transform().position();
            EXPECT_NEAR(glm::distance(drawnRider(), rider0 + shift), 0.0f, 1e-4f);
            EXPECT_NEAR(glm::distance(cameraEye(), rider0 + shift), 0.0f, 1e-3f);
            // A point ahead projects where the drawn view shows it.
            glm::vec3 ahead = rider0 + glm::vec3(1, -2, 20);
            glm::vec4 clip =
                camera->projectionMatrix({1280, 720}) * camera->viewMatrix() * glm::vec4(ahead, 1.0f);
            glm::vec3 px = camera->WorldToScreenPoint(ahead, {1280, 720});
            EXPECT_NEAR(px.x, (clip.x / clip.w + 1.0f) * 0.5f * 1280.0f, 0.05f);
            EXPECT_NEAR(px.y, (1.0f - clip.y / clip.w) * 0.5f * 720.0f, 0.05f);
        }
        lastDrawn = drawn;
        lastSimulated = simulated;
    }
    // Without the blend one frame in six would show no movement at all.
    EXPECT_GE(stillFrames, 15);
}

TEST_F(PoseInterpolationTest, PlacementsAndStandstillShowTheTransformAsItIs) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"placed by game code between steps",
         [&] { body->transform().setPosition(body->transform().position() + glm::vec3(3, 0, 0)); }},
        {"a step that jumps further than a step can go",
         [&] {
             for (int i = 0; i < 2; ++i) { // at least one step
                 body->setVelocity({0, 0, 400});
                 frame();
             }
         }},
        {"switched off", [&] { smooth->setEnabled(false); }},
        {"at rest",
         [&] {
             body->setVelocity({0, 0, 0});
             frame();
             frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smooth->setEnabled(true);
        for (int i = 0; i < 10; ++i) {
            body->setVelocity({0, 0, 10});
            frame();
        }
        c.act();
        glm::vec3 p = body->transform().position();
        EXPECT_NEAR(glm::distance(smooth->renderPosition(), p), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(drawnRider(), rider->transform().position()), 0.0f, 1e-4f);
    }
}

// Turns and moves its object in its physics-step callback, as a follow camera does.
class StepTurner : public Behaviour {
    TALON_COMPONENT(StepTurner)
  public:
    void fixedUpdate() override {
        transform().rotate(glm::vec3(0.0f, 1.0f, 0.0f), 1.2f, Space::World); // 60 degrees a second
        transform().translate(glm::vec3(0.0f, 0.0f, 0.2f), Space::World);    // 10 m a second
    }
};
TALON_REGISTER(StepTurner) {}

float yawOf(const glm::mat4& view) {
    glm::vec3 forward = -glm::vec3(glm::inverse(view)[2]); // the view flips z
    return glm::degrees(std::atan2(forward.x, forward.z));
}

} // namespace

// A camera that a script turns in physics steps, its interpolation listed before the
// script: the view turns and moves in every frame by a frame's share, not by a step's
// share in five frames out of six and not at all in the sixth.
TEST(PoseInterpolationCamera, AStepTurnedCameraTurnsInEveryFrame) {
    Engine engine;
    GameObject& go = engine.createObject("Eye");
    auto& smooth = go.addComponent<PoseInterpolation>();
    smooth.blendRotation = true;
    go.addComponent<StepTurner>();
    Camera& camera = go.addComponent<Camera>();
    engine.runFrame(1.0f / 60.0f);
    float lastYaw = yawOf(camera.viewMatrix());
    float lastZ = glm::inverse(camera.viewMatrix())[3].z;
    for (int i = 0; i < 60; ++i) {
        engine.runFrame(1.0f / 60.0f);
        float yaw = yawOf(camera.viewMatrix());
        float z = glm::inverse(camera.viewMatrix())[3].z;
        if (i > 2) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(std::abs(yaw - lastYaw), 1.0f, 0.02f);
            EXPECT_NEAR(z - lastZ, 10.0f / 60.0f, 1e-3f);
        }
        lastYaw = yaw;
        lastZ = z;
    }
    // Game code that turns it between steps is shown at once.
    go.transform().setRotation(glm::quat(1, 0, 0, 0));
    EXPECT_NEAR(yawOf(camera.viewMatrix()), 0.0f, 1e-3f);
}

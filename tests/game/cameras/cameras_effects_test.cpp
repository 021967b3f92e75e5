// Look-out, orbit and follow cameras, the breakable door and the small scene effects.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/cameras/CameraScopeController.h"
#include "game/cameras/FollowCameras.h"
#include "game/cameras/RotateCameraAround.h"
#include "game/combat/DoorController.h"
#include "game/effects/SceneEffects.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/render/Camera.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace talon::test {
namespace {

// The engine advances by this fixed step in each frame the helpers below run, so the expected
// values can be worked out by counting frames: 5 frames are 0.1 s and 50 are one second.
constexpr float dt = 0.02f;

struct Scenes : ::testing::Test {
    Engine engine;
    void SetUp() override { Log::capture().clear(); }
    // The time scale is shared by the whole process, not held by the fixture's engine, so a test
    // that stops time would leave later tests stopped as well.
    void TearDown() override { Time::setTimeScale(1.0f); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(dt);
    }
    // 0.02 has no exact binary form, so the quotient is not quite whole; rounding gives the
    // nearest frame count, as 48 for 0.96 s.
    void seconds(double s) { frames(static_cast<int>(std::lround(s / dt))); }
    ScriptedInputSource& script() { return engine.system<InputSystem>().scripted(); }
    GameObject& object(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
        GameObject& go = engine.createObject(name);
        go.transform().setPosition(at);
        return go;
    }
};

// ---------------------------------------------------------------- look-out camera

// Separators open the groups of fields the inspector shows: each marks the field listed
// after it and no other.
TEST(CameraScope, SeparatorsMarkTheFirstFieldOfEachGroup) {
    EXPECT_EQ(SeparatorAttribute().title, "");
    EXPECT_EQ(SeparatorAttribute("Zoom").title, "Zoom");
    const TypeInfo* type = Registry::instance().find("CameraScopeController");
    ASSERT_TRUE(type);
    std::vector<std::string> groups;
    // Title and field name are joined into one string, so the comparison below checks the
    // grouping, the titles and the order together. A mark that leaked onto the following field
    // would show up as an extra entry.
    for (const FieldInfo* f : Registry::instance().fields(*type))
        if (f->separated) groups.push_back(f->separator + ":" + f->name);
    EXPECT_EQ(groups, (std::vector<std::string>{"Zoom:cam", "Look:speedH"}));
}

TEST(CameraScope, ClampAngleWrapsOnceThenClamps) {
    struct Case {
        float angle, min, max, want;
    };
    // Beyond a full turn either way, one turn is taken off: -400 becomes -40 and 370 becomes 10.
    // -800 becomes -440 and stays there, as the wrap is not repeated and the limits of -1000 and
    // 1000 allow it. The other cases need no wrap and show the clamp alone.
    for (Case c : {Case{-400, -500, 500, -40}, Case{370, 0, 360, 10}, Case{-2, 0, 70, 0}, Case{80, 0, 70, 70},
                   Case{-800, -1000, 1000, -440}, Case{190, 0, 180, 180}})
        EXPECT_FLOAT_EQ(CameraScopeController::ClampAngle(c.angle, c.min, c.max), c.want) << c.angle;
}

struct Scope : Scenes {
    CameraScopeController* scope = nullptr;
    Camera* cam = nullptr;
    ui::Slider* slider = nullptr;
    // The camera and its controller share one object, so turning the controller's transform turns
    // the view. The references are set before the first frame, and the tests start from the state
    // that frame leaves: slider at 0.6, field of view at 60.
    void SetUp() override {
        Scenes::SetUp();
        GameObject& go = object("LookOut");
        cam = &go.addComponent<Camera>();
        slider = &object("Zoom").addComponent<ui::Slider>();
        scope = &go.addComponent<CameraScopeController>();
        scope->cam = cam;
        scope->slider = slider;
        frames(1);
    }
    // Both axes are set on each call, so input from an earlier look cannot carry over into the
    // next.
    void look(float x, float y) {
        script().setAxis(InputName::MouseX, x);
        script().setAxis(InputName::MouseY, y);
        frames(1);
    }
};

TEST_F(Scope, ASidewaysDragLeavesTheViewThenAnyVerticalInputTurnsIt) {
    EXPECT_FLOAT_EQ(scope->sensitivity, 1.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 1e-4f);
    // A rotation that matches neither the yaw nor the pitch of 0, so the controller cannot write
    // its own angles without the comparison below noticing.
    scope->transform().setEulerAngles({10, 20, 0});
    const glm::quat before = scope->transform().rotation();
    look(5, 0);
    EXPECT_EQ(scope->yaw(), 0.0f);
    EXPECT_EQ(scope->transform().rotation(), before);
    look(1, 1);
    // Two degrees for one unit of input. The earlier drag of 5 was dropped, not saved up: had it
    // counted, the yaw would be 12.
    EXPECT_FLOAT_EQ(scope->yaw(), 2.0f);
    EXPECT_FLOAT_EQ(scope->pitch(), 0.0f); // -2 clamps to the lower limit
    // The view is now built from yaw and pitch alone; the 10 and 20 degrees set by hand are
    // replaced, not added to.
    EXPECT_NEAR(glm::length(scope->transform().eulerAngles() - glm::vec3(0, 2, 0)), 0.0f, 1e-3f);
}

TEST_F(Scope, PitchAndYawStopAtTheirLimits) {
    look(0, -40); // pitch 80 stops at 70
    EXPECT_FLOAT_EQ(scope->pitch(), 70.0f);
    // The vertical 1 is needed because a purely sideways drag is ignored. The yaw would go to -20
    // and stops at 0; the next look would take it to 200 and stops at 180.
    look(-10, 1);
    EXPECT_FLOAT_EQ(scope->yaw(), 0.0f);
    look(100, 1);
    EXPECT_FLOAT_EQ(scope->yaw(), 180.0f);
}

TEST_F(Scope, TheSliderSetsTheFieldOfViewOnTheNextPhysicsStep) {
    slider->setValue(0.3f);
    // Moving the slider does not touch the camera by itself; the controller carries the value over
    // when a frame runs, as value times 100, so 0.3 gives 30.
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 1e-4f);
    frames(1);
    EXPECT_NEAR(cam->fieldOfView, 30.0f, 1e-4f);
}

// ---------------------------------------------------------------- orbit

TEST_F(Scenes, OrbitGoesRoundIn36SecondsAtSpeed10AndHoldsAtTimeScale0) {
    // The camera starts 5 units from the point on the ground plane and 1 above it. At 10 degrees a
    // second, 9 s make a quarter turn, which takes the offset from (0, 1, -5) to (-5, 1, 0); the
    // other 27 s close the circle.
    GameObject& point = object("Perch", {1, 0, 2});
    GameObject& camObj = object("Cam", {1, 1, -3});
    auto& orbit = point.addComponent<RotateCameraAround>();
    orbit.cam = Ref<GameObject>(&camObj);
    const glm::vec3 start = camObj.transform().position();
    seconds(9);
    EXPECT_NEAR(glm::length(camObj.transform().position() - glm::vec3(-4, 1, 2)), 0.0f, 0.05f)
        << "a quarter turn after 9 s";
    seconds(27);
    EXPECT_NEAR(glm::length(camObj.transform().position() - start), 0.0f, 0.05f);
    Time::setTimeScale(0.0f);
    // Spoils the aim while time stands still. An unturned camera here has a dot product of about
    // 0.98 with the direction to the point, so the 0.999 below is reached only if the controller
    // aims it again.
    camObj.transform().setRotation(glm::quat(1, 0, 0, 0));
    const glm::vec3 held = camObj.transform().position();
    seconds(2);
    EXPECT_EQ(camObj.transform().position(), held);
    const glm::vec3 toPoint = glm::normalize(point.transform().position() - held);
    EXPECT_GT(glm::dot(camObj.transform().forward(), toPoint), 0.999f) << "still looks at the point";
}

// ---------------------------------------------------------------- follow cameras

template <class T> struct Follow : Scenes {};
using FollowTypes = ::testing::Types<DunkleosteusCameraScript, FrogCameraScript>;
// Runs the test below once for each of the two camera scripts.
TYPED_TEST_SUITE(Follow, FollowTypes);

TYPED_TEST(Follow, ClosesItsShareOfTheDistancePerStepAndTurnsTowardTheTarget) {
    // The share is taken from the distance left, not from the first distance. With 0.10 the gap of
    // 10 shrinks to 9 and then 8.1; with 0.02 it shrinks to 9.8 and then 9.604.
    const float share = std::is_same_v<TypeParam, DunkleosteusCameraScript> ? 0.10f : 0.02f;
    // In a typed test the fixture is a base class that depends on the type parameter, so its
    // members are found only through this->.
    GameObject& target = this->object("Target", {10, 0, 0});
    target.transform().setEulerAngles({0, 90, 0});
    GameObject& camObj = this->object("Cam");
    auto& follow = camObj.addComponent<TypeParam>();
    follow.target = Ref<GameObject>(&target);
    this->frames(1);
    EXPECT_NEAR(camObj.transform().position().x, 10.0f * share, 1e-4f);
    const float before = 10.0f - camObj.transform().position().x;
    this->frames(1);
    EXPECT_NEAR(10.0f - camObj.transform().position().x, before * (1.0f - share), 1e-4f);
    const float angle = glm::degrees(glm::angle(camObj.transform().rotation()));
    EXPECT_GT(angle, 0.0f);
    // Two steps, each closing a share of turnSpeed * dt, cannot turn more than twice that share of
    // the full 90 degrees. The extra 1% leaves room for rounding.
    EXPECT_LT(angle, 90.0f * 2 * dt * follow.turnSpeed * 1.01f);
}

// ---------------------------------------------------------------- door

struct Door : Scenes {
    DoorController* door = nullptr;
    AudioSource* audio = nullptr;
    Animator* anim = nullptr;
    void SetUp() override {
        Scenes::SetUp();
        // The controller has the three flags but a single state and no transitions, so these tests
        // see what the door hands to the animator, not an animation.
        AnimatorController::add("TestDoor", nlohmann::json::parse(R"({
            "parameters": [{"name": "breakDoorForward", "type": "bool"}, {"name": "breakDoorBackward", "type": "bool"},
                           {"name": "closedDoor", "type": "bool"}],
            "defaultState": "Closed", "states": [{"name": "Closed", "clip": "Closed", "length": 1}]})"));
        GameObject& go = object("Door");
        audio = &go.addComponent<AudioSource>();
        // Otherwise the source might start by itself, and isPlaying() would say nothing about
        // DoorSound().
        audio->playOnAwake = false;
        anim = &go.addComponent<Animator>();
        anim->setController(AnimatorController::load("TestDoor"));
        door = &go.addComponent<DoorController>();
        // The length matters: the sound tests count on a clip of 0.5 s, or 25 frames.
        door->doorBreak = AudioClip::tone("door-break", 0.5f);
    }
};

TEST_F(Door, ABrokenDoorStillStartsClosedAndTheAnimatorGetsBothFlags) {
    door->breakDoorForward = true;
    frames(1);
    EXPECT_TRUE(door->closedDoor);
    EXPECT_EQ(door->animator(), anim);
    EXPECT_TRUE(anim->GetBool("breakDoorForward"));
    EXPECT_FALSE(anim->GetBool("breakDoorBackward"));
    EXPECT_TRUE(anim->GetBool("closedDoor"));
    // Set after the first frame has passed the flags on, so this shows that later changes reach
    // the animator too.
    door->breakDoorBackward = true;
    frames(1);
    EXPECT_TRUE(anim->GetBool("breakDoorBackward"));
}

TEST_F(Door, TheBreakSoundPlaysOnceWhilePlayingAndAgainAfterItEnds) {
    // The door has to run a frame before it holds its audio source, so the sound tests do this
    // before calling DoorSound().
    frames(1);
    EXPECT_EQ(door->audio.get(), audio);
    door->DoorSound();
    frames(1);
    ASSERT_TRUE(audio->isPlaying());
    const float played = audio->time();
    frames(5);
    door->DoorSound();
    frames(1);
    // A restart would put the position back to about where it stood one frame after the first
    // call, which is the value kept in played.
    EXPECT_GT(audio->time(), played) << "a second call does not restart it";
    seconds(0.5);
    EXPECT_FALSE(audio->isPlaying());
    door->DoorSound();
    frames(1);
    EXPECT_TRUE(audio->isPlaying());
}

TEST_F(Door, APauseStretchesTheSound) {
    frames(1);
    door->DoorSound();
    frames(5); // 0.1 s
    Time::setTimeScale(0.0f);
    seconds(3);
    EXPECT_TRUE(audio->isPlaying());
    Time::setTimeScale(1.0f);
    // The 3 s at time scale 0 add nothing to the 0.1 s already played. This brings the sound to
    // 0.4 s of its 0.5, and the 0.2 s after it run past the end.
    seconds(0.3);
    EXPECT_TRUE(audio->isPlaying());
    seconds(0.2);
    EXPECT_FALSE(audio->isPlaying());
}

TEST_F(Door, WithoutASourceOrClipTheSoundDoesNothing) {
    door->doorBreak = AudioClip();
    frames(1);
    door->DoorSound();
    frames(2);
    EXPECT_FALSE(audio->isPlaying());
    // The opposite case: a clip but no AudioSource on the object, so the door's reference stays
    // empty and DoorSound() has to cope with that.
    GameObject& bare = object("BareDoor");
    auto& quiet = bare.addComponent<DoorController>();
    quiet.doorBreak = AudioClip::tone("door-break", 0.5f);
    frames(1);
    quiet.DoorSound();
    frames(1);
    EXPECT_FALSE(quiet.audio);
}

// ---------------------------------------------------------------- props and demo

TEST_F(Scenes, GroundRotateTurns90DegreesIn18SecondsAndHoldsAtTimeScale0) {
    GameObject& go = object("Turntable");
    go.addComponent<GroundRotate>();
    // 5 degrees a second is 0.1 a frame, so the tolerance of 0.05 would catch a single frame too
    // many or too few.
    seconds(18);
    EXPECT_NEAR(go.transform().eulerAngles().y, 90.0f, 0.05f);
    Time::setTimeScale(0.0f);
    seconds(5);
    EXPECT_NEAR(go.transform().eulerAngles().y, 90.0f, 0.05f);
}

TEST_F(Scenes, MoveByDriftsAlongItsOwnAxesAndRotateSpinsAboutThem) {
    GameObject& go = object("Leaf");
    // Rolled a quarter turn, the leaf has its own up axis lying along the world's x axis, so
    // moving by its local y must show as one unit of x and no rise.
    go.transform().setEulerAngles({0, 0, 90});
    go.addComponent<SOmobileFX_MoveBy>().moveby = {0, 1, 0};
    seconds(1);
    const glm::vec3 p = go.transform().position();
    EXPECT_NEAR(std::abs(p.x), 1.0f, 0.01f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f) << "sideways in the world, not upwards";

    GameObject& spinner = object("Spinner");
    spinner.addComponent<SOmobileFX_Rotate>().rotation = {0, 45, 0};
    seconds(1);
    EXPECT_NEAR(spinner.transform().eulerAngles().y, 45.0f, 0.05f);
}

TEST_F(Scenes, FlyOutRemovesItsObjectOnce2SecondsAfterTheFirstCall) {
    GameObject& go = object("FlyOut");
    auto& fly = go.addComponent<SOMobileFXFlyOutGUI>();
    frames(1);
    fly.FlyOutEnded();
    seconds(1);
    // Called while the first wait is still running. If it started the wait afresh, the object
    // would last until 3 s; it is still there at 1.96 s and gone by 2.06 s.
    fly.FlyOutEnded();
    seconds(0.96);
    EXPECT_NE(engine.findByName("FlyOut"), nullptr);
    seconds(0.1);
    EXPECT_EQ(engine.findByName("FlyOut"), nullptr);
    // Runs on past 3 s, when a second removal from the later call would have come due.
    seconds(1.5);
    EXPECT_EQ(engine.findByName("FlyOut"), nullptr);
}

TEST_F(Scenes, ParticleDemoStepsThroughItsEffectsAndStaysAtTheEnds) {
    GameObject& demo = object("Demo");
    auto& ctl = demo.addComponent<ParticleDemoController>();
    auto& label = object("Label").addComponent<ui::Text>();
    ctl.CurrentParticleEffectName = &label;
    std::vector<GameObject*> fx;
    for (const char* name : {"Sparks", "Smoke", "Feathers"}) {
        fx.push_back(&object(name));
        // The object is already in the list when its size is read, so only the first effect starts
        // active, which matches the controller's starting position.
        fx.back()->setActive(fx.size() == 1);
        ctl.ParticleEffects().push_back(Ref<GameObject>(fx.back()));
    }
    auto press = [&](int key) {
        script().keyPress(key);
        frames(1);
    };
    // One digit per effect in list order, so "010" means that the second is shown and the others
    // are hidden.
    auto shown = [&] {
        std::string s;
        for (GameObject* f : fx)
            s += f->activeSelf() ? '1' : '0';
        return s;
    };
    struct Step {
        int key;
        const char *want, *name;
    };
    // The repeated D and A press past the ends. The A after the extra D goes straight to "010", so
    // the position itself stopped at the last effect; had it run on, that press would only have
    // come back to "001".
    for (Step s : {Step{KeyCode::D, "010", "Smoke"}, Step{KeyCode::D, "001", "Feathers"},
                   Step{KeyCode::D, "001", "Feathers"}, Step{KeyCode::A, "010", "Smoke"},
                   Step{KeyCode::A, "100", "Sparks"}, Step{KeyCode::A, "100", "Sparks"}}) {
        press(s.key);
        EXPECT_EQ(shown(), s.want);
        EXPECT_EQ(label.text, std::string("Current Particle Effect: ") + s.name);
    }
}

TEST_F(Scenes, ParticleDemoWithoutEffectsIgnoresTheKeys) {
    // Neither effects nor a label are set, so a key press must not reach for either of them.
    auto& ctl = object("Demo").addComponent<ParticleDemoController>();
    script().keyPress(KeyCode::D);
    frames(1);
    script().keyPress(KeyCode::A);
    frames(1);
    EXPECT_EQ(ctl.shown(), 0);
}

} // namespace
} // namespace talon::test

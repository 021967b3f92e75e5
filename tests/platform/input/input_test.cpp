/*
 * Feeds scripted keys, buttons, axes and touches into the input system and checks what game code
 * reads from it. Commands given to the scripted source take effect in the next frame that is run,
 * so each test queues its commands, runs frames and then compares. A probe component records what
 * it sees in every frame callback and counts edges in the physics steps, where the timing differs.
 * Later tests add on-screen controls, a second source beside the scripted one and a user interface
 * button that presses a key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/KeyButton.h"
#include "platform/input/Screen.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/render/UiPointer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace talon;

namespace {

// What the game saw in each frame callback and in each physics step.
struct Seen {
    bool down = false, held = false, up = false;
    // Lets whole frame histories be compared as vectors in one check.
    bool operator==(const Seen&) const = default;
};

// Reads through the same static Input calls as game code, from inside the engine's own callbacks,
// so what it records is what a game component would see. Tests change code and button to watch
// another key.
class InputProbe : public Behaviour {
    TALON_COMPONENT(InputProbe)
  public:
    int code = KeyCode::E;
    std::string button = "Fire1";
    std::vector<Seen> keyFrames, buttonFrames;
    int fixedKeyDowns = 0, fixedKeyUps = 0, fixedButtonDowns = 0, fixedSteps = 0;
    void update() override {
        keyFrames.push_back({Input::GetKeyDown(code), Input::GetKey(code), Input::GetKeyUp(code)});
        buttonFrames.push_back(
            {Input::GetButtonDown(button), Input::GetButton(button), Input::GetButtonUp(button)});
    }
    void fixedUpdate() override {
        ++fixedSteps;
        // A true adds one, so the totals count the steps that saw an edge, however many steps a
        // frame ran.
        fixedKeyDowns += Input::GetKeyDown(code);
        fixedKeyUps += Input::GetKeyUp(code);
        fixedButtonDowns += Input::GetButtonDown(button);
    }
};
TALON_REGISTER(InputProbe) {}

// The middle of a named on-screen control on a 1280x720 screen.
glm::vec2 controlCentre(std::string_view name) {
    // The corners are asked for at the given screen size and averaged. An unknown name records a
    // failure without stopping the test.
    for (const auto& c : InputMap::controls())
        if (c.name == name) return 0.5f * (c.low({1280, 720}) + c.high({1280, 720}));
    ADD_FAILURE() << "no control " << name;
    return {};
}

class InputTest : public ::testing::Test {
  protected:
    // The order of these members matters: each one below is obtained from one above it as the
    // fixture is built.
    Engine engine;
    InputSystem& input = engine.system<InputSystem>();
    ScriptedInputSource& script = input.scripted();
    InputProbe& probe = engine.createObject("probe").addComponent<InputProbe>();
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(dt);
    }
};

constexpr Seen none{false, false, false};
constexpr Seen pressed{true, true, false};
constexpr Seen held{false, true, false};
constexpr Seen released{false, true, true}; // held in the frame it goes up
// Both edges fall in one frame when the press and its release arrive together.
constexpr Seen pressedAndReleased{true, true, true};

TEST_F(InputTest, KeyEdgesReportOnceAndHeldLastsUntilTheRelease) {
    script.keyDown(KeyCode::E);
    frames(3);
    script.keyUp(KeyCode::E);
    frames(2);
    EXPECT_EQ(probe.keyFrames, (std::vector<Seen>{pressed, held, held, released, none}));
    // A second down while held is no new press.
    script.keyDown(KeyCode::E);
    frames(1);
    // No release came between, so the key must go on as held and not report a second press.
    script.keyDown(KeyCode::E);
    frames(1);
    EXPECT_EQ(probe.keyFrames[5], pressed);
    EXPECT_EQ(probe.keyFrames[6], held);
}

TEST_F(InputTest, ScriptedActionsShapeTheFramesAsTheDriverDescribes) {
    struct Case {
        const char* action;
        std::vector<Seen> frames;
    };
    // A tap spreads over two frames, a press puts both edges into one, and a down stays until it
    // is released.
    const Case cases[] = {
        {"tap", {pressed, released, none}},
        {"press", {pressedAndReleased, none, none}},
        {"down", {pressed, held, held}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        probe.keyFrames.clear();
        probe.buttonFrames.clear();
        ASSERT_TRUE(script.key(KeyCode::Escape, c.action));
        ASSERT_TRUE(script.button("Jump", c.action));
        probe.code = KeyCode::Escape;
        probe.button = "Jump";
        frames(3);
        EXPECT_EQ(probe.keyFrames, c.frames);
        EXPECT_EQ(probe.buttonFrames, c.frames);
        // Lets go of what "down" still holds and runs the release out, so the next case starts
        // with nothing pressed.
        script.keyUp(KeyCode::Escape);
        script.buttonUp("Jump");
        frames(2);
    }
    // An action word that is not known is refused through the return value.
    EXPECT_FALSE(script.key(KeyCode::E, "hold"));
    EXPECT_FALSE(script.button("Jump", ""));
}

TEST_F(InputTest, PhysicsStepsSeeEachEdgeInExactlyOneStep) {
    // Frames shorter than a step run none; a long frame runs several.
    script.buttonTap("Fire1");
    script.keyTap(KeyCode::E);
    // The press arrives in a frame too short for a physics step, so the edge has to be kept until
    // one runs.
    frames(1, 0.005f);
    EXPECT_EQ(probe.fixedSteps, 0);
    frames(1, 0.005f);
    frames(1, 0.07f);
    // Several steps run within this single frame, yet the totals below show that only one of them
    // saw the press.
    EXPECT_GE(probe.fixedSteps, 2);
    frames(3);
    EXPECT_EQ(probe.fixedButtonDowns, 1);
    EXPECT_EQ(probe.fixedKeyDowns, 1);
    EXPECT_EQ(probe.fixedKeyUps, 1);
    // Frame callbacks saw the same press once, in the first frame.
    EXPECT_TRUE(probe.buttonFrames[0].down);
    int frameDowns = 0;
    for (const auto& s : probe.buttonFrames)
        frameDowns += s.down;
    EXPECT_EQ(frameDowns, 1);
}

TEST_F(InputTest, AxesHoldTheirValueAndLookAxesLastOneFrame) {
    script.setAxis("Vertical", 0.5f);
    script.setAxis("Mouse X", 3.0f);
    script.setAxis("Mouse Y", -2.0f);
    frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
    // No command is given for this frame: a stick axis keeps its last value, while a look axis
    // reports movement and falls back to zero.
    frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse Y"), 0.0f);
    script.setAxis("Vertical", -1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // An unknown axis name reads as zero and is not an error.
    EXPECT_EQ(Input::GetAxis("no such axis"), 0.0f);
}

TEST_F(InputTest, JoystickAxesStayWithinOneAndLookAxesDoNot) {
    const std::pair<const char*, float> cases[][2] = {
        {{"Vertical", 2.5f}, {"Horizontal", -3.0f}},
        {{"Mouse X", 5.0f}, {"Mouse Y", -4.0f}},
    };
    // 2.5 and -3 are cut to 1 and -1, while the look values pass unchanged, since a movement has
    // no full deflection.
    const float expected[][2] = {{1.0f, -1.0f}, {5.0f, -4.0f}};
    for (int i = 0; i < 2; ++i) {
        for (auto [name, value] : cases[i])
            script.setAxis(name, value);
        frames(1);
        for (int j = 0; j < 2; ++j)
            EXPECT_FLOAT_EQ(Input::GetAxis(cases[i][j].first), expected[i][j]) << cases[i][j].first;
    }
}

TEST_F(InputTest, TouchesLastOneFrameWithTheirPhaseAndPixel) {
    EXPECT_EQ(Input::touchCount(), 0);
    ASSERT_TRUE(script.touch({640, 360}, "began"));
    frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(640, 360));
    // The movement is counted from the touch's previous point: (650, 340) less (640, 360) gives
    // (10, -20).
    script.touch({650, 340}, TouchPhase::Moved);
    frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, -20));
    // With nothing reported in this frame, the touch is no longer listed.
    frames(1);
    EXPECT_EQ(Input::touchCount(), 0);

    script.touchTap({100, 200});
    frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 200));
    frames(1);
    EXPECT_EQ(Input::touchCount(), 0);

    const std::pair<const char*, TouchPhase> words[] = {{"began", TouchPhase::Began},
                                                        {"moved", TouchPhase::Moved},
                                                        {"stationary", TouchPhase::Stationary},
                                                        {"ended", TouchPhase::Ended}};
    for (auto [word, phase] : words) {
        TouchPhase p{};
        EXPECT_TRUE(ScriptedInputSource::parsePhase(word, p));
        EXPECT_EQ(p, phase);
    }
    EXPECT_FALSE(script.touch({0, 0}, "pressed"));
}

TEST_F(InputTest, OnScreenControlsProduceNamesWhenEnabled) {
    input.setTouchControls(true);
    // Has to match the size used in controlCentre, or the touches would land beside the controls.
    Screen::setSize(1280, 720);
    // The climb button taps once: one press of U, released the frame after.
    const glm::vec2 climb = controlCentre("ClimbButton");
    // Confirms that the point belongs to the expected control, so a later mismatch is about the
    // press and not the layout.
    ASSERT_EQ(InputMap::controlAt(climb, {1280, 720})->code, KeyCode::U);
    probe.code = KeyCode::U;
    script.touchTap(climb);
    frames(3);
    ASSERT_EQ(probe.keyFrames.size(), 3u);
    EXPECT_EQ(probe.keyFrames, (std::vector<Seen>{pressed, released, none}));

    // Joystick: the offset from where the touch began, a full radius is full deflection.
    glm::vec2 origin = controlCentre("Joystick");
    script.touch(origin, TouchPhase::Began, 3);
    frames(1);
    // Half a radius to the right gives 0.5. Two radii towards smaller y would give 2 and are cut
    // to 1; smaller y counts as forward.
    script.touch(origin + glm::vec2(InputMap::joystickRadius / 2, -InputMap::joystickRadius * 2),
                 TouchPhase::Moved, 3);
    frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // A finger resting on the stick, with nothing new to report, still deflects it.
    frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // Lifting the finger returns both axes to zero, wherever it was.
    script.touch(origin + glm::vec2(InputMap::joystickRadius / 2, -InputMap::joystickRadius * 2),
                 TouchPhase::Ended, 3);
    frames(1);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    // A touch that begins and ends within one report still presses once.
    probe.keyFrames.clear();
    probe.buttonFrames.clear();
    probe.button = "Jump";
    glm::vec2 jump = controlCentre("JumpButton");
    ASSERT_EQ(InputMap::controlAt(jump, {1280, 720})->button, "Jump");
    // Begin and end are queued before any frame runs, so one frame has to report both edges and
    // neither may be lost.
    script.touch(climb, TouchPhase::Began, 4);
    script.touch(climb, TouchPhase::Ended, 4);
    script.touch(jump, TouchPhase::Began, 5);
    script.touch(jump, TouchPhase::Ended, 5);
    frames(2);
    EXPECT_EQ(probe.keyFrames, (std::vector<Seen>{pressedAndReleased, none}));
    EXPECT_EQ(probe.buttonFrames, (std::vector<Seen>{pressedAndReleased, none}));

    // Off: the same touch is only a touch.
    input.setTouchControls(false);
    script.touchTap(climb);
    frames(2);
    // With the controls on, the second frame of a tap would still read as held, so false here
    // means no key was pressed.
    EXPECT_FALSE(probe.keyFrames.back().held);
}

TEST_F(InputTest, EachSourceHoldsItsOwnPressesAndFingersMoveOnTheirOwn) {
    input.setTouchControls(true);
    Screen::setSize(1280, 720);
    const glm::vec2 climb = controlCentre("ClimbButton");
    ASSERT_EQ(InputMap::controlAt(climb, {1280, 720})->code, KeyCode::U);
    probe.code = KeyCode::U;
    struct Case {
        const char* name;
        bool keyboardFirst; // which one lets go first is the other one
    };
    for (Case c : {Case{"keyboard held, on-screen key lifted", true},
                   Case{"on-screen held, keyboard lifted", false}}) {
        SCOPED_TRACE(c.name);
        probe.keyFrames.clear();
        script.keyDown(KeyCode::U);
        script.touch(climb, TouchPhase::Began, 7);
        frames(2);
        // The source named in the case keeps the key and the other one lets go first.
        if (c.keyboardFirst)
            script.touch(climb, TouchPhase::Ended, 7);
        else
            script.keyUp(KeyCode::U);
        frames(3);
        // One press, held throughout: the other source still holds the key.
        EXPECT_EQ(probe.keyFrames, (std::vector<Seen>{pressed, held, held, held, held}));
        // Now the last holder lets go, and only this produces the release.
        if (c.keyboardFirst)
            script.keyUp(KeyCode::U);
        else
            script.touch(climb, TouchPhase::Ended, 7);
        frames(2);
        EXPECT_EQ(probe.keyFrames[5], released);
        EXPECT_EQ(probe.keyFrames[6], none);
    }

    // Two fingers on the look pad, far apart: each drag counts from its own last point.
    const glm::vec2 a(0.40f * 1280, 0.30f * 720), b(0.70f * 1280, 0.60f * 720);
    script.touch(a, TouchPhase::Began, 1);
    script.touch(b, TouchPhase::Began, 2);
    frames(1);
    script.touch(a + glm::vec2(10, 0), TouchPhase::Moved, 1);
    script.touch(b, TouchPhase::Stationary, 2);
    frames(1);
    // Only the first finger moved, by 10 to the right; the resting one adds nothing.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 10 * InputMap::lookScale);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0.0f);
    script.touch(a + glm::vec2(10, 0), TouchPhase::Stationary, 1);
    script.touch(b + glm::vec2(0, -20), TouchPhase::Moved, 2);
    frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    // A drag towards smaller y gives a positive value, as it does on the joystick.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 20 * InputMap::lookScale);
}

TEST(InputMapTest, HostKeysMapToGameCodes) {
    // Letters match in either case, a digit gives its character code, and a key without a mapping
    // gives None.
    const std::pair<const char*, int> cases[] = {
        {"E", KeyCode::E},
        {"e", KeyCode::E},
        {"Escape", KeyCode::Escape},
        {"AC Back", KeyCode::Escape},
        {"Up", KeyCode::UpArrow},
        {"Space", KeyCode::Space},
        {"7", '7'},
        {"F13", KeyCode::None},
    };
    for (auto [name, code] : cases)
        EXPECT_EQ(InputMap::codeOfHostKey(name), code) << name;
    // Every named button the game reads has a desktop key.
    for (auto name : {InputName::Jump, InputName::Fire1, InputName::Fire2}) {
        bool found = false;
        for (const auto& b : InputMap::buttons())
            found |= b.name == name;
        EXPECT_TRUE(found) << name;
    }
}

TEST(InputFacadeTest, WithoutAnInputSystemEverythingReadsNothing) {
    Engine engine;
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Input::GetButtonDown("Fire1"));
    EXPECT_FALSE(Input::GetKey(KeyCode::E));
    EXPECT_EQ(Input::touchCount(), 0);
    // Index 0 is asked for although there are no touches; the call returns a touch whose finger
    // number is 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // Asking for a cursor lock creates the system and reaches the source.
    Input::setCursorLocked(true);
    EXPECT_TRUE(Input::cursorLocked());
    // The lock has already created the system, so this fetches that one and can look at the source
    // the request reached.
    auto& s = engine.system<InputSystem>().scripted();
    EXPECT_TRUE(s.cursorLocked);
    Input::setCursorLocked(false);
    EXPECT_FALSE(s.cursorLocked);
}

} // namespace

// A device source (the desktop's, say) that holds key A and the Vertical axis.
class DeviceSource : public InputSource {
  public:
    bool sentA = false;
    void poll(InputReport& out) override {
        // The press is sent in the first poll only. The system keeps the key held from then on,
        // while the axis is sent again in every poll.
        if (!sentA) out.keys.push_back({KeyCode::A, true});
        sentA = true;
        out.axes.emplace_back("Vertical", 0.5f);
    }
};

TEST(InputOverlay, ScriptedCommandsJoinADeviceSourceInsteadOfReplacingIt) {
    Engine engine;
    InputSystem& input = engine.system<InputSystem>();
    auto device = std::make_unique<DeviceSource>();
    // Kept for the comparison below, because ownership moves into the input system.
    DeviceSource* raw = device.get();
    input.setSource(std::move(device));
    ScriptedInputSource& script = input.scripted();
    EXPECT_EQ(input.source(), raw) << "the device source stays";
    script.keyDown(KeyCode::E);
    engine.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(input.keyDown(KeyCode::A));
    EXPECT_TRUE(input.keyDown(KeyCode::E));
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.5f);
    script.setAxis("Vertical", -1.0f);
    engine.runFrame(1.0f / 60.0f);
    // The device has not repeated its key, so A is still held from the first frame.
    EXPECT_TRUE(input.key(KeyCode::A));
    EXPECT_TRUE(input.key(KeyCode::E));
    // The device sent 0.5 in this frame too, so the scripted value wins over a fresh one and not
    // merely a stale one.
    EXPECT_FLOAT_EQ(input.axis("Vertical"), -1.0f) << "a scripted axis overrides the device's";
    EXPECT_EQ(&input.scripted(), &script);
}

// An on-screen button that presses a key: a tap on it is one press of that key, with
// or without the touch controls.
TEST(KeyButtonTest, ATapOnTheButtonIsOnePressOfItsKey) {
    for (bool controls : {false, true}) {
        SCOPED_TRACE(controls ? "touch controls on" : "touch controls off");
        Engine engine;
        Screen::setSize(1280, 720);
        InputSystem& input = engine.system<InputSystem>();
        input.setTouchControls(controls);
        ScriptedInputSource& script = input.scripted();
        // Asked for so that the system exists before the first frame; otherwise nothing in this
        // test would create it.
        engine.system<UiPointer>();
        InputProbe& probe = engine.createObject("probe").addComponent<InputProbe>();
        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<ui::Canvas>();
        GameObject& eat = engine.createObject("Eat", &canvas.transform());
        auto& rect = eat.addComponent<ui::RectTransform>();
        // Both anchors lie on one point, so sizeDelta is the whole size: 128 by 108 pixels,
        // starting at the corner because the pivot is zero as well.
        rect.anchorMin = rect.anchorMax = {0.0f, 0.0f};
        rect.pivot = {0.0f, 0.0f};
        rect.sizeDelta = {1280.0f * 0.1f, 720.0f * 0.15f};
        eat.addComponent<ui::Image>();
        eat.addComponent<ui::Button>();
        eat.addComponent<KeyButton>().code = KeyCode::E;
        // The tap point comes from the computed layout, so it stays on the button if the sizes
        // above change.
        glm::vec2 at = rect.screenRect().center();
        script.touchTap(at);
        // Enough frames for the tap to begin and end and for a second press to show up if there
        // were one.
        for (int i = 0; i < 6; ++i)
            engine.runFrame(1.0f / 60.0f);
        int presses = 0;
        for (const Seen& s : probe.keyFrames)
            presses += s.down;
        EXPECT_EQ(presses, 1);
    }
}

/*
 * Sends JSON command lines to a Driver and checks both its answers and the state of the Runtime
 * behind it. The probe component gives the commands fields, methods and statics to work on, and
 * its update() turns frames and input into counters that the tests read back through the same
 * commands. The fixture starts a Runtime on scene Alpha, builds a Driver on it, and offers helpers
 * that send a line and unpack the answer. The probe's statics outlive a Runtime, so they must be
 * reset before a scene starts. Further tests cover refused commands, a session over streams and
 * replay from a seed.
 */
#include "platform/runtime/Driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/net/Device.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "tests/platform/runtime/DriverProbe.h"

namespace talon::test {

// These live as long as the process, so values from one test would leak into the next if SetUp()
// and replay() did not reset them.
int DriverProbe::total = 0;
Ref<DriverProbe> DriverProbe::ins;

void DriverProbe::awake() {
    // The first probe to wake takes the slot and later ones leave it alone. In Alpha that is
    // Canvas/Panel/Probe, which the statics test expects to find here.
    if (!ins) ins = this;
}
void DriverProbe::start() {
    // The saved-state test looks for this exact text, "probe Probe started", in the answer of the
    // log command.
    Log::info("probe " + gameObject().name() + " started");
}
void DriverProbe::update() {
    ++frames;
    // One draw per update makes the value depend on both the seed and the number of draws before
    // it, which is what the replay test compares.
    roll = Random::range(0, 1000000);
    // Counts presses, not frames held: a tap that holds the key for two frames adds 1.
    if (Input::GetKeyDown('e')) ++keyDowns;
    if (Input::GetButtonDown("Jump")) ++jumps;
    vertical = Input::GetAxis("Vertical");
    for (int i = 0; i < Input::touchCount(); ++i)
        if (Input::GetTouch(i).phase == TouchPhase::Began) {
            // Touches that move or end leave both fields alone. If several begin in one frame, the
            // one with the highest index sets lastTouch.
            ++touchesBegan;
            lastTouch = Input::GetTouch(i).position;
        }
}
void DriverProbe::Bump() {
    // The instance counter starts from the scene's value and the static from 0, so after one call
    // on Alpha's probe they read 4 and 1.
    ++count;
    ++total;
}
int DriverProbe::Add(int a, int b) {
    return a + b;
}
void DriverProbe::Point(Ref<GameObject> target) {
    // The argument arrives as a resolved reference; the driver turns a path such as "Twin" into it
    // before the call.
    other = target;
}
void DriverProbe::Open(std::string url) {
    // Going through Device lets the test read the address back with the opened command.
    Device::openUrl(url);
}
void DriverProbe::Vanish(float delay) {
    // The delay is in seconds of game time: 0.5 keeps the object for 30 frames at 60 frames a
    // second.
    Destroy(gameObject(), delay);
}

// The order of these lines is part of what the tests check. The describe command lists fields,
// methods and statics in this order, with the built-in "enabled" ahead of the fields, so count is
// at index 1 and other at index 6. A new field should go after other, or the indexes in the
// describe test have to change.
TALON_REGISTER(DriverProbe) {
    TALON_FIELD(count);
    TALON_FIELD(speed);
    TALON_FIELD(label);
    TALON_FIELD(offset);
    TALON_FIELD(mode);
    TALON_FIELD(other);
    TALON_FIELD(list);
    TALON_FIELD(frames);
    TALON_FIELD(roll);
    TALON_FIELD(keyDowns);
    TALON_FIELD(jumps);
    TALON_FIELD(touchesBegan);
    TALON_FIELD(vertical);
    TALON_FIELD(lastTouch);
    TALON_METHOD(Bump);
    TALON_METHOD(Add);
    TALON_METHOD(Point);
    TALON_METHOD(Open);
    TALON_METHOD(Vanish);
    TALON_STATIC(total);
    TALON_STATIC(ins);
}

namespace {

// The seed is a parameter so that replay() can run the same content with different random draws.
RuntimeOptions driverContent(std::uint64_t seed = 1) {
    RuntimeOptions o = RuntimeOptions::forTests(TALON_TEST_DATA_DIR "/driver");
    o.seed = seed;
    return o;
}

// One driver session on the test scene "Alpha".
class DriverTest : public ::testing::Test {
  protected:
    // The statics are cleared before the Runtime starts, because awake() takes ins only while it
    // is empty. The Driver comes last, since it is built on a Runtime that has already loaded its
    // scene.
    void SetUp() override {
        DriverProbe::total = 0;
        DriverProbe::ins.reset();
        rt = std::make_unique<Runtime>(driverContent());
        ASSERT_TRUE(rt->start("Alpha"));
        driver = std::make_unique<Driver>(*rt);
    }
    // The Driver was built on *rt, so it has to go before the Runtime does.
    void TearDown() override {
        driver.reset();
        rt.reset();
    }

    // An answer that is not valid JSON makes the parser throw, which fails the test.
    Json ask(const std::string& line) { return Json::parse(driver->handleLine(line)); }
    Json ok(const std::string& line) {
        // An answer without "ok" counts as a failure. The expectation does not stop the test, so
        // the answer is returned either way and the message shows the line that was sent.
        Json a = ask(line);
        EXPECT_EQ(a.value("ok", false), true) << line << " -> " << a.dump();
        return a;
    }
    Json value(const std::string& line) { return ok(line)["value"]; }
    // Puts the field name into a get command for the first probe, so a test reads the component
    // the way an outside client would.
    Json probe(const std::string& field) {
        return value(R"({"cmd":"get","path":"Canvas/Panel/Probe","component":"DriverProbe","field":")" +
                     field + "\"}");
    }

    std::unique_ptr<Runtime> rt;
    std::unique_ptr<Driver> driver;
};

TEST_F(DriverTest, StepAndTimeCountFramesAndUnscaledSeconds) {
    // A frame lasts 1/60 of a second, so 3 frames give 0.05 and the following second adds 60
    // frames, reaching 63.
    EXPECT_EQ(ok(R"({"cmd":"step","frames":3})"), Json::parse(R"({"ok":true,"frame":3,"time":0.05})"));
    EXPECT_EQ(ok(R"({"cmd":"step","seconds":1})")["frame"], 63);
    // Zero frames is a valid request: it succeeds and leaves the count at 63.
    EXPECT_EQ(ok(R"({"cmd":"step","frames":0})")["frame"], 63);
    Json t = ok(R"({"cmd":"time"})");
    EXPECT_EQ(t["frame"], 63);
    EXPECT_EQ(t["timeScale"], 1.0);
    EXPECT_EQ(t["fixedDeltaTime"], 0.02);
    EXPECT_NEAR(t["unscaledTime"].get<double>(), 63.0 / 60.0, 1e-5);
    EXPECT_EQ(probe("frames"), 63);
}

TEST_F(DriverTest, RunUntilStopsAtTheFirstFrameTheConditionHolds) {
    // The probe's counter starts at 0 and grows by one per frame, so the condition first holds
    // after 10 frames, well inside the 5 seconds allowed.
    EXPECT_EQ(ok(R"({"cmd":"run_until","cond":{"path":"Canvas/Panel/Probe","component":"DriverProbe",
                     "field":"frames","op":">=","value":10},"max_seconds":5})")["frames"],
              10);
    // Already true at the end of the last frame: no frame runs.
    EXPECT_EQ(ok(R"({"cmd":"run_until","cond":{"scene":"Alpha"},"max_seconds":1})")["frames"], 0);
    EXPECT_EQ(ok(R"({"cmd":"run_until","cond":{"tag":"Player","property":"name","op":"==","value":"Probe"},
                     "max_seconds":1})")["frames"],
              0);
    // Leaf sits under an inactive parent and still counts as existing, so again no frame runs.
    EXPECT_EQ(ok(R"({"cmd":"run_until","cond":{"exists":{"path":"Canvas/Hidden/Leaf"}},"max_seconds":1})")
                  ["frames"],
              0);

    // Removed half a second of game time after the call.
    ok(R"({"cmd":"call","path":"Canvas/Panel/Probe","component":"DriverProbe","method":"Vanish","args":[0.5]})");
    // Half a second is 30 frames, which brings the total to 40.
    EXPECT_EQ(
        ok(R"({"cmd":"run_until","cond":{"gone":{"path":"Canvas/Panel/Probe"}},"max_seconds":2})")["frames"],
        30);

    // Nothing raises Twin's count past 100, so the command uses up its 0.5 seconds, another 30
    // frames, and 40 + 30 gives the 70 checked below.
    Json a = ask(R"({"cmd":"run_until","cond":{"name":"Twin","component":"DriverProbe","field":"count",
                    "op":">","value":100},"max_seconds":0.5})");
    EXPECT_EQ(a["ok"], false);
    // rfind with position 0 tests whether the error begins with "timeout".
    EXPECT_EQ(a["error"].get<std::string>().rfind("timeout", 0), 0u) << a;
    EXPECT_EQ(ok(R"({"cmd":"time"})")["frame"], 70); // the 30 frames of the time-out ran
}

TEST_F(DriverTest, FindsObjectsBySelectorInOrder) {
    // Two objects are called Twin but just one of them has a probe, so the search by type finds
    // two objects in all, in scene order.
    Json probes = ok(R"({"cmd":"find","type":"DriverProbe"})")["objects"];
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]["path"], "Canvas/Panel/Probe");
    EXPECT_EQ(probes[1]["path"], "Twin");
    EXPECT_EQ(probes[0]["active"], true);

    Json twins = ok(R"({"cmd":"find","name":"Twin"})")["objects"];
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_NE(twins[0]["id"], twins[1]["id"]);
    // Ids come back as targets and name exactly one object.
    Json second = twins[1]["id"];
    // The second Twin has nothing but a Transform. It shares its name with the first, so the id is
    // what reaches it.
    EXPECT_EQ(ok(R"({"cmd":"components","id":)" + second.dump() + "}")["components"],
              Json::parse(R"(["Transform"])"));
    EXPECT_EQ(ok(R"({"cmd":"components","path":"Twin"})")["components"],
              Json::parse(R"(["Transform","DriverProbe"])"));
    // A target names the first of the objects its selector finds.
    EXPECT_EQ(ok(R"({"cmd":"get","type":"DriverProbe","property":"parent"})")["value"], "Canvas/Panel");
    EXPECT_EQ(ok(R"({"cmd":"components","name":"Twin"})")["components"],
              Json::parse(R"(["Transform","DriverProbe"])"));

    // A plain find skips inactive objects and needs "inactive" to list them, while exists further
    // down finds the same Leaf without it.
    EXPECT_EQ(ok(R"({"cmd":"find","path":"Canvas/Hidden/Leaf"})")["objects"].size(), 0u);
    Json leaf = ok(R"({"cmd":"find","path":"Canvas/Hidden/Leaf","inactive":true})")["objects"];
    ASSERT_EQ(leaf.size(), 1u);
    // In a find answer "active" takes the parents into account: Leaf's own flag is on, but
    // Canvas/Hidden is off.
    EXPECT_EQ(leaf[0]["active"], false);
    EXPECT_EQ(ok(R"({"cmd":"find","tag":"Secret","inactive":true})")["objects"][0]["path"], "Canvas/Hidden");
    EXPECT_EQ(ok(R"({"cmd":"find","tag":"Player"})")["objects"][0]["path"], "Canvas/Panel/Probe");

    EXPECT_EQ(ok(R"({"cmd":"exists","path":"Canvas/Hidden/Leaf"})")["exists"], true);
    EXPECT_EQ(ok(R"({"cmd":"exists","name":"Nobody"})")["exists"], false);
}

TEST_F(DriverTest, DescribeListsWhatTheRegistryKnows) {
    Json d = ok(R"({"cmd":"describe","path":"Twin","component":"DriverProbe"})");
    // "enabled" comes first although the probe does not register it itself.
    EXPECT_EQ(d["fields"][0], Json::parse(R"({"name":"enabled","type":"bool"})"));
    EXPECT_EQ(d["fields"][1], Json::parse(R"({"name":"count","type":"int"})"));
    EXPECT_EQ(d["fields"][6], Json::parse(R"({"name":"other","type":"GameObject"})"));
    EXPECT_EQ(d["methods"], Json::parse(R"(["Bump","Add","Point","Open","Vanish"])"));
    EXPECT_EQ(d["statics"], Json::parse(R"(["total","ins"])"));
    // Without a target it describes the registered type.
    EXPECT_EQ(ok(R"({"cmd":"describe","component":"DriverProbe"})"), d);
}

TEST_F(DriverTest, GetsAndSetsFieldsOfEveryKind) {
    // These values come from the scene file, so loading is checked before anything is written.
    EXPECT_EQ(probe("count"), 3);
    EXPECT_EQ(probe("mode"), "Walk");
    EXPECT_EQ(probe("other"), "Canvas/Hidden/Leaf");
    struct Case {
        const char* field;
        const char* value;
    };
    // Each value is written and read back as JSON, with no frame between in which update() could
    // overwrite it. The 0.1 is the strict one: a float widened to double would read 0.10000000149,
    // so the answer has to give the short decimal. The field other is set to an object and then to
    // null, so clearing a reference is covered too.
    for (Case c : {Case{"count", "7"}, Case{"speed", "0.1"}, Case{"label", R"("h\u00e9llo")"},
                   Case{"offset", "[1.5,-2.0,0.25]"}, Case{"mode", R"("Fly")"}, Case{"other", R"("Twin")"},
                   Case{"other", "null"}, Case{"list", "[4,5,6]"}, Case{"enabled", "false"},
                   Case{"lastTouch", "[0.1,0.2]"}}) {
        ok(std::string(R"({"cmd":"set","path":"Canvas/Panel/Probe","component":"DriverProbe","field":")") +
           c.field + R"(","value":)" + c.value + "}");
        EXPECT_EQ(probe(c.field), Json::parse(c.value)) << c.field;
    }
    EXPECT_FALSE(DriverProbe::ins->enabled());
    // The command carried the letter as a JSON escape; the string must hold its two UTF-8 bytes.
    EXPECT_EQ(DriverProbe::ins->label, "h\xc3\xa9llo");
}

TEST_F(DriverTest, GetsAndSetsObjectProperties) {
    // The target is passed as a piece of JSON, so one helper serves selectors by path and by tag.
    auto get = [&](const std::string& target, const std::string& p) {
        return value(R"({"cmd":"get",)" + target + R"(,"property":")" + p + "\"}");
    };
    const std::string probeAt = R"("path":"Canvas/Panel/Probe")";
    EXPECT_EQ(get(probeAt, "position"), Json::parse("[1.0,2.0,3.0]"));
    EXPECT_EQ(get(probeAt, "parent"), "Canvas/Panel");
    EXPECT_EQ(get(R"("path":"Canvas")", "children"), Json::parse(R"(["Canvas/Panel","Canvas/Hidden"])"));
    EXPECT_EQ(get(R"("path":"Canvas")", "parent"), nullptr);
    // Leaf's own flag stays on while its inactive parent keeps it out of the running scene; the
    // two properties must tell these apart.
    EXPECT_EQ(get(R"("path":"Canvas/Hidden/Leaf")", "active"), true);
    EXPECT_EQ(get(R"("path":"Canvas/Hidden/Leaf")", "activeInHierarchy"), false);
    EXPECT_EQ(get(R"("tag":"Player")", "name"), "Probe");

    // Moving the parent to x = 10 shifts the child's world position from 1 to 11 and leaves its
    // local position as it was.
    ok(R"({"cmd":"set","path":"Canvas/Panel","property":"position","value":[10,0,0]})");
    EXPECT_EQ(get(probeAt, "position"), Json::parse("[11.0,2.0,3.0]"));
    EXPECT_EQ(get(probeAt, "localPosition"), Json::parse("[1.0,2.0,3.0]"));
    ok(R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"localPosition","value":[0,0,1]})");
    // The local position is now (0, 0, 1), and the parent's 10 on x is added to it.
    EXPECT_EQ(get(probeAt, "position"), Json::parse("[10.0,0.0,1.0]"));
    ok(R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"rotation","value":[0,90,0]})");
    EXPECT_EQ(get(probeAt, "rotation"), Json::parse("[0.0,90.0,0.0]"));
    EXPECT_EQ(get(probeAt, "localRotation"), Json::parse("[0.0,90.0,0.0]"));
    ok(R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"tag","value":"Prey"})");
    EXPECT_EQ(get(probeAt, "tag"), "Prey");
    // Layers by name as in scene files, or by number.
    ok(R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"layer","value":"Ignore Raycast"})");
    EXPECT_EQ(get(probeAt, "layer"), 2);
    ok(R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"layer","value":5})");
    EXPECT_EQ(get(probeAt, "layer"), 5);
    // An unknown name, a number past the top, a negative one and a fraction are refused, and the
    // layer must still be the 5 set before.
    for (const char* bad : {R"("Nowhere")", "32", "-1", "1.5"}) {
        Json a = ask(std::string(R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"layer","value":)") +
                     bad + "}");
        EXPECT_FALSE(a["ok"].get<bool>()) << bad;
        EXPECT_EQ(get(probeAt, "layer"), 5) << bad;
    }
    ok(R"({"cmd":"set","path":"Canvas/Panel","property":"active","value":false})");
    EXPECT_EQ(get(probeAt, "activeInHierarchy"), false);
    // Inactive objects do not run: the frame counter stands still.
    ok(R"({"cmd":"step","frames":2})");
    // The counter is still 0 because no frame ran before the panel was switched off, and the two
    // after it did not reach the probe.
    EXPECT_EQ(probe("frames"), 0);
}

TEST_F(DriverTest, CallsOperationsAndStatics) {
    // Bump returns nothing, so the answer has no "value" at all, not even a null one.
    EXPECT_EQ(ok(R"({"cmd":"call","path":"Canvas/Panel/Probe","component":"DriverProbe","method":"Bump"})"),
              Json::parse(R"({"ok":true})"));
    // The scene starts count at 3.
    EXPECT_EQ(probe("count"), 4);
    EXPECT_EQ(value(R"({"cmd":"call","name":"Twin","component":"DriverProbe","method":"Add","args":[2,3]})"),
              5);
    ok(R"({"cmd":"call","tag":"Player","component":"DriverProbe","method":"Point","args":["Twin"]})");
    EXPECT_EQ(probe("other"), "Twin");

    // SetUp() set the static to 0 and Bump ran once.
    EXPECT_EQ(value(R"({"cmd":"get_static","class":"DriverProbe","field":"total"})"), 1);
    EXPECT_EQ(value(R"({"cmd":"get_static","class":"DriverProbe","field":"ins"})"), "Canvas/Panel/Probe");
    ok(R"({"cmd":"set_static","class":"DriverProbe","field":"total","value":10})");
    EXPECT_EQ(DriverProbe::total, 10);
    ok(R"({"cmd":"set_static","class":"DriverProbe","field":"ins","value":"Twin"})");
    // Reading the C++ static directly shows that the command changed the real variable.
    EXPECT_EQ(DriverProbe::ins->gameObject().name(), "Twin");
}

TEST_F(DriverTest, ClickRunsTheHandlersOfAButtonThatCanBeClicked) {
    EXPECT_EQ(ok(R"({"cmd":"click","path":"Canvas/Panel/FireButton"})")["clicked"], true);
    // The button's handler raises the probe's count from 3 to 4, which shows that the click ran
    // it.
    EXPECT_EQ(probe("count"), 4);
    // A button that cannot be clicked is not an error: the command succeeds and reports that
    // nothing was clicked. The same goes for an inactive one below.
    EXPECT_EQ(ok(R"({"cmd":"click","path":"Canvas/Panel/DeadButton"})")["clicked"], false);
    ok(R"({"cmd":"set","path":"Canvas/Panel/FireButton","property":"active","value":false})");
    EXPECT_EQ(ok(R"({"cmd":"click","path":"Canvas/Panel/FireButton"})")["clicked"], false);
    EXPECT_EQ(probe("count"), 4);
}

TEST_F(DriverTest, InputReachesTheGameFromTheNextFrame) {
    // 101 is the character code of 'e', the key the probe listens for.
    ok(R"({"cmd":"key","code":101,"action":"tap"})");
    ok(R"({"cmd":"button","name":"Jump","action":"tap"})");
    ok(R"({"cmd":"axis","name":"Vertical","value":0.5})");
    // Commands queue input for the next frame; until one runs, the probe has seen nothing.
    EXPECT_EQ(probe("keyDowns"), 0);
    ok(R"({"cmd":"step","frames":3})");
    EXPECT_EQ(probe("keyDowns"), 1); // pressed once, not once per frame held
    EXPECT_EQ(probe("jumps"), 1);
    EXPECT_EQ(probe("vertical"), 0.5); // held until changed

    ok(R"({"cmd":"touch","x":640,"y":360,"phase":"began"})");
    ok(R"({"cmd":"step","frames":1})");
    EXPECT_EQ(probe("touchesBegan"), 1);
    EXPECT_EQ(probe("lastTouch"), Json::parse("[640.0,360.0]"));

    // The camera at z -10 looks along +z: the probe at (1, 2, 3) is right of and above the centre.
    Json at = ok(R"({"cmd":"touch_object","path":"Canvas/Panel/Probe"})");
    // The screen centre is (640, 360) and y grows downwards, so a point above the centre has a
    // smaller y.
    EXPECT_GT(at["x"].get<double>(), 640.0);
    EXPECT_LT(at["y"].get<double>(), 360.0);
    ok(R"({"cmd":"step","frames":2})");
    EXPECT_EQ(probe("touchesBegan"), 2);
    // The command answers with the point it touched, and the probe must have received exactly that
    // point.
    EXPECT_EQ(probe("lastTouch"), Json::array({at["x"], at["y"]}));
}

// Held state frame by frame ('1' held) for the three frames after the actions; the
// last action given before a frame wins over what an earlier tap left queued.
TEST_F(DriverTest, KeyAndButtonActionsHoldForTheFramesTheyName) {
    // One character of held stands for one frame, so "110" means down for two frames and up in the
    // third.
    struct Case {
        std::vector<std::string> actions;
        const char* held;
    };
    // A tap lasts two frames and a press one. "down" followed by "up" before a frame still holds
    // for one frame, so the game can see the press. "tap" followed by "down" drops the release
    // that the tap had queued, which is why it stays held.
    const std::vector<Case> cases{
        {{"tap"}, "110"},       {{"down"}, "111"},  {{"down", "up"}, "100"},  {{"tap", "down"}, "111"},
        {{"tap", "up"}, "100"}, {{"press"}, "100"}, {{"down", "tap"}, "110"}, {{"up", "down"}, "111"},
    };
    InputSystem& input = rt->input();
    for (bool isKey : {true, false}) {
        const std::string command =
            isKey ? R"({"cmd":"key","code":101,"action":")" : R"({"cmd":"button","name":"Jump","action":")";
        for (const Case& c : cases) {
            // Releasing and running two frames clears what the case before left held or queued.
            ok(command + "up\"}");
            ok(R"({"cmd":"step","frames":2})");
            for (const std::string& a : c.actions)
                ok(command + a + "\"}");
            std::string held;
            for (int f = 0; f < 3; ++f) {
                ok(R"({"cmd":"step","frames":1})");
                // Read from the input layer itself, because the probe counts presses and could not
                // show how long one was held.
                held += (isKey ? input.key('e') : input.button("Jump")) ? '1' : '0';
            }
            EXPECT_EQ(held, c.held) << (isKey ? "key" : "button") << " "
                                    << ::testing::PrintToString(c.actions);
        }
    }
    // Axes hold until changed; the look axes give their value for one frame.
    ok(R"({"cmd":"axis","name":"Vertical","value":0.5})");
    ok(R"({"cmd":"axis","name":"Mouse X","value":2})");
    // The look axis gives its 2 in the first frame and 0 in the next two, while Vertical keeps 0.5
    // throughout.
    for (float look : {2.0f, 0.0f, 0.0f}) {
        ok(R"({"cmd":"step","frames":1})");
        EXPECT_EQ(input.axis("Mouse X"), look);
        EXPECT_EQ(input.axis("Vertical"), 0.5f);
    }
}

TEST_F(DriverTest, SavedStateScenesAndTheOutsideWorld) {
    // A key that was not stored is no error: the answer gives 0 for an int, and "present" tells it
    // from a stored 0.
    EXPECT_EQ(ok(R"({"cmd":"prefs","op":"get","key":"currentQuest","type":"int"})"),
              Json::parse(R"({"ok":true,"value":0,"present":false})"));
    ok(R"({"cmd":"prefs","op":"set","key":"currentQuest","type":"int","value":5})");
    ok(R"({"cmd":"prefs","op":"set","key":"volume","type":"float","value":0.25})");
    ok(R"({"cmd":"prefs","op":"set","key":"who","type":"string","value":"eagle"})");
    EXPECT_EQ(ok(R"({"cmd":"prefs","op":"get","key":"currentQuest","type":"int"})")["value"], 5);
    // 0.25 has an exact float form, so it can be compared without a tolerance.
    EXPECT_EQ(ok(R"({"cmd":"prefs","op":"get","key":"volume","type":"float"})")["value"], 0.25);
    EXPECT_EQ(ok(R"({"cmd":"prefs","op":"get","key":"who","type":"string"})")["value"], "eagle");
    ok(R"({"cmd":"prefs","op":"delete_all"})");
    EXPECT_EQ(ok(R"({"cmd":"prefs","op":"get","key":"who","type":"string"})")["present"], false);

    EXPECT_EQ(value(R"({"cmd":"coins"})"), 0);
    EXPECT_EQ(value(R"({"cmd":"coins","set":250})"), 250);
    // The balance is also read from the store itself, so the command cannot just be echoing the
    // number it was given.
    EXPECT_EQ(rt->currency().balance("coins"), 250);

    ok(R"({"cmd":"call","tag":"Player","component":"DriverProbe","method":"Open","args":["https://example.org/a"]})");
    EXPECT_EQ(ok(R"({"cmd":"opened"})")["urls"], Json::parse(R"(["https://example.org/a"])"));
    EXPECT_EQ(ok(R"({"cmd":"analytics"})")["events"], Json::array());

    ok(R"({"cmd":"step","frames":1})");
    Json log = ok(R"({"cmd":"log","since":0})");
    EXPECT_NE(std::find(log["lines"].begin(), log["lines"].end(), "probe Probe started"), log["lines"].end())
        << log;
    // "next" is the place to go on from: asking again from there gives nothing until more is
    // logged. After the load below, the same number gives just the one new line.
    std::size_t next = log["next"];
    EXPECT_EQ(ok(R"({"cmd":"log","since":)" + std::to_string(next) + "}")["lines"], Json::array());

    EXPECT_EQ(ok(R"({"cmd":"scene"})"), Json::parse(R"({"ok":true,"name":"Alpha","loaded":["Alpha"]})"));
    // The load command runs the frame in which the scene changes and counts it in its answer.
    EXPECT_EQ(ok(R"({"cmd":"load","scene":"Beta"})")["frames"], 1);
    EXPECT_EQ(ok(R"({"cmd":"scene"})")["name"], "Beta");
    EXPECT_EQ(ok(R"({"cmd":"exists","path":"Canvas/Panel/Probe"})")["exists"], false);
    EXPECT_EQ(ok(R"({"cmd":"log","since":)" + std::to_string(next) + "}")["lines"],
              Json::parse(R"(["Scene 'Beta' loaded"])"));

    EXPECT_FALSE(driver->quitRequested());
    EXPECT_EQ(ok(R"({"cmd":"quit"})"), Json::parse(R"({"ok":true})"));
    // The command raises a flag and still answers; ending the session is left to whoever feeds the
    // lines.
    EXPECT_TRUE(driver->quitRequested());
}

// What a bad command must leave alone.
std::string snapshot(Driver& d) {
    std::string out;
    // These commands only read. Time is among them, so a refused command that ran even one frame
    // would change the text.
    for (const char* q : {
             R"({"cmd":"time"})",
             R"({"cmd":"scene"})",
             R"({"cmd":"coins"})",
             R"({"cmd":"prefs","op":"get","key":"k","type":"int"})",
             R"({"cmd":"find","type":"DriverProbe","inactive":true})",
             R"({"cmd":"get_static","class":"DriverProbe","field":"total"})",
             R"({"cmd":"get","path":"Canvas/Panel/Probe","property":"position"})",
             R"({"cmd":"get","path":"Canvas/Panel/Probe","property":"active"})",
             R"({"cmd":"get","path":"Canvas/Panel/Probe","property":"tag"})",
         })
        out += d.handleLine(q) + "\n";
    // The answers are joined as raw text, so comparing two snapshots needs no knowledge of the
    // field types.
    for (const char* f : {"count", "speed", "label", "offset", "mode", "other", "list", "enabled"})
        out += d.handleLine(
                   std::string(
                       R"({"cmd":"get","path":"Canvas/Panel/Probe","component":"DriverProbe","field":")") +
                   f + "\"}") +
               "\n";
    return out;
}

TEST_F(DriverTest, BadCommandsAnswerWithAReasonAndChangeNothing) {
    // A stored 1 gives the refused prefs commands below something to overwrite, so a partial
    // change would show.
    ok(R"({"cmd":"prefs","op":"set","key":"k","type":"int","value":1})");
    const std::string before = snapshot(*driver);
    const std::string probeField = R"({"cmd":"set","path":"Canvas/Panel/Probe","component":"DriverProbe",)";
    const std::string call = R"({"cmd":"call","path":"Canvas/Panel/Probe","component":"DriverProbe",)";
    struct Case {
        std::string line;
        std::string error;
    };
    // Each case pairs a line with a piece of the expected error. Some begin with a valid part,
    // such as the list [9,"a"], whose 9 must not be stored when the second element is refused. The
    // target with both a path and a name is turned down rather than one of them being chosen.
    const std::vector<Case> cases{
        {R"({"cmd":"warp"})", "unknown command 'warp'"},
        {"not json", "not valid JSON"},
        {"[1,2]", "a command is a JSON object"},
        {R"({"frames":1})", "missing \"cmd\""},
        {R"({"cmd":"get","path":"Canvas/Nope","component":"DriverProbe","field":"count"})", "no such object"},
        {R"({"cmd":"get","id":999,"property":"name"})", "no such object"},
        {R"({"cmd":"get","type":"Ghost","property":"name"})", "no such component type"},
        {R"({"cmd":"get","path":"Twin","name":"Twin","property":"name"})", "not several"},
        {R"({"cmd":"get","property":"name"})", "missing target"},
        {R"({"cmd":"get","path":"Twin"})", "missing \"property\""},
        {R"({"cmd":"get","path":"Main Camera","component":"DriverProbe","field":"count"})",
         "has no DriverProbe"},
        {R"({"cmd":"get","path":"Twin","component":"Bogus","field":"count"})", "unknown component type"},
        {R"({"cmd":"get","path":"Twin","component":"DriverProbe","field":"nope"})", "no such field 'nope'"},
        {probeField + R"("field":"count","value":"seven"})", "wrong value type"},
        {probeField + R"("field":"count","value":1.5})", "wrong value type"},
        {probeField + R"("field":"offset","value":[1,2]})", "wrong value type"},
        {probeField + R"("field":"mode","value":"Swim"})", "wrong value type"},
        {probeField + R"("field":"list","value":[9,"a"]})", "wrong value type"},
        {probeField + R"("field":"other","value":"Nowhere/At/All"})", "resolves to nothing"},
        {probeField + R"("field":"count"})", "missing \"value\""},
        {R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"name","value":"X"})", "cannot be set"},
        {R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"height","value":3})", "no such property"},
        {R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"position","value":[1,"a",3]})",
         "wrong value type"},
        {R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"active","value":"yes"})",
         "wrong value type"},
        {call + R"("method":"Add","args":[1]})", "takes 2 argument(s)"},
        {call + R"("method":"Add","args":[1,"b"]})", "wrong argument type"},
        {call + R"("method":"Point","args":["Nowhere"]})", "resolves to nothing"},
        {call + R"("method":"Explode"})", "no such method"},
        {R"({"cmd":"set_static","class":"DriverProbe","field":"total","value":"x"})", "wrong value type"},
        {R"({"cmd":"get_static","class":"Nope","field":"total"})", "unknown class"},
        {R"({"cmd":"get_static","class":"DriverProbe","field":"nope"})", "no such static"},
        {R"({"cmd":"prefs","op":"set","key":"k","type":"int","value":"x"})", "whole number"},
        {R"({"cmd":"prefs","op":"set","key":"k","type":"int","value":3000000000})", "between"},
        {R"({"cmd":"prefs","op":"get","key":"k","type":"bool"})", "int, float or string"},
        {R"({"cmd":"prefs","op":"wipe"})", "unknown prefs op"},
        {R"({"cmd":"coins","set":"lots"})", "whole number"},
        {R"({"cmd":"load","scene":"Gamma"})", "not in the build"},
        {R"({"cmd":"load","scene":"NoFile"})", "no scene file"},
        {R"({"cmd":"load","scene":"Broken"})", "malformed"},
        {R"({"cmd":"step","frames":1,"seconds":1})", "either"},
        {R"({"cmd":"step","frames":-1})", "between"},
        {R"({"cmd":"step","frames":2.5})", "whole number"},
        {R"({"cmd":"run_until","cond":{"path":"Twin","property":"name","op":"~=","value":1},"max_seconds":1})",
         "unknown op"},
        {R"({"cmd":"run_until","cond":{"scene":"Gamma"},"max_seconds":1})", "not in the build"},
        {R"({"cmd":"run_until","cond":{"path":"Twin","component":"DriverProbe","field":"zzz","op":"==","value":1},
            "max_seconds":1})",
         "no such field"},
        {R"({"cmd":"run_until","cond":{"scene":"Beta"}})", "missing \"max_seconds\""},
        {R"({"cmd":"key","code":101,"action":"hold"})", "unknown action"},
        {R"({"cmd":"key","code":"e","action":"tap"})", "whole number"},
        {R"({"cmd":"axis","name":"Vertical","value":"up"})", "must be a number"},
        {R"({"cmd":"touch","x":1,"y":2,"phase":"lifted"})", "unknown phase"},
        {R"({"cmd":"touch_object","path":"Nowhere"})", "no such object"},
        {R"({"cmd":"click","path":"Canvas/Panel/Probe"})", "has no Button"},
        {R"({"cmd":"log","since":-1})", "between"},
        // Numbers that do not fit where they go.
        {probeField + R"("field":"count","value":3000000000})", "wrong value type"},
        {probeField + R"("field":"count","value":1e30})", "wrong value type"},
        {probeField + R"("field":"speed","value":1e39})", "wrong value type"},
        {probeField + R"("field":"offset","value":[1e39,0,0]})", "wrong value type"},
        {R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"position","value":[0,-1e39,0]})",
         "wrong value type"},
        {R"({"cmd":"set","path":"Canvas/Panel/Probe","property":"rotation","value":[0,0,1e300]})",
         "wrong value type"},
        {call + R"("method":"Add","args":[3000000000,1]})", "wrong argument type"},
        {R"({"cmd":"set_static","class":"DriverProbe","field":"total","value":-1e30})", "wrong value type"},
        {R"({"cmd":"axis","name":"Vertical","value":1e39})", "out of the range of a float"},
        {R"({"cmd":"touch","x":1e39,"y":2,"phase":"began"})", "out of the range of a float"},
        {R"({"cmd":"prefs","op":"set","key":"k","type":"float","value":-1e39})",
         "out of the range of a float"},
        // Deep enough to exhaust the stack if it were copied or compared.
        {R"({"cmd":"run_until","cond":{"path":"Twin","property":"name","op":"==","value":)" +
             std::string(100000, '[') + std::string(100000, ']') + R"(},"max_seconds":1})",
         "nested deeper than"},
    };
    // The state is compared after each command, not once at the end, so a failure names the line
    // that changed something. A run_until with a bad condition has to be refused before its first
    // frame, or the time in the snapshot would differ.
    for (const Case& c : cases) {
        Json a = ask(c.line);
        EXPECT_EQ(a["ok"], false) << c.line;
        EXPECT_NE(a.value("error", "").find(c.error), std::string::npos) << c.line << " -> " << a;
        EXPECT_EQ(snapshot(*driver), before) << c.line;
    }
    // Nothing was queued for the input layer either.
    ok(R"({"cmd":"step","frames":3})");
    // The snapshot cannot see queued input, since it reaches the probe in a frame; the three
    // frames just run would have delivered it.
    EXPECT_EQ(probe("keyDowns"), 0);
    EXPECT_EQ(probe("touchesBegan"), 0);
    EXPECT_EQ(probe("vertical"), 0.0);
}

// A source other than the scripted one (the desktop's): input commands never replace
// it; a good one adds the scripted source beside it.
class StillSource : public InputSource {
  public:
    // Reports nothing, so input seen while this source is set must have come from the driver's
    // commands.
    void poll(InputReport&) override {}
};

TEST_F(DriverTest, BadInputCommandsLeaveTheInputSourceAlone) {
    rt->input().setSource(std::make_unique<StillSource>());
    // The pointer is kept to check identity: the very same source object must still be in place
    // after each command.
    InputSource* before = rt->input().source();
    for (const char* line :
         {R"({"cmd":"key","code":101,"action":"hold"})", R"({"cmd":"button","name":"Jump","action":"hold"})",
          R"({"cmd":"axis","name":"Vertical","value":"up"})",
          R"({"cmd":"touch","x":1,"y":2,"phase":"lifted"})", R"({"cmd":"touch_object","path":"Nowhere"})"}) {
        EXPECT_EQ(ask(line)["ok"], false) << line;
        EXPECT_EQ(rt->input().source(), before) << line;
    }
    // The good command comes last, because it may bring in the scripted source, which the refused
    // ones must not do.
    ok(R"({"cmd":"key","code":101,"action":"tap"})");
    EXPECT_EQ(rt->input().source(), before);
    ok(R"({"cmd":"step","frames":1})");
    EXPECT_TRUE(rt->input().keyDown(101)) << "the tap arrives beside the device source";
}

TEST(DriverSession, RunAnswersEachCommandLineUntilQuit) {
    Runtime rt(driverContent());
    ASSERT_TRUE(rt.start());
    Driver d(rt);
    // The input mixes a comment, an empty line, a line ending in a carriage return, an unknown
    // command and a step after the quit.
    std::istringstream in("# a comment\n\n{\"cmd\":\"step\",\"frames\":2}\r\n{\"cmd\":\"bogus\"}\n"
                          "{\"cmd\":\"quit\"}\n{\"cmd\":\"step\",\"frames\":2}\n");
    std::ostringstream out;
    // The result is 0 although one command failed; a bad line gets an error answer and the session
    // goes on.
    EXPECT_EQ(d.run(in, out), 0);
    // Three answers for the whole input: the comment and the empty line get none, and the step
    // after quit is not run. Two frames are 2/60 of a second, written with six decimals as
    // 0.033333.
    EXPECT_EQ(out.str(), "{\"ok\":true,\"frame\":2,\"time\":0.033333}\n"
                         "{\"ok\":false,\"error\":\"unknown command 'bogus'\"}\n"
                         "{\"ok\":true}\n");
}

std::vector<std::string> replay(std::uint64_t seed, const std::vector<std::string>& script) {
    // The same reset as in the fixture; otherwise the second run would start from the total and
    // the ins of the first.
    DriverProbe::total = 0;
    DriverProbe::ins.reset();
    Runtime rt(driverContent(seed));
    EXPECT_TRUE(rt.start("Alpha"));
    Driver d(rt);
    std::vector<std::string> answers;
    for (const auto& line : script)
        answers.push_back(d.handleLine(line));
    // One answer per script line in the same order, so an answer can be looked up by its command's
    // position.
    return answers;
}

TEST(DriverReplay, TheSameSeedAndCommandsGiveTheSameAnswers) {
    // The order matters to the checks below, which use positions: entries 2 and 10 read roll, so a
    // line added before them shifts the indexes. Steps of 5 frames and 0.1 seconds bring Twin to
    // 11 frames, and run_until adds 29 to reach 40.
    const std::vector<std::string> script{
        R"({"cmd":"find","type":"DriverProbe"})",
        R"({"cmd":"step","frames":5})",
        R"({"cmd":"get","name":"Twin","component":"DriverProbe","field":"roll"})",
        R"({"cmd":"key","code":101,"action":"tap"})",
        R"({"cmd":"touch_object","tag":"Player"})",
        R"({"cmd":"step","seconds":0.1})",
        R"({"cmd":"get","tag":"Player","component":"DriverProbe","field":"lastTouch"})",
        R"({"cmd":"set","tag":"Player","component":"DriverProbe","field":"speed","value":0.3})",
        R"({"cmd":"get","tag":"Player","component":"DriverProbe","field":"speed"})",
        R"({"cmd":"run_until","cond":{"name":"Twin","component":"DriverProbe","field":"frames","op":">=","value":40},
            "max_seconds":2})",
        R"({"cmd":"get","tag":"Player","component":"DriverProbe","field":"roll"})",
        R"({"cmd":"time"})",
        R"({"cmd":"find","name":"Twin"})",
        R"({"cmd":"load","scene":"Beta"})",
        R"({"cmd":"get","path":"Ground/Stone","property":"position"})",
        R"({"cmd":"log","since":0})",
        R"({"cmd":"coins","set":5})",
        R"({"cmd":"bogus"})",
    };
    auto first = replay(7, script);
    auto second = replay(7, script);
    // Compared as text, so ids, times, touch points and log lines have to repeat exactly as well
    // as the random draws.
    EXPECT_EQ(first, second);
    // Successes and errors alike begin with "ok", including the answer to the unknown command at
    // the end.
    for (const auto& a : first)
        EXPECT_EQ(a.rfind("{\"ok\":", 0), 0u) << a;
    // The draws really come from the seed: another seed changes them.
    auto other = replay(8, script);
    // Without these two checks, draws that ignored the seed would pass the comparison above.
    EXPECT_NE(first[2], other[2]);
    EXPECT_NE(first[10], other[10]);
}

} // namespace
} // namespace talon::test

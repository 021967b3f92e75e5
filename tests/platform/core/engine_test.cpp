/*
 * Runs an Engine one frame at a time and checks which callbacks come, in which order, and what its
 * finds, handles, clock and transforms answer afterwards. Recorder behaviours write
 * "label.callback" lines through the shared journal pointer, which the EngineTest fixture aims at
 * its own log for the length of a test. A test builds objects, calls frames() with a chosen frame
 * length, and compares the whole log or the lines under one prefix. Log lines pile up across
 * frames, so tests clear the log before the stretch they want to measure. The last tests stand
 * outside the fixture and make their own Engine, with no journal set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

using namespace talon;

namespace {

// Points at the running fixture's log and is null outside one, so whatever writes through it tests
// it first. The pointer owns nothing.
std::vector<std::string>* journal = nullptr;

// Writes every callback it gets to the journal.
class Recorder : public Behaviour {
    TALON_COMPONENT(Recorder)
  public:
    // Scene files name this type without constructor arguments; the label then comes from the
    // registered field below.
    Recorder() = default;
    // addComponent passes its arguments here, so the label is in place before awake. A label
    // assigned after addComponent comes too late for awake and enable, which are then logged under
    // the default "r".
    explicit Recorder(std::string l) : label(std::move(l)) {}
    std::string label = "r";
    // A Recorder labelled "a" that gets update writes "a.update"; the tests compare these exact
    // strings and select by the part in front.
    void note(const char* what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixed"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    // A routine that notes each resumption, for the frame's order.
    Routine ticking() {
        // The loop has no end of its own. Each pass writes one note and suspends until the next
        // frame; without the co_await it would not hand control back.
        while (true) {
            note("routine");
            co_await nextFrame();
        }
    }
};
// Registration is what lets a scene document name "Recorder" as a component type and set "label"
// on it, as the scene load test does.
TALON_REGISTER(Recorder) {
    TALON_FIELD(label);
}

// Creates a Recorder'd object from its own awake, to check creation inside a frame.
class Spawner : public Behaviour {
    TALON_COMPONENT(Spawner)
  public:
    // The child is made in the middle of the update walk, in the first update only. The journal
    // line comes after addComponent has returned, so whatever stands before it in the log happened
    // inside that call.
    void update() override {
        if (done) return;
        done = true;
        GameObject& go = Engine::current().createObject("child");
        go.addComponent<Recorder>("spawned");
        if (journal) journal->push_back("spawner.after-create");
    }
    bool done = false;
};

// The engine is declared after the log and is therefore destroyed before it. TearDown has cleared
// the journal by then, so callbacks that come from the engine's own destruction are not recorded.
struct EngineTest : ::testing::Test {
    std::vector<std::string> log;
    Engine engine;
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    // At the default length, 60 frames make one second of unscaled time. One such frame is shorter
    // than a 0.02 s physics step, so some frames run no fixedUpdate.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(dt);
    }
    // Keeps the log's order and matches at the start of a line only: rfind with position 0 cannot
    // find the prefix further in. For example "a.d" picks "a.disable" and "a.destroy" but not
    // "a.update".
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

} // namespace

TEST_F(EngineTest, CallbackOrderWithinAFrame) {
    GameObject& go = engine.createObject("a");
    auto& a = go.addComponent<Recorder>("a");
    // addComponent on a live object: creation and enable at once.
    ASSERT_EQ(log, (std::vector<std::string>{"a.awake", "a.enable"}));
    a.startRoutine(a.ticking());
    // With no delay and an interval equal to the frame length used below, the call is due once in
    // each of the two frames.
    a.invokeRepeating([&] { log.push_back("a.invoke"); }, 0.0f, 0.02f);
    log.clear();
    frames(1, 0.02f); // exactly one physics step
    EXPECT_EQ(log,
              (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.routine", "a.invoke", "a.late"}))
        << "the first-frame callback comes before the first physics step";
    log.clear();
    // The second frame has the same order without start, which comes once in a behaviour's life.
    frames(1, 0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.fixed", "a.update", "a.routine", "a.invoke", "a.late"}));
}

// Systems run by phase whatever order they were made in.
TEST_F(EngineTest, SystemsRunInPhaseOrder) {
    // Each system logs two hooks under its own name, so the log shows both the order within a hook
    // and that one hook reaches all systems before the next begins.
    struct Sys : EngineSystem {
        Phase p;
        std::string name;
        std::vector<std::string>* out;
        Sys(Phase ph, std::string n, std::vector<std::string>* o) : p(ph), name(std::move(n)), out(o) {}
        Phase phase() const override { return p; }
        void sampleInput() override { out->push_back(name + ".input"); }
        void endFrame() override { out->push_back(name + ".end"); }
    };
    struct Commit : Sys {
        using Sys::Sys;
    };
    struct Render : Sys {
        using Sys::Sys;
    };
    struct Anim : Sys {
        using Sys::Sys;
    };
    struct Input : Sys {
        using Sys::Sys;
    };
    // Installed in the order commit, render, anim, input, which is the reverse of the order
    // expected in the log, so insertion order alone cannot pass.
    engine.setSystem(std::make_unique<Commit>(Phase::Commit, "commit", &log));
    engine.setSystem(std::make_unique<Render>(Phase::Render, "render", &log));
    engine.setSystem(std::make_unique<Anim>(Phase::Animation, "anim", &log));
    engine.setSystem(std::make_unique<Input>(Phase::Input, "input", &log));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"input.input", "anim.input", "render.input", "commit.input",
                                             "input.end", "anim.end", "render.end", "commit.end"}));
}

namespace {
// Each N gives a distinct type, and with it a separate system. Only endFrame writes, so a system
// made during sampleInput first shows up when the frame ends. It writes through out without a
// test, so out must be set before that hook.
template <int N> struct Made : EngineSystem {
    std::vector<std::string>* out = nullptr;
    void endFrame() override { out->push_back("made" + std::to_string(N)); }
};
// The fold over the comma operator runs from left to right, so the systems are made in the order
// 0, 1, 2 and so on, which the log's order relies on.
template <int... N> void makeAll(Engine& e, std::vector<std::string>* out, std::integer_sequence<int, N...>) {
    ((e.system<Made<N>>().out = out), ...);
}
} // namespace

// A hook that makes systems (a click enables a component that makes its world) must
// not pull the list of systems from under the walk that called it.
TEST_F(EngineTest, ASystemMadeDuringAHookRunsFromTheNextHookOn) {
    struct Maker : EngineSystem {
        Engine* engine;
        std::vector<std::string>* out;
        Maker(Engine* e, std::vector<std::string>* o) : engine(e), out(o) {}
        Phase phase() const override { return Phase::Input; }
        void sampleInput() override {
            out->push_back("input");
            // Enough new systems that the list must grow while it is being walked.
            makeAll(*engine, out, std::make_integer_sequence<int, 24>{});
        }
    };
    struct Later : EngineSystem {
        std::vector<std::string>* out;
        explicit Later(std::vector<std::string>* o) : out(o) {}
        Phase phase() const override { return Phase::Render; }
        void sampleInput() override { out->push_back("later"); }
    };
    engine.setSystem(std::make_unique<Maker>(&engine, &log));
    // If growing the list upset the walk, this system would be skipped or called twice in the very
    // hook that made the others.
    engine.setSystem(std::make_unique<Later>(&log)); // walked after the maker
    frames(1);
    // One line from the maker, one from the later system and 24 from the new systems' endFrame: 1
    // + 1 + 24 = 26.
    ASSERT_EQ(log.size(), 26u);
    EXPECT_EQ(log[0], "input");
    EXPECT_EQ(log[1], "later");
    EXPECT_EQ(log[2], "made0");
    EXPECT_EQ(log.back(), "made23");
}

TEST_F(EngineTest, RepeatingInvocationKeepsItsBeatWhileHeldAndNeverBursts) {
    GameObject& go = engine.createObject("a");
    auto& b = go.addComponent<Recorder>("a");
    std::vector<double> calls;
    // The call stores game time, so the test can check when the beats fell as well as how many
    // there were.
    b.invokeRepeating([&] { calls.push_back(engine.time().time); }, 0.1f, 0.1f);
    frames(60); // 1 s: 10 calls
    EXPECT_EQ(calls.size(), 10u);
    go.setActive(false);
    frames(120); // 2 s held
    EXPECT_EQ(calls.size(), 10u);
    go.setActive(true);
    frames(30); // 0.5 s after the hold: 5 beats, not a catch-up run
    // The 2 s hold spans 20 beats. Making up for them would give about 35 calls; going on with the
    // beat gives 10 + 5. The margin of one allows for a beat that falls on a frame's edge.
    EXPECT_NEAR(static_cast<double>(calls.size()), 15.0, 1.0);
    // Each frame calls it at most once, and the beat is the old one (multiples of 0.1 s).
    for (float dt : {1.0f / 60.0f, 0.25f}) {
        SCOPED_TRACE(dt);
        // A frame of 0.25 s spans two or three beats of 0.1 s, and still only one call may come of
        // it.
        for (int f = 0; f < 20; ++f) {
            std::size_t before = calls.size();
            frames(1, dt);
            EXPECT_LE(calls.size() - before, 1u) << "frame " << f;
        }
    }
    // Ten calls came before the hold, so index 10 is the first one after it. Subtracting the
    // nearest multiple of 0.1 leaves its distance from the old beat: a call at 3.11 s is 0.01 s
    // from beat 31. A call may trail its beat by up to one frame, hence the 1/60 allowance.
    double first = calls[10];
    EXPECT_NEAR(first - 0.1 * std::round(first / 0.1), 0.0, 1.0 / 60.0 + 1e-6);
    EXPECT_GT(first, 3.0) << "the beats while held have passed";
}

TEST_F(EngineTest, RemovingAtOnceDuringCallbacksRunsEveryOtherBehaviourOnce) {
    struct Remover : Behaviour {
        std::string_view typeName() const override { return "Remover"; }
        std::function<void()> action;
        void update() override {
            // The exchange empties the member before the call, so the action runs once, and the
            // callable lives in a temporary until the call returns. That matters when the action
            // destroys this very object: the member is gone by then, and the journal line after it
            // touches only the global.
            if (action) std::exchange(action, nullptr)();
            if (journal) journal->push_back("remover.update");
        }
    };
    std::vector<GameObject*> objs;
    for (const char* n : {"a", "b", "c"}) {
        objs.push_back(&engine.createObject(n));
        objs.back()->addComponent<Recorder>(n);
    }
    auto& r = engine.createObject("r").addComponent<Remover>();
    auto& d = engine.createObject("d").addComponent<Recorder>("d");
    (void)d;
    // This frame gets every start out of the way. Updates follow creation order, a, b, c, r, d, so
    // the removals come while d is still waiting for its turn.
    frames(1);
    // The remover runs after a, b, c and removes two of them and itself mid-frame.
    r.action = [&] {
        engine.destroyImmediate(*objs[0]);
        engine.destroyImmediate(*objs[1]);
    };
    log.clear();
    frames(1);
    // Dropping two earlier entries from a list that is being walked could shift d past the walk's
    // position and lose its update, or repeat one.
    EXPECT_EQ(only("d.update"), (std::vector<std::string>{"d.update"}));
    EXPECT_EQ(only("c.update"), (std::vector<std::string>{"c.update"}));
    EXPECT_EQ(only("remover"), (std::vector<std::string>{"remover.update"}));
    log.clear();
    frames(1);
    EXPECT_EQ(only("a."), std::vector<std::string>{});
    EXPECT_EQ(only("d.update"), (std::vector<std::string>{"d.update"}));
    // Removing the running behaviour's own object from its own callback is safe.
    r.action = [&] { engine.destroyImmediate(r.gameObject()); };
    log.clear();
    frames(1);
    EXPECT_EQ(only("d.update"), (std::vector<std::string>{"d.update"}));
    EXPECT_EQ(engine.findByPath("r"), nullptr);
}

TEST_F(EngineTest, ClockInsideAFixedStepReadsTheStepsTime) {
    struct Clock : Behaviour {
        std::string_view typeName() const override { return "Clock"; }
        std::vector<double> seen;
        // Reads the static clock from inside the step, where it has to answer with physics time
        // instead of the frame's.
        void fixedUpdate() override { seen.push_back(Time::time()); }
    };
    auto& c = engine.createObject("a").addComponent<Clock>();
    frames(1, 0.1f); // five steps in one frame
    ASSERT_EQ(c.seen.size(), 5u);
    // Each step reads the time at its end: 0.02 in the first, 0.04 in the second, up to 0.1 in the
    // fifth.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(c.seen[i], 0.02 * static_cast<double>(i + 1), 1e-6) << i;
    EXPECT_NEAR(Time::time(), 0.1, 1e-6) << "after the steps, the frame's time again";
}

TEST_F(EngineTest, SceneLoadCreatesAllBeforeAnyStart) {
    Json doc = Json::parse(R"({"objects":[
        {"name":"one","components":[{"type":"Recorder","label":"one"}]},
        {"name":"two","components":[{"type":"Recorder","label":"two"}],
         "children":[{"name":"three","components":[{"type":"Recorder","label":"three"}]}]}]})");
    ASSERT_TRUE(engine.scenes().loadSceneFromJson(doc, "S"));
    frames(1);
    // Three recorders give two creation lines each and one start each, 3 * 2 + 3 = 9. Awake and
    // enable come as a pair per object, parents before children, and fixed or update lines follow
    // after the ninth.
    std::vector<std::string> head(log.begin(), log.begin() + 9);
    EXPECT_EQ(head,
              (std::vector<std::string>{"one.awake", "one.enable", "two.awake", "two.enable", "three.awake",
                                        "three.enable", "one.start", "two.start", "three.start"}));
}

TEST_F(EngineTest, CreatedDuringAFrameGetsCreationAtOnceAndStartBeforeItsFirstUpdate) {
    engine.createObject("s").addComponent<Spawner>();
    frames(1);
    auto seq = std::vector<std::string>(log.begin(), log.end());
    std::vector<std::string> expected{"spawned.awake", "spawned.enable", "spawner.after-create"};
    ASSERT_GE(seq.size(), 3u);
    // The first two lines stand before "spawner.after-create", which shows that awake and enable
    // ran before addComponent returned.
    EXPECT_EQ(std::vector<std::string>(seq.begin(), seq.begin() + 3), expected);
    log.clear();
    // Start comes in this second frame. Two frames of 1/60 s reach 0.033 s and pass the 0.02 s
    // mark for the first time, so there is exactly one fixed line.
    frames(1);
    EXPECT_EQ(only("spawned"),
              (std::vector<std::string>{"spawned.start", "spawned.fixed", "spawned.update", "spawned.late"}));
}

TEST_F(EngineTest, InactiveObjectsGetNoCallbacksUntilActivated) {
    GameObject& parent = engine.createObject("p");
    parent.setActive(false);
    GameObject& child = engine.createObject("c", &parent.transform());
    // Unlike on a live object, adding a component here calls nothing yet: awake itself waits until
    // the parent is switched on.
    child.addComponent<Recorder>("c");
    frames(3);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    parent.setActive(true);
    frames(1);
    // Three frames reach 0.05 s, the fourth 0.067 s. Only the step at 0.06 s falls into the
    // fourth, hence a single fixed line.
    EXPECT_EQ(log,
              (std::vector<std::string>{"c.awake", "c.enable", "c.start", "c.fixed", "c.update", "c.late"}));
    log.clear();
    parent.setActive(false);
    // No frame runs in between: switching a parent off disables the child's behaviours within the
    // call, and destroys nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable"}));
}

TEST_F(EngineTest, DisabledBehaviourSkipsFrameCallbacks) {
    auto& rec = engine.createObject("a").addComponent<Recorder>();
    rec.label = "a";
    // Start has to be over before the log is cleared, so that disable is the one line left to
    // expect.
    frames(1);
    log.clear();
    rec.setEnabled(false);
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a.disable"}));
}

TEST_F(EngineTest, RefGoesDeadAtTheEndOfTheRemovalFrame) {
    GameObject& go = engine.createObject("a");
    auto& rec = go.addComponent<Recorder>();
    rec.label = "a";
    // One handle each to the object, a component and its transform: all three must go dead
    // together, although only the object is passed to destroy.
    Ref<GameObject> obj(go);
    Ref<Recorder> comp(rec);
    Ref<Transform> tr(go.transform());
    engine.destroy(go);
    EXPECT_TRUE(obj) << "removal happens at the end of the frame";
    frames(1);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(tr);
    EXPECT_EQ(comp.get(), nullptr);
    // Disable comes before destroy, and each comes once.
    EXPECT_EQ(only("a.d"), (std::vector<std::string>{"a.disable", "a.destroy"}));
    EXPECT_EQ(engine.findByName("a"), nullptr);
}

TEST_F(EngineTest, RemovingAParentRemovesChildrenAndAComponentAlone) {
    GameObject& p = engine.createObject("p");
    GameObject& c = engine.createObject("c", &p.transform());
    Ref<GameObject> child(c);
    auto& rec = p.addComponent<Recorder>();
    Ref<Recorder> r(rec);
    engine.destroy(rec);
    frames(1);
    EXPECT_FALSE(r);
    // Removing a component leaves its object and the object's children alone; removing the object
    // below takes the child with it, though the child was not named.
    EXPECT_TRUE(child);
    engine.destroy(p);
    frames(1);
    EXPECT_FALSE(child);
}

TEST_F(EngineTest, DelayedRemovalCountsScaledTimeAndStandsStillAtScaleZero) {
    Ref<GameObject> go(engine.createObject("a"));
    engine.destroy(*go, 0.5f);
    engine.time().timeScale = 0.0f;
    frames(120);
    EXPECT_TRUE(go) << "time scale 0 freezes the delay";
    engine.time().timeScale = 1.0f;
    // 0.5 s is 30 frames of 1/60 s. After 29 the clock has counted 0.483 s and the object stands;
    // the thirtieth removes it. The 120 frames at scale 0 add nothing to the count.
    frames(29);
    EXPECT_TRUE(go);
    frames(1);
    EXPECT_FALSE(go);
}

TEST_F(EngineTest, FixedStepsFollowScaledTimeWithACap) {
    struct Counter : Behaviour {
        std::string_view typeName() const override { return "Counter"; }
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    auto& c = engine.createObject("a").addComponent<Counter>();
    frames(1); // start
    c.steps = 0;
    frames(60); // one second at 60 fps: 50 steps of 0.02
    // The part of a step left over at the end of a frame is carried into the next, so a count may
    // be off by one depending on where the stretch begins.
    EXPECT_NEAR(c.steps, 50, 1);
    c.steps = 0;
    engine.time().timeScale = 0.5f;
    frames(60);
    EXPECT_NEAR(c.steps, 25, 1);
    c.steps = 0;
    engine.time().timeScale = 0.0f;
    frames(60);
    EXPECT_EQ(c.steps, 0);
    engine.time().timeScale = 1.0f;
    c.steps = 0;
    frames(1, 5.0f); // a long hitch is clamped to the longest frame, and physics covers it
    // Sixteen steps cover 0.32 s. The unclamped 5 s would have needed 250.
    EXPECT_GE(c.steps, 16);
    // Game time leads physics time by less than one step, so the long frame leaves no backlog of
    // steps for later frames.
    EXPECT_LT(engine.time().time - engine.time().fixedTime, engine.time().fixedDeltaTime + 1e-6);
    // Long frames below the clamp: physics keeps pace with game time.
    frames(1, 1.0f / 60.0f);
    c.steps = 0;
    frames(8, 0.25f);
    // 8 * 0.25 s = 2 s, which is 100 steps, or 12.5 a frame: the half step left by one frame has
    // to be run in the next.
    EXPECT_NEAR(c.steps, 100, 1);
}

TEST_F(EngineTest, FindByTagNamePathTypeAndInactive) {
    GameObject& canvas = engine.createObject("Canvas");
    GameObject& panel = engine.createObject("Panel", &canvas.transform());
    GameObject& next = engine.createObject("Next", &panel.transform());
    next.setTag("Player");
    next.addComponent<Recorder>();
    panel.setActive(false);
    // A path leads through inactive objects, while the finds by tag and by type below skip them
    // unless asked otherwise.
    EXPECT_EQ(engine.findByPath("Canvas/Panel/Next"), &next);
    EXPECT_EQ(engine.findByPath("Canvas/Nope"), nullptr);
    EXPECT_EQ(engine.findWithTag("Player"), nullptr) << "tag search skips inactive objects";
    EXPECT_EQ(engine.findByName("Next", true), &next);
    EXPECT_EQ(engine.findObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(engine.findObjectOfType<Recorder>(true), nullptr);
    panel.setActive(true);
    EXPECT_EQ(engine.findWithTag("Player"), &next);
    EXPECT_EQ(engine.findComponentByTypeName("Recorder"), next.getComponent<Recorder>());
}

// Final classes are told apart by their key; one that does not declare itself shares
// its base's key and must still be told apart from the base.
class SealedA final : public Behaviour {
    TALON_COMPONENT(SealedA)
};
class SealedB final : public Behaviour {
    TALON_COMPONENT(SealedB)
};
// Without a TALON_COMPONENT of its own it carries Recorder's key, so comparing keys alone would
// take a plain Recorder for this class.
class QuietRecorder final : public Recorder {};

TEST_F(EngineTest, ComponentLookupsTellFinalClassesApart) {
    GameObject& mixed = engine.createObject("mixed");
    auto& b = mixed.addComponent<SealedB>();
    auto& quiet = mixed.addComponent<QuietRecorder>();
    auto& a = mixed.addComponent<SealedA>();
    EXPECT_EQ(mixed.getComponent<SealedA>(), &a);
    EXPECT_EQ(mixed.getComponent<SealedB>(), &b);
    EXPECT_EQ(mixed.getComponent<QuietRecorder>(), &quiet);
    // Asking for the base also finds the derived component, while the reverse lookup on "plain"
    // must give null.
    EXPECT_EQ(mixed.getComponent<Recorder>(), &quiet);
    GameObject& plain = engine.createObject("plain", &mixed.transform());
    auto& base = plain.addComponent<Recorder>();
    EXPECT_EQ(plain.getComponent<QuietRecorder>(), nullptr) << "a base is not its sealed subclass";
    EXPECT_EQ(plain.getComponent<SealedA>(), nullptr);
    EXPECT_EQ(plain.getComponent<Recorder>(), &base);
    // The search includes the object it starts from: the quiet one on "mixed" and the plain one on
    // its child.
    EXPECT_EQ(mixed.getComponentsInChildren<Recorder>().size(), 2u);
    EXPECT_EQ(mixed.getComponentsInChildren<QuietRecorder>().size(), 1u);
}

// The type finds keep a list per type between changes; after every kind of change they
// must answer as a walk over all objects would, in the same order.
TEST_F(EngineTest, TypeFindsFollowEveryChangeOfObjectsComponentsAndActivity) {
    // The expected answer, worked out afresh from the object list with no kept list involved. The
    // order of engine.objects() is the order the finds must return.
    auto tagged = [&](const std::string& tag) {
        std::vector<GameObject*> out;
        for (auto& go : engine.objects())
            if (go->isLive() && !go->isRemoving() && go->activeInHierarchy() && go->tag() == tag)
                out.push_back(go.get());
        return out;
    };
    auto walk = [&](bool includeInactive) {
        std::vector<Recorder*> out;
        for (auto& go : engine.objects())
            if (go->isLive() && !go->isRemoving() && (includeInactive || go->activeInHierarchy()))
                for (Recorder* r : go->getComponents<Recorder>())
                    out.push_back(r);
        return out;
    };
    GameObject& a = engine.createObject("a");
    GameObject& b = engine.createObject("b");
    GameObject& c = engine.createObject("c", &b.transform());
    Recorder& ra = a.addComponent<Recorder>("a");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Filled in by the second step and used by the one that destroys it, so those two must stay in
    // this order.
    Recorder* rc2 = nullptr;
    // Each step works on the state the earlier ones left. Those that need a frame run it
    // themselves, so that the finds are asked after the removal has taken place.
    const Step steps[] = {
        {"a component on a live object", [&] { c.addComponent<Recorder>("c1"); }},
        {"a second one on the same object", [&] { rc2 = &c.addComponent<Recorder>("c2"); }},
        {"an object made in a frame", [&] { engine.createObject("d").addComponent<Recorder>("d"); }},
        {"a tag given", [&] { c.setTag("Dead"); }},
        {"a tag given to another", [&] { a.setTag("Dead"); }},
        {"a parent switched off", [&] { b.setActive(false); }},
        {"moved under an active parent", [&] { c.transform().setParent(&a.transform()); }},
        {"moved back under the inactive one", [&] { c.transform().setParent(&b.transform()); }},
        {"the parent switched on", [&] { b.setActive(true); }},
        {"a tag taken back", [&] { a.setTag("Untagged"); }},
        {"a component removed at the frame's end",
         [&] {
             engine.destroy(*rc2);
             frames(1);
         }},
        {"an object removed at the frame's end",
         [&] {
             engine.destroy(a);
             frames(1);
         }},
        {"an object removed at once", [&] { engine.destroyImmediate(b); }},
    };
    EXPECT_EQ(engine.findObjectOfType<Recorder>(), &ra);
    for (const Step& s : steps) {
        // Ask before the change, so that a kept list is there to go stale.
        (void)engine.findObjectsOfType<Recorder>();
        (void)engine.findObjectsOfType<Recorder>(true);
        (void)engine.findAllWithTag("Dead");
        s.change();
        EXPECT_EQ(engine.findAllWithTag("Dead"), tagged("Dead")) << s.what;
        // front() needs at least one match. From the third step on "d" provides it, as it is not
        // tagged, switched off or removed anywhere in the list.
        EXPECT_EQ(engine.findWithTag("Untagged"), tagged("Untagged").front()) << s.what;
        for (bool inactive : {false, true}) {
            std::vector<Recorder*> want = walk(inactive);
            EXPECT_EQ(engine.findObjectsOfType<Recorder>(inactive), want)
                << s.what << ", inactive " << inactive;
            // The single find must agree with the first entry of the full list, and answer null if
            // that list is empty.
            EXPECT_EQ(engine.findObjectOfType<Recorder>(inactive), want.empty() ? nullptr : want.front())
                << s.what;
        }
    }
    // Removing "a" took its recorder, and removing "b" took "c" along as its child, so only "d" is
    // left.
    ASSERT_EQ(engine.findObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(engine.findObjectsOfType<Recorder>().front()->label, "d");
}

TEST(TransformTest, HierarchyAndDirections) {
    Engine engine;
    GameObject& p = engine.createObject("p");
    GameObject& c = engine.createObject("c", &p.transform());
    c.transform().setLocalPosition({0, 0, 1});
    p.transform().setPosition({10, 0, 0});
    // A yaw of 90 degrees turns +z to +x and +x to -z. The child's offset (0, 0, 1) becomes (1, 0,
    // 0), which added to the parent's (10, 0, 0) gives x = 11.
    p.transform().setEulerAngles({0, 90, 0});
    glm::vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 11.0f, 1e-4);
    EXPECT_NEAR(w.z, 0.0f, 1e-4);
    glm::vec3 f = p.transform().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-4);
    EXPECT_NEAR(p.transform().right().z, -1.0f, 1e-4);

    // Reparenting keeps the world pose.
    c.transform().setParent(nullptr);
    // Had the local offset been kept instead, x would read 0 once the parent is gone.
    EXPECT_NEAR(c.transform().position().x, 11.0f, 1e-4);

    Transform& t = c.transform();
    t.setPosition({0, 0, 0});
    t.lookAt(glm::vec3(0, 0, -5));
    EXPECT_NEAR(t.forward().z, -1.0f, 1e-4);
    t.setPosition({1, 0, 0});
    // The same turn applied to a position: (1, 0, 0) swung 90 degrees about the y axis through the
    // origin lands on (0, 0, -1).
    t.rotateAround({0, 0, 0}, {0, 1, 0}, 90.0f);
    EXPECT_NEAR(t.position().z, -1.0f, 1e-4);
    EXPECT_NEAR(t.position().x, 0.0f, 1e-4);

    // Euler angles round-trip.
    t.setEulerAngles({30, 45, 10});
    glm::vec3 e = t.eulerAngles();
    EXPECT_NEAR(e.x, 30.0f, 1e-3);
    EXPECT_NEAR(e.y, 45.0f, 1e-3);
    EXPECT_NEAR(e.z, 10.0f, 1e-3);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Components come from pools; a removed one must still trip the sanitizer when touched.
TEST(ComponentPoolDeathTest, TouchingARemovedComponentIsCaught) {
    // This style starts the test program anew for the child process instead of going on from a
    // fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, and its error output must contain the sanitizer's
    // report. A raw pointer is kept because a Ref would go dead; the frame is needed because
    // removal waits for its end; volatile keeps the read from being optimised away.
    EXPECT_DEATH(
        {
            Engine e;
            Recorder* raw = &e.createObject("a").addComponent<Recorder>("x");
            e.destroy(raw->gameObject());
            e.runFrame(1.0f / 60.0f);
            volatile char byte = *reinterpret_cast<volatile char*>(raw);
            (void)byte;
        },
        "use-after-poison");
}
#endif
#endif

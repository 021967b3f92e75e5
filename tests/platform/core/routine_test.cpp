/*
 * Measures routines and timed calls in whole frames. A Waiter's routines store the frame number at
 * which they begin and resume, or count their resumptions, while the fixture advances the engine
 * by 1/60 s at a time, so 0.5 s should take 30 frames. The fixture runs one frame before each
 * test, so the Waiter has had its first frame and the frame count is above zero.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace talon;

namespace {

class Waiter : public Behaviour {
    TALON_COMPONENT(Waiter)
  public:
    std::uint64_t startedAt = 0;
    std::uint64_t resumedAt = 0;
    int steps = 0;
    bool childDone = false;
    bool flag = false;

    Routine waitScaled(float s) {
        startedAt = Time::frameCount();
        co_await wait(s);
        resumedAt = Time::frameCount();
    }
    Routine waitReal(float s) {
        startedAt = Time::frameCount();
        co_await waitRealtime(s);
        resumedAt = Time::frameCount();
    }
    // Many tiny waits: each may resume at most once per frame.
    Routine tinyWaits() {
        for (;;) {
            co_await wait(0.0001f);
            ++steps;
        }
    }
    Routine child() {
        co_await wait(0.1f);
        childDone = true;
    }
    Routine parent() {
        co_await child();
        resumedAt = Time::frameCount();
    }
    Routine untilFlag() {
        co_await waitUntil([this] { return flag; });
        resumedAt = Time::frameCount();
    }
    Routine forever() {
        for (;;) {
            co_await nextFrame();
            ++steps;
        }
    }
};

struct RoutineTest : ::testing::Test {
    Engine engine;
    Waiter* w = nullptr;
    void SetUp() override {
        w = &engine.createObject("w").addComponent<Waiter>();
        engine.runFrame(1.0f / 60.0f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(1.0f / 60.0f);
    }
    // Frames from start to resume of a scaled wait.
    std::uint64_t framesFor(float seconds, float scale) {
        // The scale stays in force after the call, so a later wait in the same test has to set its
        // own.
        engine.time().timeScale = scale;
        // Zero stands for "not resumed yet".
        w->resumedAt = 0;
        w->startRoutine(w->waitScaled(seconds));
        // The limit keeps a wait that never ends from hanging the test. The unsigned difference
        // below would then wrap to a huge number and fail the comparison.
        for (int i = 0; i < 1000 && w->resumedAt == 0; ++i)
            frames(1);
        return w->resumedAt - w->startedAt;
    }
};

} // namespace

TEST_F(RoutineTest, ScaledWaitsAtScalesOneHalfAndZero) {
    EXPECT_EQ(framesFor(0.5f, 1.0f), 30u);
    EXPECT_EQ(framesFor(0.5f, 0.5f), 60u);

    engine.time().timeScale = 0.0f;
    w->resumedAt = 0;
    w->startRoutine(w->waitScaled(0.1f));
    frames(300);
    EXPECT_EQ(w->resumedAt, 0u) << "time scale 0 freezes scaled waits";
    engine.time().timeScale = 1.0f;
    // 0.1 s is six frames, so the 300 frozen frames neither counted towards the wait nor
    // lengthened it.
    frames(6);
    EXPECT_NE(w->resumedAt, 0u);
}

TEST_F(RoutineTest, RealtimeWaitIgnoresTimeScale) {
    engine.time().timeScale = 0.0f;
    w->startRoutine(w->waitReal(0.5f));
    frames(30);
    EXPECT_EQ(w->resumedAt - w->startedAt, 30u);
}

TEST_F(RoutineTest, ResumesAtMostOncePerFrame) {
    w->startRoutine(w->tinyWaits());
    frames(10);
    // A frame is over 160 times as long as the wait, yet gives one resumption.
    EXPECT_EQ(w->steps, 10);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineAndACondition) {
    w->startRoutine(w->parent());
    // The child's 0.1 s end at the sixth frame: five are too few, and after seven the parent has
    // resumed as well.
    frames(5);
    EXPECT_FALSE(w->childDone);
    frames(2);
    EXPECT_TRUE(w->childDone);
    EXPECT_NE(w->resumedAt, 0u);

    w->resumedAt = 0;
    w->startRoutine(w->untilFlag());
    frames(3);
    EXPECT_EQ(w->resumedAt, 0u);
    w->flag = true;
    frames(1);
    EXPECT_NE(w->resumedAt, 0u);
}

TEST_F(RoutineTest, StopsOnDeactivationRemovalAndStopAll) {
    w->startRoutine(w->forever());
    frames(3);
    EXPECT_EQ(w->steps, 3);
    w->gameObject().setActive(false);
    frames(3);
    w->gameObject().setActive(true);
    frames(3);
    EXPECT_EQ(w->steps, 3) << "deactivation stops the routine for good";

    w->startRoutine(w->forever());
    frames(2);
    w->stopAllRoutines();
    frames(2);
    // Three steps from the first routine and two from the second.
    EXPECT_EQ(w->steps, 5);

    w->startRoutine(w->forever());
    EXPECT_EQ(engine.routineCount(), 1u);
    engine.destroy(w->gameObject());
    // The Waiter is gone after this, so only the engine is asked.
    frames(2);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothing) {
    w->gameObject().setActive(false);
    // The handle can still be queried although nothing was started.
    RoutineHandle h = w->startRoutine(w->forever());
    EXPECT_FALSE(h.running());
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineTest, InvocationsOnceAndRepeating) {
    std::vector<std::uint64_t> onceAt, repeatAt;
    w->invoke([&] { onceAt.push_back(Time::frameCount()); }, 0.5f);
    std::uint64_t base = Time::frameCount();
    // The first call comes after the delay of 1 s, at frame 60, and the rest follow every 0.5 s,
    // or 30 frames.
    auto id = w->invokeRepeating([&] { repeatAt.push_back(Time::frameCount() - base); }, 1.0f, 0.5f);
    frames(150);
    ASSERT_EQ(onceAt.size(), 1u);
    EXPECT_EQ(onceAt[0] - base, 30u);
    EXPECT_EQ(repeatAt, (std::vector<std::uint64_t>{60, 90, 120, 150}));
    w->cancelInvoke(id);
    frames(60);
    EXPECT_EQ(repeatAt.size(), 4u);
    // The single call has fired and the repeating one is cancelled, so nothing is pending.
    EXPECT_FALSE(w->isInvoking());
}

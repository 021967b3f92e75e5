// Timed routines as C++20 coroutines, owned by a behaviour:
//
//   Routine Loader::iSceneActivation() {
//       co_await wait(0.1f);
//       ...
//   }
//   startRoutine(iSceneActivation());
//
// A routine runs at once up to its first co_await, then resumes from the frame loop
// at most once per frame, even when its wait is shorter than a frame. Waits in
// seconds count scaled game time (time scale 0 freezes them) unless they say
// "realtime". A routine stops when its behaviour's object is removed or deactivated.
//
// Pitfall: a capturing lambda called as a coroutine leaves a dangling closure; write
// routines as member functions or free functions taking their arguments by value.
#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/Object.h"

namespace talon {

class Behaviour;
struct RoutineState;

enum class WaitKind { None, Seconds, Realtime, NextFrame, FixedStep, Until, Routine };

class Routine {
  public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        double waitTarget = 0.0;
        std::function<bool()> until;
        std::shared_ptr<RoutineState> child;
        RoutineState* state = nullptr;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return bool(handle_); }

    // co_await on a routine runs it as a child of the awaiting one and resumes the
    // parent when the child has finished.
    struct ChildAwaiter {
        Handle child;
        ChildAwaiter(Handle h) : child(h) {}
        ChildAwaiter(ChildAwaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
        ~ChildAwaiter() {
            if (child) child.destroy();
        }
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter(release()); }

  private:
    Handle handle_;
};

// Live state of a started routine; RoutineHandle watches it.
struct RoutineState : std::enable_shared_from_this<RoutineState> {
    Routine::Handle handle;
    Ref<Behaviour> owner;
    Behaviour* ownerRaw = nullptr;
    std::uint64_t lastResumeFrame = UINT64_MAX;
    bool done = false;
    bool stopped = false;
    bool running = false;
    std::weak_ptr<RoutineState> parent; // a parent waiting for this one
    ~RoutineState();
};

class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->done && !s->stopped;
    }
    std::shared_ptr<RoutineState> lock() const { return state_.lock(); }
    explicit operator bool() const { return running(); }

    // co_await on a handle waits until that routine has finished.
    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

  private:
    std::weak_ptr<RoutineState> state_;
};

// Awaitables.
struct WaitSeconds {
    float seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().waitKind = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().waitKind = WaitKind::FixedStep; }
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().waitKind = WaitKind::Until;
        h.promise().until = condition;
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) {
    return WaitSeconds{seconds, false};
}
inline WaitSeconds waitRealtime(float seconds) {
    return WaitSeconds{seconds, true};
}
inline WaitFrame nextFrame() {
    return {};
}
inline WaitFixedStep nextFixedStep() {
    return {};
}
inline WaitUntil waitUntil(std::function<bool()> condition) {
    return WaitUntil{std::move(condition)};
}
inline WaitUntil waitWhile(std::function<bool()> condition) {
    return WaitUntil{[c = std::move(condition)] { return !c(); }};
}

} // namespace talon

/*
 * Ties co_await to the engine: the await_suspend functions record in the waiting routine's promise
 * what it waits for, and a child routine is started on the spot.
 */
#include "platform/core/Routine.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace talon {

void Routine::promise_type::unhandled_exception() {
    Log::error("A timed routine threw an exception; it is stopped");
}

RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    RoutineState* ps = parent.promise().state;
    if (!ps) return false;
    bool finished = false;
    // std::exchange empties child, so the frame has one owner and ~ChildAwaiter does not destroy
    // it as well.
    RoutineHandle h = Engine::current().startChildRoutine(*ps, Routine(std::exchange(child, {})), finished);
    // A child that finished while starting leaves nothing to wait for; false resumes the parent
    // immediately.
    if (finished) return false;
    parent.promise().waitKind = WaitKind::Routine;
    parent.promise().child = h.lock();
    return true;
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
    h.promise().waitKind = WaitKind::Routine;
    h.promise().child = state_.lock();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& t = Engine::current().time();
    h.promise().waitKind = realtime ? WaitKind::Realtime : WaitKind::Seconds;
    h.promise().waitTarget = (realtime ? t.unscaledTime : t.time) + static_cast<double>(seconds);
}

} // namespace talon

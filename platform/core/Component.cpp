#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace talon {

Transform& Component::transform() const {
    return gameObject_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    refreshState();
    if (!gameObject_ || !gameObject_->activeInHierarchy() || removing_) return;
    if (value && !enabledCalled_) {
        enabledCalled_ = true;
        onEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

void Behaviour::refreshState() {
    runnable_ = enabled() && gameObject().activeInHierarchy() && !isRemoving();
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
    if (!gameObject().activeInHierarchy() || isRemoving()) {
        Log::warning(logLine("Routine not started: object '", gameObject().name(), "' is inactive"));
        return {};
    }
    return Engine::current().startRoutine(*this, std::move(routine));
}
void Behaviour::stopRoutine(const RoutineHandle& handle) {
    Engine::current().stopRoutine(handle);
}
void Behaviour::stopAllRoutines() {
    Engine::current().stopRoutinesOf(this);
}

std::uint64_t Behaviour::invoke(std::function<void()> fn, float delay) {
    return Engine::current().invoke(*this, std::move(fn), delay, -1.0f);
}
std::uint64_t Behaviour::invokeRepeating(std::function<void()> fn, float firstDelay, float period) {
    return Engine::current().invoke(*this, std::move(fn), firstDelay, period);
}
void Behaviour::cancelInvoke(std::uint64_t id) {
    Engine::current().cancelInvoke(id);
}
void Behaviour::cancelAllInvokes() {
    Engine::current().cancelInvokesOf(this);
}
bool Behaviour::isInvoking() const {
    return Engine::current().isInvoking(this);
}

} // namespace talon

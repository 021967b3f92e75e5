/*
 * Passes each call to the TimeState of the current engine, so Engine::current() must have an
 * engine whenever game code asks for the time.
 */
#include "platform/core/Time.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace talon {

float Time::deltaTime() {
    const auto& t = Engine::current().time();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
    return Engine::current().time().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return Engine::current().time().fixedDeltaTime;
}
float Time::timeScale() {
    return Engine::current().time().timeScale;
}
// Negative scales become 0, so this call can stop scaled time but not reverse it.
void Time::setTimeScale(float scale) {
    Engine::current().time().timeScale = std::max(0.0f, scale);
}
double Time::time() {
    return Engine::current().time().time;
}
double Time::unscaledTime() {
    return Engine::current().time().unscaledTime;
}
std::uint64_t Time::frameCount() {
    return Engine::current().time().frameCount;
}

} // namespace talon

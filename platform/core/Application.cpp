/*
 * Holds one atomic quit flag for the whole process, so any thread may ask or check.
 */
#include "platform/core/Application.h"

#include <atomic>

namespace talon {

namespace {
std::atomic<bool> quitAsked{false};
} // namespace

void Application::requestQuit() {
    quitAsked.store(true);
}
bool Application::quitRequested() {
    return quitAsked.load();
}
void Application::resetQuit() {
    quitAsked.store(false);
}

} // namespace talon

/*
 * Resets the global time scale, then schedules its own object's removal after 7 seconds.
 */
#include "game/frontend/loadingPanel.h"

#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace talon {

void loadingPanel::start() {
    Time::setTimeScale(1.0f);
    Destroy(gameObject(), 7.0f);
}

TALON_REGISTER(loadingPanel) {}

} // namespace talon

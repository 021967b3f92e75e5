/*
 * Registers the static live reference under its name for reflection.
 */
#include "game/quests/LevelAnalytics.h"

#include "platform/core/Reflection.h"

namespace talon {

TALON_REGISTER(LevelAnalytics) {
    r.staticField("live", &LevelAnalytics::live);
}

} // namespace talon

/*
 * Registers the MyQuest list under its name for reflection.
 */
#include "game/quests/PlayerQuestDataC.h"

namespace talon {

TALON_REGISTER(PlayerQuestDataC) {
    TALON_FIELD(MyQuest);
}

} // namespace talon

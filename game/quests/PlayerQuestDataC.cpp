#include "game/quests/PlayerQuestDataC.h"

namespace talon {

TALON_REGISTER(PlayerQuestDataC) {
    r.field("MyQuest", &PlayerQuestDataC::MyQuest);
}

} // namespace talon

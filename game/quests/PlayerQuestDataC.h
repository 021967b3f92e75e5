// Per-quest spawn settings; no code reads them yet.
#pragma once
#include <vector>

#include "game/quests/QuestRecords.h"

namespace talon {

class PlayerQuestDataC : public Behaviour {
    TALON_COMPONENT(PlayerQuestDataC)
  public:
    std::vector<QuestSetting> MyQuest = std::vector<QuestSetting>(3);
};

} // namespace talon

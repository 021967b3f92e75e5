// Plain records of the quest tables.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace talon {

// The creatures a quest activates when it starts.
struct EnemiesInLevel {
    static constexpr const char* recordName = "EnemiesInLevel";
    std::vector<Ref<GameObject>> Enemies;
    static void reflect(RecordFields<EnemiesInLevel>& f) { f.field("Enemies", &EnemiesInLevel::Enemies); }
};

// One quest's row of the tables, as a single record. Kept for scene tools; the quest
// manager reads the parallel tables.
struct QuestInfo {
    static constexpr const char* recordName = "QuestInfo";
    Ref<GameObject> Quest;
    std::string QuestObjective;
    EnemiesInLevel EnemyInLevel;
    int CheckPointsInLevel = 0;
    int KillsInLevel = 0;
    int EatsInLevel = 0;
    int DropsInLevel = 0;
    static void reflect(RecordFields<QuestInfo>& f) {
        f.field("Quest", &QuestInfo::Quest);
        f.field("QuestObjective", &QuestInfo::QuestObjective);
        f.field("EnemyInLevel", &QuestInfo::EnemyInLevel);
        f.field("CheckPointsInLevel", &QuestInfo::CheckPointsInLevel);
        f.field("KillsInLevel", &QuestInfo::KillsInLevel);
        f.field("EatsInLevel", &QuestInfo::EatsInLevel);
        f.field("DropsInLevel", &QuestInfo::DropsInLevel);
    }
};

struct QuestSetting {
    static constexpr const char* recordName = "QuestSetting";
    int StopSpawing = 0;
    int SpawnTime = 0;
    static void reflect(RecordFields<QuestSetting>& f) {
        f.field("StopSpawing", &QuestSetting::StopSpawing);
        f.field("SpawnTime", &QuestSetting::SpawnTime);
    }
};

} // namespace talon

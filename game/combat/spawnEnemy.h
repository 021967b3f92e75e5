// Creates creatures from templates at spawn points on a fixed period until a limit is
// reached. One stop flag is shared by every spawner of the scene.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"

namespace talon {

class QuestManager;

class spawnEnemy : public Behaviour {
    TALON_COMPONENT(spawnEnemy)
  public:
    std::vector<Template> enemy;
    float spawnTime = 15.0f;
    std::vector<Ref<Transform>> spawnPoints;
    static inline bool stopEnemy = false;
    int SpawnLimit = 0;

  private:
    Ref<QuestManager> questManager;
    int count = 0;

  public:
    void start() override;
    // One spawn step of the schedule.
    void Spawn();

  private:
};

} // namespace talon

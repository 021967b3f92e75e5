/*
 * Runs a repeating timer, set up in start, whose every tick calls Spawn to place one random
 * creature at one random point. count belongs to the single spawner but stopEnemy to all of them,
 * so the first spawner to reach its limit halts the rest as well.
 */
#include "game/combat/spawnEnemy.h"

#include "game/quests/QuestManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/CapsuleCollider.h"

namespace talon {

namespace {

bool insectQuest(int quest) {
    return quest == 20 || quest == 21;
}

} // namespace

void spawnEnemy::start() {
    questManager = Engine::current().findObjectOfType<QuestManager>(true);
    if (!questManager) Log::warning("spawnEnemy: " + gameObject().path() + " finds no quest manager");
    if (enemy.empty() || spawnPoints.empty())
        Log::error("spawnEnemy: " + gameObject().path() + " has no " +
                   (enemy.empty() ? "enemy" : "spawnPoints") + "; it spawns nothing");
    // The flag is static and outlives the spawner that set it, so it has to be cleared here before
    // spawning can begin again.
    stopEnemy = false;
    // The first creature comes after one full period: at 15 s and a limit of 4, the last appears
    // at 60 s.
    invokeRepeating([this] { Spawn(); }, spawnTime, spawnTime);
}

void spawnEnemy::Spawn() {
    if (enemy.empty() || spawnPoints.empty()) return;
    int point = Random::range(0, static_cast<int>(spawnPoints.size()));
    int which = Random::range(0, static_cast<int>(enemy.size()));
    if (stopEnemy) return;
    const Ref<Transform>& at = spawnPoints[point];
    if (!at || !enemy[which]) {
        Log::warning("spawnEnemy: " + gameObject().path() + " has an empty spawn point or template");
        return;
    }
    GameObject* creature =
        Engine::current().scenes().instantiate(enemy[which], at->position(), at->rotation(), &transform());
    // A failed creation does not use up any of the limit.
    if (!creature) return;
    count += 1;
    if (questManager && insectQuest(questManager->currentQuest) && creature->compareTag("insect"))
        if (CapsuleCollider* capsule = creature->getComponentInChildren<CapsuleCollider>())
            capsule->setEnabled(true);
    // A SpawnLimit of 0 never matches, since count is at least 1 here, and so means no limit.
    if (count == SpawnLimit) stopEnemy = true;
}

TALON_REGISTER(spawnEnemy) {
    TALON_FIELD(enemy);
    TALON_FIELD(spawnTime);
    TALON_FIELD(spawnPoints);
    TALON_STATIC(stopEnemy);
    TALON_FIELD(SpawnLimit);
    TALON_FIELD(questManager);
    TALON_FIELD(count);
    TALON_METHOD(Spawn);
}

} // namespace talon

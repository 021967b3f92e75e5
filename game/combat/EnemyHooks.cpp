// What the game asks of the creatures' brains: a blow on a target that carries
// PlayerHealth hurts the bird by the creature's damage, and every death is counted as
// a kill of the current quest with its coins.
#include "game/combat/PlayerHealth.h"
#include "game/quests/QuestManager.h"
#include "platform/core/GameObject.h"
#include "platform/packages/ai/EnemyAI.h"

namespace talon {

namespace {

void attackLanded(EnemyAI&, GameObject& target, float damage) {
    if (PlayerHealth* health = target.getComponent<PlayerHealth>()) health->DamagePlayer(damage);
}

void deathCounted(EnemyAI*) {
    QuestManager* qm = QuestManager::ins.get();
    if (!qm) return;
    qm->enemyDead += 1;
    qm->CheckLevelProgress();
    qm->currentScore += 150;
    qm->UpdateScore(150);
}

[[maybe_unused]] const bool installed = [] {
    EnemyAI::attackLanded = &attackLanded;
    EnemyAI::deathCounted = &deathCounted;
    return true;
}();

} // namespace

} // namespace talon

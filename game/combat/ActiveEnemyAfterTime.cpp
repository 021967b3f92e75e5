#include "game/combat/ActiveEnemyAfterTime.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace talon {

void ActiveEnemyAfterTime::start() {
    invokeRepeating([this] { Activate(); }, Activetime, Activetime);
}

void ActiveEnemyAfterTime::Activate() {
    if (i >= static_cast<int>(Enemy.size())) return;
    // A creature removed before its turn still takes its place in the order.
    if (Enemy[i]) Enemy[i]->setActive(true);
    i += 1;
}

TALON_REGISTER(ActiveEnemyAfterTime) {
    TALON_FIELD(Activetime);
    TALON_FIELD(Enemy);
    TALON_FIELD(i);
    TALON_METHOD(Activate);
}

} // namespace talon

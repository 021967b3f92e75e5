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

struct ActiveEnemyAfterTimeReflection {
    static void reflect(TypeBuilder<ActiveEnemyAfterTime>& r) {
        r.field("Activetime", &ActiveEnemyAfterTime::Activetime);
        r.field("Enemy", &ActiveEnemyAfterTime::Enemy);
        r.field("i", &ActiveEnemyAfterTime::i);
        r.method("Activate", &ActiveEnemyAfterTime::Activate);
    }
};

TALON_REGISTER(ActiveEnemyAfterTime) {
    ActiveEnemyAfterTimeReflection::reflect(r);
}

} // namespace talon

/*
 * Books the removal of its own object when it starts, with duration as the delay.
 */
#include "game/combat/DestroyObjectC.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"

namespace talon {

void DestroyObjectC::start() {
    Destroy(gameObject(), duration);
}

TALON_REGISTER(DestroyObjectC) {
    TALON_FIELD(duration);
}

} // namespace talon

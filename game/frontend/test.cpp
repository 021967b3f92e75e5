/*
 * Loads a scene by its numeric index; both methods are registered by name so scene data can bind
 * them.
 */
#include "game/frontend/test.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"

namespace talon::frontend {

void test::Scene() {
    Engine::current().scenes().loadScene(0);
}
void test::Scene1() {
    Engine::current().scenes().loadScene(1);
}

TALON_REGISTER(test) {
    TALON_METHOD(Scene);
    TALON_METHOD(Scene1);
}

} // namespace talon::frontend

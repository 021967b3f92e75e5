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
    r.method("Scene", &test::Scene);
    r.method("Scene1", &test::Scene1);
}

} // namespace talon::frontend

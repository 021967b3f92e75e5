#include "game/frontend/gameStartPoint.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace talon {

namespace {
void show(const Ref<GameObject>& go, bool visible) {
    if (go) go->setActive(visible);
}
} // namespace

void gameStartPoint::start() {
    show(MainMenu, true);
    show(InApp, false);
    setValues = Engine::current().findComponentByTypeName("inappurchase");
}

void gameStartPoint::gotoMainMenu() {
    show(InApp, false);
    show(MainMenu, true);
}

void gameStartPoint::gotoInApp() {
    show(MainMenu, false);
    show(InApp, true);
}

struct gameStartPointReflection {
    static void reflect(TypeBuilder<gameStartPoint>& r) {
        r.field("MainMenu", &gameStartPoint::MainMenu);
        r.field("InApp", &gameStartPoint::InApp);
        r.method("gotoMainMenu", &gameStartPoint::gotoMainMenu);
        r.method("gotoInApp", &gameStartPoint::gotoInApp);
    }
};

TALON_REGISTER(gameStartPoint) {
    gameStartPointReflection::reflect(r);
}

} // namespace talon

/*
 * Keeps one of two panels visible by hiding the other on each switch, with start() setting the
 * opening state.
 */
#include "game/frontend/gameStartPoint.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Show.h"

namespace talon {

void gameStartPoint::start() {
    // Set explicitly, so the panels' active state in the saved scene does not matter.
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

TALON_REGISTER(gameStartPoint) {
    TALON_FIELD(MainMenu);
    TALON_FIELD(InApp);
    TALON_METHOD(gotoMainMenu);
    TALON_METHOD(gotoInApp);
}

} // namespace talon

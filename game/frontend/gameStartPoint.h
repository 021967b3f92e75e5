// The panel switch of the menu scene: the scene opens on the main menu, and the
// play buttons of the menu move on to the bird shop panel in the same scene.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class gameStartPoint : public Behaviour {
    TALON_COMPONENT(gameStartPoint)
  public:
    Ref<GameObject> MainMenu;
    Ref<GameObject> InApp;

    void start() override;
    void gotoMainMenu();
    void gotoInApp();

  private:
    // The shop's component, found by its type name so the menu builds without it.
    Ref<Component> setValues;
};

} // namespace talon

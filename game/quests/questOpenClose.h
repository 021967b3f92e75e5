// The quest tray's own open / close button: slides the tray out or in and, once the
// slide has played, shows the button picture of the new state.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/Sprite.h"

namespace talon {

class Animator;

class questOpenClose : public Behaviour {
    TALON_COMPONENT(questOpenClose)
  private:
    Ref<Animator> anim;
    bool isOpen = true;

  public:
    // Entry 0 is the button picture while the tray is open, entry 1 while it is closed.
    std::vector<ui::Sprite> questTray;
    Ref<ui::Button> openCloseBtn;

    void start() override;
    void OpenClose();
    // Sets the button picture to questTray[x] 1.5 s later.
    Routine wait(int x);

  private:
};

} // namespace talon

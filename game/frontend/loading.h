// The simple loading screen: a bar that grows a step per frame, and the play scene
// one second after the screen opens.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/Fwd.h"

namespace talon {

class loading : public Behaviour {
    TALON_COMPONENT(loading)
  public:
    Ref<GameObject> tipsPnl;
    Ref<ui::Image> LoadingBar;
    Ref<ui::Text> tipsTextField;
    std::vector<std::string> Tips;

    void start() override;
    void update() override;
    void showTips();

  private:
    Routine loadPlay();
};

} // namespace talon

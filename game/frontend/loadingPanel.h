// An overlay that puts game time back to normal and removes itself 7 seconds later.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class loadingPanel : public Behaviour {
    TALON_COMPONENT(loadingPanel)
  public:
    void start() override;
};

} // namespace talon

// Asks the sequencer to preload rewarded videos every 5 seconds of game time while
// the device had a connection at start.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class LoadRewarded : public Behaviour {
    TALON_COMPONENT(LoadRewarded)
  public:
    float interval = 10.0f;
    void start() override;
    void update() override;
    void ConvertTimer();
};

} // namespace talon

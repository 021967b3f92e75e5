// Switches on pre-placed, inactive creatures one by one on a fixed period.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class ActiveEnemyAfterTime : public Behaviour {
    TALON_COMPONENT(ActiveEnemyAfterTime)
  public:
    float Activetime = 0.0f;
    std::vector<Ref<GameObject>> Enemy;

  private:
    int i = 0;

  public:
    void start() override;
    // One activation step of the schedule.
    void Activate();

  private:
};

} // namespace talon

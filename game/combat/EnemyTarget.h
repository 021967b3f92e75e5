// Marks a creature the special attack can choose, and turns its target icon to the
// main camera while the icon shows.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace talon {

class EnemyTarget : public Behaviour {
    TALON_COMPONENT(EnemyTarget)
  public:
    Ref<GameObject> TargetIcon;
    bool ActiveTarget = false;

    // Toggles the icon and ActiveTarget (independently); returns the new ActiveTarget.
    bool EnableTarget();

    void update() override;
};

} // namespace talon

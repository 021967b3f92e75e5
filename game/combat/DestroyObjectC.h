// Removes its object a set time after its first frame.
#pragma once
#include "platform/core/Component.h"

namespace talon {

class DestroyObjectC : public Behaviour {
    TALON_COMPONENT(DestroyObjectC)
  public:
    float duration = 0.0f;

    void start() override;
};

} // namespace talon

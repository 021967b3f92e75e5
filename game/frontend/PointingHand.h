// The pointing hand of a tutorial step: it moves back and forth towards the control it
// points at, in real time, so it moves while game time stands still too.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace talon {

class PointingHand : public Behaviour {
    TALON_COMPONENT(PointingHand)
  public:
    // The way it points, in layout units (x right, y up).
    glm::vec2 direction{0.0f, -1.0f};
    float distance = 14.0f;
    float period = 0.9f;

    void start() override;
    void update() override;

  private:
    glm::vec2 rest_{0.0f};
    bool hasRest_ = false;
};

} // namespace talon

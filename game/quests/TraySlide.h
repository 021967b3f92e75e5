// Moves the quest tray out of view while its animator plays the hidden state, and
// back while it plays any other, easing over slideTime.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace talon {

class TraySlide : public Behaviour {
    TALON_COMPONENT(TraySlide)
  public:
    std::string hiddenState = "QuestSlide";
    // Layout pixels from the tray's place when hidden.
    glm::vec2 hiddenOffset{-300.0f, 0.0f};
    float slideTime = 0.5f;

    void start() override;
    void update() override;

  private:
    glm::vec2 home_{0.0f};
    float shown_ = 1.0f; // 1 in place, 0 hidden
};

} // namespace talon

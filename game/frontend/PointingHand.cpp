/*
 * Places the hand each frame at its rest position plus an offset computed afresh from the clock,
 * so rounding errors do not add up. start() must have found the rect first.
 */
#include "game/frontend/PointingHand.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace talon {

void PointingHand::start() {
    if (auto* rect = gameObject().getComponent<ui::RectTransform>()) {
        rest_ = rect->anchoredPosition;
        hasRest_ = true;
    }
}

void PointingHand::update() {
    auto* rect = gameObject().getComponent<ui::RectTransform>();
    if (!rect || !hasRest_ || period <= 0.0f) return;
    float phase = static_cast<float>(std::fmod(Time::unscaledTime(), static_cast<double>(period))) / period;
    // Phase 0, 0.5 and 1 give reach 0, 1 and 0: out and back once per period.
    float reach = 0.5f - 0.5f * std::cos(phase * 6.2831853f);
    // Normalizing a zero vector would divide by zero; such a hand stays at rest.
    glm::vec2 d = glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec2(0.0f);
    rect->anchoredPosition = rest_ + d * (distance * reach);
}

TALON_REGISTER(PointingHand) {
    TALON_FIELD(direction);
    TALON_FIELD(distance);
    TALON_FIELD(period);
}

} // namespace talon

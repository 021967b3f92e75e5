/*
 * Each frame the animator's state sets a goal of 0 or 1, a progress value steps linearly towards
 * it, and a smoothed copy of that value places the tray between its starting position and the
 * hidden offset.
 */
#include "game/quests/TraySlide.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace talon {

void TraySlide::start() {
    if (auto* r = gameObject().getComponent<ui::RectTransform>()) home_ = r->anchoredPosition;
}

void TraySlide::update() {
    auto* anim = gameObject().getComponent<Animator>();
    auto* r = gameObject().getComponent<ui::RectTransform>();
    if (!anim || !r) return;
    float goal = anim->isInState(hiddenState) ? 0.0f : 1.0f;
    // A slideTime of zero or less gives a full step, so the tray jumps.
    float step = slideTime > 0.0f ? Time::deltaTime() / slideTime : 1.0f;
    shown_ = goal > shown_ ? std::min(goal, shown_ + step) : std::max(goal, shown_ - step);
    // Smooths both ends of the slide: progress 0.25 gives 0.0625 * 2.5, about 0.16.
    float eased = shown_ * shown_ * (3.0f - 2.0f * shown_);
    r->anchoredPosition = home_ + hiddenOffset * (1.0f - eased);
}

TALON_REGISTER(TraySlide) {
    TALON_FIELD(hiddenState);
    TALON_FIELD(hiddenOffset);
    TALON_FIELD(slideTime);
}

} // namespace talon

/*
 * Turns the frame's touches into clicks and slider drags, remembering in held_ which selectable
 * each finger began on. A touch that begins records its widget, moves go to that widget wherever
 * the finger is, and an end or cancel removes the entry. Hit tests use a layout built at most once
 * per call, and the hover result is refreshed on each call that finds an input system.
 */
#include "platform/render/UiPointer.h"

#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace talon {

namespace {

ui::Selectable* workable(const std::vector<UiItem>& items, glm::vec2 pixel) {
    const UiItem* item = UiLayout::hit(items, pixel);
    return item ? UiLayout::selectableOf(*item) : nullptr;
}

} // namespace

void UiPointer::sampleInput() {
    Engine* engine = Engine::currentOrNull();
    auto* input = engine ? engine->findSystem<InputSystem>() : nullptr;
    if (!input) return;
    // The layout is wanted for the hover look and for touches that begin or end; a frame
    // with neither (most frames headless) skips laying out every canvas.
    bool needed = tracksHover_;
    for (const Touch& t : input->touches())
        needed = needed || t.phase == TouchPhase::Began || t.phase == TouchPhase::Ended;
    std::vector<UiItem> items;
    if (needed) {
        glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        items = UiLayout::build(*engine, screen, Camera::main());
    }

    // When no layout was built the list is empty and workable() finds nothing; moving touches do
    // not need it, as they go by held_.
    ui::Selectable* under = tracksHover_ ? workable(items, input->pointer()) : nullptr;
    hovered_ = under && under->isInteractable() ? Ref<ui::Selectable>(under) : Ref<ui::Selectable>();

    for (const Touch& t : input->touches()) {
        switch (t.phase) {
        case TouchPhase::Began: {
            ui::Selectable* s = workable(items, t.position);
            if (!s || !s->isInteractable()) {
                // Clears an entry that an earlier touch with the same finger id may have left, so
                // later moves cannot drag the old widget.
                held_.erase(t.fingerId);
                break;
            }
            held_[t.fingerId] = Ref<ui::Selectable>(s);
            if (auto* slider = dynamic_cast<ui::Slider*>(s)) slider->dragTo(t.position);
            break;
        }
        case TouchPhase::Moved:
        case TouchPhase::Stationary: {
            auto it = held_.find(t.fingerId);
            if (it == held_.end()) break;
            // The held reference can be empty by now; the cast of a null pointer gives null and
            // the move is ignored.
            if (auto* slider = dynamic_cast<ui::Slider*>(it->second.get());
                slider && t.phase == TouchPhase::Moved)
                slider->dragTo(t.position);
            break;
        }
        case TouchPhase::Ended: {
            auto it = held_.find(t.fingerId);
            if (it == held_.end()) break;
            // Copied before the erase, which destroys the map's own reference.
            Ref<ui::Selectable> held = it->second;
            held_.erase(it);
            // A click needs the touch to end on the widget it began on.
            if (!held || workable(items, t.position) != held.get()) break;
            if (auto* button = dynamic_cast<ui::Button*>(held.get()))
                button->click();
            else if (auto* toggle = dynamic_cast<ui::Toggle*>(held.get()))
                toggle->click();
            break;
        }
        case TouchPhase::Canceled:
            held_.erase(t.fingerId);
            break;
        }
    }
}

// With several fingers down, the lowest finger id with a live widget wins, as the map is ordered
// by id.
ui::Selectable* UiPointer::pressed() const {
    for (const auto& [finger, s] : held_)
        if (s) return s.get();
    return nullptr;
}

} // namespace talon

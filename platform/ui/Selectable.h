// Widgets that take touches: buttons, toggles, sliders. A widget reacts only while it
// is interactable and its object is active in the hierarchy (and it is enabled).
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/Graphic.h"

namespace talon::ui {

class Selectable : public Behaviour {
  public:
    bool interactable = true;
    // The graphic that shows the widget; the Image on the same object when not set.
    Ref<Image> image;

    // Interactable, enabled and active in the hierarchy.
    bool isInteractable() const;
    void awake() override;
};

class Button final : public Selectable {
    TALON_COMPONENT(Button)
  public:
    BoundEvent onClick;
    // Runs the click handlers (persistent first, then run-time ones) when the button
    // can be clicked; returns whether it did.
    bool click();
};

} // namespace talon::ui

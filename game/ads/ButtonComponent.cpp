/*
 * Ties the click handler to the enabled state: onEnable adds a listener whose Ref is tested at
 * each click, and onDisable clears the button's run-time listeners.
 */
#include "game/ads/ButtonComponent.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"

namespace talon {

void ButtonComponent::onEnable() {
    if (auto* b = gameObject().getComponent<ui::Button>()) {
        Ref<ButtonComponent> self(this);
        b->onClick.addListener([self] {
            if (self) self->OnButtonClick();
        });
    }
}

void ButtonComponent::onDisable() {
    if (auto* b = gameObject().getComponent<ui::Button>()) b->onClick.removeAllListeners();
}

} // namespace talon

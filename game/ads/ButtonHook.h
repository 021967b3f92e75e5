// The button components' one behaviour: while enabled, a click on the object's button
// calls the component's OnButtonClick; on disable the run-time click handlers go
// (handlers wired in the scene data stay).
#pragma once
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"

namespace talon {

template <typename T> void hookButton(T& c) {
    if (auto* b = c.gameObject().template getComponent<ui::Button>()) {
        Ref<T> self(&c);
        b->onClick.addListener([self] {
            if (self) self->OnButtonClick();
        });
    }
}

inline void unhookButton(const Component& c) {
    if (auto* b = c.gameObject().getComponent<ui::Button>()) b->onClick.removeAllListeners();
}

} // namespace talon

// Null-safe forms for the references a scene may leave unset: an object shown or
// hidden, asked whether it shows, a text set, a button made (un)interactable.
#pragma once
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace talon {

inline void show(const Ref<GameObject>& go, bool visible) {
    if (go) go->setActive(visible);
}

inline bool isShown(const Ref<GameObject>& go) {
    return go && go->activeInHierarchy();
}

inline void setText(const Ref<ui::Text>& t, const std::string& s) {
    if (t) t->text = s;
}

inline void setInteractable(const Ref<ui::Button>& b, bool value) {
    if (b) b->interactable = value;
}

} // namespace talon

// The root of a UI: widgets under it are drawn on the screen (or in the world) while
// it is enabled and active.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
    TALON_COMPONENT(Canvas)
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0; // higher draws on top
    // The canvas this object's widgets belong to (the nearest up the hierarchy).
    static Canvas* of(const GameObject& go);
};

} // namespace talon::ui

namespace talon {
template <> struct EnumNames<ui::RenderMode> {
    static constexpr std::array names{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
};
} // namespace talon

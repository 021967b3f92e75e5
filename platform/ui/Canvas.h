// The root of a UI: widgets under it are drawn on the screen (or in the world) while
// it is enabled and active.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public Behaviour {
    TALON_COMPONENT(Canvas)
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0; // higher draws on top
    // On the screen: the layout grows with a large screen (Screen::uiScale); off, its
    // pixels are the screen's.
    bool scaleWithScreen = true;

    // The canvas this object's widgets belong to (the nearest up the hierarchy).
    static Canvas* of(const GameObject& go);
    // The outermost canvas over the object: the one that places it on the screen.
    static Canvas* rootOf(const GameObject& go);
    // Screen pixels per layout pixel of this canvas on the screen (1 in the world).
    float screenScale(glm::vec2 screen) const;
    // The same for the widget object's root canvas (1 without one).
    static float screenScaleOf(const GameObject& go, glm::vec2 screen);
};

} // namespace talon::ui

namespace talon {
template <> struct EnumNames<ui::RenderMode> {
    static constexpr std::array names{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
};
} // namespace talon

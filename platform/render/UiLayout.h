// Where the UI is on the screen this frame: every live widget object under a shown
// canvas with its screen rectangle, in drawing order (back to front). Screen canvases
// are laid out in layout pixels and grown with a large screen (Screen::uiScale, the
// item's scale); a world-space canvas is laid out in its own
// pixels around its object's position, then projected by the camera and scaled with
// distance so that it faces the viewer. Drawing and touch hit tests share this list.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Fwd.h"
#include "platform/ui/RectTransform.h"

namespace talon {

class Engine;
class Camera;
class GameObject;

struct UiItem {
    GameObject* object = nullptr;
    ui::Canvas* canvas = nullptr;
    ui::Rect rect;      // screen pixels from the top left
    float scale = 1.0f; // screen pixels per layout pixel (font sizes, borders)
    float depth = 0.0f; // world-space canvases: distance in front of the camera
};

class UiLayout {
  public:
    // World-space canvases need a camera; without one they are left out.
    static std::vector<UiItem> build(const Engine& engine, glm::vec2 screenSize, const Camera* camera);

    // The item a touch at the pixel lands on: the topmost one whose graphic takes
    // touches (raycastTarget) or that is a selectable; nullptr when none does.
    static const UiItem* hit(const std::vector<UiItem>& items, glm::vec2 pixel);
    // The selectable that a touch on the item works: its own or its nearest parent's
    // within the same canvas; nullptr when the item only blocks the touch.
    static ui::Selectable* selectableOf(const UiItem& item);
};

} // namespace talon

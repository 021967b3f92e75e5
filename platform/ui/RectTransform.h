// Screen layout of a UI object. Coordinates are pixels from the top left of the
// screen, y growing downwards (as touches). The anchors (fractions of the parent's
// rectangle, (0,0) its top left) mark a reference area in the parent; the pivot
// (fractions of the own rectangle) sits at anchoredPosition from the anchor point
// at the pivot fraction; sizeDelta is what the size adds to the anchor area's size.
// The parent rectangle is that of the nearest ancestor with a RectTransform, or the
// whole screen.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace talon::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform final : public Component {
    TALON_COMPONENT(RectTransform)
  public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // The rectangle on a screen of the given size (default: the Screen's), in screen
    // pixels: laid out in its canvas's layout pixels, then grown with the screen.
    Rect screenRect() const;
    Rect screenRect(glm::vec2 screenSize) const;
    // The rectangle in layout pixels on a layout screen of the given size.
    Rect layoutRect(glm::vec2 layoutSize) const;
    // The rectangle within a given parent rectangle.
    Rect rectIn(const Rect& parent) const;
    bool containsScreenPoint(glm::vec2 pixel) const { return screenRect().contains(pixel); }
    // Stretches to fill the parent.
    void stretch();
};

} // namespace talon::ui

/*
 * Stores the screen size and derives the layout scale from it.
 */
#include "platform/input/Screen.h"

#include <algorithm>

namespace talon {

void Screen::setSize(int width, int height) {
    // Each side is checked alone: setSize(0, 600) changes only the height.
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
}

float Screen::uiScale(glm::vec2 screen) {
    return std::max(1.0f, std::min(screen.x / referenceSize.x, screen.y / referenceSize.y));
}

} // namespace talon

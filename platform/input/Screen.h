// The size of the screen in pixels, for touch positions and the UI layout. Headless
// runs keep the default 1280 x 720; the runtime sets the window's size.
#pragma once
#include <glm/glm.hpp>

namespace talon {

class Screen {
  public:
    static int width() { return width_; }
    static int height() { return height_; }
    static glm::vec2 size() { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    static void setSize(int width, int height);

    // The screen UI and the on-screen controls are laid out in pixels of a 1280 x 720
    // screen. A larger screen shows them larger by the side that fits (x1.5 at
    // 1920 x 1080 and 2560 x 1080, x2 at 2560 x 1440, x3 at 3840 x 2160), so that they
    // keep their share of it; a smaller one keeps the layout's own pixels (the layout
    // holds down to 960 x 540) so that a button stays a finger wide.
    static constexpr glm::vec2 referenceSize{1280.0f, 720.0f};
    // Screen pixels per layout pixel on a screen of the given size (at least 1).
    static float uiScale(glm::vec2 screen);
    static float uiScale() { return uiScale(size()); }

  private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
};

} // namespace talon

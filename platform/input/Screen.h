// The size of the screen in pixels, for touch positions and the UI layout. Headless
// runs keep the default 1280 x 720; the runtime sets the window's size.
#pragma once

namespace talon {

class Screen {
  public:
    static int width() { return width_; }
    static int height() { return height_; }
    static void setSize(int width, int height);

  private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
};

} // namespace talon

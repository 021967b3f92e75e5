#include "platform/input/Screen.h"

namespace talon {

void Screen::setSize(int width, int height) {
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
}

} // namespace talon

// A decoded picture in memory: 8-bit RGBA, rows top to bottom, no padding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talon {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    // True when the buffer matches the dimensions; codecs refuse anything else.
    bool valid() const {
        return width > 0 && height > 0 &&
               rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
    bool operator==(const Image&) const = default;
};

} // namespace talon

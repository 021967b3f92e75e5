// Screenshots for the window tests: where they are kept, a PNG file decoded, and how
// two pictures differ.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/media/ImageCodec.h"

namespace talon::test {

// The folder named by the variable when it is set (to look at the pictures after the
// run), else the test's own temporary folder.
inline std::filesystem::path shotFolder(const char* variable, const std::filesystem::path& temporary) {
    const char* keep = std::getenv(variable);
    return keep ? std::filesystem::path(keep) : temporary;
}

inline ImageResult readPngFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodePng(bytes);
}

// The pixels of a box (x1 and y1 excluded) whose red, green and blue differ by more
// than `threshold` in sum between two pictures of one size.
inline int differingPixels(const Image& a, const Image& b, int x0, int y0, int x1, int y1, int threshold) {
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
            changed += d > threshold;
        }
    return changed;
}

} // namespace talon::test

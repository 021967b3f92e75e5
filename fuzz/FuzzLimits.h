// Image limits for the fuzz targets: smaller caps than the game's keep each run fast;
// the code paths are the same.
#pragma once
#include "platform/media/ImageCodec.h"

namespace talon {

inline ImageLimits fuzzImageLimits() {
    ImageLimits limits;
    limits.maxWidth = 2048;
    limits.maxHeight = 2048;
    limits.maxPixels = 1u << 20;
    limits.maxInputBytes = 1u << 20;
    return limits;
}

} // namespace talon

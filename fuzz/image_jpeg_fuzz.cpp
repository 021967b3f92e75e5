// JPEG decoder on arbitrary bytes: an error text or a well-formed image, never a crash.
#include "fuzz/FuzzLimits.h"
#include "platform/media/ImageCodec.h"

#include <cstdlib>

using namespace talon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ImageLimits limits = fuzzImageLimits();
    const ImageResult decoded = decodeJpeg({data, size}, limits);
    if (!decoded) {
        if (decoded.error.empty()) std::abort();
        return 0;
    }
    if (!decoded.image->valid()) std::abort();
    for (std::size_t i = 3; i < decoded.image->rgba.size(); i += 4)
        if (decoded.image->rgba[i] != 255) std::abort(); // JPEG has no alpha
    return 0;
}

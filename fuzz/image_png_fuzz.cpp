// PNG decoder on arbitrary bytes. Whatever it accepts must survive our own encoder
// and decode back to the same pixels.
#include "fuzz/FuzzLimits.h"
#include "platform/media/ImageCodec.h"

#include <cstdlib>

using namespace talon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ImageLimits limits = fuzzImageLimits();
    const ImageResult decoded = decodePng({data, size}, limits);
    if (!decoded) {
        if (decoded.error.empty()) std::abort();
        return 0;
    }
    if (!decoded.image->valid()) std::abort();
    const EncodeResult encoded = encodePng(*decoded.image);
    if (!encoded) std::abort();
    const ImageResult again = decodePng(encoded.bytes, limits);
    if (!again || *again.image != *decoded.image) std::abort();
    return 0;
}

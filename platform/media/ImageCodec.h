// PNG and JPEG coding for images that arrive from outside (downloads, cache files).
// Decoders are hardened: any broken or hostile input gives an error text, never a crash,
// and dimensions, pixel count and input size are capped before memory is taken.
#pragma once
#include "platform/media/Image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talon {

struct ImageLimits {
    int maxWidth = 8192;
    int maxHeight = 8192;
    std::uint64_t maxPixels = 4096ull * 4096ull; // 64 MiB of RGBA
    std::size_t maxInputBytes = 32u << 20;
};

struct ImageResult {
    std::optional<Image> image;
    std::string error; // empty on success

    explicit operator bool() const { return image.has_value(); }
};

struct EncodeResult {
    std::vector<std::uint8_t> bytes;
    std::string error; // empty on success

    explicit operator bool() const { return error.empty(); }
};

struct JpegOptions {
    int quality = 90; // 1..100
    bool progressive = false;
    bool grayscale = false;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// Looks only at the leading signature bytes.
ImageFormat detectImageFormat(std::span<const std::uint8_t> bytes);

ImageResult decodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});
// Strict: data that libjpeg would patch over with a warning (truncation, corrupt entropy
// data) is an error, so a half-downloaded picture is never taken for a whole one.
ImageResult decodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});
// Picks the decoder by signature, whatever a file name or address claims.
ImageResult decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});

EncodeResult encodePng(const Image& image);
// Alpha is dropped.
EncodeResult encodeJpeg(const Image& image, const JpegOptions& options = {});

} // namespace talon

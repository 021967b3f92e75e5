/*
 * Checks the PNG and JPEG codecs with pictures whose pixels can be computed and with files damaged
 * in a known way. The helpers build the input: gradient makes pixels, the claiming helpers patch
 * the size fields of an encoded file, and pngInFormat goes to libpng directly for layouts other
 * than the Image one. The tests compare decoded pixels, exactly for PNG and within a tolerance for
 * colour JPEG, or look for a phrase in the error text.
 */
#include "platform/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

using namespace talon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Red grows to the right, green downwards and blue along the diagonal, so swapped axes or channels
// show up. With width 7, red at x = 3 is 3 * 255 / 6 = 127. At 7x5 the alpha runs from 0 to 6 * 40
// + 4 = 244; in wider pictures the cast wraps it.
Image gradient(int width, int height, bool withAlpha) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // max(1, ...) keeps a picture one pixel wide or high from dividing by zero.
            image.rgba.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)));
            image.rgba.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)));
            image.rgba.push_back(static_cast<std::uint8_t>((x + y) * 3));
            image.rgba.push_back(withAlpha ? static_cast<std::uint8_t>(x * 40 + y) : 255);
        }
    return image;
}

// Bitwise CRC-32 as PNG uses it: reflected, starting from all ones and inverted at the end.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - 1u wraps to all ones and 0u - 0u stays zero, so the polynomial is mixed in just
        // when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores integers with the highest byte first: 100000, or 0x000186a0, becomes 00 01 86 a0. The
// index is not checked, so at + 3 must lie inside bytes.
void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A valid PNG whose IHDR claims other dimensions, with the chunk CRC fixed up so only
// the size checks can refuse it.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes png = encodePng(gradient(4, 4, true)).bytes;
    // signature (8), IHDR length (4), "IHDR" (4), width, height, ... CRC after 13 data bytes.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    // The CRC covers the chunk type and data but not the length field: 4 + 13 = 17 bytes from
    // offset 12. It has to be computed after both sizes are in place.
    putBigEndian(png, 29, crc32(png.data() + 12, 17));
    return png;
}

// A valid JPEG whose frame header claims other dimensions.
Bytes jpegClaiming(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = encodeJpeg(gradient(8, 8, false)).bytes;
    // The scan starts after the two-byte SOI marker and patches only the first match. The bound i
    // + 9 keeps the last write, at i + 8, inside the buffer, and adding on the left avoids an
    // unsigned underflow for short input. Without a match the bytes come back unchanged.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) { // SOF0: length(2) precision(1) height(2) width(2)
            // Height comes before width in the frame header, each with its high byte first: 60000
            // is 0xea60, stored as ea 60.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return jpeg;
}

// Works on its own copy, so the caller's bytes stay whole. The count must not exceed the size, or
// the unsigned subtraction wraps.
Bytes withoutTail(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Writes a PNG in another colour type with libpng itself, as other tools would.
Bytes pngInFormat(std::uint32_t format, const std::vector<std::uint8_t>& pixels, int width, int height,
                  const std::vector<std::uint8_t>& colormap = {}) {
    png_image info;
    // libpng's simplified API expects the struct zeroed, its opaque pointer included, and the
    // version set before the first call.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(width);
    info.height = static_cast<png_uint_32>(height);
    info.format = format;
    // Four bytes make one RGBA palette entry, so the 8-byte map in the tests gives 2 entries.
    info.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
    png_alloc_size_t size = 0;
    const void* map = colormap.empty() ? nullptr : colormap.data();
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    // The row stride 0 means tightly packed rows.
    EXPECT_TRUE(png_image_write_to_memory(&info, nullptr, &size, 0, pixels.data(), 0, map)) << info.message;
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&info, out.data(), &size, 0, pixels.data(), 0, map))
        << info.message;
    // The second call sets size to the bytes really written, which can be fewer than were
    // reserved.
    out.resize(size);
    png_image_free(&info);
    return out;
}

} // namespace

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndAlpha) {
    const Image original = gradient(7, 5, true);
    const EncodeResult encoded = encodePng(original);
    ASSERT_TRUE(encoded) << encoded.error;
    EXPECT_EQ(detectImageFormat(encoded.bytes), ImageFormat::Png);

    const ImageResult decoded = decodeImage(encoded.bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.image, original);

    // A 7x5 picture needs 140 bytes; with 139 the encoder must refuse instead of reading past the
    // end.
    Image mismatched = original;
    mismatched.rgba.pop_back();
    EXPECT_FALSE(encodePng(mismatched));
}

TEST(ImageCodec, PngColourTypesBecomeRgba) {
    // 2x1 images: each case gives the pixels in its own layout and the RGBA it must become.
    struct Case {
        const char* name;
        std::uint32_t format;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> colormap;
        std::vector<std::uint8_t> rgba;
    };
    // In the palette case the pixels are indexes: 1 then 0 selects 50, 60, 70, 0 first and 9, 8,
    // 7, 255 second. Colours under alpha 0 are expected to survive.
    const Case cases[] = {
        {"gray", PNG_FORMAT_GRAY, {10, 200}, {}, {10, 10, 10, 255, 200, 200, 200, 255}},
        {"gray+alpha", PNG_FORMAT_GA, {10, 0, 200, 128}, {}, {10, 10, 10, 0, 200, 200, 200, 128}},
        {"rgb", PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6}, {}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"palette with transparency",
         PNG_FORMAT_RGBA_COLORMAP,
         {1, 0},
         {9, 8, 7, 255, 50, 60, 70, 0},
         {50, 60, 70, 0, 9, 8, 7, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageResult decoded = decodePng(pngInFormat(c.format, c.pixels, 2, 1, c.colormap));
        ASSERT_TRUE(decoded) << decoded.error;
        EXPECT_EQ(decoded.image->width, 2);
        EXPECT_EQ(decoded.image->height, 1);
        EXPECT_EQ(decoded.image->rgba, c.rgba);
    }
}

TEST(ImageCodec, JpegDecodesWhatLibjpegWrote) {
    const Image original = gradient(24, 16, false);
    struct Case {
        const char* name;
        JpegOptions options;
    };
    const Case cases[] = {
        {"baseline", {95, false, false}},
        {"progressive", {95, true, false}},
        {"grayscale", {95, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodeResult encoded = encodeJpeg(original, c.options);
        ASSERT_TRUE(encoded) << encoded.error;
        EXPECT_EQ(detectImageFormat(encoded.bytes), ImageFormat::Jpeg);
        const ImageResult decoded = decodeImage(encoded.bytes);
        ASSERT_TRUE(decoded) << decoded.error;
        ASSERT_EQ(decoded.image->width, 24);
        ASSERT_EQ(decoded.image->height, 16);
        // Fatal on a mismatch, because the loop below indexes both buffers by the original's size.
        ASSERT_EQ(decoded.image->rgba.size(), original.rgba.size());
        // Largest difference in any colour channel. It stays 0 for grayscale, where the loop
        // checks instead that the three channels are equal.
        int worst = 0;
        for (std::size_t i = 0; i < original.rgba.size(); i += 4) {
            const auto& px = decoded.image->rgba;
            EXPECT_EQ(px[i + 3], 255);
            if (c.options.grayscale) {
                EXPECT_EQ(px[i], px[i + 1]);
                EXPECT_EQ(px[i], px[i + 2]);
            } else {
                // Both bytes promote to int before the subtraction, so 10 - 200 gives -190 and a
                // distance of 190, not a wrapped byte.
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(px[i + k] - original.rgba[i + k]));
            }
        }
        EXPECT_LT(worst, 24) << "lossy, but not another picture";
    }
}

TEST(ImageCodec, BrokenOrHostileFilesGiveErrors) {
    const Bytes png = encodePng(gradient(32, 32, true)).bytes;
    const Bytes jpeg = encodeJpeg(gradient(32, 32, false)).bytes;
    Bytes badCrc = png;
    // Inverting all the bits changes the byte whatever the encoder put there.
    badCrc[40] ^= 0xff; // inside IDAT
    Bytes jpegGarbage = {0xff, 0xd8, 0xff, 0xe0};
    for (int i = 0; i < 200; ++i)
        jpegGarbage.push_back(static_cast<std::uint8_t>(i * 37));

    struct Case {
        const char* name;
        Bytes bytes;
        const char* errorPart;
    };
    // The two size checks have their own messages: 100000 or 60000 a side must hit the "limit",
    // while 8000 by 8000 must be refused for its 64 million pixels. JPEG uses 60000 because its
    // size fields hold 16 bits, at most 65535.
    const Case cases[] = {
        {"empty", {}, "not a PNG or JPEG"},
        {"garbage", Bytes(64, 0x41), "not a PNG or JPEG"},
        {"png truncated", withoutTail(png, png.size() / 2), "PNG"},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), "PNG"},
        {"png bad crc", badCrc, "PNG"},
        {"png huge dimensions", pngClaiming(100000, 100000), "limit"},
        {"png too many pixels", pngClaiming(8000, 8000), "pixels"},
        {"png zero width", pngClaiming(0, 16), "PNG"},
        // Cut inside the entropy data, after every table: libjpeg itself would pad this out.
        {"jpeg truncated", withoutTail(jpeg, 20), "JPEG"},
        {"jpeg garbage after SOI", jpegGarbage, "JPEG"},
        {"jpeg huge dimensions", jpegClaiming(60000, 60000), "limit"},
        {"jpeg too many pixels", jpegClaiming(8000, 8000), "pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageResult decoded = decodeImage(c.bytes);
        EXPECT_FALSE(decoded);
        EXPECT_NE(decoded.error.find(c.errorPart), std::string::npos) << decoded.error;
    }
    // The explicit decoders refuse the other format instead of guessing.
    EXPECT_FALSE(decodePng(jpeg));
    EXPECT_FALSE(decodeJpeg(png));
    ImageLimits tight;
    // One byte less than the file's length, so a PNG that is otherwise good is refused for its
    // input size.
    tight.maxInputBytes = png.size() - 1;
    EXPECT_FALSE(decodePng(png, tight));
}

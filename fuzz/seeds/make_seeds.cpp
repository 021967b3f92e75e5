// Writes the fuzzers' starting files: small valid PNGs of every colour type, JPEGs of
// each coding mode, and XML feeds. Run by fuzz/seeds/make_seeds; the output is committed.
#include "platform/media/ImageCodec.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace talon;
namespace fs = std::filesystem;

namespace {

// Missing folders are created first, because opening an ofstream does not make them and the write
// would go nowhere. Binary mode keeps bytes such as 0x0A inside an image from being translated on
// platforms that do so.
void write(const fs::path& path, const void* data, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void write(const fs::path& path, const std::string& text) {
    write(path, text.data(), text.size());
}

// Fills RGBA row by row from the top with a different gradient per channel. Red wraps at 256:
// column 8 gives 240, column 9 gives 270 and is stored as 14. At the widest use, 17 columns, alpha
// falls from 255 to 111, so pixels stay partly opaque.
Image picture(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.rgba.insert(image.rgba.end(),
                              {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30),
                               static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(255 - x * 9)});
    return image;
}

bool pngIn(const fs::path& path, std::uint32_t format, int width, int height) {
    png_image info;
    // libpng requires the whole structure zeroed, its opaque pointer included, before the version
    // and the picture's fields are set.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(width);
    info.height = static_cast<png_uint_32>(height);
    info.format = format;
    // The size follows from the format, so it must be set before this line. At 5 by 3, RGB takes
    // 45 bytes, 16-bit RGB takes 90, and a palette image takes 15 because its pixels are one-byte
    // indexes.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(info));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 13);
    std::vector<std::uint8_t> colormap(256 * 4);
    for (std::size_t i = 0; i < colormap.size(); ++i)
        colormap[i] = static_cast<std::uint8_t>(i * 7);
    // Pixel bytes are indexes here, so they must stay below the declared 16 entries: byte 2 is 26
    // and becomes 10.
    if (format & PNG_FORMAT_FLAG_COLORMAP) {
        info.colormap_entries = 16;
        for (auto& p : pixels)
            p %= 16;
    }
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size and sets the size to the bytes written.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, pixels.data(), 0, colormap.data())) return false;
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&info, out.data(), &size, 0, pixels.data(), 0, colormap.data()))
        return false;
    write(path, out.data(), size);
    png_image_free(&info);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? argv[1] : "fuzz/seeds";
    const fs::path png = root / "image_png_fuzz";
    const fs::path jpeg = root / "image_jpeg_fuzz";
    const fs::path xml = root / "xml_fuzz";

    const EncodeResult rgba = encodePng(picture(9, 7));
    write(png / "rgba.png", rgba.bytes.data(), rgba.bytes.size());
    const struct {
        const char* name;
        std::uint32_t format;
    } formats[] = {{"gray.png", PNG_FORMAT_GRAY},
                   {"gray_alpha.png", PNG_FORMAT_GA},
                   {"rgb.png", PNG_FORMAT_RGB},
                   {"rgb16.png", PNG_FORMAT_LINEAR_RGB},
                   {"palette.png", PNG_FORMAT_RGB_COLORMAP},
                   {"palette_alpha.png", PNG_FORMAT_RGBA_COLORMAP}};
    // A format that fails is reported and the remaining ones are still written.
    for (const auto& f : formats)
        if (!pngIn(png / f.name, f.format, 5, 3)) std::fprintf(stderr, "could not write %s\n", f.name);

    const struct {
        const char* name;
        JpegOptions options;
    } modes[] = {{"baseline.jpg", {80, false, false}},
                 {"progressive.jpg", {80, true, false}},
                 {"gray.jpg", {80, false, true}}};
    // 17 by 9 is one pixel past a multiple of the 8-pixel JPEG block in both directions, so the
    // edge blocks are only partly covered by the picture.
    for (const auto& m : modes) {
        const EncodeResult encoded = encodeJpeg(picture(17, 9), m.options);
        write(jpeg / m.name, encoded.bytes.data(), encoded.bytes.size());
    }

    write(xml / "feed.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<AdsConfig>
  <IDs storeLink="https://store.example/a?id=1&amp;x=2,https://store.example/b"
       imgLinks="https://cdn.example/a.png,https://cdn.example/b.jpg"
       MainMenu="ADMOBINTERSTITIAL,CHARTBOOST" OnSuccess="KESTOADS, EMPTY" OnFailure=""
       LoadingScene1="VUNGLEINTERSTITIAL" onReward="ADMOBREWARDEDVIDEO" onNative="AdmobNative"
       AdmobInterstitialAdUnitID="unit-0" ChartboostAppSignature=""/>
  <Other><![CDATA[ignored]]></Other>
</AdsConfig>
)");
    // Entities defined through other entities, and both forms of character reference: b expands to
    // "xx", and the element's text to "xAB".
    write(xml / "doctype.xml",
          R"(<!DOCTYPE r [<!ENTITY a "x"><!ENTITY b "&a;&a;">]><r k="&b;">&a;&#65;&#x42;</r>)");
    write(xml / "nested.xml", "<a><b c='1'><d>text</d><e/></b><b/></a>");
    return 0;
}

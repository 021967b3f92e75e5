/*
 * Converts between PNG or JPEG bytes and 8-bit RGBA images, reporting failures as text in the
 * result. A decoder checks input size and signature, reads the header, checks the dimensions and
 * only then allocates pixels and reads rows. Each library's state lives in a session struct owned
 * by the public function, with a local Cleanup that frees it on every return. The helpers that arm
 * setjmp return false on failure and leave the message in the session, where it outlives the jump.
 */
#include "platform/media/ImageCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

// Both C libraries report fatal errors by longjmp. Every function below that calls
// setjmp keeps only trivially destructible locals, and the C++ objects (vectors, the
// result) live in the caller's frame, which a longjmp never crosses.

namespace talon {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Works in 64 bits so that the product of two 32-bit sides cannot wrap. Both the sides and the
// total are limited: 10000 by 10000 may pass the side limits and still fail on its 100000000
// pixels. The callers put the format's name before the error.
bool withinLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits, std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels";
        return false;
    }
    if (width > static_cast<std::uint64_t>(limits.maxWidth) ||
        height > static_cast<std::uint64_t>(limits.maxHeight)) {
        error =
            "image dimensions " + std::to_string(width) + "x" + std::to_string(height) + " exceed the limit";
        return false;
    }
    if (width * height > limits.maxPixels) {
        error = "image of " + std::to_string(width * height) + " pixels exceeds the limit";
        return false;
    }
    return true;
}

// ---- PNG ----

struct PngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    // pngReadHeader and pngReadRows each fill this anew, because a jump target is valid only while
    // the function that called setjmp is still running.
    std::jmp_buf jump;
    char message[300] = {};
    char warning[100] = {}; // libpng explains some errors only in a warning just before
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// libpng requires that its error handler does not return. The text goes into the session because
// the stack frames between here and the setjmp are abandoned.
[[noreturn]] void pngFail(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    if (s->warning[0])
        std::snprintf(s->message, sizeof s->message, "PNG: %s (%s)", message ? message : "error", s->warning);
    else
        std::snprintf(s->message, sizeof s->message, "PNG: %s", message ? message : "error");
    std::longjmp(s->jump, 1);
}

void pngWarn(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    // Keeps the first warning and drops later ones. A warning alone does not stop the decoding; it
    // only adds detail if pngFail runs afterwards.
    if (!s->warning[0] && message) std::snprintf(s->warning, sizeof s->warning, "%s", message);
}

void pngRead(png_structp png, png_bytep out, std::size_t count) {
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, whereas pos + count might. With 100
    // bytes and pos at 90, a request for 20 fails because only 10 are left. png_error does not
    // return, so the copy is not reached.
    if (count > s->size - s->pos) png_error(png, "truncated data");
    std::memcpy(out, s->data + s->pos, count);
    s->pos += count;
}

// Reads the header and sets up conversion of every colour type to 8-bit RGBA.
bool pngReadHeader(PngSession& s, const ImageLimits& limits) {
    // setjmp gives 0 when it is armed and a non-zero value when pngFail jumps back, so a libpng
    // error anywhere below ends in this return. The max calls that follow matter because a
    // negative limit would turn into a huge unsigned one.
    if (setjmp(s.jump)) return false;
    // libpng rejects an oversized IHDR itself, before anything is allocated for it.
    png_set_user_limits(s.png, static_cast<png_uint_32>(std::max(1, limits.maxWidth)),
                        static_cast<png_uint_32>(std::max(1, limits.maxHeight)));
    // An ancillary chunk may take at most 8 MiB, and at most 128 of them are cached, whatever the
    // image's dimensions are.
    png_set_chunk_malloc_max(s.png, 8u << 20);
    png_set_chunk_cache_max(s.png, 128);
    png_set_read_fn(s.png, &s, pngRead);
    png_read_info(s.png, s.info);

    const int colorType = png_get_color_type(s.png, s.info);
    const int bitDepth = png_get_bit_depth(s.png, s.info);
    // Each step removes one difference from RGBA. A 4-bit gray image without transparency is
    // widened to 8 bits, copied to three channels and given a filler byte, which makes 4 bytes per
    // pixel.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    const bool hasTrns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    if (hasTrns) png_set_tRNS_to_alpha(s.png);
    if (bitDepth == 16) png_set_strip_16(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // An opaque alpha byte is added only when neither the colour type nor a tRNS chunk supplies
    // alpha; otherwise the pixels would have a fifth byte.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
    // Lets png_read_image run all the passes of an interlaced file by itself.
    png_set_interlace_handling(s.png);
    // From here on the info struct describes the converted rows, which the row size check below
    // depends on.
    png_read_update_info(s.png, s.info);

    s.width = png_get_image_width(s.png, s.info);
    s.height = png_get_image_height(s.png, s.info);
    // The caller's row pointers are width * 4 bytes apart, so a different row size would write
    // outside its row.
    if (png_get_rowbytes(s.png, s.info) != static_cast<std::size_t>(s.width) * 4)
        png_error(s.png, "unexpected row layout");
    return true;
}

// The pixel buffer and the row pointers belong to decodePng, so a jump back to this setjmp skips
// no destructor of theirs.
bool pngReadRows(PngSession& s, png_bytepp rows) {
    if (setjmp(s.jump)) return false;
    png_read_image(s.png, rows);
    return true;
}

// ---- JPEG ----

struct JpegErrors {
    jpeg_error_mgr mgr; // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// cinfo->err points at mgr, the first member, so the cast reaches the whole JpegErrors. The
// library's text is formatted locally first and then stored with the prefix.
[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(e->message, sizeof e->message, "JPEG: %s", text);
    std::longjmp(e->jump, 1);
}

// Warnings mean the data was damaged and libjpeg patched it up; refuse instead.
void jpegMessage(j_common_ptr cinfo, int level) {
    // libjpeg uses level -1 for warnings and 0 or more for trace messages. Only decodeJpeg
    // installs this handler, so the encoder keeps the library's own treatment of warnings.
    if (level >= 0) return; // trace output
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return; // harmless header oddities
    jpegFail(cinfo);
}

struct JpegProgress {
    jpeg_progress_mgr mgr; // first member
    int maxScans = 0;
};

// Progressive files with thousands of tiny scans take seconds to decode.
void jpegCheckProgress(j_common_ptr cinfo) {
    auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    // The cast to a decompressor is valid only when is_decompressor is set, so that is tested
    // before the scan number is read. With the limit of 256, the 257th scan stops the decoding.
    if (cinfo->is_decompressor && d->input_scan_number > progress->maxScans) {
        auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "JPEG: more than %d scans", progress->maxScans);
        std::longjmp(e->jump, 1);
    }
}

struct JpegReadSession {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    JpegProgress progress;
    // Set once jpeg_create_decompress has returned, so the cleanup does not destroy a decoder
    // whose creation failed.
    bool created = false;
};

bool jpegReadHeader(JpegReadSession& s, std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    if (setjmp(s.errors.jump)) return false;
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    // Caps libjpeg's own allocations (coefficient buffers of progressive files).
    const std::uint64_t memoryCap = std::min<std::uint64_t>(limits.maxPixels, 1ull << 26) * 16 + (8u << 20);
    // A limit of 1000000 pixels gives 16000000 + 8388608 = 24388608 bytes. Capping the pixel count
    // at 2^26 keeps the sum at 1082130432 or less, which fits even a 32-bit long.
    s.cinfo.mem->max_memory_to_use = static_cast<long>(memoryCap);
    s.progress.mgr.progress_monitor = jpegCheckProgress;
    s.progress.maxScans = 256;
    // This has to come after jpeg_create_decompress, which clears most of the struct.
    s.cinfo.progress = &s.progress.mgr;
    // The source reads straight from the caller's bytes without copying them, so they must stay
    // alive until the rows have been read.
    jpeg_mem_src(&s.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.cinfo, TRUE);
    // Other colour spaces, such as CMYK, are turned away because the RGBA output set below is
    // wanted only for these three.
    switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    default:
        std::snprintf(s.errors.message, sizeof s.errors.message, "JPEG: unsupported colour space");
        return false;
    }
    // This must follow jpeg_read_header, which chooses a default output colour space. The RGBA
    // format is a libjpeg-turbo extension that fills the alpha byte with 255.
    s.cinfo.out_color_space = JCS_EXT_RGBA;
    return true;
}

bool jpegReadRows(JpegReadSession& s, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
    if (setjmp(s.errors.jump)) return false;
    jpeg_start_decompress(&s.cinfo);
    // The caller sized the buffer from the header, so the decoder's real output is compared with
    // it before a row is written.
    if (s.cinfo.output_width != width || s.cinfo.output_height != height || s.cinfo.output_components != 4) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "JPEG: unexpected output layout");
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // libjpeg advances output_scanline itself as rows are delivered, so it serves as both the loop
    // counter and the row index.
    while (s.cinfo.output_scanline < height) {
        JSAMPROW row = pixels + stride * s.cinfo.output_scanline;
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) {
            std::snprintf(s.errors.message, sizeof s.errors.message, "JPEG: no scanline delivered");
            return false;
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

struct JpegWriteSession {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    // libjpeg allocates this buffer and may replace it as the output grows. It sits in the session
    // so that encodeJpeg can copy and free it after jpegWrite has returned.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    bool created = false;
};

bool jpegWrite(JpegWriteSession& s, const Image& image, const JpegOptions& options) {
    if (setjmp(s.errors.jump)) return false;
    jpeg_create_compress(&s.cinfo);
    s.created = true;
    jpeg_mem_dest(&s.cinfo, &s.out, &s.outSize);
    s.cinfo.image_width = static_cast<JDIMENSION>(image.width);
    s.cinfo.image_height = static_cast<JDIMENSION>(image.height);
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on the input colour space, so that is set first. The later calls adjust
    // those defaults, and the progressive scan script comes last because it depends on the number
    // of colour components.
    jpeg_set_defaults(&s.cinfo);
    if (options.grayscale) jpeg_set_colorspace(&s.cinfo, JCS_GRAYSCALE);
    // Out-of-range values are pulled in, so 0 becomes 1 and 150 becomes 100. TRUE keeps the
    // quantisation tables within the 8-bit range of baseline JPEG.
    jpeg_set_quality(&s.cinfo, std::clamp(options.quality, 1, 100), TRUE);
    if (options.progressive) jpeg_simple_progression(&s.cinfo);
    jpeg_start_compress(&s.cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        // The library's row type is not const, but compression only reads the pixels.
        JSAMPROW row = const_cast<std::uint8_t*>(image.rgba.data()) + stride * s.cinfo.next_scanline;
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    // Writes the end of the stream and stores the final buffer and length in out and outSize.
    jpeg_finish_compress(&s.cinfo);
    return true;
}

} // namespace

// Goes by the leading bytes alone. The size tests come first, so short or empty input is Unknown
// and nothing past its end is read.
ImageFormat detectImageFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

ImageResult decodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    ImageResult result;
    if (bytes.size() > limits.maxInputBytes) {
        result.error = "PNG: input too large";
        return result;
    }
    if (detectImageFormat(bytes) != ImageFormat::Png) {
        result.error = "PNG: not a PNG file";
        return result;
    }
    PngSession s;
    s.data = bytes.data();
    s.size = bytes.size();
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, pngFail, pngWarn);
    if (!s.png) {
        result.error = "PNG: cannot create decoder";
        return result;
    }
    s.info = png_create_info_struct(s.png);
    // Declared after s, so it runs before s goes away, on every return below. It also covers the
    // case where the info struct could not be created and s.info is null.
    struct Cleanup {
        PngSession& s;
        ~Cleanup() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
    } cleanup{s};
    if (!s.info) {
        result.error = "PNG: cannot create decoder";
        return result;
    }
    if (!pngReadHeader(s, limits)) {
        result.error = s.message;
        return result;
    }
    // libpng was given the side limits already, but the limit on total pixels is applied only
    // here, before the large allocation.
    if (!withinLimits(s.width, s.height, limits, result.error)) {
        result.error = "PNG: " + result.error;
        return result;
    }
    try {
        Image image;
        image.width = static_cast<int>(s.width);
        image.height = static_cast<int>(s.height);
        // The cast makes the whole product a size_t calculation; in 32 bits a large image could
        // wrap to a small buffer.
        image.rgba.resize(static_cast<std::size_t>(s.width) * s.height * 4);
        std::vector<png_bytep> rows(s.height);
        for (std::uint32_t y = 0; y < s.height; ++y)
            rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * s.width * 4;
        // The pixels are in a local image until all rows are read, so a failure halfway returns an
        // error without a partly filled picture.
        if (!pngReadRows(s, rows.data())) {
            result.error = s.message;
            return result;
        }
        result.image = std::move(image);
    } catch (const std::bad_alloc&) {
        result.error = "PNG: out of memory";
    }
    return result;
}

ImageResult decodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    ImageResult result;
    if (bytes.size() > limits.maxInputBytes) {
        result.error = "JPEG: input too large";
        return result;
    }
    if (detectImageFormat(bytes) != ImageFormat::Jpeg) {
        result.error = "JPEG: not a JPEG file";
        return result;
    }
    JpegReadSession s;
    std::memset(&s.cinfo, 0, sizeof s.cinfo);
    std::memset(&s.progress.mgr, 0, sizeof s.progress.mgr);
    // jpeg_std_error fills in the whole manager, so the two handlers are replaced after it. All
    // this must precede jpegReadHeader, because even creating the decoder reports errors through
    // err.
    s.cinfo.err = jpeg_std_error(&s.errors.mgr);
    s.errors.mgr.error_exit = jpegFail;
    s.errors.mgr.emit_message = jpegMessage;
    struct Cleanup {
        JpegReadSession& s;
        ~Cleanup() {
            if (s.created) jpeg_destroy_decompress(&s.cinfo);
        }
    } cleanup{s};
    if (!jpegReadHeader(s, bytes, limits)) {
        result.error = s.errors.message;
        return result;
    }
    const std::uint32_t width = s.cinfo.image_width;
    const std::uint32_t height = s.cinfo.image_height;
    if (!withinLimits(width, height, limits, result.error)) {
        result.error = "JPEG: " + result.error;
        return result;
    }
    try {
        Image image;
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        if (!jpegReadRows(s, image.rgba.data(), width, height)) {
            result.error = s.errors.message;
            return result;
        }
        result.image = std::move(image);
    } catch (const std::bad_alloc&) {
        result.error = "JPEG: out of memory";
    }
    return result;
}

ImageResult decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    switch (detectImageFormat(bytes)) {
    case ImageFormat::Png:
        return decodePng(bytes, limits);
    case ImageFormat::Jpeg:
        return decodeJpeg(bytes, limits);
    case ImageFormat::Unknown:
        break;
    }
    ImageResult result;
    result.error = "not a PNG or JPEG file";
    return result;
}

EncodeResult encodePng(const Image& image) {
    EncodeResult result;
    if (!image.valid()) {
        result.error = "PNG: image size does not match its pixel buffer";
        return result;
    }
    png_image info;
    // The simplified API expects a zeroed struct with its version set before the first call.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width);
    info.height = static_cast<png_uint_32>(image.height);
    info.format = PNG_FORMAT_RGBA;
    // The simplified writer does its own setjmp inside libpng; first call sizes the output.
    png_alloc_size_t size = 0;
    // With a null buffer the call only counts bytes, so the image is compressed twice in all. The
    // row stride of 0 means tightly packed rows, which valid() has confirmed.
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
        result.error = std::string("PNG: ") + info.message;
        png_image_free(&info);
        return result;
    }
    try {
        result.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        png_image_free(&info);
        result.error = "PNG: out of memory";
        return result;
    }
    // size goes in as the buffer's capacity and comes back as the number of bytes written, to
    // which the result is then trimmed.
    if (!png_image_write_to_memory(&info, result.bytes.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
        result.error = std::string("PNG: ") + info.message;
        result.bytes.clear();
    } else {
        result.bytes.resize(size);
    }
    png_image_free(&info);
    return result;
}

EncodeResult encodeJpeg(const Image& image, const JpegOptions& options) {
    EncodeResult result;
    if (!image.valid()) {
        result.error = "JPEG: image size does not match its pixel buffer";
        return result;
    }
    JpegWriteSession s;
    std::memset(&s.cinfo, 0, sizeof s.cinfo);
    s.cinfo.err = jpeg_std_error(&s.errors.mgr);
    s.errors.mgr.error_exit = jpegFail;
    struct Cleanup {
        JpegWriteSession& s;
        ~Cleanup() {
            if (s.created) jpeg_destroy_compress(&s.cinfo);
            // The buffer comes from malloc inside libjpeg, so it is released with free; if none
            // was allocated, out is null and free does nothing.
            std::free(s.out);
        }
    } cleanup{s};
    if (!jpegWrite(s, image, options)) {
        result.error = s.errors.message;
        return result;
    }
    try {
        // The bytes are copied because the cleanup frees s.out when this function returns.
        result.bytes.assign(s.out, s.out + s.outSize);
    } catch (const std::bad_alloc&) {
        result.error = "JPEG: out of memory";
    }
    return result;
}

} // namespace talon

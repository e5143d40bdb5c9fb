#include "engine/services/image.hpp"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/core/log.hpp"
#include "services/atomic_file.hpp"

namespace engine {
namespace {

constexpr const char* kTag = "image";

// The limit is inclusive: with maxSide 4096 a side of 4096 passes and 4097 does not. A side of
// zero is refused too.
bool sizeAllowed(std::uint64_t width, std::uint64_t height, int maxSide) {
    return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(maxSide) &&
           height <= static_cast<std::uint64_t>(maxSide);
}

// Reads a PNG's header into `image`; false (logged, nothing left to free) when it is refused.
bool beginPng(png_image& image, std::span<const std::uint8_t> bytes, int maxSide) {
    // libpng checks this field before anything else, so it must be set first; callers pass the
    // rest of the struct zeroed.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        log(LogLevel::warning, kTag, "PNG not readable: %s", image.message);
        return false;
    }
    if (!sizeAllowed(image.width, image.height, maxSide)) {
        log(LogLevel::warning, kTag, "PNG of %ux%u refused (larger than %d on a side)", image.width,
            image.height, maxSide);
        // The header was read successfully, so libpng still holds memory for this image. After its
        // own failures it has already freed that.
        png_image_free(&image);
        return false;
    }
    return true;
}

std::optional<Image> decodePng(std::span<const std::uint8_t> bytes, int maxSide) {
    png_image image{};
    if (!beginPng(image, bytes, maxSide)) return std::nullopt;
    // Must be read before the next line replaces the file's format with the wanted one.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks libpng to convert whatever the file holds to four 8-bit channels. PNG_IMAGE_SIZE
    // depends on the format, so this comes before the buffer is sized.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // No background is given because alpha is kept; the stride of 0 means rows without gaps.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        log(LogLevel::warning, kTag, "PNG not decodable: %s", image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return Image(static_cast<int>(image.width), static_cast<int>(image.height), std::move(pixels), alpha);
}

// Walks a PNG's chunks after the signature up to the end of its pixel data: each chunk must lie
// whole within the bytes and each critical one carry the checksum of its type and data. The pixel
// decoder refuses a file cut short or damaged there, so a header read that also passes this walk
// refuses it too; what follows the pixel data the decoder never reads, nor does this walk.
bool pngChunksWhole(std::span<const std::uint8_t> bytes) {
    bool inPixels = false;  // within the run of pixel chunks
    // Starts past the 8-byte signature, which byFormat has already matched. `at` moves on only
    // after a chunk was found to fit, so `bytes.size() - at` cannot wrap below zero.
    for (std::size_t at = 8;;) {
        // The bytes end right after pixel data: whole as far as the chunks tell.
        if (bytes.size() - at < 8) return inPixels;
        const std::uint8_t* chunk = bytes.data() + at;
        const bool pixels = std::memcmp(chunk + 4, "IDAT", 4) == 0;
        // The first other chunk after the pixel chunks ends the walk, before its own length or
        // checksum is looked at.
        if (inPixels && !pixels) return true;
        // The length is stored with its highest byte first: 00 00 01 00 means 256.
        const std::uint32_t length = (std::uint32_t{chunk[0]} << 24) | (std::uint32_t{chunk[1]} << 16) |
                                     (std::uint32_t{chunk[2]} << 8) | std::uint32_t{chunk[3]};
        // A chunk takes 12 bytes beyond its data: length, type and checksum, 4 each. With 30 bytes
        // left, a length of 18 fits and 19 does not. Subtracting from the remainder avoids the
        // overflow that adding to a huge length could cause.
        if (bytes.size() - at < 12 || length > bytes.size() - at - 12) return false;
        const std::uint8_t* crc = chunk + 8 + length;
        const std::uint32_t stored = (std::uint32_t{crc[0]} << 24) | (std::uint32_t{crc[1]} << 16) |
                                     (std::uint32_t{crc[2]} << 8) | std::uint32_t{crc[3]};
        // A damaged ancillary chunk (lower-case first letter) is dropped by the decoder, not refused.
        const bool critical = (chunk[4] & 0x20) == 0;
        // The checksum covers the 4 type bytes and the data but not the length field, hence `chunk
        // + 4` and `length + 4`.
        if (critical && ::crc32(::crc32(0L, nullptr, 0), chunk + 4, length + 4) != stored) return false;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return false;  // an end before any pixel data
        inPixels = pixels;
        // A 13-byte header chunk at offset 8 takes 25 bytes, so the next chunk starts at 33.
        at += 12 + std::size_t{length};
    }
}

// Reads the size through libpng, then walks the chunks, because the header read alone would accept
// a file whose pixel data is missing.
std::optional<ImageHeader> readPngHeader(std::span<const std::uint8_t> bytes, int maxSide) {
    png_image image{};
    if (!beginPng(image, bytes, maxSide)) return std::nullopt;
    // Frees libpng's working data; the width and height stay in the struct and are used below.
    png_image_free(&image);
    if (!pngChunksWhole(bytes)) {
        log(LogLevel::warning, kTag, "PNG not decodable: a chunk is cut short or damaged");
        return std::nullopt;
    }
    return ImageHeader{static_cast<int>(image.width), static_cast<int>(image.height)};
}

struct JpegError {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool cutShort = false;  // the bytes ended before the picture did
};

// libjpeg requires that this handler does not return; its default one ends the process. The text
// is saved first, then control jumps back to the setjmp in runJpegDecode.
void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings about recoverable damage leave a whole picture, except one: at the end of the bytes the
// decoder carries on as if the picture ended there and fills the rest of it with grey.
void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(info->err)->cutShort = true;
}

// A whole JPEG has an end-of-image marker after its first scan begins. Before the scan the
// segments are walked by their lengths (an embedded thumbnail has an end marker of its own); in
// the scan's coded data a 0xFF byte is followed only by a stuffed 0 or a restart marker, so the
// first end marker there is the picture's. The decoder reaches the end of a JPEG without one.
bool jpegEndsWhole(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA) {
        if (bytes[at + 1] == 0xFF) {  // a fill byte before a marker
            ++at;
            continue;
        }
        at += 2 + ((std::size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
    }
    for (std::size_t i = at; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
    }
    return false;
}

// Kept apart from readJpeg and free of objects with destructors, so the longjmp out of libjpeg
// skips nothing that needs cleaning up. Without `pixels` it stops after the header.
bool runJpegDecode(jpeg_decompress_struct& info, JpegError& error, std::span<const std::uint8_t> bytes,
                   int maxSide, std::vector<std::uint8_t>* pixels, int* width, int* height) {
    if (setjmp(error.jump) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    if (!sizeAllowed(info.image_width, info.image_height, maxSide)) {
        std::snprintf(error.message, sizeof error.message, "%ux%u is larger than %d on a side",
                      info.image_width, info.image_height, maxSide);
        return false;
    }
    if (pixels == nullptr) {
        *width = static_cast<int>(info.image_width);  // decoded unscaled: the output is this size
        *height = static_cast<int>(info.image_height);
        return true;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    pixels->resize(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels->data() +
                       static_cast<std::size_t>(info.output_scanline) * static_cast<std::size_t>(*width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (error.cutShort) {
        std::snprintf(error.message, sizeof error.message, "the bytes end before the picture does");
        return false;
    }
    return true;
}

// The JPEG's size, and its pixels too unless `pixels` is null; false (logged) when it is refused.
bool readJpeg(std::span<const std::uint8_t> bytes, int maxSide, std::vector<std::uint8_t>* pixels, int* width,
              int* height) {
    // Zeroed so that jpeg_destroy_decompress below is harmless even when creating the decoder
    // failed early.
    jpeg_decompress_struct info{};
    JpegError error;
    // Installs the default handlers first; the two replaced afterwards would be overwritten in the
    // other order.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
    const bool ok = runJpegDecode(info, error, bytes, maxSide, pixels, width, height);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        log(LogLevel::warning, kTag, "JPEG not decodable: %s",
            error.message[0] != '\0' ? error.message : "bad header");
    }
    return ok;
}

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide) {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!readJpeg(bytes, maxSide, &pixels, &width, &height)) return std::nullopt;
    // JPEG carries no alpha, so the picture is marked as having none although it is stored with
    // four channels.
    return Image(width, height, std::move(pixels), false);
}

std::optional<ImageHeader> readJpegHeader(std::span<const std::uint8_t> bytes, int maxSide) {
    ImageHeader header;
    if (!readJpeg(bytes, maxSide, nullptr, &header.width, &header.height)) return std::nullopt;
    if (!jpegEndsWhole(bytes)) {
        log(LogLevel::warning, kTag, "JPEG not decodable: the bytes end before the picture does");
        return std::nullopt;
    }
    return header;
}

// Hands PNG or JPEG bytes (told apart by their signature) to the reader of their kind.
template <typename Result>
std::optional<Result> byFormat(std::span<const std::uint8_t> bytes, int sideLimit,
                               std::optional<Result> (*png)(std::span<const std::uint8_t>, int),
                               std::optional<Result> (*jpeg)(std::span<const std::uint8_t>, int)) {
    // A caller can lower the limit but not raise it above Image::maxSide().
    sideLimit = std::min(sideLimit, Image::maxSide());
    switch (Image::detectFormat(bytes)) {
        case ImageFormat::png:
            return png(bytes, sideLimit);
        case ImageFormat::jpeg:
            return jpeg(bytes, sideLimit);
        case ImageFormat::unknown:
            break;
    }
    log(LogLevel::warning, kTag, "not a PNG or JPEG picture (%zu bytes)", bytes.size());
    return std::nullopt;
}

}  // namespace

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, bool hasAlpha)
    : width_(width), height_(height), hasAlpha_(hasAlpha), pixels_(std::move(rgba)) {
    assert(width >= 0 && height >= 0 && "image size must not be negative");
    // A picture of 2 by 3 needs 24 bytes. The check reads `pixels_` because `rgba` has been moved
    // from by now.
    assert(pixels_.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 &&
           "pixel buffer must hold width * height RGBA pixels");
}

// Each length is checked before the bytes are read, so input that is empty or too short gives
// `unknown`.
ImageFormat Image::detectFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0)
        return ImageFormat::png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::jpeg;
    return ImageFormat::unknown;
}

std::optional<ImageHeader> Image::readHeader(std::span<const std::uint8_t> bytes, int sideLimit) {
    return byFormat<ImageHeader>(bytes, sideLimit, readPngHeader, readJpegHeader);
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, int sideLimit) {
    return byFormat<Image>(bytes, sideLimit, decodePng, decodeJpeg);
}

// Each target pixel averages the source pixels its area covers (a box filter), so a large picture
// shrinks without the sparkle of point sampling.
Image Image::scaledToFit(int maxWidth, int maxHeight) const {
    // Does not enlarge: a picture that already fits is returned as a copy, and so is one for which
    // a limit is zero or negative.
    if (empty() || (width_ <= maxWidth && height_ <= maxHeight) || maxWidth <= 0 || maxHeight <= 0)
        return *this;
    // The tighter side decides, which keeps the proportions: 400x200 into 100x100 gives min(0.25,
    // 0.5) = 0.25, so 100x50.
    const double factor =
        std::min(static_cast<double>(maxWidth) / width_, static_cast<double>(maxHeight) / height_);
    // Very flat pictures would round to nothing: 1000x2 into 100x100 has factor 0.1, and the
    // height of 0.2 rounds to 0 and is raised to 1.
    const int w = std::max(1, static_cast<int>(std::lround(width_ * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(height_ * factor)));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Splits the source rows into bands without gaps: 5 rows onto 2 give rows 0-1 and rows
        // 2-4. The minimum of one row keeps `count` below from being zero.
        const int y0 = y * height_ / h;
        const int y1 = std::max(y0 + 1, (y + 1) * height_ / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * width_ / w;
            const int x1 = std::max(x0 + 1, (x + 1) * width_ / w);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = pixels_.data() + (static_cast<std::size_t>(sy) * width_ + x0) * 4;
                for (int sx = x0; sx < x1; ++sx, row += 4) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[c];
                }
            }
            const std::uint64_t count =
                static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* target = out.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels gives (7
            // + 2) / 4 = 2, where plain division gives 1.
            for (int c = 0; c < 4; ++c) target[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return Image(w, h, std::move(out), hasAlpha_);
}

// An unreadable file and one that cannot be decoded both give an empty result but are logged
// differently.
std::optional<Image> Image::load(const std::string& path) {
    const auto bytes = readFileAt(path);
    if (!bytes) {
        logMissing(kTag, path);
        return std::nullopt;
    }
    auto image = decode(*bytes);
    if (!image) logFault(kTag, "cannot decode " + path);
    return image;
}

// Returns an empty vector on failure and for an empty picture, so callers can test for emptiness
// alone.
std::vector<std::uint8_t> Image::encodePng(PngChannels channels) const {
    if (empty()) return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    const std::uint8_t* source = pixels_.data();
    std::vector<std::uint8_t> rgb;
    if (channels == PngChannels::rgb) {
        image.format = PNG_FORMAT_RGB;
        rgb.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
        // Copies three of every four bytes, dropping alpha: `i` steps over source pixels, `j` over
        // packed ones.
        for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
            rgb[j] = pixels_[i];
            rgb[j + 1] = pixels_[i + 1];
            rgb[j + 2] = pixels_[i + 2];
        }
        source = rgb.data();
    } else {
        image.format = PNG_FORMAT_RGBA;
    }
    // The first call has no buffer and just works out the size; the second one writes into a
    // buffer of that size.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, source, 0, nullptr) == 0) {
        log(LogLevel::error, kTag, "PNG encoding failed: %s", image.message);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, source, 0, nullptr) == 0) {
        log(LogLevel::error, kTag, "PNG encoding failed: %s", image.message);
        return {};
    }
    // The second call stores the number of bytes actually written in `size`, so the result is cut
    // to that.
    out.resize(size);
    return out;
}

// When encoding yields nothing, the function returns before writing, so a file already at `path`
// is left as it was.
bool Image::writePng(const std::string& path, PngChannels channels) const {
    const auto bytes = encodePng(channels);
    if (bytes.empty()) return false;
    return writeFileAtomically(path, bytes);
}

}  // namespace engine

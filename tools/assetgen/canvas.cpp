/*
 * Creates, moves, shrinks and encodes cairo image surfaces. A Canvas pairs a surface with the
 * context that draws on it, and thumbnail() paints one canvas into a new, smaller one. The
 * encoders take a bare surface and flush pending drawing before its pixels are read. The PNG or
 * JPEG writer then passes its output in chunks to a callback, which appends them to the vector
 * that is returned.
 */
#include "canvas.hpp"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace assetgen {

// Sizes below 1 become 1, which thumbnail() relies on when a thin side rounds to 0.
Canvas::Canvas(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cr_ = cairo_create(surface_);
    // A context made on a failed surface takes over its error, so this one check covers both
    // calls.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("assetgen: cannot create a canvas");
    // Fixed text rendering options: output must not depend on the machine's font settings.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// The source keeps its size but its handles become null, so its destructor releases nothing.
Canvas::Canvas(Canvas&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      cr_(std::exchange(other.cr_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    if (this != &other) {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        cr_ = std::exchange(other.cr_, nullptr);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

Canvas Canvas::thumbnail(int maxSide) const {
    // 512x256 with maxSide 128 gives scale 0.25 and 128x64; 1000x2 gives 0.128, whose height
    // rounds to 0 and is raised to 1 by the constructor.
    const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(width_, height_));
    Canvas out(static_cast<int>(width_ * scale + 0.5), static_cast<int>(height_ * scale + 0.5));
    cairo_surface_flush(surface_);
    // The scale must precede the source, which is fixed to the coordinates in force when it is
    // set.
    cairo_scale(out.cr(), scale, scale);
    cairo_set_source_surface(out.cr(), surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(out.cr()), CAIRO_FILTER_GOOD);
    cairo_paint(out.cr());
    return out;
}

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void appendJpegBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encodePng(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> out;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("assetgen: PNG encoding failed");
    return out;
}

std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface, int quality) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Stride counts bytes and may include padding, so the row offset is applied to the byte
        // pointer before the cast.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* dst = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // Each pixel is a native-endian word, so shifts work on either byte order: 0xFF336699
            // gives 33, 66, 99 in hex. Values stay premultiplied, so translucent pixels come out
            // darker.
            dst[3 * x + 0] = static_cast<std::uint8_t>((p >> 16) & 0xFF);
            dst[3 * x + 1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
            dst[3 * x + 2] = static_cast<std::uint8_t>(p & 0xFF);
        }
    }
    std::vector<std::uint8_t> out;
    if (!stbi_write_jpg_to_func(appendJpegBytes, &out, width, height, 3, rgb.data(), quality))
        throw std::runtime_error("assetgen: JPEG encoding failed");
    return out;
}

}  // namespace assetgen

#pragma once
// A cairo image surface with its drawing context, and the encoders that turn one into
// file bytes. Every picture of the pack is drawn on a Canvas.

#include <cstdint>
#include <memory>
#include <vector>

using cairo_surface_t = struct _cairo_surface;
using cairo_t = struct _cairo;

namespace assetgen {

/// An ARGB32 (premultiplied) surface of a fixed size, cleared to transparent, with one
/// drawing context. Owns both; move-only.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    /// A copy scaled down (never up) to fit within maxSide × maxSide, for previews.
    Canvas thumbnail(int maxSide) const;

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

/// PNG bytes of the surface (RGBA, straight alpha). Carries no time stamp, so the same
/// pixels always give the same bytes. Throws std::runtime_error when cairo fails.
std::vector<std::uint8_t> encodePng(cairo_surface_t* surface);

/// Baseline JPEG bytes of the surface's colour (alpha is dropped; draw opaque pictures).
std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface, int quality);

}  // namespace assetgen

#pragma once
// Decoded pictures: PNG and JPEG from bytes into 8-bit RGBA, and PNG out (with or without alpha).
//
// Pixels are stored top row first, four bytes a pixel (R, G, B, A, straight alpha). Decoding
// refuses pictures wider or taller than maxSide() so a hostile download cannot exhaust memory.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class ImageFormat { unknown, png, jpeg };

/// Whether a written PNG keeps the alpha channel. RGB drops alpha (colour values are kept as they are).
enum class PngChannels { rgb, rgba };

/// What a picture's header tells before any pixel is decoded.
struct ImageHeader {
    int width = 0;
    int height = 0;
};

class Image {
public:
    Image() = default;
    /// Takes `rgba` (width * height * 4 bytes, top row first); asserts on a size mismatch.
    Image(int width, int height, std::vector<std::uint8_t> rgba, bool hasAlpha = true);

    /// Decodes PNG or JPEG bytes (told apart by their signature). nullopt, with a log line, when the
    /// bytes are not a picture this decoder accepts, when they end before the picture does (no
    /// picture is made up of what is there), or when a side is longer than `sideLimit` (read from
    /// the header, before any pixel is decoded; never more than maxSide()).
    static std::optional<Image> decode(std::span<const std::uint8_t> bytes, int sideLimit = maxSide());
    /// Reads the header of PNG or JPEG bytes without decoding the pixels: the size decode() would
    /// give, or nullopt (with a log line) when decode() would refuse the header. A PNG must also
    /// be whole: every chunk complete with a sound checksum, up to its end chunk; a JPEG must have
    /// the end marker that closes its coded data.
    static std::optional<ImageHeader> readHeader(std::span<const std::uint8_t> bytes,
                                                 int sideLimit = maxSide());
    /// Reads and decodes a file at exactly this path.
    static std::optional<Image> load(const std::string& path);
    static ImageFormat detectFormat(std::span<const std::uint8_t> bytes);

    static constexpr int maxSide() { return 16384; }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    /// The source had an alpha channel (a PNG with alpha or transparency); JPEG never does.
    bool hasAlpha() const { return hasAlpha_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }

    /// A copy shrunk (box filter, aspect kept) to fit within maxWidth x maxHeight; an image that
    /// already fits comes back as it is.
    Image scaledToFit(int maxWidth, int maxHeight) const;

    /// Encodes as PNG; empty on failure.
    std::vector<std::uint8_t> encodePng(PngChannels channels = PngChannels::rgba) const;
    /// Writes a PNG file atomically (temporary file renamed over the target); false (logged) on failure,
    /// leaving no file behind.
    bool writePng(const std::string& path, PngChannels channels = PngChannels::rgba) const;

private:
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine

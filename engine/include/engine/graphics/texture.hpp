#pragma once
// Textures: decoded pictures ready to draw.
//
// A Texture keeps its pixels in memory (8-bit RGBA, straight alpha, top row first) and is uploaded
// to a renderer lazily, the first time that renderer draws it. So textures can be made before a
// renderer exists (or with none, in logic-only tests), survive a renderer being replaced, and can
// be inspected pixel by pixel. A texture's pixels never change once made, so one upload per
// renderer serves every draw; drawn larger or smaller, it scales smoothly (linear).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/services/image.hpp"

namespace engine {

/// How a drawn colour combines with what is already there, as a pair of blend-factor values of
/// the common graphics-library enumeration (0 zero, 1 one, 770 source alpha, 771 one minus
/// source alpha, ...). The renderer supports the pairs below; others draw as normal blending.
/// The blend factors of the particle-emitter and sprite formats, by their numeric codes in files.
namespace BlendFactor {
inline constexpr std::uint32_t kZero = 0;
inline constexpr std::uint32_t kOne = 1;
inline constexpr std::uint32_t kSrcColor = 768;
inline constexpr std::uint32_t kOneMinusSrcColor = 769;
inline constexpr std::uint32_t kSrcAlpha = 770;
inline constexpr std::uint32_t kOneMinusSrcAlpha = 771;
inline constexpr std::uint32_t kDstAlpha = 772;
inline constexpr std::uint32_t kOneMinusDstAlpha = 773;
inline constexpr std::uint32_t kDstColor = 774;
inline constexpr std::uint32_t kOneMinusDstColor = 775;
inline constexpr std::uint32_t kSrcAlphaSaturate = 776;
}  // namespace BlendFactor

struct BlendFunc {
    std::uint32_t src = BlendFactor::kSrcAlpha;
    std::uint32_t dst = BlendFactor::kOneMinusSrcAlpha;

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    /// Normal alpha blending of straight-alpha colours (the default).
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    /// Premultiplied-alpha blending (1, 771).
    static const BlendFunc ALPHA_PREMULTIPLIED;
    /// Additive: colour × alpha added to the destination (770, 1).
    static const BlendFunc ADDITIVE;
    /// Overwrite, no blending (1, 0).
    static const BlendFunc DISABLE;
    /// Multiply with the destination (774, 0).
    static const BlendFunc MULTIPLY;
};

/// Opaque per-renderer upload of a texture; defined by the backend.
struct TextureUpload;

class Texture : public Ref {
public:
    /// An autoreleased texture holding `image` (which must not be empty), remembered under `key`.
    static Texture* createWithImage(Image image, std::string key = {});
    /// An autoreleased texture of `header`'s size whose pixels are decoded from `encoded` (the PNG
    /// or JPEG bytes that header was read from) the first time anything asks for them: a run that
    /// never draws it never pays for the decode. Bytes that then fail to decode (logged) give a
    /// transparent picture of that size.
    static Texture* createDecodedOnUse(ImageHeader header, std::vector<std::uint8_t> encoded,
                                       std::string key);
    ~Texture() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    /// Size in points (one point per pixel).
    Size getContentSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    /// The cache key (resolved path of the file) or the name given at creation.
    const std::string& getKey() const { return key_; }

    /// The pixels (decoded now if they were left for first use).
    const Image& getImage() const;
    /// The pixel at column x, row y (top row is 0); transparent black outside the picture.
    Color4B pixelAt(int x, int y) const;
    /// Backend use only: the upload slot of this texture.
    std::shared_ptr<TextureUpload>& uploadSlot() const { return upload_; }

private:
    Texture(Image image, std::string key);
    void decodePending() const;

    mutable Image image_;
    mutable std::vector<std::uint8_t> encoded_;  // not yet decoded into image_ while not empty
    int width_ = 0;
    int height_ = 0;
    std::string key_;
    mutable std::shared_ptr<TextureUpload> upload_;
};

}  // namespace engine

/*
 * Draws a picture stretched to any size while its corners keep their proportions. The cap insets
 * cut the frame into a grid of three by three: the corners keep their size, the edges stretch
 * along one axis and the centre along both. The insets are kept in the frame's own units, and
 * draw() works out the slices anew from them and the current content size, so either can change at
 * any time without further steps.
 */
#include "engine/ui/scale9_sprite.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/graphics/render_context.hpp"
#include "engine/graphics/texture_cache.hpp"

namespace engine {

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    Texture* texture = TextureCache::current().addImage(file);  // logs a missing file
    if (!texture) return nullptr;
    // The whole image serves as one frame, so both ways of creating the sprite share the same
    // setup.
    return createWithSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(Vec2(), texture->getContentSize())));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::current().getSpriteFrameByName(frameName);  // logs when absent
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    auto* sprite = new Scale9Sprite();
    return finishCreate(sprite, sprite->initWithFrame(frame));
}

bool Scale9Sprite::initWithFrame(SpriteFrame* frame) {
    if (!Node::init()) return false;
    // Has to be set before the lines below, which take the frame's size from getOriginalSize().
    // The default centre is the middle third: a frame of 90 by 60 gets a centre of 30 by 20 at
    // (30, 20).
    frame_ = frame;
    setAnchorPoint({0.5f, 0.5f});
    Size s = getOriginalSize();
    setCapInsets(Rect(s.width / 3, s.height / 3, s.width / 3, s.height / 3));
    setContentSize(s);
    return true;
}

Size Scale9Sprite::getOriginalSize() const {
    return frame_ ? frame_->getRect().size : Size();
}

// Clamps the centre to the frame. The far edges are clamped from the near ones, so the width and
// height never become negative: in a frame 90 wide, a centre from 60 to 110 becomes 60 to 90.
void Scale9Sprite::setCapInsets(const Rect& centre) {
    Size s = getOriginalSize();
    float x0 = std::clamp(centre.getMinX(), 0.f, s.width);
    float y0 = std::clamp(centre.getMinY(), 0.f, s.height);
    float x1 = std::clamp(centre.getMaxX(), x0, s.width);
    float y1 = std::clamp(centre.getMaxY(), y0, s.height);
    insets_ = Rect(x0, y0, x1 - x0, y1 - y0);
}

void Scale9Sprite::draw(RenderContext& ctx, const AffineTransform& transform) {
    if (!frame_ || !frame_->getTexture()) return;
    const Size original = getOriginalSize();
    const Size size = getContentSize();
    // An empty frame must stop here, as its size is a divisor below.
    if (original.isEmpty() || size.isEmpty()) return;

    // Slice edges in the frame (source, normalised 0..1) and on screen (target, points). When
    // the box is smaller than its corners, the corners shrink in proportion.
    const float left = insets_.getMinX();
    const float right = original.width - insets_.getMaxX();
    const float bottom = insets_.getMinY();
    const float top = original.height - insets_.getMaxY();
    // Capped at 1 so that corners shrink but never grow. With margins of 30 and 30 in a width of
    // 40 the factor is 2/3, so each corner is 20 wide and the middle vanishes. The tiny lower
    // bound avoids dividing by zero when the centre spans the whole frame.
    const float sx = std::min(1.f, size.width / std::max(left + right, 1e-6f));
    const float sy = std::min(1.f, size.height / std::max(bottom + top, 1e-6f));
    const float srcX[4] = {0, left / original.width, insets_.getMaxX() / original.width, 1};
    const float srcY[4] = {0, bottom / original.height, insets_.getMaxY() / original.height, 1};
    // With margins of 30 and a width of 200 the edges are 0, 30, 170 and 200, so the middle column
    // alone takes up the extra width.
    const float dstX[4] = {0, left * sx, size.width - right * sx, size.width};
    const float dstY[4] = {0, bottom * sy, size.height - top * sy, size.height};

    // Texture coordinates of the frame's corners (rotation undone); any point inside the frame
    // maps to them linearly.
    Vec2 corner[4];
    frame_->getTexCoords(corner);  // bottom-left, bottom-right, top-left, top-right
    // Starts at the bottom-left corner and moves along the frame's two sides, so a frame stored
    // rotated in its texture needs no special case.
    auto uv = [&](float fx, float fy) {
        return corner[0] + (corner[1] - corner[0]) * fx + (corner[2] - corner[0]) * fy;
    };

    const Color3B c = getDisplayedColor();
    const Color4B color(c, getDisplayedOpacity());
    if (color.a == 0) return;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips slices with no area, such as the middle of a shrunken box or a margin of zero.
            if (dstX[i + 1] <= dstX[i] || dstY[j + 1] <= dstY[j]) continue;
            const Vertex quad[4] = {
                {transform.apply({dstX[i], dstY[j]}), color, uv(srcX[i], srcY[j])},
                {transform.apply({dstX[i + 1], dstY[j]}), color, uv(srcX[i + 1], srcY[j])},
                {transform.apply({dstX[i], dstY[j + 1]}), color, uv(srcX[i], srcY[j + 1])},
                {transform.apply({dstX[i + 1], dstY[j + 1]}), color, uv(srcX[i + 1], srcY[j + 1])},
            };
            ctx.addQuad(frame_->getTexture(), BlendFunc::ALPHA_NON_PREMULTIPLIED, quad, getGlobalZOrder());
        }
    }
}

}  // namespace engine

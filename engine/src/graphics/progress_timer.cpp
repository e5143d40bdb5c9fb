// Progress timers: a bar or a pie slice of a sprite.

#include "engine/graphics/progress_timer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

/// The texture coordinate at a node-space point of the sprite's quad (bilinear over its corners,
/// so rotated frames come out right).
Vec2 texCoordAt(const Vec2 pos[4], const Vec2 uv[4], const Vec2& p) {
    // The corner order is bottom-left, bottom-right, top-left, top-right, as
    // Sprite::getLocalQuad() fills it, so corners 0 and 1 give the width and corners 0 and 2 the
    // height. A quad with no width or height uses 0 for that fraction instead of dividing by zero.
    const float w = pos[1].x - pos[0].x, h = pos[2].y - pos[0].y;
    const float u = w != 0.0f ? (p.x - pos[0].x) / w : 0.0f;
    const float v = h != 0.0f ? (p.y - pos[0].y) / h : 0.0f;
    // Blends along the bottom edge and the top edge by u, then between the two by v. Flipped
    // sprites need no special case, since the flip is already in the order of uv.
    return lerp(lerp(uv[0], uv[1], u), lerp(uv[2], uv[3], u), v);
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    if (!sprite) return nullptr;
    auto* timer = new ProgressTimer();
    if (!timer->init()) return finishCreate(timer, false);
    timer->setAnchorPoint(Vec2::anchorMiddle());
    timer->setSprite(sprite);
    return finishCreate(timer, true);
}

// The size is read at this moment, and getBarRect() measures against it. A later change to the
// sprite's size reaches the timer when setSprite() is called again.
void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size{});
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    midpoint_ = {std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f)};
}

// For each axis, rate tells how strongly the percentage shrinks the bar and the midpoint is the
// spot it shrinks towards. With rate 1, midpoint 0, width 200 and 25%, f is 0.25 and the bar runs
// from 0 to 50; with midpoint 0.5 it runs from 75 to 125. Rate 0 gives f = 1, so that axis keeps
// its full extent.
Rect ProgressTimer::getBarRect() const {
    const float p = percentage_ / 100.0f;
    const Size size = getContentSize();
    auto axis = [p](float rate, float mid, float extent, float& lo, float& hi) {
        const float f = std::clamp(1.0f - rate * (1.0f - p), 0.0f, 1.0f);
        lo = (mid - mid * f) * extent;
        hi = (mid + (1.0f - mid) * f) * extent;
    };
    float x0, x1, y0, y1;
    axis(rate_.x, midpoint_.x, size.width, x0, x1);
    axis(rate_.y, midpoint_.y, size.height, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The sprite lends its quad, texture, blend function, colour and opacity; its own draw() is not
// called. Colours and opacities multiply on a 0 to 255 scale with integer division, so 200 tinted
// by 128 becomes 100.
void ProgressTimer::draw(RenderContext& ctx, const AffineTransform& transform) {
    if (!sprite_ || percentage_ <= 0.0f) return;
    const int opacity = sprite_->getOpacity() * getDisplayedOpacity() / 255;
    if (opacity == 0) return;
    const Color3B own = getDisplayedColor(), tint = sprite_->getColor();
    const Color4B color(static_cast<std::uint8_t>(own.r * tint.r / 255),
                        static_cast<std::uint8_t>(own.g * tint.g / 255),
                        static_cast<std::uint8_t>(own.b * tint.b / 255), static_cast<std::uint8_t>(opacity));
    if (type_ == Type::bar)
        drawBar(ctx, transform, color);
    else
        drawRadial(ctx, transform, color);
}

void ProgressTimer::drawBar(RenderContext& ctx, const AffineTransform& transform, const Color4B& color) {
    Vec2 pos[4], uv[4];
    sprite_->getLocalQuad(pos, uv);
    const Rect bar = getBarRect();
    // The bar is measured on the full content size, while a trimmed frame's quad may cover less of
    // it. Clipping to the quad keeps texture coordinates inside the frame, and an empty overlap
    // draws nothing.
    const float x0 = std::max(bar.getMinX(), pos[0].x), x1 = std::min(bar.getMaxX(), pos[1].x);
    const float y0 = std::max(bar.getMinY(), pos[0].y), y1 = std::min(bar.getMaxY(), pos[2].y);
    if (x1 <= x0 || y1 <= y0) return;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {transform.apply(corners[i]), color, texCoordAt(pos, uv, corners[i])};
    ctx.addQuad(sprite_->getTexture(), sprite_->getBlendFunc(), quad, getGlobalZOrder());
}

// Builds a triangle fan in the unit square: the midpoint, the start of the sweep, the corners
// passed on the way, then the end. At 25% around the centre these are (0.5, 0.5), (0.5, 1), (1, 1)
// and (1, 0.5), which make two triangles.
void ProgressTimer::drawRadial(RenderContext& ctx, const AffineTransform& transform, const Color4B& color) {
    Vec2 pos[4], uv[4];
    sprite_->getLocalQuad(pos, uv);
    const float sweep = 6.2831853f * percentage_ / 100.0f;
    const float sign = reverse_ ? -1.0f : 1.0f;
    const Vec2 m = midpoint_;
    // Where the ray at `angle` (clockwise from straight up; counter-clockwise when reversed)
    // leaves the unit square.
    auto boundary = [&](float angle) {
        const Vec2 d{sign * std::sin(angle), std::cos(angle)};
        // The smallest distance to a side the ray heads for is where it leaves. Components near
        // zero are skipped, as their sides are practically parallel to the ray and the division
        // would blow up.
        float t = 1e9f;
        if (d.x > 1e-6f) t = std::min(t, (1.0f - m.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
        if (d.y > 1e-6f) t = std::min(t, (1.0f - m.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
        return m + d * t;
    };
    auto angleOf = [&](const Vec2& q) {
        // Passing x before y to atan2 puts zero straight up, to match boundary(). Negative results
        // are moved up by a full turn so that the corners sort in sweep order.
        float a = std::atan2(sign * (q.x - m.x), q.y - m.y);
        if (a < 0.0f) a += 6.2831853f;
        return a;
    };
    std::array<std::pair<float, Vec2>, 4> corners{{{0, {1, 1}}, {0, {1, 0}}, {0, {0, 0}}, {0, {0, 1}}}};
    for (auto& c : corners) c.first = angleOf(c.second);
    std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    auto toNode = [&](const Vec2& n) {
        return Vec2{pos[0].x + n.x * (pos[1].x - pos[0].x), pos[0].y + n.y * (pos[2].y - pos[0].y)};
    };
    // The scratch buffers are reused between draws. addTriangles() copies their contents, so
    // clearing them next time does not disturb what was recorded.
    scratch_.clear();
    scratchIndices_.clear();
    auto push = [&](const Vec2& normalised) {
        const Vec2 p = toNode(normalised);
        scratch_.push_back(Vertex{transform.apply(p), color, texCoordAt(pos, uv, p)});
    };
    push(m);
    push(boundary(0.0f));
    for (const auto& c : corners) {
        // A corner at angle 0 would repeat the starting point, as (0, 1) does with midpoint (0,
        // 0); one at or past the sweep is not yet reached.
        if (c.first > 0.0f && c.first < sweep) push(c.second);
    }
    push(boundary(std::min(sweep, 6.2831853f)));
    for (std::uint32_t i = 1; i + 1 < scratch_.size(); ++i) {
        scratchIndices_.push_back(0);
        scratchIndices_.push_back(i);
        scratchIndices_.push_back(i + 1);
    }
    ctx.addTriangles(sprite_->getTexture(), sprite_->getBlendFunc(), scratch_, scratchIndices_,
                     getGlobalZOrder());
}

}  // namespace engine

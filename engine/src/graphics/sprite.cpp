// Sprites.

#include "engine/graphics/sprite.hpp"

#include <utility>

#include "engine/core/log.hpp"
#include "engine/graphics/render_context.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/graphics/texture_cache.hpp"

namespace engine {

// Keeps the texture, source rectangle, trim offset and original size of a picture and draws them
// as one textured quad. The factories and setters end in applyFrameGeometry(), the shared place
// where the geometry fields and the content size change together. draw() takes the corners from
// getLocalQuad(), transforms them and hands them to RenderContext::addQuad(). frame_ is either the
// frame that was set or one built on demand, so a setter that changes the texture or rectangle
// directly must drop it.
Sprite* Sprite::create() {
    auto* s = new Sprite();
    return finishCreate(s, s->init());
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::anchorMiddle());
    return true;
}

Sprite* Sprite::create(const std::string& file) {
    Texture* texture = TextureCache::current().addImage(file);
    if (!texture) return nullptr;
    Sprite* s = createWithTexture(texture);
    // Set after createWithTexture(), because the setTexture() call inside it clears the file name.
    s->fileName_ = file;
    return s;
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Texture* texture = TextureCache::current().addImage(file);
    if (!texture) return nullptr;
    Sprite* s = createWithTexture(texture, rect);
    s->fileName_ = file;
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::current().getSpriteFrameByName(frameName);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    Sprite* s = create();
    if (s) s->setSpriteFrame(frame);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (!texture) return nullptr;
    Sprite* s = create();
    if (s) s->setTexture(texture);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect, bool rotated) {
    if (!texture) return nullptr;
    Sprite* s = create();
    if (!s) return nullptr;
    // Assigns the texture directly rather than through setTexture(), whose full-texture geometry
    // would be replaced at once by setTextureRect().
    s->texture_ = texture;
    s->setTextureRect(rect, rotated, rect.size);
    return s;
}

// The rectangle keeps the upright size of the trimmed picture even when it is stored rotated. The
// content size follows the original size, so trimming does not move anchors or layout.
void Sprite::applyFrameGeometry(const Rect& rect, bool rotated, const Vec2& offset,
                                const Size& originalSize) {
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    originalSize_ = originalSize;
    setContentSize(originalSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    RefPtr<SpriteFrame> keep(frame);  // the frame may be the one being replaced
    frame_ = frame;
    texture_ = frame->getTexture();
    // The picture no longer comes from a file of its own; a stale name here would be returned by
    // getSpriteFrameName() for an unnamed frame.
    fileName_.clear();
    applyFrameGeometry(frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize());
}

// A name the cache does not know leaves the sprite as it is; the lookup logs the miss.
void Sprite::setSpriteFrame(const std::string& frameName) {
    if (SpriteFrame* frame = SpriteFrameCache::current().getSpriteFrameByName(frameName))
        setSpriteFrame(frame);
}

// Builds a frame from the current fields the first time one is asked for, then returns the same
// one until a setter replaces or drops it. A sprite with neither frame nor texture gives null.
SpriteFrame* Sprite::getSpriteFrame() const {
    if (!frame_ && texture_) {
        frame_ = SpriteFrame::createWithTexture(texture_.get(), rect_, rotated_, offset_, originalSize_);
    }
    return frame_.get();
}

// A frame built on demand has no name, so a sprite made from a file reports its file name instead.
std::string Sprite::getSpriteFrameName() const {
    if (frame_ && !frame_->getName().empty()) return frame_->getName();
    return fileName_;
}

// Null or an object of another type fails the cast and changes nothing.
void Sprite::setDisplayFrame(Ref* frame) {
    if (auto* spriteFrame = dynamic_cast<SpriteFrame*>(frame)) setSpriteFrame(spriteFrame);
}

Ref* Sprite::getDisplayFrame() const {
    return getSpriteFrame();
}

void Sprite::setTexture(Texture* texture) {
    // Holds the new texture through the whole call, even if it is the one this sprite already has.
    RefPtr<Texture> keep(texture);
    texture_ = texture;
    frame_ = nullptr;
    fileName_.clear();
    // A null texture gives an empty rectangle, which draw() skips.
    const Size size = texture ? texture->getContentSize() : Size{};
    applyFrameGeometry(Rect{Vec2{}, size}, false, Vec2{}, size);
}

void Sprite::setTexture(const std::string& file) {
    if (Texture* texture = TextureCache::current().addImage(file)) {
        setTexture(texture);
        fileName_ = file;
    }
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// The texture stays and the trim offset returns to zero, so the rectangle is centred in
// untrimmedSize.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    frame_ = nullptr;
    applyFrameGeometry(rect, rotated, Vec2{}, untrimmedSize);
}

void Sprite::getLocalQuad(Vec2 positions[4], Vec2 texCoords[4]) const {
    // The offset runs from the centre of the original picture to the centre of the trimmed one,
    // and flipping mirrors it. With an original width of 100, offset 10 and trimmed width 60, the
    // quad spans 30 to 90; flipped it spans 10 to 70.
    const float cx = originalSize_.width * 0.5f + (flippedX_ ? -offset_.x : offset_.x);
    const float cy = originalSize_.height * 0.5f + (flippedY_ ? -offset_.y : offset_.y);
    const float hw = rect_.size.width * 0.5f, hh = rect_.size.height * 0.5f;
    positions[0] = {cx - hw, cy - hh};
    positions[1] = {cx + hw, cy - hh};
    positions[2] = {cx - hw, cy + hh};
    positions[3] = {cx + hw, cy + hh};
    if (texture_)
        SpriteFrame::computeTexCoords(texture_.get(), rect_, rotated_, texCoords);
    else
        texCoords[0] = texCoords[1] = texCoords[2] = texCoords[3] = Vec2{};
    // Flips swap texture coordinates and leave positions alone. ProgressTimer relies on that: it
    // takes corner 0 as the lower left and corner 3 as the upper right.
    if (flippedX_) {
        std::swap(texCoords[0], texCoords[1]);
        std::swap(texCoords[2], texCoords[3]);
    }
    if (flippedY_) {
        std::swap(texCoords[0], texCoords[2]);
        std::swap(texCoords[1], texCoords[3]);
    }
}

void Sprite::draw(RenderContext& ctx, const AffineTransform& transform) {
    if (rect_.size.width <= 0.0f || rect_.size.height <= 0.0f) return;
    const std::uint8_t opacity = getDisplayedOpacity();
    // An invisible sprite costs no command, except with blending disabled, where the quad still
    // overwrites what lies beneath.
    if (opacity == 0 && blend_ != BlendFunc::DISABLE) return;
    Vec2 positions[4], uvs[4];
    getLocalQuad(positions, uvs);
    const Color4B color(getDisplayedColor(), opacity);
    const Vertex quad[4] = {
        {transform.apply(positions[0]), color, uvs[0]},
        {transform.apply(positions[1]), color, uvs[1]},
        {transform.apply(positions[2]), color, uvs[2]},
        {transform.apply(positions[3]), color, uvs[3]},
    };
    ctx.addQuad(texture_.get(), blend_, quad, getGlobalZOrder());
}

}  // namespace engine

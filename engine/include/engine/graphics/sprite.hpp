#pragma once
// Sprite: a node showing a sprite frame (a picture, or a part of a sprite-sheet texture).
//
// The content size is the frame's untrimmed size; the anchor defaults to the centre. The frame's
// trimmed pixels are drawn where the sheet's offset puts them, so a trimmed frame lines up with
// its untrimmed original, and a frame stored rotated in its sheet shows upright. The colour and
// opacity of the node (displayed values, so cascading parents count) tint the picture.
//
// A sprite with no texture draws its texture rectangle as a solid quad in its colour (an empty
// sprite made by create() has a zero rectangle and draws nothing).

#include <string>

#include "engine/core/node.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

class Sprite : public Node {
public:
    /// An empty sprite (no texture, zero size).
    static Sprite* create();
    /// The picture file `file` through the texture cache; nullptr (logged) when it cannot load.
    static Sprite* create(const std::string& file);
    /// A part of the picture file.
    static Sprite* create(const std::string& file, const Rect& rect);
    /// The frame named `frameName` of a loaded sprite sheet; nullptr (logged) when absent.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect, bool rotated = false);

    bool init() override;
    std::string typeName() const override { return "Sprite"; }

    /// Shows `frame` (texture, rectangle, rotation, trimming); the content size becomes its
    /// original size.
    virtual void setSpriteFrame(SpriteFrame* frame);
    /// Shows the named frame; logs and keeps the current frame when it does not exist.
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const;
    /// Name of the frame shown (as registered in the frame cache), or the picture's file name for
    /// a sprite made from a file; empty for an empty sprite.
    std::string getSpriteFrameName() const;
    /// Animate's hook: `frame` must be a SpriteFrame (others are ignored).
    void setDisplayFrame(Ref* frame) override;
    Ref* getDisplayFrame() const override;

    /// Shows the whole of `texture` (the frame is forgotten; content size becomes the texture's).
    virtual void setTexture(Texture* texture);
    /// Loads `file` through the texture cache and shows the whole of it.
    void setTexture(const std::string& file);
    Texture* getTexture() const { return texture_.get(); }
    /// The part of the texture shown (texture pixels, top-left origin). Content size becomes the
    /// rectangle's size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void draw(RenderContext& ctx, const AffineTransform& transform) override;

    /// The four corners (bottom-left, bottom-right, top-left, top-right) in node space with their
    /// texture coordinates, as drawn (trimming and flips applied). Used by progress timers.
    void getLocalQuad(Vec2 positions[4], Vec2 texCoords[4]) const;

protected:
    Sprite() = default;

private:
    void applyFrameGeometry(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    RefPtr<Texture> texture_;
    mutable RefPtr<SpriteFrame> frame_;  // made on demand for sprites built from a texture
    std::string fileName_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendFunc blend_;
};

}  // namespace engine

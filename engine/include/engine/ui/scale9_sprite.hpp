#pragma once
// Scale9Sprite: a picture stretched to any size in nine slices, so its corners keep their size,
// its edges stretch along one axis and only the centre stretches both ways (frames, boxes).
//
// The cap insets give the centre slice in the frame's own points (origin bottom-left, y up);
// by default the centre third of each side.

#include <string>

#include "engine/core/node.hpp"
#include "engine/graphics/sprite_frame.hpp"

namespace engine {

class Scale9Sprite : public Node {
public:
    /// From an image file; nullptr (logged) when it cannot load.
    static Scale9Sprite* create(const std::string& file);
    /// From a frame of a loaded sprite sheet; nullptr (logged) when there is none.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    std::string typeName() const override { return "Scale9Sprite"; }

    SpriteFrame* getSpriteFrame() const { return frame_; }
    /// The frame's own size.
    Size getOriginalSize() const;

    void setCapInsets(const Rect& centre);
    /// The size to draw at (the content size).
    void setPreferredSize(const Size& size) { setContentSize(size); }

    void draw(RenderContext& ctx, const AffineTransform& transform) override;

protected:
    Scale9Sprite() = default;

private:
    bool initWithFrame(SpriteFrame* frame);

    RefPtr<SpriteFrame> frame_;
    Rect insets_;
};

}  // namespace engine

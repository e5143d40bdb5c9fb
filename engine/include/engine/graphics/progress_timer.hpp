#pragma once
// ProgressTimer: shows a part of a sprite as a percentage.
//
// Bar type: along each axis the visible fraction is 1 − rate × (1 − percentage/100) (a rate of 1
// follows the percentage, 0 always shows the whole), placed around the midpoint: with midpoint 0
// the bar grows from the left / bottom and empties from the right / top; with 1 the reverse.
// Radial type: a pie slice of the sprite, clockwise from twelve o'clock around the midpoint.
// The sprite is kept (not a child); its colour and opacity tint the result.

#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/graphics/render_context.hpp"
#include "engine/graphics/sprite.hpp"

namespace engine {

class ProgressTimer : public Node {
public:
    enum class Type { radial, bar };

    /// A timer over `sprite` (retained), radial, at 0 %; nullptr when sprite is nullptr.
    static ProgressTimer* create(Sprite* sprite);
    std::string typeName() const override { return "ProgressTimer"; }

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    /// Clamped to 0..100.
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    void setMidpoint(const Vec2& midpoint);
    void setBarChangeRate(const Vec2& rate) { rate_ = rate; }

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    /// The shown part of the content, as a rectangle in node space (bar type).
    Rect getBarRect() const;

    void draw(RenderContext& ctx, const AffineTransform& transform) override;

protected:
    ProgressTimer() = default;

private:
    void drawBar(RenderContext& ctx, const AffineTransform& transform, const Color4B& tint);
    void drawRadial(RenderContext& ctx, const AffineTransform& transform, const Color4B& tint);

    RefPtr<Sprite> sprite_;
    Type type_ = Type::radial;
    float percentage_ = 0.0f;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1.0f, 1.0f};
    bool reverse_ = false;
    std::vector<Vertex> scratch_;
    std::vector<std::uint32_t> scratchIndices_;
};

}  // namespace engine

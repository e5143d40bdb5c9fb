#pragma once
// LayerColor: a layer filled with one colour (its opacity is the colour's alpha).

#include <string>

#include "engine/core/scene.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

class LayerColor : public Layer {
public:
    /// Transparent black, the visible size.
    static LayerColor* create();
    /// `color` over the visible size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color, float width, float height);
    std::string typeName() const override { return "LayerColor"; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    void draw(RenderContext& ctx, const AffineTransform& transform) override;

protected:
    LayerColor() = default;

private:
    BlendFunc blend_;
};

}  // namespace engine

// Colour layers.

#include "engine/graphics/layer_color.hpp"

#include "engine/graphics/render_context.hpp"

namespace engine {

LayerColor* LayerColor::create() {
    return create(Color4B{0, 0, 0, 0});
}

// Layer::init() must run first, because the content size it leaves is read back and used as the
// size of the colour area.
LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    if (!layer->Layer::init()) return finishCreate(layer, false);
    const Size size = layer->getContentSize();
    return finishCreate(layer, layer->initWithColor(color, size.width, size.height));
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    // The colour is applied only if the base init succeeds.
    return finishCreate(layer, layer->Layer::init() && layer->initWithColor(color, width, height));
}

// The colour's alpha becomes the node's opacity, so later opacity changes replace it.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    setColor(Color3B(color));
    setOpacity(color.a);
    setContentSize({width, height});
    return true;
}

void LayerColor::draw(RenderContext& ctx, const AffineTransform& transform) {
    const Size size = getContentSize();
    if (size.isEmpty()) return;
    const std::uint8_t opacity = getDisplayedOpacity();
    // Fully transparent layers are skipped, except with blending disabled, where the fill still
    // overwrites what lies beneath.
    if (opacity == 0 && blend_ != BlendFunc::DISABLE) return;
    // The rectangle starts at the local origin; the transform places it.
    ctx.addSolidRect(Rect{Vec2{}, size}, transform, Color4B(getDisplayedColor(), opacity), getGlobalZOrder(),
                     blend_);
}

}  // namespace engine

/*
 * Helpers that the overlays share for drawing boxes, captions and fireworks; they keep no state,
 * and what they create is handed to a parent node or returned to the caller.
 */
#include "overlays/OverlayKit.h"

#include <cstdio>

#include "base/CMLayer.h"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "shell/CMUtility.h"

namespace OverlayKit {

namespace {
constexpr int kFireworksZ = 1000;
constexpr float kFireworksSeconds = 0.5f;
}  // namespace

engine::Sprite* boxSprite(const std::string& name) {
    // The cache is asked first because a name may exist only as a loose image file.
    if (engine::SpriteFrameCache::current().findSpriteFrame(name) != nullptr) {
        return engine::Sprite::createWithSpriteFrameName(name);
    }
    return engine::Sprite::create(name);
}

void addCaption(CMLayer* layer, engine::Node* button, const std::string& text, float scale, int tag) {
    const engine::Size size = button->getContentSize();
    // The button is the label's parent, so half its content size is its centre whatever its
    // position.
    layer->createLabelWithBMFont(text, {size.width / 2, size.height / 2}, tag, button, scale,
                                 engine::Color3B::WHITE, {0.5f, 0.5f});
}

void addFireworks(engine::Node* box, engine::Vec2 point) {
    for (int i = 1; i <= 3; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "Winner%d.plist", i);
        // An effect that cannot be made is skipped and the others still play.
        if (auto* effect = CMUtility::playParticleEffect(file, kFireworksSeconds, point)) {
            box->addChild(effect, kFireworksZ);
        }
    }
}

engine::Vec2 inNode(const engine::Node* node, float x, float y) {
    const engine::Size size = node->getContentSize();
    // Fractions (0.5, 0.25) of a 400 by 200 node give (200, 50).
    return {x * size.width, y * size.height};
}

}  // namespace OverlayKit

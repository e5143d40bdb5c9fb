/*
 * Builds a static body with one thin box, measured on a picture that is loaded for its size and
 * not drawn here. The base class supplies a sprite without a frame, which is handed to createBody
 * along with the position.
 */
#include "gameplay/CMAntagonistSpikes.h"

#include <box2d/box2d.h>

#include "engine/graphics/texture_cache.hpp"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCommonMethod.h"

namespace {
// Every category bit except the lowest two.
constexpr std::uint16_t kSpikesCategory = 0xFFFC;
}

CMAntagonistSpikes::~CMAntagonistSpikes() = default;

CMAntagonistSpikes* CMAntagonistSpikes::create(const std::string& picture, engine::Vec2 position,
                                               CMGameLayer* layer) {
    auto* spikes = new CMAntagonistSpikes();
    return engine::finishCreate(spikes, spikes->initWithGameLayer(picture, position, layer));
}

bool CMAntagonistSpikes::initWithGameLayer(const std::string& picture, engine::Vec2 position,
                                           CMGameLayer* layer) {
    if (CMAntagonistBaseClass::initWithGameLayer("", position, layer, kAntagonistSpikes) == nullptr)
        return false;
    engine::Texture* texture = engine::TextureCache::current().addImage(picture);
    if (texture == nullptr) return false;
    const engine::Size size = texture->getContentSize();
    body_ = CMCommonMethod::createBody(b2_staticBody, position.x, size.height / 2.0f, sprite_.get(), layer);
    if (body_ == nullptr) return false;
    b2PolygonShape box;
    // SetAsBox takes half-extents, so a 1000 by 100 picture gives a box 2000 wide and 20 high.
    // Centred at y = 50, it spans 40 to 60 points.
    box.SetAsBox(size.width / CMCameraLayer::kPointsPerMetre,
                 0.1f * size.height / CMCameraLayer::kPointsPerMetre);
    b2FixtureDef fixture = CMCommonMethod::createFixtureDefinition(&box, 0.0f, 10.0f, 1.0f, false);
    // Has to be set before CreateFixture, which copies the filter and clones the box; both locals
    // may go out of scope afterwards.
    fixture.filter.categoryBits = kSpikesCategory;
    body_->CreateFixture(&fixture);
    return true;
}

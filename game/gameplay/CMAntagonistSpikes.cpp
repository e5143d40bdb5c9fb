#include "gameplay/CMAntagonistSpikes.h"

CMAntagonistSpikes::~CMAntagonistSpikes() = default;

CMAntagonistSpikes* CMAntagonistSpikes::create(const std::string& picture, engine::Vec2 position,
                                               CMGameLayer* layer) {
    auto* spikes = new CMAntagonistSpikes();
    return engine::finishCreate(spikes, spikes->initWithGameLayer(picture, position, layer));
}

bool CMAntagonistSpikes::initWithGameLayer(const std::string&, engine::Vec2 position, CMGameLayer* layer) {
    return CMAntagonistBaseClass::initWithGameLayer("", position, layer, kAntagonistSpikes) != nullptr;
}

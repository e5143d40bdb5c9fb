#include "gameplay/CMRampAndDeflectors.h"

#include <cstdio>

#include "engine/graphics/draw_node.hpp"

CMRampAndDeflectors* CMRampAndDeflectors::create(CMGameLayer* gameLayer, float x, bool straight) {
    auto* ramp = new CMRampAndDeflectors();
    return engine::finishCreate(ramp, ramp->initWithGameLayer(gameLayer, x, straight));
}

CMRampAndDeflectors::~CMRampAndDeflectors() = default;

bool CMRampAndDeflectors::initWithGameLayer(CMGameLayer* gameLayer, float x, bool straight) {
    if (!Sprite::init()) return false;
    gameLayer_ = gameLayer;
    x_ = x;
    straight_ = straight;
    state_ = kStateLive;
    return true;
}

void CMRampAndDeflectors::drawNode(PointArray* points, const engine::Color4F& colour) {
    (void)points;
    (void)colour;
}

void CMRampAndDeflectors::createChainShape(b2Body* body, PointArray* points) {
    (void)body;
    (void)points;
}

void CMRampAndDeflectors::blinkRampBeforeDeletion(CMRampAndDeflectors* ramp) {
    (void)ramp;
}

void CMRampAndDeflectors::setReadyForDeletionTrueForRampsAndDefelectors(CMRampAndDeflectors* ramp) {
    (void)ramp;
}

void CMRampAndDeflectors::removeRampAndDeflectorFromGameLayer() {
    drawNodes_.clear();
}

std::vector<b2Vec2> CMRampAndDeflectors::chainVertices(const PointArray& points) {
    (void)points;
    return {};
}

b2Fixture* CMRampAndDeflectors::addChain(b2Body* body, const PointArray& points, bool straight) {
    (void)body;
    (void)points;
    (void)straight;
    return nullptr;
}

std::string CMRampAndDeflectors::drawNodeKey(int tag) {
    char key[40];
    std::snprintf(key, sizeof key, "keyForDrawNode_%d", tag);
    return key;
}

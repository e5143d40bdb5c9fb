#include "gameplay/CMRampAndDeflectors.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_common.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/action_interval.hpp"
#include "engine/core/log.hpp"
#include "engine/graphics/draw_node.hpp"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCommonMethod.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "gameplay/PointArray.h"
#include "shell/CMUtility.h"

// Box2D refuses chain vertices whose squared distance is not above the square of its linear slop.
static_assert(CMRampAndDeflectors::kMergeDistanceSquared >= b2_linearSlop * b2_linearSlop);

namespace {

// Both counters rise by one per ramp for the life of the process.
int drawNodeTagCounter = 20000;
int rampTagCounter = 1000;

/// Finite and inside the limit on both axes (so squared distances between two such points stay
/// finite too).
bool usable(float x, float y, float limit) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= limit && std::fabs(y) <= limit;
}

bool usableMetres(const b2Vec2& v) {
    return usable(v.x, v.y, CMRampAndDeflectors::kWorldLimitMetres);
}

bool usablePoint(const engine::Vec2& p) {
    return usable(p.x, p.y, CMRampAndDeflectors::kWorldLimitMetres * CMCameraLayer::kPointsPerMetre);
}

bool apart(const b2Vec2& a, const b2Vec2& b) {
    return b2DistanceSquared(a, b) > CMRampAndDeflectors::kMergeDistanceSquared;
}

/// One open chain along `kept` and back, with the ramp settings. The ghost vertices repeat the end
/// point, so the ends collide like corners instead of continuing an imaginary edge.
void addTwoWayChain(b2Body* body, const std::vector<b2Vec2>& kept, bool straight) {
    std::vector<b2Vec2> vertices(kept);
    vertices.insert(vertices.end(), kept.rbegin() + 1, kept.rend());
    b2ChainShape chain;
    chain.CreateChain(vertices.data(), static_cast<int32>(vertices.size()), vertices.front(),
                      vertices.back());
    chain.m_radius = CMRampAndDeflectors::kChainRadius;
    b2FixtureDef def = CMCommonMethod::createFixtureDefinition(
        &chain, straight ? CMRampAndDeflectors::kStraightRestitution : CMRampAndDeflectors::kRestitution,
        CMRampAndDeflectors::kDensity, CMRampAndDeflectors::kFriction, false);
    def.filter.categoryBits = CMRampAndDeflectors::kCategoryBits;
    body->CreateFixture(&def);
}

}  // namespace

CMRampAndDeflectors* CMRampAndDeflectors::create(CMGameLayer* gameLayer, float x, bool straight) {
    auto* ramp = new CMRampAndDeflectors();
    return engine::finishCreate(ramp, ramp->initWithGameLayer(gameLayer, x, straight));
}

CMRampAndDeflectors::CMRampAndDeflectors() = default;
CMRampAndDeflectors::~CMRampAndDeflectors() = default;

bool CMRampAndDeflectors::initWithGameLayer(CMGameLayer* gameLayer, float x, bool straight) {
    if (gameLayer == nullptr || !Sprite::init()) return false;
    gameLayer_ = gameLayer;
    drawNodeTag_ = ++drawNodeTagCounter;
    rampTag_ = ++rampTagCounter;
    straight_ = straight;

    engine::DrawNode* strokes = engine::DrawNode::create();
    strokes->setTag(drawNodeTag_);
    strokes->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    gameLayer->addChild(strokes, kStrokeZ);
    drawNodes_[drawNodeKey(drawNodeTag_)] = strokes;

    x_ = x;
    state_ = kStateLive;

    CMUserData* userData = CMUserData::create();
    if (userData == nullptr) {
        removeRampAndDeflectorFromGameLayer();
        return false;
    }
    userData->setPosition(0, 0);
    userData->setTag(rampTag_);
    userData->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    gameLayer->addChild(userData);
    userData->setKind(kRampKind);
    userData_ = userData;

    body_ = CMCommonMethod::createBody(b2_staticBody, 0, 0, userData, gameLayer);
    return true;
}

void CMRampAndDeflectors::drawNode(PointArray* points, const engine::Color4F& colour) {
    const float halfWidth = CMUtility::radiusForDrawNode * CMUtility::getVisibleSize().width;
    for (auto& [key, strokes] : drawNodes_) {
        strokes->stopAllActions();
        if (points == nullptr) continue;
        const std::vector<engine::Vec2>& p = points->points();
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            // A point that no chain can use is not drawn either.
            if (usablePoint(p[i]) && usablePoint(p[i + 1])) {
                strokes->drawSegment(p[i], p[i + 1], halfWidth, colour);
            }
        }
    }
}

void CMRampAndDeflectors::createChainShape(b2Body* body, PointArray* points) {
    if (points != nullptr) addChain(body, *points, straight_);
}

void CMRampAndDeflectors::blinkRampBeforeDeletion(CMRampAndDeflectors* ramp) {
    if (ramp == nullptr) return;
    engine::log(engine::LogLevel::info, "ramp", "mapKeyVec Size %ld",
                static_cast<long>(ramp->drawNodes_.size()));
    for (auto& [key, strokes] : ramp->drawNodes_) {
        // A blink remembers the visibility it starts from and restores it when it stops: starting
        // one during another (while the strokes are hidden) would leave them hidden for good.
        strokes->stopAllActions();
        strokes->runAction(engine::Blink::create(kBlinkSeconds, kBlinkTimes));
    }
}

void CMRampAndDeflectors::setReadyForDeletionTrueForRampsAndDefelectors(CMRampAndDeflectors* ramp) {
    if (ramp != nullptr && ramp->userData_ != nullptr) ramp->userData_->setReadyForDeletion(true);
}

void CMRampAndDeflectors::removeRampAndDeflectorFromGameLayer() {
    for (auto& [key, strokes] : drawNodes_) strokes->removeFromParent();
    drawNodes_.clear();
}

std::vector<b2Vec2> CMRampAndDeflectors::chainVertices(const PointArray& points) {
    // The points a chain may use, in metres.
    std::vector<b2Vec2> metres;
    metres.reserve(points.count());
    for (const engine::Vec2& p : points.points()) {
        const b2Vec2 v(p.x / CMCameraLayer::kPointsPerMetre, p.y / CMCameraLayer::kPointsPerMetre);
        if (usableMetres(v)) metres.push_back(v);
    }
    // A point is kept when it lies apart from the next point and from the last point kept; the
    // last point is never kept. Comparing with the last kept point as well as the next one keeps a
    // run of close points that walks back towards a kept point from making a vertex too close.
    std::vector<b2Vec2> kept;
    kept.reserve(std::min<std::size_t>(metres.size(), kMaxKeptPoints));
    for (std::size_t a = 0; a + 1 < metres.size() && kept.size() < kMaxKeptPoints; ++a) {
        if (apart(metres[a], metres[a + 1]) && (kept.empty() || apart(metres[a], kept.back()))) {
            kept.push_back(metres[a]);
        }
    }
    return kept;
}

bool CMRampAndDeflectors::addChain(b2Body* body, const PointArray& points, bool straight) {
    if (body == nullptr || body->GetWorld()->IsLocked()) return false;
    const std::vector<b2Vec2> kept = chainVertices(points);
    if (kept.size() < kMinKeptPoints) return false;
    addTwoWayChain(body, kept, straight);
    return true;
}

int CMRampAndDeflectors::upcomingRampTag() {
    return rampTagCounter + 1;
}

std::string CMRampAndDeflectors::drawNodeKey(int tag) {
    char key[40];
    std::snprintf(key, sizeof key, "keyForDrawNode_%d", tag);
    return key;
}

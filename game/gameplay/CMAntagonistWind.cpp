/*
 * Builds the gust and sends its sprite along a curve chosen at random; when the flight ends, the
 * sprite is marked for deletion. The curve is worked out once from the ball's position at birth,
 * so later moves of the ball do not bend it. The end callback holds a reference that keeps the
 * object alive for the flight.
 */
#include "gameplay/CMAntagonistWind.h"

#include "engine/core/action.hpp"
#include "engine/graphics/particle_system.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/HazardBody.h"
#include "shell/CMUtility.h"

CMAntagonistWind::~CMAntagonistWind() = default;

CMAntagonistWind* CMAntagonistWind::create(engine::Vec2 position, CMGameLayer* layer) {
    auto* wind = new CMAntagonistWind();
    return engine::finishCreate(wind, wind->initWithGameLayer(position, layer));
}

bool CMAntagonistWind::initWithGameLayer(engine::Vec2 position, CMGameLayer* layer) {
    CMUserData* sprite =
        CMAntagonistBaseClass::initWithGameLayer(kFirstFrame, position, layer, kAntagonistWind);
    if (sprite == nullptr) return false;
    CMUtility::playAnimation("wind_", 6, 0.1f, sprite, true, 0);
    const engine::Size size = sprite->getContentSize();
    if (engine::ParticleSystem* effect =
            CMUtility::playParticleEffect("WindEffect.plist", -1, {size.width / 2, size.height / 2})) {
        effect->setCameraMask(CMCameraLayer::kWorldCameraFlag);
        sprite->addChild(effect, kEffectZ);
    }
    // The cast drops the fraction, so 1.9 gives path 1 and 2.7 gives path 2. It has to be drawn
    // before the sequence below is built from it.
    pathType_ = static_cast<int>(CMUtility::randomFloatBetween(1, 4));
    engine::RefPtr<CMAntagonistWind> keep(this);
    sprite->runAction(engine::Sequence::create({getBezierPath(pathType_), engine::CallFunc::create([keep] {
                                                    keep->setAntagonistUserDataReadyForDeletion(
                                                        keep->getSprite());
                                                })}));
    body_ = createHazardBody(
        {.position = position, .gravityScale = 0, .categoryBits = 0xFFFF, .halfSize = size / 2}, sprite,
        layer);
    return body_ != nullptr;
}

engine::FiniteTimeAction* CMAntagonistWind::getBezierPath(int type) {
    const engine::Size visible = CMUtility::getVisibleSize();
    const float w = visible.width;
    const float h = visible.height;
    engine::Vec2 ball;
    if (gameLayer_ != nullptr && gameLayer_->ball() != nullptr &&
        gameLayer_->ball()->getSprite() != nullptr) {
        ball = gameLayer_->ball()->getSprite()->getPosition();
    }
    const float W = sprite_ ? sprite_->getContentSize().width : 0;
    const float bx = ball.x;
    const float by = ball.y;
    // The x values are world points around the ball. With the ball at 2000, a view 1000 wide and a
    // sprite 100 wide they are 2870, 2270 and 1170, while the view spans 1770 to 2770, so the gust
    // is out of sight at both outer points.
    const float x0 = bx + 0.77f * w + W;
    const float x1 = bx + 0.27f * w;
    const float xEnd = bx - 0.73f * w - W;
    // The height test picks the curve's shape. In a view 600 high, path 1 has the heights 100,
    // 400, 700 for a ball at 400, but 200, 380, 500 for a ball at 200.
    const bool high = by > 0.5f * h;
    engine::BezierConfig path;
    switch (type) {
        case 1:
            path = {{x0, high ? by - 0.5f * h : by}, {x1, high ? by : by + 0.3f * h}, {xEnd, by + 0.5f * h}};
            break;
        case 2:
            path = {{x0, high ? by + 0.5f * h : h}, {x1, high ? by : by + 0.3f * h}, {xEnd, by - 0.5f * h}};
            break;
        // Path 3, and whatever is neither 1 nor 2, ignores the height test and slopes gently down
        // to the ball's height.
        default:
            path = {{x0, by + 0.2f * h}, {x1, by + 0.1f * h}, {xEnd, by}};
            break;
    }
    return engine::BezierTo::create(kFlightSeconds, path);
}

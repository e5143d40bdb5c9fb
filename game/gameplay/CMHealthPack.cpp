/*
 * Builds a pick-up as a pack object that holds the logic and a separate sprite that carries the
 * tag, the kind and the deletion mark. The body is created last, from the finished sprite. Once
 * the pack is taken, an action sequence on that sprite shows the glow, waits, then hides and marks
 * it; nothing here destroys the body.
 */
#include "gameplay/CMHealthPack.h"

#include "engine/core/action.hpp"
#include "engine/graphics/particle_system.hpp"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "gameplay/HazardBody.h"
#include "shell/CMUtility.h"

int CMHealthPack::healthPackTag = 0;

namespace {
constexpr float kDriftSpeed = -0.1f;  // m/s to the left
}  // namespace

CMHealthPack* CMHealthPack::create(CMGameLayer* layer, const std::string& frame, engine::Vec2 position,
                                   int baseTag, int kind) {
    auto* pack = new CMHealthPack();
    return engine::finishCreate(pack,
                                pack->initHealthPackWithGameLayer(layer, frame, position, baseTag, kind));
}

CMHealthPack::~CMHealthPack() = default;

bool CMHealthPack::initHealthPackWithGameLayer(CMGameLayer* layer, const std::string& frame,
                                               engine::Vec2 position, int baseTag, int kind) {
    if (!engine::Sprite::init()) return false;
    gameLayer_ = layer;
    const int tag = baseTag + healthPackTag + 1;
    // The count rises before the picture is made, so a failed pack still uses up its number. With
    // baseTag 500 and a count of 3, this pack gets 504 and the next 505.
    healthPackTag += 1;
    CMUserData* sprite = CMUserData::createWithSpriteFrameName(frame);
    if (sprite == nullptr) return false;
    sprite->setPosition(position);
    sprite->setTag(tag);
    sprite->setKind(kind);
    sprite->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    if (layer != nullptr && layer->cameraLayer() != nullptr) layer->cameraLayer()->addChild(sprite, kSpriteZ);
    // Must be set before createBody, which reads the picture's size from it.
    sprite_ = sprite;
    createBody(position);
    return true;
}

void CMHealthPack::createBody(engine::Vec2 position) {
    const engine::Size size = sprite_->getContentSize();
    body_ = createHazardBody({.position = position,
                              .gravityScale = 0,
                              .velocity = {kDriftSpeed, 0},
                              .density = 10,
                              .sensor = true,
                              .categoryBits = kCategoryBits,
                              .halfSize = size * 0.45f},
                             sprite_.get(), gameLayer_);
}

void CMHealthPack::playGlowAnimation() {
    // The callbacks hold a reference, so the pack outlives its removal from the table until the
    // sequence is dropped.
    engine::RefPtr<CMHealthPack> keep(this);
    sprite_->runAction(engine::Sequence::create(
        {engine::CallFunc::create([keep] { keep->playEffect(); }), engine::DelayTime::create(kGlowSeconds),
         engine::CallFunc::create([keep] { keep->resetVariable(); })}));
}

void CMHealthPack::playEffect() {
    const engine::Size size = sprite_->getContentSize();
    engine::ParticleSystem* glow =
        CMUtility::playParticleEffect("HealthPack2.plist", -1, {size.width / 2, size.height / 2});
    if (glow == nullptr) return;
    glow->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    // A pack taken again while it glows keeps one glow.
    sprite_->removeChildByTag(kGlowEffectTag, true);
    glow->setTag(kGlowEffectTag);
    sprite_->addChild(glow, kGlowEffectZ);
}

// Stopping all actions also cancels a second glow sequence: taken at 0 s and again at 0.3 s, the
// pack still ends at 0.5 s.
void CMHealthPack::resetVariable() {
    sprite_->removeChildByTag(kGlowEffectTag, true);
    sprite_->stopAllActions();
    sprite_->setVisible(false);
    sprite_->setReadyForDeletion(true);
}

int CMHealthPack::getPackTag() const {
    // 0 means that no sprite was made.
    return sprite_ ? sprite_->getTag() : 0;
}

/*
 * Gives a hazard its tag and marked sprite, and carries it through its explosion to the deletion
 * mark. initWithGameLayer() stores the layer and sprite that later steps read; the explosion ends
 * in a callback that sets the mark and may report the ball's death. The sprite is only marked
 * here, not removed from its parent.
 */
#include "gameplay/CMAntagonistBaseClass.h"

#include "engine/core/action.hpp"
#include "engine/core/animation.hpp"
#include "gameplay/CMAnimationHelper.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMContactListener.h"
#include "gameplay/CMGameLayer.h"

namespace {
int antagonistCounter = 1000;
}

// The post-increment hands out 1000 first and leaves 1001 for upcomingTag() to report.
int CMAntagonistBaseClass::nextTag() {
    return antagonistCounter++;
}

int CMAntagonistBaseClass::upcomingTag() {
    return antagonistCounter;
}

CMAntagonistBaseClass::~CMAntagonistBaseClass() = default;

CMUserData* CMAntagonistBaseClass::initWithGameLayer(const std::string& frame, engine::Vec2 position,
                                                     CMGameLayer* layer, Antagonists kind) {
    gameLayer_ = layer;
    // Taken before the frame is looked up, so a failed creation still uses up a tag.
    tag_ = nextTag();
    CMUserData* sprite =
        kind == kAntagonistSpikes ? CMUserData::create() : CMUserData::createWithSpriteFrameName(frame);
    if (sprite == nullptr) return nullptr;
    sprite->setPosition(position);
    sprite->setTag(tag_);
    sprite->setKind(kind);
    sprite->setAntagonistMarker(BodyKind::kHazardMarker);
    sprite->setReadyForDeletion(false);
    sprite->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    if (layer != nullptr && layer->cameraLayer() != nullptr) layer->cameraLayer()->addChild(sprite);
    sprite_ = sprite;
    return sprite;
}

void CMAntagonistBaseClass::playAntagonistExplosionAnimation(CMAntagonistBaseClass* hazard,
                                                             const std::string& prefix, int lastFrame,
                                                             float secondsPerFrame) {
    if (hazard == nullptr || hazard->getSprite() == nullptr) return;
    CMUserData* sprite = hazard->getSprite();
    // Ends the running animation, which would otherwise go on changing the frame during the
    // explosion.
    sprite->stopAllActions();
    sprite->setSpriteFrame(prefix + "0.png");
    engine::Animation* animation =
        CMAnimationHelper::animationWithFrame(prefix.c_str(), lastFrame, secondsPerFrame);
    // The callback holds a reference to the hazard, so the hazard, and through sprite_ its sprite,
    // outlives an owner that lets go before the explosion ends.
    engine::RefPtr<CMAntagonistBaseClass> keep(hazard);
    auto* end =
        engine::CallFunc::create([keep, sprite] { keep->setAntagonistUserDataReadyForDeletion(sprite); });
    // With frames missing, the callback runs alone, so the sprite still gets its mark.
    if (animation == nullptr) {
        sprite->runAction(end);
        return;
    }
    sprite->runAction(engine::Sequence::create({engine::Animate::create(animation), end}));
}

void CMAntagonistBaseClass::setAntagonistUserDataReadyForDeletion(CMUserData* userData) {
    if (userData == nullptr) return;
    userData->stopAllActions();
    userData->setReadyForDeletion(true);
    // An explosion that ends while the ball is plain (never shielded, or no longer) kills it.
    const int kind = userData->getKind();
    const bool explodes =
        kind == kAntagonistBombs || kind == kAntagonistRockets || kind == kAntagonistAsteroids;
    if (!explodes || gameLayer_ == nullptr || !gameLayer_->ball() ||
        gameLayer_->ball()->getSprite() == nullptr)
        return;
    // The ball's kind is read now, not when the explosion began, so a shield lost in between no
    // longer protects it.
    if (gameLayer_->ball()->getSprite()->getKind() == BodyKind::kBall) {
        CMContactListener::ballDied(gameLayer_, CMContactListener::causeOfKind(kind));
    }
}

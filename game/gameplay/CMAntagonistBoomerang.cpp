/*
 * Runs the boomerang's whole life as one action sequence on its sprite: fly out, jump to the
 * view's left edge, fly back, mark for deletion. The callbacks hold a counted reference, so the
 * object lives as long as the sequence does.
 */
#include "gameplay/CMAntagonistBoomerang.h"

#include "engine/core/action.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/HazardBody.h"
#include "shell/CMUtility.h"

CMAntagonistBoomerang::~CMAntagonistBoomerang() = default;

CMAntagonistBoomerang* CMAntagonistBoomerang::create(engine::Vec2 position, CMGameLayer* layer,
                                                     int startFlag) {
    auto* boomerang = new CMAntagonistBoomerang();
    return engine::finishCreate(boomerang, boomerang->initWithGameLayer(position, layer, startFlag));
}

bool CMAntagonistBoomerang::initWithGameLayer(engine::Vec2 position, CMGameLayer* layer, int startFlag) {
    startFlag_ = startFlag;
    CMUserData* sprite =
        CMAntagonistBaseClass::initWithGameLayer(kFirstFrame, position, layer, kAntagonistBoomerang);
    if (sprite == nullptr) return false;
    // The spin, one turn every 0.3 s, is a separate action because an endless one inside the
    // sequence would never let the next step start.
    sprite->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.3f, 360)));
    engine::RefPtr<CMAntagonistBoomerang> keep(this);
    sprite->runAction(engine::Sequence::create(
        {moveBoomrang(), engine::CallFunc::create([keep] { keep->resetBoomerangPosition(0); }),
         moveBoomerangBack(), engine::CallFunc::create([keep] {
             keep->setAntagonistUserDataReadyForDeletion(keep->getSprite());
         })}));
    // The body is put where the sprite is every frame; without gravity it gathers no speed while
    // being held there.
    body_ = createHazardBody(
        {.position = position, .gravityScale = 0, .halfSize = sprite->getContentSize() / 2}, sprite, layer);
    return body_ != nullptr;
}

engine::FiniteTimeAction* CMAntagonistBoomerang::moveBoomrang() {
    return engine::MoveBy::create(kOutSeconds, {-1.5f * CMUtility::getVisibleSize().width, 0});
}

engine::FiniteTimeAction* CMAntagonistBoomerang::moveBoomerangBack() {
    return engine::MoveBy::create(kBackSeconds, {5.0f * CMUtility::getVisibleSize().width, 0});
}

// Must run between the two moves: the return flight is relative and starts wherever this leaves
// the sprite. With the ball at x 2000, a view 1000 wide and a sprite 80 wide, x becomes 2000 − 230
// − 40 = 1730, so the sprite's right edge touches the view's left edge at 1770. Without a ball the
// sprite flies back from where it is.
void CMAntagonistBoomerang::resetBoomerangPosition(int) {
    if (!sprite_ || gameLayer_ == nullptr || gameLayer_->ball() == nullptr) return;
    const float ballX = gameLayer_->ball()->getSprite()->getPosition().x;
    const float w = CMUtility::getVisibleSize().width;
    sprite_->setPosition({ballX - 0.23f * w - sprite_->getContentSize().width / 2, sprite_->getPosition().y});
}

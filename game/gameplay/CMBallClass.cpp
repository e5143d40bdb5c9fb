#include "gameplay/CMBallClass.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

#include "engine/core/action.hpp"
#include "engine/graphics/particle_system.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCommonMethod.h"
#include "gameplay/CMContactListener.h"
#include "gameplay/CMGameLayer.h"
#include "run/RunRules.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

// Shared by all balls and never reset here, so each half gets a tag of its own to serve as its key
// in pieceTable.
int CMBallClass::ballCounter = 1;

namespace {

constexpr float kPointsPerMetre = CMCameraLayer::kPointsPerMetre;
// All category bits except 0x0004: a fixture whose mask holds just that bit does not collide with
// the ball.
constexpr std::uint16_t kBallCategory = 0xFFFB;
// The ball counts as slow below these fractions of the visible width (vx) and height (vy).
// The wind's throw, in fractions of the visible size, applied as metres per second.
constexpr float kWindThrowX = 0.2f;
constexpr float kWindThrowY = 0.14f;

std::string ballFrame(int ballIndex) {
    char name[48];
    std::snprintf(name, sizeof name, "unlockedball_%d.png", ballIndex);
    return name;
}

// The speed limit of the run: from the level in single play, from the player's best in a race.
float speedLimit(const CMGameLayer& layer) {
    // The stored best score is read only in a race; single play passes a variation of 0.
    const int variation =
        CMUtility::gameType == 1
            ? CMUtility::getVariationInVelocity(CMUtility::getHighScoreScore(User::shared()->getUserID()))
            : 0;
    const int n = RunRules::speedLevel(CMUtility::gameType == 1, layer.runState().level, variation);
    return RunRules::speedLimit(CMUtility::getVisibleSize().width, CMUtility::getLevelBallSpeed(n));
}

// One more reference, released when the frame's autorelease pool drains.
void keepUntilFrameEnd(engine::Node* node) {
    // Has to come before removeFromParent, which may drop the last other reference. The count is
    // back to its old value once the pool drains.
    node->retain();
    node->autorelease();
}

}  // namespace

CMBallClass::~CMBallClass() = default;

CMBallClass* CMBallClass::create(CMGameLayer* layer, const std::string& name, engine::Vec2 position, int tag,
                                 int gravityScale) {
    auto* ball = new CMBallClass();
    return engine::finishCreate(
        ball, ball->init() && ball->initBallWithGameLayer(layer, name, position, tag, gravityScale));
}

// The name is ignored: the picture follows from the run's ball index.
bool CMBallClass::initBallWithGameLayer(CMGameLayer* layer, const std::string&, engine::Vec2 position,
                                        int tag, int gravityScale) {
    gameLayer_ = layer;
    run_ = layer != nullptr ? &layer->runState() : nullptr;
    stuckCount = 0;
    lastX = 0;
    stuck = touched = inWind = struckByBoomerang = false;
    firstTouch = true;
    CMUserData* sprite = CMUserData::createWithSpriteFrameName(ballFrame(layer->runState().ballIndex));
    if (sprite == nullptr) return false;
    sprite->setPosition(position);
    sprite->setScale(1.0f);
    sprite->setTag(tag);
    sprite->setKind(BodyKind::kBall);
    sprite->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    layer->cameraLayer()->addChild(sprite, CMCameraLayer::kBallSpriteZ);
    // Must be set before the body is created, which takes its radius from this sprite.
    sprite_ = sprite;
    createBallBody(position, gravityScale);
    return body_ != nullptr;
}

void CMBallClass::createBallBody(engine::Vec2 position, int gravityScale) {
    body_ = CMCommonMethod::createBody(b2_dynamicBody, position.x, position.y, sprite_.get(), gameLayer_);
    if (body_ == nullptr) return;
    body_->SetGravityScale(static_cast<float>(gravityScale));
    b2CircleShape circle;
    // The sprite is measured in points and Box2D in metres. At 32 points to a metre, for example,
    // a sprite 64 wide would give a radius of 1 m.
    circle.m_radius = sprite_->getContentSize().width / 2.0f / kPointsPerMetre;
    b2FixtureDef fixture = CMCommonMethod::createFixtureDefinition(&circle, 0.0f, 10.0f, 1.0f, false);
    fixture.filter.categoryBits = kBallCategory;
    // Box2D copies the shape, so the local circle may go out of scope afterwards.
    body_->CreateFixture(&fixture);
}

// Works on the distance covered since the last call and changes only the sideways speed; the
// vertical speed is kept. The first parameter is unused.
void CMBallClass::resetBallSpeed(float, float push) {
    if (body_ == nullptr) return;
    const float x = body_->GetPosition().x;
    const float dx = x - lastX;
    if (RunRules::rampPushes(run_->straight, dx)) {
        b2Vec2 velocity = body_->GetLinearVelocity();
        velocity.x = RunRules::pushedSpeedX(velocity.x, dx, push, CMUtility::getVisibleSize().width,
                                            CMUtility::getLevelBallSpeed(run_->ballIndex));
        body_->SetLinearVelocity(velocity);
    }
    // Updated even when there was no push, so that the next distance spans one call only.
    lastX = x;
}

void CMBallClass::dumpBallVelocity(b2Body* body, float gravityScale) {
    // Until the ball has been touched, neither its gravity nor its speed is changed here.
    if (!touched || body == nullptr) return;
    body->SetGravityScale(gravityScale);
    const b2Vec2 velocity = body->GetLinearVelocity();
    const engine::Vec2 capped = RunRules::cappedVelocity({velocity.x, velocity.y}, speedLimit(*gameLayer_));
    body->SetLinearVelocity(b2Vec2(capped.x, capped.y));
}

bool CMBallClass::getBallStuckInRampOrNot() {
    if (body_ == nullptr) return false;
    const engine::Size size = CMUtility::getVisibleSize();
    const b2Vec2 velocity = body_->GetLinearVelocity();
    const bool slow = RunRules::isSlow(velocity.x, velocity.y, size);
    if (!RunRules::stuckAfterFrame(stuckCount, slow, !gameLayer_->rampTable().empty(), stuck)) return false;
    // Within this class, only setting up the ball and releaseForRespawn clear this flag again; its
    // current value also goes into the test above.
    stuck = true;
    return true;
}

// Freezes the ball where it is. Gravity must go too, or the ball would start to fall on the next
// step; dumpBallVelocity sets the scale again when it runs on a touched ball.
void CMBallClass::ballCollisionWithBomb() {
    if (body_ == nullptr) return;
    body_->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    body_->SetGravityScale(0.0f);
    body_->SetAngularVelocity(0.0f);
}

void CMBallClass::setEffectsVisible(bool visible) {
    // Ball 9 has two effect nodes in different parents, one under its sprite and one in the game
    // layer, so each is looked up by tag. Other balls have at most the one effect the game layer
    // holds.
    if (run_->ballIndex == 9) {
        if (auto* effect = sprite_->getChildByTag(CMGameLayer::kElectricEffectTag))
            effect->setVisible(visible);
        if (auto* trail = gameLayer_->getChildByTag(CMGameLayer::kElectricTrailTag))
            trail->setVisible(visible);
    } else if (gameLayer_->ballEffect() != nullptr) {
        gameLayer_->ballEffect()->setVisible(visible);
    }
}

// Hides the ball and lets a spinning copy climb through the gust. The copy is a child of the
// wind's sprite, so it travels with it while its own moves stay relative to the gust.
void CMBallClass::ballCollisionWithWind(int, CMAntagonistBaseClass* wind) {
    if (wind == nullptr || wind->getSprite() == nullptr) return;
    inWind = true;
    sprite_->setVisible(false);
    setEffectsVisible(false);

    CMUserData* windSprite = wind->getSprite();
    engine::Sprite* copy = engine::Sprite::createWithSpriteFrameName(ballFrame(run_->ballIndex));
    if (copy == nullptr) return;
    copy->setScale(1.0f);
    copy->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    windSprite->addChild(copy);
    windCopy_ = copy;
    copy->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.1f, 2578.31f)));

    const engine::Size windSize = windSprite->getContentSize();
    // Three rounds of right and left take 0.6 s. In a gust of 200 × 100 each move goes 200
    // sideways and 15 up, so the copy ends 90 higher with no sideways shift.
    auto* upRight = engine::MoveBy::create(0.1f, {windSize.width, 0.15f * windSize.height});
    auto* upLeft = engine::MoveBy::create(0.1f, {-windSize.width, 0.15f * windSize.height});
    // Both references live in the callbacks, so the ball and the wind outlast the 0.6 s even if
    // others let go of them.
    engine::RefPtr<CMBallClass> self(this);
    engine::RefPtr<CMAntagonistBaseClass> heldWind(wind);
    copy->runAction(engine::Sequence::create(
        {engine::Repeat::create(engine::Sequence::create({upRight, upLeft}), 3),
         engine::CallFuncN::create(
             [self](engine::Node* node) { self->resetState(static_cast<engine::Sprite*>(node)); }),
         engine::CallFuncN::create([self, heldWind](engine::Node* node) {
             self->resetWindVariable(heldWind.get(), static_cast<engine::Sprite*>(node));
         })}));
}

void CMBallClass::resetState(engine::Sprite* copy) {
    inWind = false;
    sprite_->setVisible(true);
    if (copy != nullptr) copy->setVisible(false);
    // The cast drops the fraction: 1.9 gives kind 1 and 2.4 gives kind 2.
    randomVelocity(static_cast<int>(CMUtility::randomFloatBetween(1.0f, 3.0f)));
}

// Both kinds throw the ball left. In a view of 1000 × 600, kind 1 sets (−200, 84). Kind 2 sets −84
// vertically if the ball is above 600 points, so it comes back into view, and otherwise doubles
// the vertical speed, 5 becoming 10. Other kinds leave the velocity alone.
void CMBallClass::randomVelocity(int kind) {
    if (body_ == nullptr) return;
    const engine::Size size = CMUtility::getVisibleSize();
    if (kind == 1) {
        body_->SetLinearVelocity(b2Vec2(-kWindThrowX * size.width, kWindThrowY * size.height));
    } else if (kind == 2) {
        const bool aboveScreen = body_->GetPosition().y * kPointsPerMetre > size.height;
        const float vy = aboveScreen ? -kWindThrowY * size.height : 2.0f * body_->GetLinearVelocity().y;
        body_->SetLinearVelocity(b2Vec2(-kWindThrowX * size.width, vy));
    }
}

void CMBallClass::resetWindVariable(CMAntagonistBaseClass* wind, engine::Sprite* copy) {
    run_->windReady = true;
    run_->ballDisabled = false;
    // The ball has a single fixture, so the head of the list is the circle; it becomes solid again
    // here.
    if (body_ != nullptr && body_->GetFixtureList() != nullptr) body_->GetFixtureList()->SetSensor(false);
    if (copy != nullptr) {
        // Called from the copy's own action: it must outlive this frame's action step.
        keepUntilFrameEnd(copy);
        copy->removeFromParent();
    }
    windCopy_ = nullptr;
    if (wind != nullptr && wind->getSprite() != nullptr) wind->getSprite()->setReadyForDeletion(true);
    setEffectsVisible(true);
}

void CMBallClass::ballCollisionWithBoomerang() {
    struckByBoomerang = true;
    sprite_->stopAllActions();
    sprite_->setVisible(false);
    // Contact may be reported again while the halves are still falling; no second pair is made
    // then.
    if (!pieceTable.empty()) return;
    setEffectsVisible(false);

    const engine::Size size = CMUtility::getVisibleSize();
    const float spriteWidth = sprite_->getContentSize().width;
    for (int i = 0; i < 2; ++i) {
        CMUserData* half = CMUserData::createWithSpriteFrameName(ballFrame(run_->ballIndex));
        if (half == nullptr) continue;
        half->setPosition(sprite_->getPosition() + engine::Vec2{spriteWidth * static_cast<float>(i), 0.0f});
        // Squashed to half height, the two halves lie side by side, one sprite width apart.
        half->setScale(1.0f, 0.5f);
        half->setRotation(sprite_->getRotation());
        half->setCameraMask(CMCameraLayer::kWorldCameraFlag);
        half->setTag(ballCounter++);
        gameLayer_->cameraLayer()->addChild(half);
        char key[16];
        std::snprintf(key, sizeof key, "%d", half->getTag());
        pieceTable[key] = half;

        const float bodyY = body_ != nullptr ? body_->GetPosition().y : 0.0f;
        // A ball above mid-screen drops its halves by half the view, a lower one down to y = 0. In
        // a view 600 high, 450 falls by 300 to 150 and 200 falls by 200 to 0. The body's height is
        // in metres, hence the conversions.
        const float fall =
            bodyY > size.height / 2.0f / kPointsPerMetre ? -0.5f * size.height : -bodyY * kPointsPerMetre;
        engine::RefPtr<CMBallClass> self(this);
        half->runAction(engine::Sequence::create(
            {engine::MoveBy::create(1.0f, {0.0f, fall}), engine::Blink::create(0.5f, 4),
             engine::CallFuncN::create([self](engine::Node* sender) {
                 self->removeOldBall(sender, static_cast<CMUserData*>(sender));
             })}));
    }
}

// Runs once for each half. The first call only removes its half; the one that empties the table
// shows the ball again and reports the death, so that happens once per hit.
void CMBallClass::removeOldBall(engine::Node*, CMUserData* half) {
    if (half == nullptr) return;
    char key[16];
    std::snprintf(key, sizeof key, "%d", half->getTag());
    // Called from the half's own action: it must outlive this frame's action step.
    keepUntilFrameEnd(half);
    half->removeFromParent();
    pieceTable.erase(key);
    if (!pieceTable.empty()) return;
    sprite_->setVisible(true);
    addGameOverScreen();
}

// Cuts short a running wind or boomerang scene. The actions are stopped first so that their
// callbacks cannot report a death or throw the ball after the respawn.
void CMBallClass::releaseForRespawn() {
    for (auto& [key, half] : pieceTable) {
        half->stopAllActions();
        keepUntilFrameEnd(half.get());
        half->removeFromParent();
    }
    // Cleared after the loop, because erasing entries inside it would invalidate the iteration.
    pieceTable.clear();
    if (windCopy_) {
        windCopy_->stopAllActions();
        keepUntilFrameEnd(windCopy_.get());
        windCopy_->removeFromParent();
        windCopy_ = nullptr;
    }
    if (inWind) sprite_->setVisible(true);
    inWind = false;
    // The stopped wind sequence would have set this at its end, so it is done here instead.
    run_->windReady = true;
    stuck = false;
    stuckCount = 0;
}

// Turns each body straight back at the same speed: (3, −4) becomes (−3, 4). A null body is
// skipped, and passing one body twice would cancel the effect.
void CMBallClass::performRepelAction(b2Body* first, b2Body* second) {
    for (b2Body* body : {first, second}) {
        if (body == nullptr) continue;
        const b2Vec2 velocity = body->GetLinearVelocity();
        body->SetLinearVelocity(b2Vec2(-velocity.x, -velocity.y));
    }
}

// Draws nothing itself; it hands the death and its cause to the contact listener.
void CMBallClass::addGameOverScreen() {
    CMContactListener::ballDied(gameLayer_, "boomerang");
}

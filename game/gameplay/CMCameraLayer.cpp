/*
 * Steps the physics world once a frame and carries the result over to sprites, deletions, ball
 * rules, camera and effects. Entering the stage builds the world and resets the counters, and
 * leaving it destroys the world, after which a tick does nothing. Removal takes two passes: an
 * object is first marked through its user data, and a later walk over the bodies takes it out of
 * the scene, the world and its table. The ball's frame follows either the plain or the shielded
 * rules, which share the shield counters, the run's ramp push and the stroke style kept in
 * CMUtility.
 */
#include "gameplay/CMCameraLayer.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

#include "engine/core/action.hpp"
#include "engine/graphics/camera.hpp"
#include "engine/graphics/particle_system.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMAntagonistSpikes.h"
#include "gameplay/CMBackground.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMContactListener.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMHealthPack.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/CMUserData.h"
#include "gameplay/TableKeys.h"
#include "overlays/CMHudLayer.h"
#include "run/RunRules.h"
#include "shell/CMUtility.h"

namespace {

constexpr float kSunCoreTurn = 0.76f;
constexpr float kCameraStartY = 0.6f;
constexpr const char* kTickKey = "tick";

// Box2D works in metres and sprites in points, so a body at 2 m stands at 64 points. Every
// position that crosses between the two needs one of these conversions.
engine::Vec2 toPoints(const b2Vec2& metres) {
    return {metres.x * CMCameraLayer::kPointsPerMetre, metres.y * CMCameraLayer::kPointsPerMetre};
}

b2Vec2 toMetres(const engine::Vec2& points) {
    return {points.x / CMCameraLayer::kPointsPerMetre, points.y / CMCameraLayer::kPointsPerMetre};
}

float rampPushFor(bool shielded) {
    return RunRules::rampPush(shielded, CMUtility::isPad);
}

// The style sits in static CMUtility fields, so it holds for every later stroke until the other
// style is set. The shield's ending therefore has to switch it back explicitly.
void setStrokeStyle(bool shielded) {
    CMUtility::drawnodeColor =
        shielded ? engine::Color4F(1.0f, 1.0f, 1.0f, 1.0f) : engine::Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    CMUtility::radiusForDrawNode =
        shielded ? CMCameraLayer::kShieldStrokeHalfWidth : CMCameraLayer::kPlainStrokeHalfWidth;
}

}  // namespace

// Defined here rather than in the header because the unique_ptr members need the complete b2World
// and listener types to destroy them.
CMCameraLayer::~CMCameraLayer() = default;

CMCameraLayer* CMCameraLayer::create(CMGameLayer* gameLayer) {
    auto* layer = new CMCameraLayer();
    return engine::finishCreate(layer, layer->initWithGameLayer(gameLayer));
}

bool CMCameraLayer::initWithGameLayer(CMGameLayer* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    // A null game layer leaves run_ null as well. The tick needs both, since it reads the run and
    // calls the game layer throughout.
    run_ = gameLayer != nullptr ? &gameLayer->runState() : nullptr;
    return true;
}

void CMCameraLayer::onEnter() {
    CMLayer::onEnter();
    const engine::Size size = CMUtility::getVisibleSize();
    // All run state is set again here, not just by the member initialisers, so a layer that leaves
    // the stage and enters again starts afresh.
    spawn = SpawnState{};
    shieldFrames = 0;
    shieldShown = false;
    shieldEndingArmed = true;
    // Starting at 1 instead of 0 makes the first round one frame shorter: the health drain first
    // runs on the 5th tick and then on every 6th.
    sixFrameCounter = levelCheckCounter = raceClockCounter = 1;
    finishLinePending = true;
    raceDistance = CMUtility::getMultiplayerRaceTiming();
    CMUtility::setShieldPowertiming(70);

    world_ = std::make_unique<b2World>(b2Vec2(0.0f, kGravityY));
    contactListener_ = std::make_unique<CMContactListener>(gameLayer_);
    // The world keeps only a raw pointer to the listener, so the listener must live until the
    // world has been detached from it or destroyed.
    world_->SetContactListener(contactListener_.get());

    worldCamera_ = engine::Camera::createOrthographic(size.width, size.height, -size.width, size.width);
    worldCamera_->setCameraFlag(kWorldCameraFlag);
    worldCamera_->setPosition(0.0f, kCameraStartY * size.height);
    addChild(worldCamera_);
    setCameraMask(kWorldCameraFlag);
    // Comes last because the spikes bring a body, which needs the world made above.
    addSpikesBodyInCameraLayer();
}

void CMCameraLayer::onExit() {
    unscheduleAllCallbacks();
    CMLayer::onExit();
    removeAllChildren();
    // The camera was a child and this is a plain pointer, so it is cleared as soon as the children
    // are gone. moveCamera tests it for null.
    worldCamera_ = nullptr;
    spikes_ = nullptr;
    // The order matters: the spikes are released while the world still exists, then the listener
    // is detached, then the world goes, and only then the listener itself.
    if (world_) world_->SetContactListener(nullptr);
    world_.reset();
    contactListener_.reset();
}

void CMCameraLayer::scheduleTick() {
    // The callback captures this layer, so it must not outlive it; onExit unschedules it. The key
    // is what lets isTickScheduled find this callback.
    schedule([this](float dt) { tick(dt); }, kTickKey);
}

void CMCameraLayer::unscheduleAllCallBacks() {
    unscheduleAllCallbacks();
}

bool CMCameraLayer::isTickScheduled() const {
    return isScheduled(kTickKey);
}

// ---- The spikes ---------------------------------------------------------------------------------

void CMCameraLayer::addSpikesBodyInCameraLayer() {
    // A race takes the spikes picture from the race type, single play from the chosen ball.
    const int number = CMUtility::gameType == 1 ? CMUtility::raceType : run_->ballIndex;
    char picture[32];
    std::snprintf(picture, sizeof picture, "%s%d.png", "spikes_", CMUtility::getSpikesNumber(number));
    spikes_ =
        CMAntagonistSpikes::create(picture, {0.502f * CMUtility::getVisibleSize().width, 0.0f}, gameLayer_);
}

// Shifts the spikes sideways by dx points, keeping height and angle: dx = 64 moves the body 2 m.
// Call it outside the world step, because Box2D does not accept SetTransform while the world is
// locked.
void CMCameraLayer::applyTransformToSpikesBody(float dx) {
    if (!spikes_ || spikes_->getBody() == nullptr) return;
    b2Body* body = spikes_->getBody();
    const b2Vec2 position = body->GetPosition();
    body->SetTransform(b2Vec2(position.x + dx / kPointsPerMetre, position.y), body->GetAngle());
}

// ---- The tick -----------------------------------------------------------------------------------

void CMCameraLayer::tick(float dt) {
    if (!world_) return;
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    // Must follow the step and precede the camera and effects, which read the ball sprite's
    // position. Moved later, they would trail the ball by a frame.
    walkBodies();

    if (SpawnSchedule::countFrame(spawn, run_->extraSpawnDelay)) addComponentToCameraLayer();

    ++sixFrameCounter;
    if (sixFrameCounter >= kHealthDrainFrames) {
        drainHealth();
        sixFrameCounter = 0;
    }
    if (CMUtility::gameType == 1) raceFinishLine();
    moveCamera();
    moveBallEffects();
    if (CMUtility::gameType == 0) {
        ++levelCheckCounter;
        if (levelCheckCounter >= kLevelCheckFrames) {
            levelCheckCounter = 0;
            gameLayer_->changeNewBackground();
        }
    } else if (run_->raceClockRunning) {
        // Counts only while the race clock runs, so a pause in the clock keeps the part of the
        // second already counted.
        ++raceClockCounter;
        if (raceClockCounter >= kRaceClockFrames) {
            raceClockCounter = 0;
            gameLayer_->startTimerForMultiplayer();
        }
    }
}

void CMCameraLayer::walkBodies() {
    // The next body is taken before the current one may be destroyed.
    for (b2Body* body = world_->GetBodyList(); body != nullptr;) {
        b2Body* next = body->GetNext();
        if (CMUserData* userData = CMUserData::ofBody(body)) {
            // Runs before the deletion and off-screen tests so that they judge the position of
            // this frame.
            followBody(body, userData);
            // updateLiveBody may mark a body only after this test, so a hazard that leaves the
            // screen keeps its body until the next tick's walk.
            if (userData->isReadyForDeletion()) {
                removeMarkedBody(body, userData);
            } else {
                updateLiveBody(body, userData);
            }
        }
        body = next;
    }
}

void CMCameraLayer::followBody(b2Body* body, CMUserData* userData) {
    const int kind = userData->getKind();
    if (kind == BodyKind::kWind || kind == BodyKind::kBoomerang) {
        // Their sprites are moved by actions; the bodies follow.
        body->SetTransform(toMetres(userData->getPosition()), body->GetAngle());
    } else if (kind == BodyKind::kBomb || kind == BodyKind::kAsteroid) {
        const engine::Vec2 at = toPoints(body->GetPosition());
        // The picture is drawn above the body's origin by a fifth of its height: a sprite 50
        // points high sits 10 points higher than its body.
        userData->setPosition(at.x, at.y + 0.2f * userData->getContentSize().height);
    } else if (!(kind == BodyKind::kBall && gameLayer_->ball() && gameLayer_->ball()->inWind)) {
        // A plain ball held by wind is left out, so the body does not overwrite the position its
        // sprite has there. A ball of the shielded kind follows its body even then.
        userData->setPosition(toPoints(body->GetPosition()));
    }
}

void CMCameraLayer::removeMarkedBody(b2Body* body, CMUserData* userData) {
    const int kind = userData->getKind();
    // Keeps the user data alive until the body that points to it is gone.
    engine::RefPtr<CMUserData> held(userData);
    // A marked body that is neither a ramp, an antagonist nor a pack matches no branch and stays
    // in the world; it only misses its live update.
    if (kind == BodyKind::kRamp) {
        auto& ramps = gameLayer_->rampTable();
        const auto found = ramps.find(rampTableKey(userData->getTag()));
        if (found != ramps.end()) {
            found->second->removeRampAndDeflectorFromGameLayer();
            // Removing any ramp frees the ball, not just the ramp it was stuck on.
            if (gameLayer_->ball()) gameLayer_->ball()->stuck = false;
            gameLayer_->rampRetired(found->second.get());
        }
        userData->removeFromParent();
        world_->DestroyBody(body);
        // Erased last, since the table entry holds the ramp that the calls above still work on. A
        // ramp missing from the table still loses its sprite and body.
        if (found != ramps.end()) ramps.erase(found);
    } else if (userData->isAntagonist()) {
        userData->removeFromParent();
        world_->DestroyBody(body);
        gameLayer_->hazardTable().erase(hazardTableKey(kind, userData->getTag()));
    } else if (BodyKind::isPack(kind)) {
        userData->removeFromParent();
        world_->DestroyBody(body);
        gameLayer_->packTable().erase(packTableKey(userData->getTag()));
    }
}

void CMCameraLayer::updateLiveBody(b2Body* body, CMUserData* userData) {
    const int kind = userData->getKind();
    if (kind == BodyKind::kBomb || kind == BodyKind::kRocket || kind == BodyKind::kAsteroid) {
        // Wind, boomerangs and spikes are not tested here. The object is hidden at once, although
        // its body goes only on the next walk.
        if (isAntagonistUserDataOutOfScreen(userData)) {
            userData->setReadyForDeletion(true);
            userData->setVisible(false);
        }
    } else if (kind == BodyKind::kSpikes) {
        if (b2Fixture* fixture = body->GetFixtureList()) {
            const bool shielded = gameLayer_->ball() && gameLayer_->ball()->getSprite() &&
                                  gameLayer_->ball()->getSprite()->getKind() == BodyKind::kShieldedBall;
            // Set again every frame so that the bounce follows the shield coming and going. Box2D
            // applies a new restitution to contacts made afterwards, not to those already
            // touching.
            fixture->SetRestitution(RunRules::spikesRestitution(shielded));
        }
    } else if (BodyKind::isBall(kind)) {
        ballFrame(body, userData);
    }
}

void CMCameraLayer::ballFrame(b2Body* body, CMUserData* userData) {
    CMBallClass* ball = gameLayer_->ball();
    if (ball == nullptr) return;
    // A disabled ball becomes a sensor, so it passes through everything, and its speed is cleared
    // after each step because gravity adds some during every step. The rest of the ball's frame
    // still runs.
    if (run_->ballDisabled) {
        if (b2Fixture* fixture = body->GetFixtureList()) fixture->SetSensor(true);
        if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    }
    const float degrees = engine::radiansToDegrees(body->GetAngle());
    // The sprite turns against the sign of the body angle and its children with it: a body at 90
    // degrees gives -90 for the sprite, 68.4 for the sun core and 90 for the electric effect.
    userData->setRotation(-degrees);
    if (auto* core = userData->getChildByTag(CMGameLayer::kSunCoreTag))
        core->setRotation(degrees * kSunCoreTurn);
    if (auto* effect = userData->getChildByTag(CMGameLayer::kElectricEffectTag)) effect->setRotation(degrees);

    if (userData->getKind() == BodyKind::kShieldedBall) {
        shieldedBallFrame(body);
    } else {
        plainBallFrame(body);
    }
    gameLayer_->calculateDistanceTravelledByBall(body);
    // The stuck test counts its own calls as frames, so a second call in the same frame would
    // shorten the wait before ramps are removed.
    if (ball->getBallStuckInRampOrNot()) gameLayer_->addCreatedBodiesInDeletionArray();
    if (ball->struckByBoomerang) {
        // Unlike a disabled ball, a struck one keeps its velocity, so it goes on moving while no
        // longer colliding.
        if (b2Fixture* fixture = body->GetFixtureList()) fixture->SetSensor(true);
    }
}

void CMCameraLayer::plainBallFrame(b2Body* body) {
    // Written every frame, so the stronger or weaker push of a shield cannot linger once the ball
    // is plain again. Clearing shieldShown below lets the next shield run its one-time setup.
    run_->rampPush = rampPushFor(false);
    gameLayer_->ball()->dumpBallVelocity(body, RunRules::kPlayGravityScale);
    shieldShown = false;
}

void CMCameraLayer::shieldedBallFrame(b2Body* body) {
    CMBallClass* ball = gameLayer_->ball();
    CMUserData* sprite = ball->getSprite();
    auto* shield = sprite->getChildByTag(CMGameLayer::kShieldSpriteTag);
    // Counted before the stage is looked up, so the first shielded frame is number 1.
    ++shieldFrames;
    // One-time setup for a shield. The flag stays true until a plain frame clears it, so the
    // animation is not restarted on every frame.
    if (!shieldShown) {
        body->SetGravityScale(RunRules::kShieldGravityScale);
        if (shield != nullptr) {
            shield->setVisible(true);
            CMUtility::playAnimation("shieldAnimation_", 10, 0.05f, shield, true, 0);
        }
        run_->rampPush = rampPushFor(true);
        setStrokeStyle(true);
        shieldShown = true;
    }
    // Drawing is free while shielded: the ink goes nowhere.
    if (gameLayer_->hud() != nullptr) gameLayer_->hud()->updateProgressBar(0);
    if (shield != nullptr) shield->setRotation(engine::radiansToDegrees(body->GetAngle()));

    const RunRules::ShieldStage stage = RunRules::shieldStage(shieldFrames);
    // The speed cap is applied only in this stage and in the last one; during the other stages the
    // ball gets no cap from here.
    if (stage == RunRules::ShieldStage::kCapped) {
        ball->dumpBallVelocity(body, RunRules::kPlayGravityScale);
        // The stage can last many frames, but the push, the animation and the stroke style must
        // change just once. The flag is armed again in the hidden stage.
        if (shieldEndingArmed) {
            shieldEndingArmed = false;
            run_->rampPush = rampPushFor(false);
            if (shield != nullptr) {
                shield->stopAllActions();
                CMUtility::playAnimation("shieldVisible_", 1, 0.2f, shield, true, 0);
            }
            setStrokeStyle(false);
        }
    } else if (stage == RunRules::ShieldStage::kHidden) {
        if (shield != nullptr) {
            shield->stopAllActions();
            shield->setVisible(false);
        }
        spawn.shieldMayBePlanned = true;
        shieldEndingArmed = true;
    } else if (stage == RunRules::ShieldStage::kOver) {
        ball->dumpBallVelocity(body, RunRules::kPlayGravityScale);
        // The next shield is planned from the score at the moment this one ends.
        CMUtility::setShieldPowertiming(SpawnSchedule::replanShield(spawn, run_->score));
        shieldFrames = 0;
        // Changing the kind is what ends the shield: from the next frame ballFrame takes the plain
        // path, and the spikes' bounce follows.
        sprite->setKind(BodyKind::kBall);
    }
}

void CMCameraLayer::drainHealth() {
    CMHudLayer* hud = gameLayer_->hud();
    if (hud == nullptr) return;
    // The ink must reach the bar before the percentage is read, or the ball would die one drain
    // late.
    hud->updateProgressBar(run_->ink);
    // A frozen or already lost ball is not reported dead, which keeps an empty bar from ending the
    // run again every 6 frames.
    if (!RunRules::healthEmpty(hud->getPercentage()) || run_->frozen || run_->ballLost) return;
    CMUtility::playSound("healthover.ogg");
    if (CMUtility::gameType == 0) run_->healthOver = true;
    CMContactListener::ballDied(gameLayer_, "health");
}

void CMCameraLayer::raceFinishLine() {
    CMBackground* background = gameLayer_->background();
    if (background == nullptr || !RunRules::finishLineShows(run_->score, raceDistance)) return;
    // The frame that adds the line does not yet check for the finish; checks begin on the next
    // one. The line is moved in both cases.
    if (finishLinePending) {
        background->addCheckeredLine();
        finishLinePending = false;
    } else if (RunRules::tickChecksFinish(run_->score, raceDistance)) {
        gameLayer_->checkRaceFinish();
    }
    background->moveCheckeredLine();
}

// ---- Camera, effects and sight ------------------------------------------------------------------

void CMCameraLayer::moveCamera() {
    if (!gameLayer_->ball() || worldCamera_ == nullptr) return;
    const engine::Size size = CMUtility::getVisibleSize();
    const engine::Vec2 ball = gameLayer_->ball()->getSprite()->getPosition();
    // With a 1000 by 600 view and the ball at (730, 500), the camera goes to (500, 200). A ball at
    // or below half the height gives y = 0, so the view never drops under the ground line.
    const float x = ball.x - kBallScreenX * size.width;
    const float y = ball.y > 0.5f * size.height ? ball.y - 0.5f * size.height : 0.0f;
    worldCamera_->setPosition(x, y);
    run_->cameraX = x;
    run_->cameraY = y;
    const b2Body* body = gameLayer_->ball()->getBody();
    // The background stays put until the ball has left its start.
    if (body != nullptr && body->GetPosition().x * kPointsPerMetre != kBallScreenX * size.width &&
        gameLayer_->background() != nullptr) {
        gameLayer_->background()->moveBackground();
    }
}

void CMCameraLayer::moveBallEffects() {
    if (!gameLayer_->ball()) return;
    const int index = run_->ballIndex;
    // Ball 9 has a trail that turns with its path, balls 3 to 8 and 10 have an effect that just
    // follows, and other balls have nothing to move.
    if (index == 9) {
        rotateElectricEffect();
    } else if (((index >= 3 && index <= 8) || index == 10) && gameLayer_->ballEffect() != nullptr) {
        gameLayer_->ballEffect()->setPosition(gameLayer_->ball()->getSprite()->getPosition());
    }
}

void CMCameraLayer::rotateElectricEffect() {
    const engine::Vec2 ball = gameLayer_->ball()->getSprite()->getPosition();
    // The angle points from the ball back to where it was a frame ago. Moving straight right gives
    // about 180 degrees and a rotation near -360, which is no turn; moving straight up gives -90.
    const float angle = std::atan2(ballTrailPoint.y - ball.y, ballTrailPoint.x - ball.x);
    if (auto* trail = gameLayer_->getChildByTag(CMGameLayer::kElectricTrailTag)) {
        trail->setPosition(ball);
        trail->setRotation(-angle * 180.0f / 3.14f - 180.0f);
    }
    // Stored last, since the angle above needs the old point. It is updated even when there is no
    // trail sprite.
    ballTrailPoint = ball;
}

bool CMCameraLayer::isAntagonistUserDataOutOfScreen(CMUserData* userData) {
    // Without a ball there is nothing to measure from, so the object counts as on screen and is
    // kept.
    if (userData == nullptr || !gameLayer_->ball()) return false;
    const engine::Size size = CMUtility::getVisibleSize();
    const engine::Vec2 ball = gameLayer_->ball()->getSprite()->getPosition();
    const engine::Vec2 at = userData->getPosition();
    const engine::Size own = userData->getContentSize();
    // Asteroids have no upper limit, so one that starts high above the ball is not removed before
    // it falls.
    if (userData->getKind() == BodyKind::kAsteroid) {
        // Half the visible width below the ball, as the rule has always been written.
        return at.x < ball.x - 0.33f * size.width - own.width / 2.0f ||
               at.y < ball.y - 0.5f * size.width - own.height / 2.0f;
    }
    // No limit on the right, so hazards waiting far ahead survive. With a 1000 by 600 view and the
    // ball at x = 2000, an object 100 wide goes once its x is below 520.
    return at.x < ball.x - 0.23f * size.width - 2.0f * size.height - own.width / 2.0f ||
           at.y > ball.y + 2.0f * size.height + own.height / 2.0f ||
           at.y < ball.y - 2.0f * size.height - own.height / 2.0f;
}

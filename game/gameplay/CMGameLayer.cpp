#include "gameplay/CMGameLayer.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

#include "engine/core/action.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/preferences.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMBackground.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCatMullRomSpline.h"
#include "gameplay/CMHealthPack.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/TableKeys.h"
#include "menus/MenuKit.h"
#include "overlays/CMHudLayer.h"
#include "overlays/CMPauseLayer.h"
#include "overlays/CMStartScreen.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

float CMGameLayer::previousX = 0;

namespace {

constexpr const char* kSelectorGroup = "CMGameLayer";
constexpr const char* kIdleTimerKey = "setWaitingTimeForTouchMove";
constexpr float kBallStartX = 0.23f;
constexpr float kBallStartY = 1.1f;
constexpr int kBallStartGravityScale = 20;
constexpr int kInitialRampSteps = 10;
// The first touch of a run nudges the ball down by this much (m/s).
constexpr float kFirstTouchNudge = 2.0f;
// A touch location (screen points) more than this many screen sizes off the screen is no finger
// on it: its point would only make a chain Box2D cannot place. Such points, and non-finite ones,
// are dropped.
constexpr float kFarTouchScreens = 50.0f;

const char* const kSpriteSheets[] = {
    "ShieldAnimation", "gamePlaySpritesheet", "ParticleEffect", "floatingBomb",  "bombExplosion",
    "Rocket",          "rocketExplosion",     "windAnim",       "asteroidBlast", "asteroidTrail"};
const char* const kUnloadedSheets[] = {
    "Ball",          "ShieldAnimation", "gamePlaySpritesheet", "floatingBomb",
    "bombExplosion", "Rocket",          "rocketExplosion",     "windAnim",
    "asteroidBlast", "asteroidTrail"};
const char* const kGameSounds[] = {
    "BombSound.ogg",          "BombExplosion.ogg",       "CollisionWithBoomerang.ogg",
    "BoomerangMoving.ogg",    "BallUnlock.ogg",          "RocketExplosion.ogg",
    "RocketMoving02.ogg",     "WindMoving.ogg",          "WindExplosion.ogg",
    "healthover.ogg",         "healthpackgenerated.ogg", "FallingAsteroid.ogg",
    "AsteroidExplosion.ogg",  "ChallengeSend.ogg",       "CollisionWithHealthPack.ogg",
    "LowHealthIndicator.ogg", "MultiplayerTimer.ogg",    "WinSound.ogg",
    "LoseSound.ogg",          "Ball_Pop_Tumblix.ogg",    "MultiplayerTimer.ogg"};

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

engine::Scheduler& scheduler() {
    return engine::Services::current().get<engine::Scheduler>();
}

// Cubic Bézier through p0..p3 at t.
engine::Vec2 bezier(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, float t) {
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

// The direction of a segment in whole degrees, folded to 0..180 as the straight test wants.
int wholeDegrees(engine::Vec2 from, engine::Vec2 to) {
    const float degrees = engine::radiansToDegrees(std::atan2(to.y - from.y, to.x - from.x));
    return std::abs(static_cast<int>(std::trunc(degrees)));
}

bool isUsableTouchPoint(engine::Vec2 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    const engine::Size size = CMUtility::getVisibleSize();
    return std::abs(point.x) <= kFarTouchScreens * size.width &&
           std::abs(point.y) <= kFarTouchScreens * size.height;
}

}  // namespace

// ---- Building a run ---------------------------------------------------------------------------

engine::Scene* CMGameLayer::createScene(int ballIndex) {
    auto* scene = engine::Scene::create();
    if (auto* layer = CMGameLayer::create(ballIndex)) scene->addChild(layer);
    return scene;
}

CMGameLayer* CMGameLayer::create(int ballIndex) {
    auto* layer = new CMGameLayer();
    return engine::finishCreate(layer, layer->initWithBallIndex(ballIndex));
}

CMGameLayer::~CMGameLayer() = default;

bool CMGameLayer::initWithBallIndex(int index) {
    if (!CMLayer::init()) return false;
    ballIndex = index;
    CMUtility::ballSelectForGamePlay = index;
    preloadGameSounds();
    loadGamePlaySpritesheets();

    CMUtility::drawnodeColor = engine::Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    CMUtility::radiusForDrawNode = CMCameraLayer::kPlainStrokeHalfWidth;
    level = 1;
    nextUnlockDistance = kFirstUnlockDistance;
    extraSpawnDelay = 0;
    prefs().setBool(PrefKey::kGameLayer, true);

    distance = 0;
    score = 0;
    cameraX = cameraY = 0;
    raceSeconds = 0;
    ink = 0;
    nextPoint = 0;
    obstacleHit = frozen = raceFinished = shieldPackPresent = false;
    windReady = true;
    activeTouch = -1;

    spline = CMCatMullRomSpline::create(this);
    hud = CMHudLayer::initWithGameLayer(this);
    if (hud != nullptr) addChild(hud, kHudZ, kHudTag);
    background = CMBackground::create(this);
    if (background != nullptr) {
        background->setCameraMask(CMCameraLayer::kWorldCameraFlag);
        addChild(background, kBackgroundZ, kBackgroundTag);
    }
    uploadNextTexture(1);
    cameraLayer = CMCameraLayer::create(this);
    if (cameraLayer == nullptr) return false;
    addChild(cameraLayer, kCameraLayerZ, kCameraLayerTag);
    addStartOrLivesBox();
    return true;
}

void CMGameLayer::addStartOrLivesBox() {
    if (CMUtility::getNumberOfLives() >= 1) {
        // Counts 3, 2, 1, 0, 3, ... over successive runs: the life pack comes in runs at 3 and 0.
        const int generate = prefs().getInt(PrefKey::kGenerateLife, PrefDefault::kGenerateLife);
        prefs().setInt(PrefKey::kGenerateLife, generate < 1 ? PrefDefault::kGenerateLife : generate - 1);
        lives = CMUtility::getNumberOfLives();
        startScreen = CMStartScreen::initWithGameLayer(this);
        if (startScreen != nullptr) {
            addChild(startScreen, kStartScreenZ);
            startScreenShown = true;
        }
        return;
    }
    if (hud != nullptr) hud->addTimeLeftLabel();
    schedule([this](float dt) { updateGameLives(dt); }, 1.0f, kLivesTimerKey);
}

void CMGameLayer::onEnter() {
    CMLayer::onEnter();  // the camera layer makes the world first
    setCharboostVariable("true");
    if (auto* audio = engine::Services::current().tryGet<engine::Audio>()) {
        audio->stopMusic();
        if (CMUtility::getMusicValue() != 0.0f) {
            audio->setMusicVolume(0.7f);
            audio->playMusic("gameplay.ogg", true);
        }
    }
    ballDisabled = healthOver = raceClockRunning = false;
    CMUtility::addSpriteSheet("ShieldAnimation");
    CMUtility::addSpriteSheet("Ball");

    const engine::Size size = CMUtility::getVisibleSize();
    drawInitialRampBody({0.18f * size.width, 0.8f * size.height}, {0.19f * size.width, 0.3f * size.height},
                        {0.22f * size.width, 0.25f * size.height}, {0.35f * size.width, 0.44f * size.height},
                        kInitialRampSteps);
    addBallInGameLayer({kBallStartX * size.width, kBallStartY * size.height}, kBallStartGravityScale);

    newBallUnlocked = false;
    CMHostBridge::addSelector(
        kSelectorGroup, "callForNetworkStatus",
        [this](engine::Node* sender, const engine::Value& params) { callForNetworkStatus(sender, params); },
        this);
    CMHostBridge::addSelector(
        kSelectorGroup, "callBackToMainLayer",
        [this](engine::Node* sender, const engine::Value& params) { callBackToMainLayer(sender, params); },
        this);
    addTouchListener();
}

void CMGameLayer::addTouchListener() {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::TouchEvent* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::TouchEvent* event) {
        onTouchMoved(touch, event);
    };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::TouchEvent* event) {
        onTouchEnded(touch, event);
    };
    engine::TouchDispatcher::current().addEventListenerWithFixedPriority(listener, 1);
    touchListener_ = listener;
}

void CMGameLayer::onExit() {
    // An answer still to come (the unlock's request 12) must not reach a layer that has gone.
    MenuKit::leaveServer(this);
    setCharboostVariable("false");
    CMHostBridge::removeSelectorGroup(kSelectorGroup);
    prefs().setBool(PrefKey::kGameLayer, false);
    if (touchListener_) {
        engine::TouchDispatcher::current().removeEventListener(touchListener_.get());
        touchListener_ = nullptr;
    }
    CMLayer::onExit();  // the camera layer destroys the world
    hazardTable.clear();
    packTable.clear();
    rampTable.clear();
    ball.reset();
    spline.reset();
    removeAllChildren();
    cameraLayer = nullptr;
    hud = nullptr;
    background = nullptr;
    startScreen = nullptr;
    pauseLayer = nullptr;
    ballEffect = nullptr;
    scheduler().setTimeScale(1.0f);
}

// ---- The ball and the first ramp --------------------------------------------------------------

void CMGameLayer::drawInitialRampBody(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3,
                                      int steps) {
    PointArray* points = keepPointArray(PointArray::create(static_cast<std::size_t>(steps) + 1));
    for (int i = 0; i < steps; ++i) {
        points->addControlPoint(bezier(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(steps)));
    }
    points->addControlPoint(p3);
    createRampsAndDeflectors(0, false);
    autoCorrectFeatureImplementation(points, 0);
}

void CMGameLayer::addBallInGameLayer(engine::Vec2 position, int gravityScale) {
    ball = CMBallClass::create(this, "", position, 1, gravityScale);
    if (!ball || ball->getBody() == nullptr) return;
    previousX = ball->getBody()->GetPosition().x;
    CMUserData* sprite = ball->getSprite();
    const engine::Vec2 centre{sprite->getContentSize().width / 2.0f, sprite->getContentSize().height / 2.0f};
    if (auto* shield = engine::Sprite::createWithSpriteFrameName("BallShield.png")) {
        shield->setPosition(centre);
        shield->setVisible(false);
        shield->setCameraMask(CMCameraLayer::kWorldCameraFlag);
        sprite->addChild(shield, 0, kShieldSpriteTag);
    }
    cameraLayer->setBallTrailPoint(sprite->getPosition());
    addBallEffects();
}

void CMGameLayer::addBallEffects() {
    CMUserData* sprite = ball->getSprite();
    const engine::Vec2 centre{sprite->getContentSize().width / 2.0f, sprite->getContentSize().height / 2.0f};
    if (ballIndex == 9) {
        if (auto* effect = engine::Sprite::createWithSpriteFrameName("ElectricBallEffect_0.png")) {
            effect->setPosition(centre);
            effect->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            sprite->addChild(effect, kBallEffectZ, kElectricEffectTag);
            CMUtility::playAnimation("ElectricBallEffect_", 11, 0.02f, effect, true, 0);
        }
        if (auto* trail = engine::Sprite::createWithSpriteFrameName("ElectricTrail_0.png")) {
            trail->setPosition(sprite->getPosition());
            trail->setAnchorPoint({1.0f, 0.5f});
            trail->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            addChild(trail, kBallEffectZ, kElectricTrailTag);
            CMUtility::playAnimation("ElectricTrail_", 15, 0.01f, trail, true, 0);
        }
    }
    if (ballIndex == 10) {
        if (auto* core = engine::Sprite::createWithSpriteFrameName("SunInnerImage.png")) {
            core->setPosition(centre);
            core->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            sprite->addChild(core, kBallEffectZ, kSunCoreTag);
        }
    }
    if ((ballIndex >= 3 && ballIndex <= 8) || ballIndex == 10) {
        char file[48];
        std::snprintf(file, sizeof file, "Ball%dParticleEffect.plist", ballIndex);
        ballEffect = CMUtility::playParticleEffect(file, -1.0f, sprite->getPosition());
        if (ballEffect != nullptr) {
            ballEffect->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            addChild(ballEffect, kBallEffectZ);
        }
    }
}

// ---- The frame ----------------------------------------------------------------------------------

void CMGameLayer::initilatizeGameComponents() {
    if (startScreenShown && startScreen != nullptr) {
        startScreen->removeFromParent();
        startScreen = nullptr;
        startScreenShown = false;
    }
    scheduler().setTimeScale(1.0f);
    if (cameraLayer != nullptr) cameraLayer->scheduleTick();
    if (CMUtility::gameType == 1) raceClockRunning = true;
}

void CMGameLayer::calculateDistance(PointArray* piece) {
    if (piece == nullptr) return;
    const auto& points = piece->points();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float length = points[i - 1].distance(points[i]);
        if (std::isfinite(length)) ink += static_cast<int>(length);
    }
}

void CMGameLayer::calculateDistanceTravelledByBall(b2Body* body) {
    if (body == nullptr) return;
    const float x = body->GetPosition().x;
    distance += (x - previousX) * 0.1f;
    if (distance <= 0.0f) distance = 0.0f;
    score = static_cast<int>(distance);
    if (hud != nullptr) hud->updateScoreLabel(score);
    previousX = x;
}

// ---- Stroke capture -----------------------------------------------------------------------------

bool CMGameLayer::onTouchBegan(engine::Touch* touch, engine::TouchEvent*) {
    if (activeTouch >= 0) return false;
    activeTouch = touch->getId();
    if (frozen || !ball || !ball->touched || startScreenShown) {
        activeTouch = -1;
        return false;
    }
    if (ball->firstTouch) {
        ball->firstTouch = false;
        if (b2Body* body = ball->getBody()) {
            b2Vec2 velocity = body->GetLinearVelocity();
            velocity.y -= kFirstTouchNudge;
            body->SetLinearVelocity(velocity);
        }
    }
    obstacleHit = strokeDone = strokeBlocked = false;
    addCreatedBodiesInDeletionArray();
    // The arrays of the strokes before are done with (their ramps hold copies of the points), so
    // the keep list holds one stroke's arrays, not every stroke's of a run that may last hours.
    keptPointArrays_.clear();
    rawPoints = PointArray::create(kMaxStrokePoints);
    schedule([this](float dt) { setWaitingTimeForTouchMove(dt); }, kIdleTimerInterval, kIdleTimerKey);
    return true;
}

void CMGameLayer::onTouchMoved(engine::Touch* touch, engine::TouchEvent*) {
    lastTouch = touch;
    const bool ballStuck = ball && ball->stuck;
    if (touch->getId() != activeTouch || (ballStuck && !strokeBlocked) || obstacleHit) {
        if (ballStuck) {
            strokeBlocked = true;
            processedPoints = rawPoints;
        }
        return;
    }
    if (strokeBlocked || !rawPoints || frozen || rawPoints->count() > kMaxStrokePoints - 1 || strokeDone)
        return;
    if (!isUsableTouchPoint(touch->getLocation())) return;
    rawPoints->addControlPoint(touch->getLocation() + engine::Vec2{cameraX, cameraY});

    schedule([this](float dt) { setWaitingTimeForTouchMove(dt); }, kIdleTimerInterval, kIdleTimerKey);
    idleTicks = 0;
    if (rawPoints->count() == 1) createRampsAndDeflectors(0, false);

    PointArray* piece =
        keepPointArray(PointArray::create(rawPoints->count() - static_cast<std::size_t>(nextPoint)));
    for (std::size_t i = static_cast<std::size_t>(nextPoint); i < rawPoints->count(); ++i) {
        piece->addControlPoint(rawPoints->points()[i]);
    }
    nextPoint = static_cast<int>(rawPoints->count()) - 1;
    autoCorrectFeatureImplementation(piece, 2);
    calculateDistance(piece);
}

void CMGameLayer::onTouchEnded(engine::Touch* touch, engine::TouchEvent*) {
    if (touch == nullptr || touch->getId() != activeTouch) return;
    activeTouch = -1;
    stopIdleTimer();
    nextPoint = 0;
    if (!rawPoints || frozen || strokeDone) return;
    const int count = static_cast<int>(rawPoints->count());
    if (count <= 1 || count > kMaxStrokePoints - 1 || strokeBlocked || obstacleHit) {
        rawPoints = nullptr;  // the ramp built while moving stays as it is
        return;
    }
    finishStroke(touch->getLocation());
}

void CMGameLayer::finishStroke(engine::Vec2 liftOff) {
    strokeDone = true;
    if (isUsableTouchPoint(liftOff)) rawPoints->addControlPoint(liftOff + engine::Vec2{cameraX, cameraY});
    addCreatedBodiesInDeletionArray();
    autoCorrectFeatureImplementation(rawPoints.get(), 1);
}

void CMGameLayer::setWaitingTimeForTouchMove(float) {
    ++idleTicks;
    if (idleTicks != 1) return;
    stopIdleTimer();
    if (rawPoints && rawPoints->count() >= 2 && lastTouch) onTouchEnded(lastTouch.get(), nullptr);
}

void CMGameLayer::stopIdleTimer() {
    unschedule(kIdleTimerKey);
}

// ---- Smoothing and placing the stroke -----------------------------------------------------------

void CMGameLayer::autoCorrectFeatureImplementation(PointArray* points, int mode) {
    if (points == nullptr) return;
    PointArray* result = points;
    if ((mode == 1 || mode == 2) && spline) {
        PointArray* simplified = spline->simplifyLang(5, 10, points);
        result = spline->getAllPoints(5, simplified);
        if (mode == 1) {
            if (result->count() > 0) result->removeControlPointAtIndex(result->count() - 1);
            const auto& curve = result->points();
            if (curve.size() >= 3) {
                const int first = wholeDegrees(curve[0], curve[1]);
                bool allEqual = true;
                for (std::size_t i = 2; i < curve.size() && allEqual; ++i) {
                    allEqual = wholeDegrees(curve[i - 1], curve[i]) == first;
                }
                straight = allEqual;
            }
            createRampsAndDeflectors(0, straight);
        }
    }
    processedPoints = result;
    for (auto& [key, ramp] : rampTable) {
        ramp->drawNode(result, CMUtility::drawnodeColor);
        ramp->createChainShape(ramp->getBody(), result);
    }
}

void CMGameLayer::createRampsAndDeflectors(float x, bool straightRamp) {
    CMRampAndDeflectors* ramp = CMRampAndDeflectors::create(this, x, straightRamp);
    if (ramp == nullptr || ramp->getRampUserData() == nullptr) return;
    const int tag = ramp->getRampUserData()->getTag();
    rampTable[rampTableKey(tag)] = ramp;
    recordRamp("made", tag, straightRamp);
}

void CMGameLayer::addCreatedBodiesInDeletionArray() {
    const bool ballStuck = ball && ball->stuck;
    for (auto& [key, entry] : rampTable) {
        CMRampAndDeflectors* ramp = entry.get();
        if (!ballStuck || ramp->getState() == CMRampAndDeflectors::kStateBlinking) {
            stopAllActions();  // cancels pending delayed deletions
            ramp->getRampUserData()->setReadyForDeletion(true);
        } else if (ramp->getState() == CMRampAndDeflectors::kStateLive) {
            ramp->setState(CMRampAndDeflectors::kStateBlinking);
            HeldRef<CMRampAndDeflectors> held(ramp);
            runAction(engine::Sequence::create(
                {engine::CallFunc::create([held] { held->blinkRampBeforeDeletion(held.get()); }),
                 engine::DelayTime::create(CMRampAndDeflectors::kBlinkSeconds),
                 engine::CallFunc::create(
                     [held] { held->setReadyForDeletionTrueForRampsAndDefelectors(held.get()); })}));
        }
    }
}

void CMGameLayer::recordRamp(const char* action, int tag, bool straightRamp) {
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        journal->record("ramp", {{"action", action}, {"tag", tag}, {"straight", straightRamp}});
    }
}

void CMGameLayer::rampRetired(CMRampAndDeflectors* ramp) {
    if (ramp != nullptr) recordRamp("retired", ramp->getRampTag(), ramp->isStraight());
}

// ---- Level change -------------------------------------------------------------------------------

void CMGameLayer::changeNewBackground() {
    if (hud == nullptr || score <= hud->getNextLevelScore() || level >= kMaxLevel) return;
    ++level;
    hud->getUnlockDistanceForNextBall();
    if (!CMUtility::getBallUnlocked(level)) newBallUnlocked = true;
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        journal->record("level", {{"level", level}});
    }
    if (background == nullptr) return;
    const int newLevel = level;
    background->runAction(engine::Sequence::create(
        {engine::CallFunc::create([this] { fadeImage(100); }), engine::DelayTime::create(0.3f),
         engine::CallFunc::create([this, newLevel] { changeTexture(newLevel); }),
         engine::DelayTime::create(0.2f), engine::CallFunc::create([this] { fadeImage(255); })}));
}

void CMGameLayer::fadeImage(int opacity) {
    if (background == nullptr) return;
    for (int i = 0; i < CMBackground::kTileCount; ++i) {
        if (engine::Sprite* tile = background->tile(i)) {
            tile->runAction(engine::FadeTo::create(0.4f, static_cast<std::uint8_t>(opacity)));
        }
    }
}

void CMGameLayer::changeTexture(int newLevel) {
    if (background != nullptr) {
        auto& cache = engine::TextureCache::current();
        for (int i = 0; i < CMBackground::kTileCount; ++i) {
            engine::Sprite* tile = background->tile(i);
            if (tile == nullptr) continue;
            const std::string picture =
                i < 2 ? CMBackground::groundPicture(newLevel) : CMBackground::skyPicture(newLevel);
            if (engine::Texture* texture = cache.addImage(picture)) tile->setTexture(texture);
        }
        for (int i = 0; i < 2; ++i) {
            engine::Sprite* strip = background->spikesStrip(i);
            if (strip == nullptr) continue;
            if (engine::Texture* texture = cache.addImage(CMBackground::spikesPicture(newLevel))) {
                strip->setTexture(texture);
            }
        }
    }
    if (hud != nullptr) hud->setPercentage(100.0f);
    extraSpawnDelay = kLevelChangeSpawnDelay;
    uploadNextTexture(newLevel);
}

void CMGameLayer::uploadNextTexture(int currentLevel) {
    if (currentLevel > kMaxLevel - 1) return;
    const int next = CMBackground::pictureNumber(currentLevel + 1);
    auto& cache = engine::TextureCache::current();
    for (const std::string& picture : {CMBackground::groundPicture(next), CMBackground::skyPicture(next),
                                       CMBackground::spikesPicture(next)}) {
        cache.addImageAsync(picture, [](engine::Texture*) {});
    }
}

void CMGameLayer::removePreviousTexture(int previousLevel) {
    auto& cache = engine::TextureCache::current();
    for (const std::string& picture :
         {CMBackground::groundPicture(previousLevel), CMBackground::skyPicture(previousLevel),
          CMBackground::spikesPicture(previousLevel)}) {
        cache.removeTextureForKey(picture);
    }
}

// ---- Resources ----------------------------------------------------------------------------------

void CMGameLayer::preloadGameSounds() {
    for (const char* sound : kGameSounds) CMUtility::preloadEffect(sound);
}

void CMGameLayer::unloadGameSounds() {
    for (const char* sound : kGameSounds) CMUtility::unloadEffect(sound);
}

void CMGameLayer::loadGamePlaySpritesheets() {
    if (ballIndex == 9) CMUtility::addSpriteSheet("ElectricTrailEffect");
    for (const char* sheet : kSpriteSheets) CMUtility::addSpriteSheet(sheet);
}

void CMGameLayer::unloadGamePlaySpritesheets() {
    if (ballIndex == 9) CMUtility::removeSpriteSheet("ElectricTrailEffect");
    for (const char* sheet : kUnloadedSheets) CMUtility::removeSpriteSheet(sheet);
}

void CMGameLayer::setCharboostVariable(const std::string& value) {
    engine::Value params = engine::Value::object();
    params.set("shouldDisplayChartboost", value);
    CMHostBridge::sendMessageWithParams("setChartBoostVariable", params);
}

PointArray* CMGameLayer::keepPointArray(PointArray* array) {
    if (array != nullptr) keptPointArrays_.emplace_back(array);
    return array;
}

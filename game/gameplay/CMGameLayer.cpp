/*
 * Runs one play of the ball game as a layer, from seed and recording to ramps, score and level
 * changes. initWithBallIndex prepares state and overlays, onEnter adds the first ramp and the ball
 * once the world exists, and onExit takes them down. Touch points pass from onTouchMoved through
 * the spline into the ramps of rampTable_, and lifting or resting the finger rebuilds the stroke
 * as one ramp. The steps share run_, while the preset start and the replay listener live outside
 * the layer and carry over from one run to the next.
 */
#include "gameplay/CMGameLayer.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/MenuKit.h"
#include "engine/core/action.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/files.hpp"
#include "engine/services/preferences.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMBackground.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCatMullRomSpline.h"
#include "gameplay/CMHealthPack.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/TableKeys.h"
#include "online/CMCurrentGameData.h"
#include "overlays/CMHudLayer.h"
#include "overlays/CMPauseLayer.h"
#include "overlays/CMStartScreen.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplayShelf.h"
#include "replay/RunRandom.h"
#include "run/RunRules.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

// World x of the ball at the last distance step. It is static, so it outlives a layer;
// addBallInGameLayer sets it again for each new ball.
float CMGameLayer::previousX = 0;

namespace {

// onEnter registers both host selectors under this name and onExit removes them by it, so the two
// must keep using the same one.
constexpr const char* kSelectorGroup = "CMGameLayer";
constexpr const char* kIdleTimerKey = "setWaitingTimeForTouchMove";
// Both are fractions of the visible size: on a 1000 by 600 screen the ball starts at (230, 660),
// above the top edge, and drops onto the first ramp.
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

// Single-play runs started in the process: a single-play run's number in its seed, where a race
// has its game id.
std::int64_t singlePlayRuns = 0;

// The start a playback gives the next run, and who hears of finished replays.
std::optional<Replay::Header> presetRun;
// Kept for the process, not for a layer; while it is empty, finished replays are only put on the
// shelf.
std::function<void(const Replay&)> finishedReplayListener;

const char* const kSpriteSheets[] = {
    "ShieldAnimation", "gamePlaySpritesheet", "ParticleEffect", "floatingBomb",  "bombExplosion",
    "Rocket",          "rocketExplosion",     "windAnim",       "asteroidBlast", "asteroidTrail"};
// Unlike the list above, this one names Ball, because onEnter loads that sheet separately.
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
    // The four weights add up to 1: at t = 0 only p0 counts, and at t = 0.5 they are 1/8, 3/8, 3/8
    // and 1/8.
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

// The direction of a segment in whole degrees, folded to 0..180 as the straight test wants.
int wholeDegrees(engine::Vec2 from, engine::Vec2 to) {
    // atan2 gives -180 to 180 degrees; truncation goes toward zero and abs drops the sign, so 30.9
    // gives 30 and -45.9 gives 45.
    const float degrees = engine::radiansToDegrees(std::atan2(to.y - from.y, to.x - from.x));
    return std::abs(static_cast<int>(std::trunc(degrees)));
}

// Takes raw screen points, before the camera offset is added. With a visible width of 1000, x may
// run from -50000 to 50000 inclusive, and y is held to the height in the same way.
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
    // If the layer cannot be made, the caller still gets a scene, but an empty one.
    if (auto* layer = CMGameLayer::create(ballIndex)) scene->addChild(layer);
    return scene;
}

CMGameLayer* CMGameLayer::create(int ballIndex) {
    auto* layer = new CMGameLayer();
    return engine::finishCreate(layer, layer->initWithBallIndex(ballIndex));
}

CMGameLayer::~CMGameLayer() = default;

// Holds for one run: the next startRunRandom uses the header and clears it. A second call before
// that replaces the first.
void CMGameLayer::playNextRunFrom(const Replay::Header& header) {
    presetRun = header;
}

// Writes back the stored values that a run reads while it starts, so it has to run before
// startRecording and addStartOrLivesBox. The best score goes under the current user's id, not the
// recorded player's.
void CMGameLayer::restoreStartOf(const Replay::Header& header) {
    prefs().setInt(PrefKey::kGenerateLife, header.generateLife);
    CMUtility::setNumberOflives(header.livesAtStart);
    CMUtility::setHighScoreScore(header.bestScoreAtStart, User::shared()->getUserID());
    // The game unlocks balls in order, so the set is every ball up to the highest.
    int highest = 0;
    // Ball n sits in bit n - 1, so a mask of binary 0111 gives 3. An empty mask leaves highest at
    // 0.
    for (int ball = 1; ball <= kMaxLevel; ++ball) {
        if ((header.unlockedBalls >> (ball - 1) & 1u) != 0) highest = ball;
    }
    CMUtility::setBallUnlocked(highest, true);
}

// Replaces the listener set before; an empty function turns the notice off.
void CMGameLayer::setFinishedReplayListener(std::function<void(const Replay&)> listener) {
    finishedReplayListener = std::move(listener);
}

void CMGameLayer::startRunRandom() {
    const bool race = CMUtility::gameType == 1;
    // The random part comes from the engine's source, never from an older run's stream still live.
    // A playback draws it too, so the engine's source goes on as it did in the recorded process.
    engine::Random& shared = engine::Random::current();
    // The two draws stand in separate statements to fix their order. Within one expression the
    // operands could be evaluated either way round, and the same source could give a different
    // seed.
    const std::uint64_t high = shared.nextU32();
    // The first draw fills the upper 32 bits and the second the lower: draws of 1 and 2 give
    // 4294967298.
    const std::uint64_t randomPart = high << 32 | shared.nextU32();
    if (presetRun) {
        // Comes before the header is cleared below. In this branch all seed fields come from the
        // header and singlePlayRuns does not advance.
        restoreStartOf(*presetRun);
        runRandom_ = std::make_unique<RunRandom>(RunSeed{.playerId = presetRun->playerId,
                                                         .gameId = presetRun->gameId,
                                                         .raceType = presetRun->raceType,
                                                         .randomPart = presetRun->randomPart});
        presetRun.reset();
        return;
    }
    // The counter is raised before use, so the first unscripted single-play run of the process is
    // number 1. Outside a race the race type is 0.
    runRandom_ = std::make_unique<RunRandom>(RunSeed{
        .playerId = User::shared()->getUserID(),
        .gameId = race ? CMCurrentGameData::shared()->getcurrentGameId() : ++singlePlayRuns,
        .raceType = race ? CMUtility::raceType : 0,
        .randomPart = randomPart,
    });
}

// Takes a snapshot of the start of the run. It has to be called after startRunRandom, whose seed
// it reads, and before anything changes the stored lives, best score or life counter.
Replay::Header CMGameLayer::replayHeader() const {
    Replay::Header header;
    const RunSeed& fields = runRandom_->fields();
    header.playerId = fields.playerId;
    header.ball = run_.ballIndex;
    header.raceType = fields.raceType;
    header.gameId = fields.gameId;
    header.randomPart = fields.randomPart;
    header.seed = runRandom_->seed();
    const auto levelData = engine::Files::ofCurrentContext().readAll(
        CMUtility::getFilePathForLevelData(CMHudLayer::kUnlockTable));
    // When the level data cannot be read, the hash keeps the header's default value.
    if (levelData) header.levelDataHash = Replay::levelDataHashOf(*levelData);
    header.generateLife = prefs().getInt(PrefKey::kGenerateLife, PrefDefault::kGenerateLife);
    header.livesAtStart = CMUtility::getNumberOfLives();
    header.bestScoreAtStart = CMUtility::getHighScoreScore(User::shared()->getUserID());
    header.unlockedBalls = 0;
    // Packs the unlocked balls as restoreStartOf reads them: balls 1, 2 and 3 set bits 0, 1 and 2,
    // which makes 7.
    for (int ball = 1; ball <= kMaxLevel; ++ball) {
        if (CMUtility::getBallUnlocked(ball)) header.unlockedBalls |= 1u << (ball - 1);
    }
    const engine::Size size = CMUtility::getVisibleSize();
    header.visibleWidth = size.width;
    header.visibleHeight = size.height;
    return header;
}

// Leaving recorder_ null is how a run goes unrecorded; noteTouch, finishRecording and onExit each
// test for that.
void CMGameLayer::startRecording() {
    // A run opened with no life left shows the lives box and never plays: nothing to record.
    if (CMUtility::getNumberOfLives() < 1) return;
    recorder_ = std::make_unique<ReplayRecorder>(replayHeader(), ReplayRecorder::stageFrameNow());
}

// Can be called more than once: after the first finish, or without a recorder, it does nothing.
void CMGameLayer::finishRecording() {
    if (!recorder_ || recorder_->finished()) return;
    // A finished race outranks whatever end the recorder has noted.
    const Replay::End end = run_.raceFinished ? Replay::End::raceFinished : recorder_->end();
    recorder_->finish({.score = run_.score, .raceSeconds = run_.raceSeconds, .end = end},
                      ReplayRecorder::stageFrameNow());
    // Absolute, as the shelf lists and writes by plain paths (a --data-dir may be relative).
    std::error_code error;
    const std::filesystem::path data =
        std::filesystem::absolute(engine::Files::ofCurrentContext().writableDir(), error);
    // The replay goes to the shelf before the listener hears of it.
    ReplayShelf((data / ReplayShelf::kFolder).string())
        .keep(recorder_->replay(), engine::Clock::current().nowSeconds());
    if (finishedReplayListener) finishedReplayListener(recorder_->replay());
}

// The order matters at the top: startRunRandom may restore a recorded start, startRecording then
// reads that start, and only later does addStartOrLivesBox change the life counter.
bool CMGameLayer::initWithBallIndex(int index) {
    if (!CMLayer::init()) return false;
    run_.ballIndex = index;
    startRunRandom();
    // Tags keep counting from run to run, so the first ones are noted here. recordRamp subtracts
    // the ramp's, which makes journal numbers relative to this run.
    run_.firstRampTag = CMRampAndDeflectors::upcomingRampTag();
    run_.firstHazardTag = CMAntagonistBaseClass::upcomingTag();
    startRecording();
    CMUtility::ballSelectForGamePlay = index;
    preloadGameSounds();
    loadGamePlaySpritesheets();

    CMUtility::drawnodeColor = engine::Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    CMUtility::radiusForDrawNode = CMCameraLayer::kPlainStrokeHalfWidth;
    run_.level = 1;
    run_.nextUnlockDistance = kFirstUnlockDistance;
    run_.extraSpawnDelay = 0;
    // True from here until onExit sets it back to false.
    prefs().setBool(PrefKey::kGameLayer, true);

    run_.distance = 0;
    run_.score = 0;
    run_.cameraX = run_.cameraY = 0;
    run_.raceSeconds = 0;
    run_.ink = 0;
    run_.nextPoint = 0;
    run_.obstacleHit = run_.frozen = run_.raceFinished = run_.shieldPackPresent = false;
    run_.windReady = true;
    // -1 means that no finger is drawing; onTouchBegan takes a new one only while this is
    // negative.
    run_.activeTouch = -1;

    spline_ = CMCatMullRomSpline::create(this);
    hud_ = CMHudLayer::initWithGameLayer(this);
    if (hud_ != nullptr) addChild(hud_, kHudZ, kHudTag);
    background_ = CMBackground::create(this);
    if (background_ != nullptr) {
        background_->setCameraMask(CMCameraLayer::kWorldCameraFlag);
        addChild(background_, kBackgroundZ, kBackgroundTag);
    }
    // Level 1 is on show, so this asks for the pictures of level 2 ahead of time.
    uploadNextTexture(1);
    // The one child the run cannot do without: a missing HUD or background is tolerated and tested
    // for later, but without the camera layer init fails.
    cameraLayer_ = CMCameraLayer::create(this);
    if (cameraLayer_ == nullptr) return false;
    addChild(cameraLayer_, kCameraLayerZ, kCameraLayerTag);
    addStartOrLivesBox();
    return true;
}

// Takes one of two ways in: with a life left the start screen goes up, and without one a label and
// a one-second timer wait for lives. The life counter moves only in the first case.
void CMGameLayer::addStartOrLivesBox() {
    if (CMUtility::getNumberOfLives() >= 1) {
        // Counts 3, 2, 1, 0, 3, ... over successive runs: the life pack comes in runs at 3 and 0.
        const int generate = prefs().getInt(PrefKey::kGenerateLife, PrefDefault::kGenerateLife);
        prefs().setInt(PrefKey::kGenerateLife, generate < 1 ? PrefDefault::kGenerateLife : generate - 1);
        run_.lives = CMUtility::getNumberOfLives();
        startScreen_ = CMStartScreen::initWithGameLayer(this);
        if (startScreen_ != nullptr) {
            addChild(startScreen_, kStartScreenZ);
            run_.startScreenShown = true;
        }
        return;
    }
    if (hud_ != nullptr) hud_->addTimeLeftLabel();
    schedule([this](float dt) { updateGameLives(dt); }, 1.0f, kLivesTimerKey);
}

void CMGameLayer::onEnter() {
    // The base call has to stay first, since the ramp and the ball added below need bodies in that
    // world.
    CMLayer::onEnter();  // the camera layer makes the world first
    setCharboostVariable("true");
    // Audio is optional here, so the run also works without the service. With the music setting at
    // zero the old music stops and none is started.
    if (auto* audio = engine::Services::current().tryGet<engine::Audio>()) {
        audio->stopMusic();
        if (CMUtility::getMusicValue() != 0.0f) {
            audio->setMusicVolume(0.7f);
            audio->playMusic("gameplay.ogg", true);
        }
    }
    run_.ballDisabled = run_.healthOver = run_.raceClockRunning = false;
    CMUtility::addSpriteSheet("ShieldAnimation");
    CMUtility::addSpriteSheet("Ball");

    const engine::Size size = CMUtility::getVisibleSize();
    // On a 1000 by 600 screen the curve starts at (180, 480), dips, and ends at (350, 264),
    // passing under the ball's start. It is built before the ball is added.
    drawInitialRampBody({0.18f * size.width, 0.8f * size.height}, {0.19f * size.width, 0.3f * size.height},
                        {0.22f * size.width, 0.25f * size.height}, {0.35f * size.width, 0.44f * size.height},
                        kInitialRampSteps);
    addBallInGameLayer({kBallStartX * size.width, kBallStartY * size.height}, kBallStartGravityScale);

    run_.newBallUnlocked = false;
    // The callbacks capture this, so onExit must remove the group before the layer can go away.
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
    // Touches are not swallowed, so listeners after this one can still receive them.
    listener->setSwallowTouches(false);
    // Every touch the layer receives goes into the run's replay as it came, before the layer
    // judges it: a playback that feeds the same touches gets the same judgements.
    listener->onTouchBegan = [this](engine::Touch* touch, engine::TouchEvent* event) {
        noteTouch(Replay::EventKind::touchBegan, touch);
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::TouchEvent* event) {
        noteTouch(Replay::EventKind::touchMoved, touch);
        onTouchMoved(touch, event);
    };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::TouchEvent* event) {
        noteTouch(Replay::EventKind::touchEnded, touch);
        onTouchEnded(touch, event);
    };
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::TouchEvent*) {
        noteTouch(Replay::EventKind::touchCancelled, touch);
    };
    engine::TouchDispatcher::current().addEventListenerWithFixedPriority(listener, 1);
    // Kept so that onExit can take the same listener out of the dispatcher, as its callbacks
    // capture this.
    touchListener_ = listener;
}

// Stores the location in screen points, without the camera offset, and also for touches
// onTouchBegan goes on to refuse. The frame number lets a playback deliver the touch at the same
// moment.
void CMGameLayer::noteTouch(Replay::EventKind kind, const engine::Touch* touch) {
    if (!recorder_ || touch == nullptr) return;
    const engine::Vec2 at = touch->getLocation();
    recorder_->record(ReplayRecorder::stageFrameNow(), kind, touch->getId(), at.x, at.y);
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
    // Left through the pause menu: the run is over without a game over.
    if (recorder_ && recorder_->end() == Replay::End::quit) finishRecording();
    // Comes after the finish above, which still needs the recorder. From here on noteTouch does
    // nothing.
    recorder_.reset();
    CMLayer::onExit();  // the camera layer destroys the world
    hazardTable_.clear();
    packTable_.clear();
    rampTable_.clear();
    ball_.reset();
    spline_.reset();
    removeAllChildren();
    runRandom_.reset();  // the run is over: the game's helpers draw from the engine's source again
    // These are plain pointers to nodes that the layer owned as children or grandchildren. With
    // the children removed they could dangle, and other methods take null to mean absent.
    cameraLayer_ = nullptr;
    hud_ = nullptr;
    background_ = nullptr;
    startScreen_ = nullptr;
    pauseLayer_ = nullptr;
    ballEffect_ = nullptr;
    // The scheduler is shared with the rest of the app, so a scale set during the run must not
    // carry over to the next screen.
    scheduler().setTimeScale(1.0f);
}

// ---- The ball and the first ramp --------------------------------------------------------------

void CMGameLayer::drawInitialRampBody(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3,
                                      int steps) {
    // One more than the steps: ten steps give points at t = 0, 0.1 and so on to 0.9, and then p3
    // itself, added directly so that the end is exact.
    PointArray* points = keepPointArray(PointArray::create(static_cast<std::size_t>(steps) + 1));
    for (int i = 0; i < steps; ++i) {
        points->addControlPoint(bezier(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(steps)));
    }
    points->addControlPoint(p3);
    // The ramp must be in rampTable_ before the next call, which hands the points to the ramps it
    // finds there. Mode 0 keeps the points unsmoothed.
    createRampsAndDeflectors(0, false);
    autoCorrectFeatureImplementation(points, 0);
}

void CMGameLayer::addBallInGameLayer(engine::Vec2 position, int gravityScale) {
    ball_ = CMBallClass::create(this, "", position, 1, gravityScale);
    // Without a body there is no shield, no trail point and no effects, and previousX keeps its
    // old value.
    if (!ball_ || ball_->getBody() == nullptr) return;
    // Makes the first distance step start from this ball's place, not from where the last run's
    // ball ended.
    previousX = ball_->getBody()->GetPosition().x;
    CMUserData* sprite = ball_->getSprite();
    // Children are placed in the sprite's own space, so its centre is half its content size,
    // wherever the ball is in the world.
    const engine::Vec2 centre{sprite->getContentSize().width / 2.0f, sprite->getContentSize().height / 2.0f};
    if (auto* shield = engine::Sprite::createWithSpriteFrameName("BallShield.png")) {
        shield->setPosition(centre);
        shield->setVisible(false);
        shield->setCameraMask(CMCameraLayer::kWorldCameraFlag);
        sprite->addChild(shield, 0, kShieldSpriteTag);
    }
    cameraLayer_->setBallTrailPoint(sprite->getPosition());
    addBallEffects();
}

void CMGameLayer::addBallEffects() {
    CMUserData* sprite = ball_->getSprite();
    const engine::Vec2 centre{sprite->getContentSize().width / 2.0f, sprite->getContentSize().height / 2.0f};
    // The effect is a child of the ball sprite and moves with it. The trail is a child of the
    // layer and so takes the sprite's position instead of its centre.
    if (run_.ballIndex == 9) {
        if (auto* effect = engine::Sprite::createWithSpriteFrameName("ElectricBallEffect_0.png")) {
            effect->setPosition(centre);
            effect->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            sprite->addChild(effect, kBallEffectZ, kElectricEffectTag);
            CMUtility::playAnimation("ElectricBallEffect_", 11, 0.02f, effect, true, 0);
        }
        if (auto* trail = engine::Sprite::createWithSpriteFrameName("ElectricTrail_0.png")) {
            trail->setPosition(sprite->getPosition());
            // Anchored at the middle of its right edge, the trail stretches to the left of the
            // ball.
            trail->setAnchorPoint({1.0f, 0.5f});
            trail->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            addChild(trail, kBallEffectZ, kElectricTrailTag);
            CMUtility::playAnimation("ElectricTrail_", 15, 0.01f, trail, true, 0);
        }
    }
    if (run_.ballIndex == 10) {
        if (auto* core = engine::Sprite::createWithSpriteFrameName("SunInnerImage.png")) {
            core->setPosition(centre);
            core->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            sprite->addChild(core, kBallEffectZ, kSunCoreTag);
        }
    }
    // Ball 10 gets this as well as its core sprite, while balls 1, 2 and 9 get no particles. Ball
    // 5 loads Ball5ParticleEffect.plist; the longest name, for ball 10, has 26 characters and fits
    // the buffer.
    if ((run_.ballIndex >= 3 && run_.ballIndex <= 8) || run_.ballIndex == 10) {
        char file[48];
        std::snprintf(file, sizeof file, "Ball%dParticleEffect.plist", run_.ballIndex);
        ballEffect_ = CMUtility::playParticleEffect(file, -1.0f, sprite->getPosition());
        if (ballEffect_ != nullptr) {
            ballEffect_->setCameraMask(CMCameraLayer::kWorldCameraFlag);
            addChild(ballEffect_, kBallEffectZ);
        }
    }
}

// ---- The frame ----------------------------------------------------------------------------------

void CMGameLayer::initilatizeGameComponents() {
    // Play starts here: the start screen goes, time runs at normal speed, the camera layer begins
    // to tick, and the race clock starts only in a race.
    if (run_.startScreenShown && startScreen_ != nullptr) {
        startScreen_->removeFromParent();
        startScreen_ = nullptr;
        run_.startScreenShown = false;
    }
    scheduler().setTimeScale(1.0f);
    if (cameraLayer_ != nullptr) cameraLayer_->scheduleTick();
    if (CMUtility::gameType == 1) run_.raceClockRunning = true;
}

void CMGameLayer::calculateDistance(PointArray* piece) {
    if (piece == nullptr) return;
    // onTouchMoved passes just the newest piece of the stroke, so each stretch adds its ink once.
    run_.ink += RunRules::inkOf(piece->points());
}

void CMGameLayer::calculateDistanceTravelledByBall(b2Body* body) {
    if (body == nullptr) return;
    const float x = body->GetPosition().x;
    // Passes on the change in x since the last call: from 3.0 to 3.5 that is 0.5, and a ball
    // rolling back gives a negative step.
    RunRules::advance(run_, x - previousX);
    if (hud_ != nullptr) hud_->updateScoreLabel(run_.score);
    previousX = x;
}

// ---- Stroke capture -----------------------------------------------------------------------------

bool CMGameLayer::onTouchBegan(engine::Touch* touch, engine::TouchEvent*) {
    // One finger draws at a time; a second one is refused until the first stroke has ended.
    if (run_.activeTouch >= 0) return false;
    run_.activeTouch = touch->getId();
    // The id was claimed just above, so a refusal must give it back, or no later touch could start
    // a stroke.
    if (run_.frozen || !ball_ || !ball_->touched || run_.startScreenShown) {
        run_.activeTouch = -1;
        return false;
    }
    if (ball_->firstTouch) {
        ball_->firstTouch = false;
        if (b2Body* body = ball_->getBody()) {
            // The velocity is read, changed in y and written back, so the ball keeps its sideways
            // speed.
            b2Vec2 velocity = body->GetLinearVelocity();
            velocity.y -= kFirstTouchNudge;
            body->SetLinearVelocity(velocity);
        }
    }
    run_.obstacleHit = run_.strokeDone = run_.strokeBlocked = false;
    // Retires the ramps of the stroke before, while the new stroke has none yet.
    addCreatedBodiesInDeletionArray();
    // The arrays of the strokes before are done with (their ramps hold copies of the points), so
    // the keep list holds one stroke's arrays, not every stroke's of a run that may last hours.
    keptPointArrays_.clear();
    rawPoints_ = PointArray::create(kMaxStrokePoints);
    schedule([this](float dt) { setWaitingTimeForTouchMove(dt); }, kIdleTimerInterval, kIdleTimerKey);
    return true;
}

void CMGameLayer::onTouchMoved(engine::Touch* touch, engine::TouchEvent*) {
    // Kept for the idle timer, which has no touch of its own to end the stroke with.
    lastTouch_ = touch;
    const bool ballStuck = ball_ && ball_->stuck;
    // Skips moves of other fingers, strokes that hit an obstacle, and the first move after the
    // ball gets stuck. That last case marks the stroke as blocked, and later moves then stop at
    // the next test.
    if (touch->getId() != run_.activeTouch || (ballStuck && !run_.strokeBlocked) || run_.obstacleHit) {
        if (ballStuck) {
            run_.strokeBlocked = true;
            processedPoints_ = rawPoints_;
        }
        return;
    }
    // The limit stops a stroke at kMaxStrokePoints points; further moves add nothing.
    if (run_.strokeBlocked || !rawPoints_ || run_.frozen || rawPoints_->count() > kMaxStrokePoints - 1 ||
        run_.strokeDone)
        return;
    if (!isUsableTouchPoint(touch->getLocation())) return;
    // Turns a screen point into a world point: a touch at (300, 200) with the camera at (1000, 0)
    // becomes (1300, 200).
    rawPoints_->addControlPoint(touch->getLocation() + engine::Vec2{run_.cameraX, run_.cameraY});

    schedule([this](float dt) { setWaitingTimeForTouchMove(dt); }, kIdleTimerInterval, kIdleTimerKey);
    // Each accepted move starts the count afresh, so only a resting finger lets the timer reach
    // its first tick.
    run_.idleTicks = 0;
    // The stroke's ramp is made once, on its first point; later moves only give it new points.
    if (rawPoints_->count() == 1) createRampsAndDeflectors(0, false);

    // A piece starts at the last point of the piece before, so that the two join. The second move
    // sends points 0 and 1, the third sends points 1 and 2.
    PointArray* piece =
        keepPointArray(PointArray::create(rawPoints_->count() - static_cast<std::size_t>(run_.nextPoint)));
    for (std::size_t i = static_cast<std::size_t>(run_.nextPoint); i < rawPoints_->count(); ++i) {
        piece->addControlPoint(rawPoints_->points()[i]);
    }
    run_.nextPoint = static_cast<int>(rawPoints_->count()) - 1;
    autoCorrectFeatureImplementation(piece, 2);
    calculateDistance(piece);
}

void CMGameLayer::onTouchEnded(engine::Touch* touch, engine::TouchEvent*) {
    // Also drops the real lift-off after the idle timer has ended the stroke, because activeTouch
    // is -1 by then.
    if (touch == nullptr || touch->getId() != run_.activeTouch) return;
    run_.activeTouch = -1;
    stopIdleTimer();
    run_.nextPoint = 0;
    if (!rawPoints_ || run_.frozen || run_.strokeDone) return;
    const int count = static_cast<int>(rawPoints_->count());
    // A single point has no segment to smooth; full, blocked or interrupted strokes are not
    // rebuilt either.
    if (count <= 1 || count > kMaxStrokePoints - 1 || run_.strokeBlocked || run_.obstacleHit) {
        rawPoints_ = nullptr;  // the ramp built while moving stays as it is
        return;
    }
    finishStroke(touch->getLocation());
}

void CMGameLayer::finishStroke(engine::Vec2 liftOff) {
    // Set first, so that further moves and a second end leave this stroke alone.
    run_.strokeDone = true;
    if (isUsableTouchPoint(liftOff))
        rawPoints_->addControlPoint(liftOff + engine::Vec2{run_.cameraX, run_.cameraY});
    // Marks the ramp drawn while moving for removal; the next call replaces it with one built from
    // the whole stroke.
    addCreatedBodiesInDeletionArray();
    autoCorrectFeatureImplementation(rawPoints_.get(), 1);
}

// Ends the stroke as if the finger had been lifted where it last moved, once a full interval
// passes without an accepted move. With fewer than two points it only stops the timer, and the
// next accepted move schedules it again.
void CMGameLayer::setWaitingTimeForTouchMove(float) {
    ++run_.idleTicks;
    if (run_.idleTicks != 1) return;
    stopIdleTimer();
    if (rawPoints_ && rawPoints_->count() >= 2 && lastTouch_) onTouchEnded(lastTouch_.get(), nullptr);
}

void CMGameLayer::stopIdleTimer() {
    unschedule(kIdleTimerKey);
}

// ---- Smoothing and placing the stroke -----------------------------------------------------------

void CMGameLayer::autoCorrectFeatureImplementation(PointArray* points, int mode) {
    if (points == nullptr) return;
    PointArray* result = points;
    // Mode 0 takes the points as they are, mode 2 smooths a piece during the stroke, and mode 1
    // smooths the whole stroke and makes its final ramp. Points are thinned first, so the curve
    // runs through fewer of them.
    if ((mode == 1 || mode == 2) && spline_) {
        PointArray* simplified = spline_->simplifyLang(5, 10, points);
        result = spline_->getAllPoints(5, simplified);
        if (mode == 1) {
            // The test matters because the count is unsigned: on an empty curve, count minus one
            // would wrap to a huge index.
            if (result->count() > 0) result->removeControlPointAtIndex(result->count() - 1);
            const auto& curve = result->points();
            if (curve.size() >= 3) {
                // The stroke is straight when every segment has the first one's whole degree:
                // 30.2, 30.9 and 30.5 all give 30 and pass, while 30.9 followed by 31.1 does not.
                const int first = wholeDegrees(curve[0], curve[1]);
                bool allEqual = true;
                for (std::size_t i = 2; i < curve.size() && allEqual; ++i) {
                    allEqual = wholeDegrees(curve[i - 1], curve[i]) == first;
                }
                run_.straight = allEqual;
            }
            // Has to come before the loop below, so that the new ramp is in the table and receives
            // the curve.
            createRampsAndDeflectors(0, run_.straight);
        }
    }
    processedPoints_ = result;
    // Draws the curve and builds the collision chain from the same points, so what the player sees
    // is what the ball rolls on.
    for (auto& [key, ramp] : rampTable_) {
        ramp->drawNode(result, CMUtility::drawnodeColor);
        ramp->createChainShape(ramp->getBody(), result);
    }
}

void CMGameLayer::createRampsAndDeflectors(float x, bool straightRamp) {
    CMRampAndDeflectors* ramp = CMRampAndDeflectors::create(this, x, straightRamp);
    // A ramp that could not be made, or has no user data to take a tag from, never enters the
    // table, so code walking the table can use its user data.
    if (ramp == nullptr || ramp->getRampUserData() == nullptr) return;
    const int tag = ramp->getRampUserData()->getTag();
    rampTable_[rampTableKey(tag)] = ramp;
    recordRamp("made", tag, straightRamp);
}

// Ramps are normally marked for deletion at once. With the ball stuck, a live ramp first blinks
// for kBlinkSeconds; if this is called again meanwhile, it is already blinking and is marked
// straight away.
void CMGameLayer::addCreatedBodiesInDeletionArray() {
    const bool ballStuck = ball_ && ball_->stuck;
    for (auto& [key, entry] : rampTable_) {
        CMRampAndDeflectors* ramp = entry.get();
        if (!ballStuck || ramp->getState() == CMRampAndDeflectors::kStateBlinking) {
            stopAllActions();  // cancels pending delayed deletions
            ramp->getRampUserData()->setReadyForDeletion(true);
        } else if (ramp->getState() == CMRampAndDeflectors::kStateLive) {
            ramp->setState(CMRampAndDeflectors::kStateBlinking);
            // The held reference is copied into the callbacks, so the ramp stays alive until the
            // sequence is done, even if the table lets go of it.
            HeldRef<CMRampAndDeflectors> held(ramp);
            runAction(engine::Sequence::create(
                {engine::CallFunc::create([held] { held->blinkRampBeforeDeletion(held.get()); }),
                 engine::DelayTime::create(CMRampAndDeflectors::kBlinkSeconds),
                 engine::CallFunc::create(
                     [held] { held->setReadyForDeletionTrueForRampsAndDefelectors(held.get()); })}));
        }
    }
}

// With a first tag of 57, the ramp tagged 58 is journalled as 1, so equal runs give equal entries
// whatever was played before. Without a journal nothing happens.
void CMGameLayer::recordRamp(const char* action, int tag, bool straightRamp) {
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        journal->record("ramp",
                        {{"action", action}, {"tag", tag - run_.firstRampTag}, {"straight", straightRamp}});
    }
}

void CMGameLayer::rampRetired(CMRampAndDeflectors* ramp) {
    if (ramp != nullptr) recordRamp("retired", ramp->getRampTag(), ramp->isStraight());
}

// ---- Level change -------------------------------------------------------------------------------

void CMGameLayer::changeNewBackground() {
    // The HUD is tested first, as it supplies the score needed for the next level; most calls end
    // here with no level reached.
    if (hud_ == nullptr || !RunRules::levelUp(run_, hud_->getNextLevelScore())) return;
    hud_->getUnlockDistanceForNextBall();
    if (!CMUtility::getBallUnlocked(run_.level)) run_.newBallUnlocked = true;
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        journal->record("level", {{"level", run_.level}});
    }
    if (background_ == nullptr) return;
    // Copied by value, because run_.level could change before the delayed texture switch runs.
    const int newLevel = run_.level;
    // The fade down starts at once and lasts 0.4 s. The pictures change at about 0.3 s, while the
    // tiles are dim, and the fade back to full opacity starts at about 0.5 s, when the first has
    // ended.
    background_->runAction(engine::Sequence::create(
        {engine::CallFunc::create([this] { fadeImage(100); }), engine::DelayTime::create(0.3f),
         engine::CallFunc::create([this, newLevel] { changeTexture(newLevel); }),
         engine::DelayTime::create(0.2f), engine::CallFunc::create([this] { fadeImage(255); })}));
}

void CMGameLayer::fadeImage(int opacity) {
    if (background_ == nullptr) return;
    for (int i = 0; i < CMBackground::kTileCount; ++i) {
        if (engine::Sprite* tile = background_->tile(i)) {
            tile->runAction(engine::FadeTo::create(0.4f, static_cast<std::uint8_t>(opacity)));
        }
    }
}

void CMGameLayer::changeTexture(int newLevel) {
    if (background_ != nullptr) {
        auto& cache = engine::TextureCache::current();
        for (int i = 0; i < CMBackground::kTileCount; ++i) {
            engine::Sprite* tile = background_->tile(i);
            if (tile == nullptr) continue;
            // Tiles 0 and 1 show the ground and the rest show the sky.
            const std::string picture =
                i < 2 ? CMBackground::groundPicture(newLevel) : CMBackground::skyPicture(newLevel);
            // If a picture cannot be loaded, the tile keeps the one it has.
            if (engine::Texture* texture = cache.addImage(picture)) tile->setTexture(texture);
        }
        for (int i = 0; i < 2; ++i) {
            engine::Sprite* strip = background_->spikesStrip(i);
            if (strip == nullptr) continue;
            if (engine::Texture* texture = cache.addImage(CMBackground::spikesPicture(newLevel))) {
                strip->setTexture(texture);
            }
        }
    }
    if (hud_ != nullptr) hud_->setPercentage(100.0f);
    run_.extraSpawnDelay = kLevelChangeSpawnDelay;
    // Level by level, each switch asks for the pictures of the next one.
    uploadNextTexture(newLevel);
}

void CMGameLayer::uploadNextTexture(int currentLevel) {
    // The last level has no successor, so there is nothing to fetch.
    if (currentLevel > kMaxLevel - 1) return;
    const int next = CMBackground::pictureNumber(currentLevel + 1);
    auto& cache = engine::TextureCache::current();
    for (const std::string& picture : {CMBackground::groundPicture(next), CMBackground::skyPicture(next),
                                       CMBackground::spikesPicture(next)}) {
        // The callback is empty because the load only fills the cache; changeTexture asks for the
        // pictures by name when they are needed.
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
    // Loading and unloading walk the same list, so a sound added there is covered by both.
    for (const char* sound : kGameSounds) CMUtility::preloadEffect(sound);
}

void CMGameLayer::unloadGameSounds() {
    for (const char* sound : kGameSounds) CMUtility::unloadEffect(sound);
}

void CMGameLayer::loadGamePlaySpritesheets() {
    // Depends on run_.ballIndex, which init sets before calling this. The unload below tests the
    // same number, and the two must stay alike.
    if (run_.ballIndex == 9) CMUtility::addSpriteSheet("ElectricTrailEffect");
    for (const char* sheet : kSpriteSheets) CMUtility::addSpriteSheet(sheet);
}

void CMGameLayer::unloadGamePlaySpritesheets() {
    if (run_.ballIndex == 9) CMUtility::removeSpriteSheet("ElectricTrailEffect");
    for (const char* sheet : kUnloadedSheets) CMUtility::removeSpriteSheet(sheet);
}

// The flag travels to the host as the text true or false, not as a boolean.
void CMGameLayer::setCharboostVariable(const std::string& value) {
    engine::Value params = engine::Value::object();
    params.set("shouldDisplayChartboost", value);
    CMHostBridge::sendMessageWithParams("setChartBoostVariable", params);
}

// Holds on to arrays that the stroke code passes around as plain pointers. onTouchBegan empties
// the list, so a pointer returned here must not be used past the next accepted touch. Null passes
// through and is not stored.
PointArray* CMGameLayer::keepPointArray(PointArray* array) {
    if (array != nullptr) keptPointArrays_.emplace_back(array);
    return array;
}

// ---- The run as its overlays see it -------------------------------------------------------------

CMBallClass* CMGameLayer::ball() const {
    return ball_.get();
}

CMCatMullRomSpline* CMGameLayer::spline() const {
    return spline_.get();
}

engine::Node* CMGameLayer::ballSprite() {
    // Null before onEnter has made the ball and again after onExit, so callers have to test it.
    return ball_ ? ball_->getSprite() : nullptr;
}

void CMGameLayer::startScreenLeft(engine::Node* screen) {
    run_.startScreenShown = false;
    // The pointer is cleared only if it still names the screen that left, so a late call cannot
    // drop a newer one. The flag goes down either way.
    if (startScreen_ == screen) startScreen_ = nullptr;
}

void CMGameLayer::dismissStartScreen() {
    // A second call, or one after the screen has left by itself, does nothing.
    if (!run_.startScreenShown) return;
    run_.startScreenShown = false;
    if (startScreen_ != nullptr) startScreen_->removeFromParent();
    startScreen_ = nullptr;
}

void CMGameLayer::pauseLayerLeft(engine::Node* layer) {
    // As with the start screen, only the layer now on record is forgotten.
    if (pauseLayer_ == layer) pauseLayer_ = nullptr;
}

// The end of a run, the pause entry, the race clock and respawn, and the saving of a ball
// unlocked during the run.
//
// Every end of a run comes through addGameOverScreen, and only once: the first call freezes the run
// and later calls (two deaths in one step, an empty bar as the ball hits the spikes) find it frozen.
// A ball unlocked in the run is saved on the server first; the run goes on while the host answers
// "checkNetwork", then every schedule stops for the request, the no-network alert or the give-up.
// The ball counts as unlocked on the device only once the server has confirmed request 12.
//
// In a race the end of a life is not the end of the run: the ball respawns with a full bar and no
// hazards for 420 frames, and only crossing the finish line ends the race.

#include <box2d/box2d.h>

#include <string>

#include "base/CMCustomAlertView.h"
#include "base/MenuKit.h"
#include "engine/core/action.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/preferences.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMBackground.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "online/ServerListener.h"
#include "overlays/CMGameOverLayer.h"
#include "overlays/CMHudLayer.h"
#include "overlays/CMPauseLayer.h"
#include "overlays/CMStartScreen.h"
#include "replay/ReplayRecorder.h"
#include "run/RunRules.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/User.h"

namespace {

constexpr const char* kHostGroup = "CMGameLayer";
constexpr const char* kProgressTimerGameOver = "gameOverDueToProgressTimer";
constexpr const char* kNoConnectionTitle = "No Internet Connection";
constexpr const char* kSaveUnlockMessage = "Connect to network to save your new Achivement";
constexpr int kRetryButton = CMCustomAlertView::kFirstButtonTag;
constexpr int kGiveUpButton = CMCustomAlertView::kSecondButtonTag;
constexpr float kHealthOverDelay = 2.0f;
constexpr float kRespawnBlinkSeconds = 1.0f;
constexpr int kRespawnBlinks = 4;
/// The respawned ball is lifted to at least this fraction of the visible height.
constexpr float kRespawnHeight = 0.73f;

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

bool hasBallEffects(int ballIndex) {
    return ballIndex >= 3 && ballIndex <= 10;
}

// Every timer of the run stops: the game layer's own, the background's and the camera layer's tick.
void stopAllSchedules(CMGameLayer& layer) {
    layer.unscheduleAllCallbacks();
    if (layer.background() != nullptr) layer.background()->unscheduleAllCallBacks();
    if (layer.cameraLayer() != nullptr) layer.cameraLayer()->unscheduleAllCallBacks();
}

// A lost life in a race that is not finished: the hazards go, the tick stops, whatever held the
// ball lets go of it, and the ball comes back (at once after a boomerang strike, which has already
// shown its own end).
void respawnBall(CMGameLayer& layer) {
    layer.runState().frozen = true;
    layer.removeAllObject(&layer);
    layer.unschudeleTickMethod(&layer);
    if (!layer.ball()) return;
    layer.ball()->releaseForRespawn();
    engine::Sprite* sprite = layer.ball()->getSprite();
    if (layer.ball()->struckByBoomerang) {
        layer.restartGame(sprite);
        return;
    }
    CMGameLayer* target = &layer;
    sprite->runAction(engine::Sequence::create(
        {engine::Blink::create(kRespawnBlinkSeconds, kRespawnBlinks),
         engine::CallFuncN::create([target](engine::Node* node) { target->restartGame(node); })}));
}

// The rating prompt follows the unlocks made with the even balls 2 to 8 in single play.
bool asksForRating(int ballIndex) {
    return CMUtility::gameType == 0 &&
           (ballIndex == 2 || ballIndex == 4 || ballIndex == 6 || ballIndex == 8) &&
           !prefs().getBool("DontRate", false);
}

}  // namespace

// ---- The end of a run ---------------------------------------------------------------------------

void CMGameLayer::addGameOverScreen(GameOverType type, bool flag) {
    if (run_.frozen) return;
    if (hasBallEffects(run_.ballIndex) && ball_) ball_->setEffectsVisible(false);
    if (!run_.newBallUnlocked) {
        addGameOverLayerAfterBallUnlocked(type, flag);
        return;
    }
    if (asksForRating(run_.ballIndex)) {
        prefs().setInt("ratingScreenDisplay", prefs().getInt("ratingScreenDisplay", 5) - 1);
        CMHostBridge::sendMessageWithParams(
            "rateIt", engine::Value::object()
                          .set("AlertViewTitle", "Like Playing Tumblix Vortan?")
                          .set("AlertViewMessage",
                               "If you enjoy playing Tumblix Vortan, please take a moment to "
                               "rate the game. Thank you for your support!"));
    }
    run_.newBallUnlocked = false;
    CMHostBridge::sendMessageWithParams("checkNetwork");
}

void CMGameLayer::callForNetworkStatus(engine::Node*, const engine::Value& params) {
    const bool connected = params["Connection"].asString() == "true";
    ReplayRecorder::note(Replay::EventKind::network, connected ? 1 : 0);
    stopAllSchedules(*this);
    if (!connected) {
        CMUtility::showCustomAlertWithTwoButton(kNoConnectionTitle, kSaveUnlockMessage, this);
        return;
    }
    run_.serverRequest = kRequestUnlockBall;
    CMUtility::addWatingScreen(this);
    ServerListener* listener = ServerListener::getInstance();
    listener->setServerDelegate(this);
    listener->reteriveDataFromServerForGame(std::to_string(User::shared()->getUserID()), "", "", "", "", "",
                                            "", "", std::to_string(run_.level), kRequestUnlockBall);
}

void CMGameLayer::callBackToMainLayer(engine::Node*, const engine::Value& params) {
    const int button = static_cast<int>(params["buttonPressedInfo"].asInt());
    ReplayRecorder::note(Replay::EventKind::tap, button);
    if (button == kRetryButton) {
        CMHostBridge::sendMessageWithParams("checkNetwork");
    } else if (button == kGiveUpButton) {
        addGameOverLayerAfterBallUnlocked(kGameOverTypeDefault, false);
    }
}

void CMGameLayer::serverResponseComplete(int kind) {
    ReplayRecorder::note(Replay::EventKind::answerOk, kind);
    CMUtility::removeWatingScreen(this);
    if (kind != kRequestUnlockBall) return;
    CMUtility::setBallUnlocked(run_.level, true);
    addPauseLayer(kPausedPopUpBallUnlocked);
}

void CMGameLayer::serverListenerResponseFaliure(int kind) {
    ReplayRecorder::note(Replay::EventKind::answerFailed, kind);
    CMUtility::removeWatingScreen(this);
    const std::string title = MenuKit::failureTitle("Alert!", kNoConnectionTitle, kSaveUnlockMessage);
    if (kind == kRequestUnlockBall) {
        CMUtility::showCustomAlertWithTwoButton(title, CMUtility::getMessageForMessageScreen(), this);
    } else {
        addGameOverScreen(kGameOverTypeDefault, false);
    }
}

void CMGameLayer::addGameOverLayerAfterBallUnlocked(GameOverType type, bool flag) {
    if (CMUtility::gameType == 1 && !run_.raceFinished) {
        respawnBall(*this);
        return;
    }
    addCreatedBodiesInDeletionArray();
    removeAllObject(this);
    stopAllSchedules(*this);
    run_.frozen = true;
    addCreatedBodiesInDeletionArray();
    CMHostBridge::removeSelectorGroup(kHostGroup);
    // The game over takes the server's answers from here on.
    MenuKit::leaveServer(this);
    if (run_.healthOver) {
        run_.healthOver = false;
        scheduleOnce([this, flag, type](float) { gameOverDueToProgressTimer(this, flag, type); },
                     kHealthOverDelay, kProgressTimerGameOver);
        return;
    }
    gameOverDueToProgressTimer(this, flag, type);
}

void CMGameLayer::gameOverDueToProgressTimer(engine::Node*, bool flag, GameOverType type) {
    finishRecording();
    if (CMGameOverLayer* gameOver = CMGameOverLayer::initWithGameLayer(this, type, flag)) {
        addChild(gameOver, kOverlayZ);
    }
}

void CMGameLayer::removeAllObject(engine::Node*) {
    for (auto& [key, hazard] : hazardTable_) {
        if (CMUserData* sprite = hazard->getSprite()) {
            sprite->stopAllActions();
            sprite->setReadyForDeletion(true);
        }
    }
    hazardTable_.clear();
}

// ---- Races -----------------------------------------------------------------------------------------

void CMGameLayer::unschudeleTickMethod(engine::Node*) {
    run_.extraSpawnDelay = kRespawnSpawnDelay;
    if (cameraLayer_ != nullptr) cameraLayer_->unscheduleAllCallBacks();
}

void CMGameLayer::restartGame(engine::Node*) {
    if (cameraLayer_ != nullptr) cameraLayer_->scheduleTick();
    addCreatedBodiesInDeletionArray();
    if (hud_ != nullptr) hud_->setPercentage(100.0f);
    if (!ball_) return;
    engine::Sprite* sprite = ball_->getSprite();
    sprite->setVisible(true);
    sprite->setScale(1.0f);
    if (b2Body* body = ball_->getBody()) {
        body->SetType(b2_staticBody);
        const float lowest = kRespawnHeight * CMUtility::getVisibleSize().height;
        if (sprite->getPositionY() <= lowest) {
            body->SetTransform(b2Vec2(body->GetPosition().x, lowest / CMCameraLayer::kPointsPerMetre),
                               body->GetAngle());
            sprite->setPositionY(lowest);
        }
    }
    sprite->runAction(engine::Sequence::create(
        {engine::Blink::create(kRespawnBlinkSeconds, kRespawnBlinks),
         engine::CallFuncN::create([this](engine::Node* node) { resumeBody(node); })}));
}

void CMGameLayer::resumeBody(engine::Node*) {
    if (ball_) {
        if (b2Body* body = ball_->getBody()) {
            if (b2Fixture* fixture = body->GetFixtureList()) fixture->SetSensor(false);
            body->SetType(b2_dynamicBody);
            body->SetEnabled(true);
            body->SetAwake(true);
        }
        ball_->struckByBoomerang = false;
        ball_->getSprite()->setVisible(true);
    }
    run_.ballDisabled = false;
    run_.frozen = false;
    if (hasBallEffects(run_.ballIndex) && ball_) ball_->setEffectsVisible(true);
}

void CMGameLayer::startTimerForMultiplayer() {
    run_.raceSeconds += 1;
    if (hud_ != nullptr) hud_->updateRaceClock(run_.raceSeconds);
    if (cameraLayer_ != nullptr && RunRules::clockChecksFinish(run_.score, cameraLayer_->raceDistance))
        checkRaceFinish();
}

bool CMGameLayer::checkRaceFinish() {
    if (run_.raceFinished || !ball_ || background_ == nullptr) return false;
    engine::Sprite* line = background_->finishLine();
    if (line == nullptr) return false;
    const float ballX = ball_->getSprite()->getPositionX();
    if (!RunRules::reachedFinishLine(ballX, line->getPositionX(), line->getContentSize().width)) return false;
    run_.raceFinished = true;
    run_.raceClockRunning = false;
    addGameOverScreen(kGameOverTypeDefault, false);
    return true;
}

// ---- Pause and the lives box -------------------------------------------------------------------------

void CMGameLayer::addPauseLayer(PausedPopUpType type) {
    if (run_.frozen) return;
    if (auto* audio = engine::Services::current().tryGet<engine::Audio>()) audio->pauseMusic();
    if (cameraLayer_ != nullptr) cameraLayer_->unscheduleAllCallBacks();
    run_.frozen = true;
    engine::Scheduler::current().setTimeScale(CMStartScreen::kRealSecond);
    pauseLayer_ = CMPauseLayer::initWithGameLayer(this, type);
    if (pauseLayer_ != nullptr) {
        addChild(pauseLayer_, kOverlayZ);
        return;
    }
    // Without its art there is no layer to close again: the run is not left frozen for good.
    run_.frozen = false;
    if (type == kPausedPopUpBallUnlocked) {
        engine::Scheduler::current().setTimeScale(1.0f);
        addGameOverLayerAfterBallUnlocked(kGameOverTypeDefault, false);
    } else {
        initilatizeGameComponents();
    }
}

void CMGameLayer::updateGameLives(float) {
    const LivesState before = LivesClock::load();
    LivesState after = before;
    const NoLivesTick tick = LivesClock::noLivesTick(after, LivesClock::now());
    LivesClock::save(before, after);
    if (tick.refreshTimer && hud_ != nullptr) hud_->updateTimerLabel(tick.minutes, tick.seconds);
    if (tick.stop) unschedule(kLivesTimerKey);
}

/*
 * Brings the game up and carries it through each trip to the background and back. Launch prepares
 * the stored preferences, lives and sounds before it shows the first screen. Entering the
 * background stops the frame loop, and the return starts it again before any screen is rebuilt.
 * The preference store links these calls: on return, its flags decide how lives are counted and
 * which scene is made. Launch and return both show scenes through runOrReplace().
 */
#include "shell/AppDelegate.h"
#include "replay/ReplayRecorder.h"

#include "engine/core/foreground.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/preferences.hpp"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"
#include "shell/PrefRanges.h"
#include "shell/User.h"

namespace {

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}
// Null when the context holds no audio, so each use tests the pointer, whereas prefs() relies on
// the store being there.
engine::Audio* audio() {
    return engine::Services::current().tryGet<engine::Audio>();
}

}  // namespace

AppDelegate::AppDelegate(Screens screens) : screens_(std::move(screens)) {}

bool AppDelegate::applicationDidFinishLaunching() {
    // The access token is a credential: the store keeps it encrypted before anything is written.
    prefs().markSecret(PrefKey::kFacebookToken);
    // Called for its effect: the first call makes the router and attaches it to the transport,
    // ahead of the messages sent below.
    CMHostBridge::shared();

    // Before any rule reads the store: rules keep their numbers in range, not ones they find.
    PrefRanges::repairStored();
    LivesClock::creditStored(CreditRules::kLaunch);
    prefs().setBool(PrefKey::kBackgroundMusic, true);
    CMUtility::setSearchPathForiOS();
    CMUtility::addSpriteSheet("commonGraphics");
    CMUtility::addSpriteSheet("Ball");
    User::shared()->setUserLoginStatus(prefs().getBool(PrefKey::kLogin));
    CMHostBridge::sendMessageWithParams("cancelLifeNotification");

    CMUtility::preloadEffect("Button03.ogg");
    if (auto* sound = audio()) {
        sound->preloadMusic("menu.ogg");
        // Launch starts the music only at a value of exactly 1, while the return from the
        // background resumes it at any value but 0.
        if (CMUtility::getMusicValue() == 1.0f) sound->playMusic("menu.ogg", true);
    }
    User::shared()->getUserDetails();
    runOrReplace(screens_.first, "first screen");

    CMHostBridge::sendMessageWithParams("preLoadAds");
    CMHostBridge::sendMessageWithParams("preLoadAdColony");
    CMHostBridge::sendMessageWithParams("initGoogleAdMob");
    // The flag lives in the store, so a true left by an earlier session would still be there. It
    // is cleared here, on entering the background and on return.
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    ReplayRecorder::note(Replay::EventKind::background);
    LivesClock::accumulateStored();
    prefs().setBool(PrefKey::kWelcomeScreenUpdate, false);
    // At most one below the maximum means at least one life is missing; with a full set no
    // notification is asked for.
    if (CMUtility::getNumberOfLives() <= LivesClock::kMaxLives - 1 &&
        CMUtility::getNotificationValue() == 1.0f) {
        CMHostBridge::sendMessageWithParams("scheduleNotificationForLivesToComeback");
    }
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    engine::Services::current().get<engine::Stage>().stopLoop();
    if (auto* sound = audio()) sound->pauseMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    ReplayRecorder::note(Replay::EventKind::foreground);
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    // A flag that was never stored reads as false and takes the second branch, where the clock
    // accumulates just as it does on entering the background.
    if (prefs().getBool(PrefKey::kGameLayer, false)) {
        LivesClock::creditStored(CreditRules::kGameLayerReturn);
    } else {
        LivesClock::accumulateStored();
        prefs().setBool(PrefKey::kWelcomeScreenUpdate, false);
        CMHostBridge::sendMessageWithParams("cancelLifeNotification");
    }
    User::shared()->getUserDetails();
    engine::Services::current().get<engine::Stage>().startLoop();

    // Any value but 1 or 2, including the 0 read when nothing is stored, leaves the running scene
    // in place.
    switch (prefs().getInt(PrefKey::kWelcomeScreen, 0)) {
        case 1:
            runOrReplace(screens_.welcome, "welcome screen");
            break;
        case 2:
            runOrReplace(screens_.raceLobby, "race lobby");
            break;
        default:
            break;
    }
    if (CMUtility::getMusicValue() != 0.0f) {
        if (auto* sound = audio()) sound->resumeMusic();
    }
    // Last, on the screen that stays: a run in play opens its pause menu rather than going on
    // under a player who is only just looking again.
    engine::Foreground::current().announceReturn();
}

void AppDelegate::runOrReplace(const SceneMaker& maker, const char* what) {
    // Calling an empty std::function throws, so an unset maker is treated like one that returns
    // nullptr: the error is logged and the current scene stays. At launch this does not stop
    // start-up, which still returns true.
    engine::Scene* scene = maker ? maker() : nullptr;
    if (scene == nullptr) {
        engine::log(engine::LogLevel::error, "AppDelegate", "no scene for the %s", what);
        return;
    }
    auto& stage = engine::Services::current().get<engine::Stage>();
    // At launch there is usually no scene to replace yet, so the first one has to be run; later
    // ones take the place of the running scene.
    if (stage.getRunningScene() == nullptr) {
        stage.runWithScene(scene);
    } else {
        stage.replaceScene(scene);
    }
}

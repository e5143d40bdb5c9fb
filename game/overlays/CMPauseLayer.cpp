/*
 * Holds a run behind one of two boxes, the pause menu or the notice of a newly unlocked ball, and
 * decides how the run goes on from there. The run's clock is slowed almost to a stop meanwhile, so
 * times here are given in kRealSecond until the scale is set back to 1. Each press is first noted
 * for the replay and then handled: Continue counts down and releases the run, while Quit leaves
 * single play at once but asks again in a race. A confirmed race quit waits for the server, and
 * both its success and its failure end in the race lobby.
 */
#include "overlays/CMPauseLayer.h"

#include <cstdio>
#include <string>

#include "base/MenuKit.h"
#include "engine/core/action.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/audio.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "overlays/CMStartScreen.h"
#include "overlays/OverlayKit.h"
#include "overlays/RunExits.h"
#include "replay/ReplayRecorder.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

namespace {

// The name ties schedule to unschedule: the countdown is stopped by it.
constexpr const char* kCountdownTimer = "timerOfThreeSeconds";
// One real second in the slowed scheduler's time. At a time scale of 0.00001, a plain duration of
// 1 would take 100,000 real seconds.
constexpr float kRealSecond = CMStartScreen::kRealSecond;
constexpr float kBoxScale = 0.65f;
constexpr float kPopUpScale = 0.75f;
const engine::Vec2 kCentre{0.5f, 0.5f};

// Null when no audio service is registered, so callers test the result before using it.
engine::Audio* audio() {
    return engine::Services::current().tryGet<engine::Audio>();
}

}  // namespace

CMPauseLayer* CMPauseLayer::initWithGameLayer(RunControl* gameLayer, PausedPopUpType type) {
    auto* layer = new CMPauseLayer();
    return engine::finishCreate(layer, layer->initLayer(gameLayer, type));
}

// A missing box sprite makes the whole creation fail, since the title and buttons are laid out in
// the box. The type is stored first because the components, added later by an action, depend on
// it.
bool CMPauseLayer::initLayer(RunControl* gameLayer, PausedPopUpType type) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    type_ = type;
    countdown_ = 3;
    const engine::Size visible = CMUtility::getVisibleSize();
    addChild(engine::LayerColor::create(engine::Color4B{0, 0, 0, 150}, visible.width, visible.height));

    box_ = OverlayKit::boxSprite(type == kPausedPopUpPauseMenu ? "MenuBox.png" : "GameOverBase.png");
    if (box_ == nullptr) return false;
    box_->setPosition(visible.width / 2, visible.height / 2);
    box_->setScale(kBoxScale);
    addChild(box_);
    // The run stays held while the menu is shown, whatever the back button does.
    setBackModal(true);

    // The title and buttons are added by an action once the box has its final scale. For the pause
    // menu that scale takes no time; for the ball notice the box first grows from nothing.
    auto addComponents = engine::CallFunc::create([this] { addPauseLayerComponents(); });
    if (type == kPausedPopUpPauseMenu) {
        box_->runAction(engine::Sequence::create({engine::ScaleTo::create(0.0f, kBoxScale), addComponents}));
    } else {
        // The run is held still at a time scale of 0.00001: 0.3 real seconds.
        box_->setScale(0.0f);
        box_->runAction(engine::Sequence::create(
            {engine::ScaleTo::create(0.3f * kRealSecond, kPopUpScale), addComponents}));
    }
    return true;
}

void CMPauseLayer::onExit() {
    // An answer that arrives after this layer has gone must not reach it.
    MenuKit::leaveServer(this);
    CMLayer::onExit();
}

void CMPauseLayer::addPauseLayerComponents() {
    std::string title = "Paused";
    if (type_ == kPausedPopUpBallUnlocked) {
        title = "Ball Unlocked";
        showNextBallUnlockedPopUp();
    }
    const engine::Size boxSize = box_->getContentSize();
    engine::Label* label = createLabelWithBMFont(title, {0.5f * boxSize.width, 0.8f * boxSize.height},
                                                 kTitleTag, box_, 1.0f, engine::Color3B::WHITE, kCentre);
    label->setAlignment(engine::TextHAlignment::center);
    // The line width is measured before scaling, so it is divided by the label's scale: in a box
    // 400 wide, a label at scale 0.5 may use 800 of its own units and still fits.
    label->setMaxLineWidth(boxSize.width / label->getScale());

    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    if (type_ == kPausedPopUpBallUnlocked) {
        engine::MenuItemSprite* ok =
            createMenuItemSprite("GameOverButtonSolid.png", "GameOverButtonSolid.png",
                                 {0.5f * boxSize.width, 0.2f * boxSize.height}, kOkTag, callback, box_);
        if (ok != nullptr) {
            ok->setScale(1.3f);
            OverlayKit::addCaption(this, ok, "OK", 0.5f, 0);
        }
        addBackItem(ok);
        return;
    }
    // The tags matter after the build: askToQuitRace finds the buttons and their captions by them
    // when it rewrites the menu.
    const struct {
        const char* caption;
        float x;
        int tag;
        int captionTag;
    } buttons[] = {{"Quit", 0.75f, kQuitTag, kQuitCaptionTag},
                   {"Continue", 0.25f, kContinueTag, kContinueCaptionTag}};
    for (const auto& each : buttons) {
        engine::MenuItemSprite* button =
            createMenuItemSprite("GameOverButton.png", "GameOverButton.png",
                                 {each.x * boxSize.width, 0.2f * boxSize.height}, each.tag, callback, box_);
        if (button == nullptr) continue;
        button->setScale(1.5f);
        OverlayKit::addCaption(this, button, each.caption, 0.5f, each.captionTag);
        if (each.tag == kContinueTag) addBackItem(button);  // "No" while a race quit is asked
    }
}

void CMPauseLayer::showNextBallUnlockedPopUp() {
    // Ends the opening sequence, which has reached its last step here, before the fireworks take
    // over the box.
    box_->stopAllActions();
    char frame[32];
    // The frame follows the run's level, so level 4 shows "Ball4.png"; without a game layer it
    // falls back to level 1.
    std::snprintf(frame, sizeof frame, "Ball%d.png", gameLayer_ ? gameLayer_->runState().level : 1);
    const engine::Size boxSize = box_->getContentSize();
    if (engine::Sprite* ball = engine::Sprite::createWithSpriteFrameName(frame)) {
        ball->setPosition(boxSize.width / 2, boxSize.height / 2);
        ball->setScale(0.5f);
        box_->addChild(ball);
    }
    // Set before the fireworks start, because their pause of 1.0 is a plain second. Under the
    // slowed scale the second burst would practically never come.
    engine::Scheduler::current().setTimeScale(1.0f);
    box_->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::CallFunc::create([this] { addParticleEffect(); }), engine::DelayTime::create(1.0f)})));
}

void CMPauseLayer::addParticleEffect() {
    const engine::Size size = box_->getContentSize();
    // Each burst lands at a random point in the middle 80 % of the box; in a box 400 wide, x lies
    // between 40 and 360.
    OverlayKit::addFireworks(box_, {CMUtility::randomFloatBetween(0.1f * size.width, 0.9f * size.width),
                                    CMUtility::randomFloatBetween(0.1f * size.height, 0.9f * size.height)});
}

void CMPauseLayer::menuCallBack(engine::Ref* sender) {
    CMUtility::playSound("Button03.ogg");
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node == nullptr) return;
    // Noted before the press is acted on, because the actions below can replace the scene or
    // remove this layer.
    noteMenuPress(node->getTag());
    switch (node->getTag()) {
        case kContinueTag:
            continueRun();
            break;
        case kQuitTag:
            if (type_ == kPausedPopUpBallUnlocked) {
                // Keep this layer alive while the game over takes the stage beneath it.
                retain();
                autorelease();
                if (gameLayer_ != nullptr)
                    gameLayer_->addGameOverLayerAfterBallUnlocked(kGameOverTypeDefault, false);
                removePauseLayer();
            } else {
                quitRun();
            }
            break;
        case kConfirmQuitTag:
            confirmRaceQuit();
            break;
        default:
            break;
    }
}

// Only Continue in the pause menu is stored as a resume, and that includes "No" in a race, whose
// button keeps its tag. Other presses are stored as taps with their tag. The first Quit in a race
// is therefore just a tap, and the quit end is set by the "Yes" that follows.
void CMPauseLayer::noteMenuPress(int tag) const {
    if (tag == kContinueTag && type_ == kPausedPopUpPauseMenu) {
        ReplayRecorder::note(Replay::EventKind::resume);
        return;
    }
    ReplayRecorder::note(Replay::EventKind::tap, tag);
    // The pause menu's quit leaves a single-play run at once, a race once confirmed.
    const bool leaves = type_ == kPausedPopUpPauseMenu &&
                        ((tag == kQuitTag && CMUtility::gameType == 0) || tag == kConfirmQuitTag);
    if (ReplayRecorder* recorder = ReplayRecorder::current(); leaves && recorder != nullptr) {
        recorder->setEnd(Replay::End::quit);
    }
}

// Clearing the children removes the menu and the dimming, so the player sees the field during the
// countdown and cannot press Continue twice. The box goes with them, hence the null. Music returns
// now, the sound effects only when the run does.
void CMPauseLayer::continueRun() {
    removeAllChildren();
    box_ = nullptr;
    if (CMUtility::getMusicValue() != 0.0f) {
        if (auto* sound = audio()) sound->resumeMusic();
    }
    const engine::Size visible = CMUtility::getVisibleSize();
    createLabelWithBMFont(std::to_string(countdown_), {visible.width / 2, visible.height / 2}, kCountdownTag,
                          this, 1.0f, engine::Color3B::WHITE, kCentre);
    // The label shows 3 at once and the timer then fires each real second, giving 2, 1 and the
    // end, so the run resumes after three seconds.
    schedule([this](float dt) { timerOfThreeSeconds(dt); }, kRealSecond, kCountdownTimer);
}

void CMPauseLayer::timerOfThreeSeconds(float) {
    countdown_ -= 1;
    if (auto* label = dynamic_cast<engine::Label*>(getChildByTag(kCountdownTag))) {
        label->setString(std::to_string(countdown_));
    }
    if (countdown_ > 0) return;
    unschedule(kCountdownTimer);
    // The retain and autorelease pair keeps this object alive after removePauseLayer has detached
    // it, so the rest of the method can run. The game layer is called last, when the run is no
    // longer frozen and time runs at full speed again.
    RunControl* gameLayer = gameLayer_;
    retain();
    autorelease();
    removePauseLayer();
    if (CMUtility::getSoundValue() != 0.0f) {
        if (auto* sound = audio()) sound->resumeAllEffects();
    }
    if (gameLayer != nullptr) gameLayer->initilatizeGameComponents();
}

// Single play is left on the spot: the run's sounds and sheets are released while the game layer
// is still there, and only then is the scene replaced. Any other game type gets the question
// first.
void CMPauseLayer::quitRun() {
    engine::TextureCache::current().removeUnusedTextures();
    if (CMUtility::gameType == 0) {
        leaveRunForMenus();
        RunExits::toWelcomeScreen();
        return;
    }
    askToQuitRace();
}

// A race is not left on one press: the menu turns into "Yes" / "No".
void CMPauseLayer::askToQuitRace() {
    // The box is gone once the countdown has started.
    if (box_ == nullptr) return;
    if (auto* title = dynamic_cast<engine::Label*>(box_->getChildByTag(kTitleTag))) {
        title->setString("Are you sure you want to quit this race?");
        // The new scale must be set before the line width, which is computed from it. With a scale
        // factor of 0.5 the title gets scale 0.9, and a box 500 wide allows lines of about 555
        // units.
        title->setScale(2.0f * 0.9f * CMUtility::getScaleFactor());
        title->setMaxLineWidth(box_->getContentSize().width / title->getScale());
    }
    // A button and the menu around it carry the same tag, hence the two lookups. Only the button
    // is given the new tag, so the next press arrives as kConfirmQuitTag; a second call would find
    // the menu but no button to change.
    if (auto* quitMenu = box_->getChildByTag(kQuitTag)) {
        if (auto* quit = quitMenu->getChildByTag(kQuitTag)) {
            if (auto* caption = dynamic_cast<engine::Label*>(quit->getChildByTag(kQuitCaptionTag))) {
                caption->setString("Yes");
            }
            quit->setTag(kConfirmQuitTag);
        }
    }
    if (auto* continueMenu = box_->getChildByTag(kContinueTag)) {
        if (auto* resume = continueMenu->getChildByTag(kContinueTag)) {
            if (auto* caption = dynamic_cast<engine::Label*>(resume->getChildByTag(kContinueCaptionTag))) {
                caption->setString("No");
            }
        }
    }
}

// This layer stays up behind the waiting screen until the answer comes, since it is the delegate
// that leaves for the lobby. It is set as delegate before the request goes out, so the answer has
// somewhere to arrive.
void CMPauseLayer::confirmRaceQuit() {
    leaveRunForMenus();
    CMUtility::addWatingScreen(this);
    ServerListener* listener = ServerListener::getInstance();
    listener->setServerDelegate(this);
    const auto decimal = [](int value) { return std::to_string(value); };
    listener->reteriveDataFromServerForGame(decimal(User::shared()->getUserID()), "", "", "", "", "",
                                            decimal(CMUtility::raceType),
                                            decimal(CMCurrentGameData::shared()->getcurrentGameId()),
                                            decimal(CMUtility::getCurrentBallUsed()), kRequestCancelGame);
}

// The menu music starts even without a game layer; only the unloading needs one.
void CMPauseLayer::leaveRunForMenus() {
    if (gameLayer_ != nullptr) {
        gameLayer_->unloadGameSounds();
        gameLayer_->unloadGamePlaySpritesheets();
    }
    RunExits::playMenuMusic();
}

void CMPauseLayer::removePauseLayer() {
    // Once the game over has taken the stage (the pop-up's OK) the run stays frozen: a pause
    // button under the game over must not be able to resume a finished run.
    if (gameLayer_ != nullptr) {
        if (type_ == kPausedPopUpPauseMenu) gameLayer_->runState().frozen = false;
        gameLayer_->pauseLayerLeft(this);
    }
    // Time returns to normal for both kinds of box. Detaching comes last because it may drop the
    // final reference to this layer; callers that still need the object retain it first.
    engine::Scheduler::current().setTimeScale(1.0f);
    removeFromParent();
}

// The waiting screen goes for any answer, but only the answer to the cancel request leads to the
// lobby.
void CMPauseLayer::serverResponseComplete(int kind) {
    CMUtility::removeWatingScreen(this);
    if (kind == kRequestCancelGame) RunExits::toRaceLobby();
}

void CMPauseLayer::serverListenerResponseFaliure(int kind) {
    CMUtility::removeWatingScreen(this);
    // The quit's alert keeps the no-connection title even when the server sent its own text.
    const std::string title = MenuKit::failureTitle("No Internet Connection", "No Internet Connection",
                                                    "Must Connect to network to save progress");
    // Title and message are fetched before the lobby replaces the scene, and the alert is then
    // attached to the new scene. If no lobby scene comes back, it goes on the current one.
    const std::string message = CMUtility::getMessageForMessageScreen();
    if (kind != kRequestCancelGame) {
        CMUtility::showCustomAlertWithSingleButton(title, message, this);
        return;
    }
    // The lobby replaces this scene, so the alert goes with it, where the player can read it.
    engine::Scene* lobby = RunExits::toRaceLobby();
    CMUtility::showCustomAlertWithSingleButton(title, message, lobby != nullptr ? lobby : getScene());
}

/*
 * Shows the end of a run: it reports the result to the server, then fills a box with the score,
 * the finished race or the sent challenge, and offers the way out. Entering the stage asks the
 * host for the network state; the host's answer starts the request that suits the game type, and
 * the listener's success callback draws the results. A missing connection or a failed request
 * raises a two-button alert instead, whose answer either goes round the same path again or gives
 * up. The pending request kind is the state that ties these steps together. The box stays hidden
 * until there is something to show, and leaving the stage undoes the host selectors, the timer and
 * the box.
 */
#include "overlays/CMGameOverLayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/CMCustomAlertView.h"
#include "base/MenuKit.h"
#include "engine/core/services.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "overlays/OverlayKit.h"
#include "overlays/RunExits.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayRecorder.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"
#include "shell/RaceClock.h"
#include "shell/User.h"

namespace {

constexpr const char* kHostGroup = "CMGameOverLayer";
constexpr const char* kSinglePlayerRaceCount = "SinglePlayerRaceCount";
constexpr const char* kFireworksTimer = "addParticleEffect";
constexpr int kRetryButton = CMCustomAlertView::kFirstButtonTag;
constexpr int kGiveUpButton = CMCustomAlertView::kSecondButtonTag;
// Counted in single-player results shown, not in time; see showAdvertisement.
constexpr int kInterstitialEvery = 3;
const engine::Color3B kBrown{140, 60, 14};
const engine::Vec2 kCentre{0.5f, 0.5f};

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

std::string decimal(int value) {
    return std::to_string(value);
}

}  // namespace

// The last parameter is accepted but has no effect on the layer.
CMGameOverLayer* CMGameOverLayer::initWithGameLayer(RunControl* gameLayer, GameOverType type, bool) {
    auto* layer = new CMGameOverLayer();
    return engine::finishCreate(layer, layer->initLayer(gameLayer, type));
}

bool CMGameOverLayer::initLayer(RunControl* gameLayer, GameOverType type) {
    if (!CMLayer::init()) return false;
    // May be null. Every later use tests it and falls back to zeros, an empty replay or the
    // globally selected ball.
    gameLayer_ = gameLayer;
    type_ = type;
    LivesClock::creditStored(CreditRules::kGameOver);

    const engine::Size visible = CMUtility::getVisibleSize();
    addChild(engine::LayerColor::create(engine::Color4B{0, 0, 0, 150}, visible.width, visible.height));
    box_ = OverlayKit::boxSprite(CMUtility::gameType == 0 ? "GameOverBase.png" : "MenuBox.png");
    // The results have nowhere to go without the box, so a missing frame fails the whole creation.
    if (box_ == nullptr) return false;
    box_->setPosition(0.5f * visible.width, 0.55f * visible.height);
    if (CMUtility::isPad) {
        box_->setScale(0.8f, 0.75f);
    } else {
        box_->setScale(0.75f, 0.7f);
    }
    // Stays hidden while the request is out; showResults reveals it.
    box_->setVisible(false);
    addChild(box_);

    // menuCallback ignores presses while this flag is set, and the flag lives in the preferences,
    // so a value left over from an earlier screen would leave these buttons dead.
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    CMHostBridge::sendMessageWithParams("showBannerAd");
    return true;
}

void CMGameOverLayer::onEnter() {
    CMLayer::onEnter();
    nameScale_ = 0.5f;
    CMHostBridge::addSelector(
        kHostGroup, "AdNetworkCalled",
        [this](engine::Node* sender, const engine::Value& params) { AdNetworkCalled(sender, params); }, this);
    CMHostBridge::addSelector(
        kHostGroup, "callBackToMainLayer",
        [this](engine::Node* sender, const engine::Value& params) { callBackToMainLayer(sender, params); },
        this);
    CMHostBridge::addSelector(
        kHostGroup, "callForNetworkStatus",
        [this](engine::Node* sender, const engine::Value& params) { callForNetworkStatus(sender, params); },
        this);
    // Comes after the selectors are registered, because the reply to the network check arrives
    // through callForNetworkStatus and needs its handler in place however soon it comes.
    sendChallenegToOpponent();
}

void CMGameOverLayer::onExit() {
    MenuKit::leaveServer(this);
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    CMHostBridge::sendMessageWithParams("hideBannerAd");
    unschedule(kFireworksTimer);
    LivesClock::accumulateStored();
    // The three handlers capture this layer, so they must be gone before it can be destroyed.
    CMHostBridge::removeSelectorGroup(kHostGroup);
    CMLayer::onExit();
    removeAllChildren();
    // The box went with the children. The null is what makes showResults and addParticleEffect
    // return early if they are called after the layer has left.
    box_ = nullptr;
}

// ---- Sending the result ------------------------------------------------------------------------

void CMGameOverLayer::sendChallenegToOpponent() {
    // sendRaceResult reads this back as the time taken, so it has to be stored before any request
    // goes out.
    CMUtility::setGameCompletionTime(gameLayer_ ? gameLayer_->runState().raceSeconds : 0);
    // Game type 0 is the single-player run, which stores a score; any other type sends a race
    // result. The choice is remembered because the request itself is sent later, from
    // callForNetworkStatus.
    pendingRequest_ = CMUtility::gameType == 0 ? kStoreScoreRequest : kSendChallengeRequest;
    CMHostBridge::sendMessageWithParams("checkNetwork");
}

std::string CMGameOverLayer::noConnectionMessage() const {
    return pendingRequest_ == kStoreScoreRequest ? "Connect to network to save your progress"
                                                 : "Connect to network to challenge opponent";
}

void CMGameOverLayer::callForNetworkStatus(engine::Node*, const engine::Value& params) {
    // Anything but the exact string "true" counts as offline. pendingRequest_ is left as it is, so
    // the alert's buttons still know what was to be sent.
    if (params["Connection"].asString() != "true") {
        CMUtility::showCustomAlertWithTwoButton("No Internet Connection", noConnectionMessage(), this);
        return;
    }
    if (pendingRequest_ == kStoreScoreRequest) {
        // The listener calls whichever delegate is current when the answer arrives, so this layer
        // has to claim the place again on each attempt.
        ServerListener::getInstance()->setServerDelegate(this);
        storeBestScore(true);
    } else if (pendingRequest_ == kSendChallengeRequest) {
        ServerListener::getInstance()->setServerDelegate(this);
        sendRaceResult();
    }
}

// A new best is stored on the device before it is sent, so a failed request keeps it here; until
// the server has confirmed it, a retry sends it again.
// The server believes a score or a race time only after playing the run's replay again; empty
// when the run recorded none (the request then goes without one).
std::string CMGameOverLayer::runReplay() const {
    const ReplayRecorder* recorder = gameLayer_ ? gameLayer_->recorder() : nullptr;
    // A recorder that has not finished counts as no replay. The replay is an optional member of
    // both requests sent here, so an empty string drops it from the body.
    if (recorder == nullptr || !recorder->finished()) return {};
    return ReplayCodec::encodeBase64(recorder->replay());
}

// Called with true once the network is known to be up, and with false when the player gives up. In
// the second case it still stores a new best on the device and sets bestScore_ for the results,
// but sends nothing.
void CMGameOverLayer::storeBestScore(bool sendToServer) {
    const int userId = User::shared()->getUserID();
    const int score = gameLayer_ ? gameLayer_->runState().score : 0;
    bestScore_ = CMUtility::getHighScoreScore(userId);
    // With a stored best of 120, a run of 150 is stored and marked as awaiting the server. On a
    // retry the stored best is already 150, so this test fails, and the mark alone makes the score
    // go out again. Equalling the best is not a new best.
    if (score > bestScore_) {
        bestScore_ = score;
        CMUtility::setHighScoreScore(bestScore_, userId);
        bestAwaitsServer_ = true;
    }
    // A run that set no new best skips the server and goes straight to the results. The request
    // reads arguments 1, 2, 5 and 9, which is why the other slots are empty.
    if (sendToServer && bestAwaitsServer_) {
        CMUtility::addWatingScreen(this);
        ServerListener::getInstance()->reteriveDataFromServerForGame(
            decimal(userId), runReplay(), "", "", decimal(bestScore_), "", "", "",
            decimal(gameLayer_ ? gameLayer_->runState().ballIndex : 0), kRequestStoreGameScore);
        // The results wait for serverResponseComplete, which also takes the waiting screen down.
        return;
    }
    CMUtility::playSound("ChallengeSend.ogg");
    showResults();
}

// The positions follow the send-challenge row of the request table: 5 is the score, 6 the time
// taken, 7 the race type, 8 the game and 9 the ball. The score of a race is its seconds, so 5 and
// 6 both stem from the run's raceSeconds.
void CMGameOverLayer::sendRaceResult() {
    const int seconds = gameLayer_ ? gameLayer_->runState().raceSeconds : 0;
    ServerListener::getInstance()->reteriveDataFromServerForGame(
        decimal(User::shared()->getUserID()), runReplay(), "", "", decimal(seconds),
        decimal(CMUtility::getGameCompletionTime()), decimal(CMUtility::raceType),
        decimal(CMCurrentGameData::shared()->getcurrentGameId()),
        decimal(gameLayer_ ? gameLayer_->runState().ballIndex : 0), kRequestSendChallenge);
}

void CMGameOverLayer::callBackToMainLayer(engine::Node*, const engine::Value& params) {
    const int button = static_cast<int>(params["buttonPressedInfo"].asInt());
    if (button == kRetryButton) {
        // A retry checks the network again rather than sending at once; callForNetworkStatus then
        // picks up the request still held in pendingRequest_.
        CMHostBridge::sendMessageWithParams("checkNetwork");
    } else if (button == kGiveUpButton) {
        if (pendingRequest_ == kSendChallengeRequest) {
            // Giving up on a challenge leaves without showing results, while giving up on a score
            // keeps it locally and shows them.
            RunExits::toRaceLobby();
        } else if (pendingRequest_ == kStoreScoreRequest) {
            storeBestScore(false);
        }
    }
}

void CMGameOverLayer::serverResponseComplete(int kind) {
    CMUtility::removeWatingScreen(this);
    if (kind == kStoreScoreRequest) {
        // Cleared only on the server's confirmation, so a failure leaves the mark set for the next
        // attempt.
        bestAwaitsServer_ = false;
        // Played here for a stored score; a sent challenge gets its sound from showChallengeSent.
        CMUtility::playSound("ChallengeSend.ogg");
    }
    showResults();
}

void CMGameOverLayer::serverListenerResponseFaliure(int kind) {
    CMUtility::removeWatingScreen(this);
    const std::string title =
        MenuKit::failureTitle("Alert!", "No Internet Connection",
                              kind == kStoreScoreRequest ? "Connect to network to save your progress"
                                                         : "Connect to network to challenge opponent");
    // The kind that failed becomes the pending one, so the alert's retry sends that request again
    // and its give-up button takes that kind's way out.
    pendingRequest_ = kind;
    CMUtility::showCustomAlertWithTwoButton(title, CMUtility::getMessageForMessageScreen(), this);
}

// ---- The results ---------------------------------------------------------------------------------

void CMGameOverLayer::showResults() {
    if (box_ == nullptr) return;
    // Everything in the box is rebuilt from scratch, so a second call replaces the labels and
    // buttons instead of stacking new ones on them.
    box_->removeAllChildren();
    box_->setVisible(true);
    addGameOverComponents();
}

void CMGameOverLayer::addGameOverComponents() {
    box_->stopAllActions();
    // Both texts must be set before addMenuItems, which reads them. They appear in single-player
    // results only.
    title_ = "Game Over";
    firstCaption_ = "Play Again";
    addMenuItems();
    if (CMUtility::gameType == 0) {
        showSinglePlayResult();
    } else if (CMCurrentGameData::shared()->getchallengeAcceptanceStatus() == 1) {
        showFinishedRace();
    } else {
        showChallengeSent();
    }
}

void CMGameOverLayer::showSinglePlayResult() {
    const struct {
        std::string text;
        float y;
        engine::Color3B colour;
        float scale;
    } lines[] = {
        {"Score", 0.6f, kBrown, 1.2f},
        {decimal(gameLayer_ ? gameLayer_->runState().score : 0), 0.45f, engine::Color3B::WHITE, 1.0f},
        {"Best", 0.3f, kBrown, 1.2f},
        {decimal(bestScore_), 0.15f, engine::Color3B::WHITE, 1.0f}};
    // Each caption sits above its own value: "Score" at 0.6 over the number at 0.45, "Best" at 0.3
    // over the number at 0.15.
    for (const auto& line : lines) {
        createLabelWithBMFont(line.text, OverlayKit::inNode(box_, 0.5f, line.y), kResultTag, box_, line.scale,
                              line.colour, kCentre);
    }
    showAdvertisement(0);
}

void CMGameOverLayer::showFinishedRace() {
    CMCurrentGameData* game = CMCurrentGameData::shared();
    User* user = User::shared();
    engine::Sprite* mine = CMUtility::addFaceBookProfilePic("profilePic.png", user->getUserFacebookId(),
                                                            OverlayKit::inNode(box_, 0.2f, 0.4f), box_, 1.4f,
                                                            engine::Color3B::WHITE);
    engine::Sprite* theirs = CMUtility::addFaceBookProfilePic("profilePic.png", game->getopponentFacebookId(),
                                                              OverlayKit::inNode(box_, 0.8f, 0.4f), box_,
                                                              1.4f, engine::Color3B::WHITE);
    // Race scores are times in seconds, which is why addPicsNDetails can format them as a clock.
    const int myTime = CMUtility::getUserScore();
    const int theirTime = game->getopponentScores();
    const int outcome =
        CMUtility::showResult(box_, mine, theirs, myTime, theirTime, false, 0, user->getUserID());
    if (outcome == 0) {
        createLabelWithBMFont("Tie", OverlayKit::inNode(box_, 0.5f, 0.4f), kResultTag, box_, 1.0f,
                              engine::Color3B::WHITE, kCentre);
    } else {
        // The fireworks go off over the winner's side.
        fireworksFrom_ = outcome == 1 ? 0.1f : 0.6f;
        fireworksTo_ = outcome == 1 ? 0.4f : 0.9f;
        // Scheduled under a key so that onExit can stop it by the same key.
        schedule([this](float dt) { addParticleEffect(dt); }, 1.0f, kFireworksTimer);
    }
    createLabelWithBMFont("Game Completed", OverlayKit::inNode(box_, 0.5f, 0.87f), kResultTag, box_, 1.2f,
                          engine::Color3B::WHITE, kCentre);
    // The details are added as children of the picture, so they are left out when there is none.
    if (mine != nullptr) addPicsNDetails(mine, myTime, user->getUserName());
    if (theirs != nullptr) addPicsNDetails(theirs, theirTime, game->getopponentUserName());
}

void CMGameOverLayer::showChallengeSent() {
    CMUtility::playSound("ChallengeSend.ogg");
    createLabelWithBMFont("Challenge Sent", OverlayKit::inNode(box_, 0.5f, 0.85f), kResultTag, box_, 1.2f,
                          engine::Color3B::WHITE, kCentre);
    const int seconds = CMUtility::getUserScore();
    // From 3600 seconds the text gains an hour pair, so it is drawn smaller and gets a third
    // caption.
    const bool withHours = seconds >= 3600;
    engine::Label* time =
        createLabelWithBMFont(RaceClock::format(seconds), OverlayKit::inNode(box_, 0.5f, 0.55f), kResultTag,
                              box_, withHours ? 1.4f : 1.6f, engine::Color3B::WHITE, kCentre);
    // The unit captions sit under the digit pairs of "MM : SS" (or "HH : MM : SS"): pair i spans the
    // characters 5i and 5i + 1 of the text.
    const std::vector<std::string> units =
        withHours ? std::vector<std::string>{"HH", "MM", "SS"} : std::vector<std::string>{"MM", "SS"};
    // The content size is unscaled, while the captions are placed in the box's coordinates next to
    // the label, so its scale has to be multiplied in.
    const float width = time->getContentSize().width * time->getScaleX();
    const float height = time->getContentSize().height * time->getScaleY();
    // Two pairs give 5 * 2 - 3 = 7 characters and three give 12, the lengths of the two clock
    // formats.
    const float characters = static_cast<float>(5 * units.size() - 3);
    const engine::Vec2 at = time->getPosition();
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The label is anchored at its centre, so its left edge is at.x - width / 2, and the
        // middle of pair i lies 5i + 1 characters further on. With a width of 140 centred on 200,
        // the edge is 130, "MM" lands at 150 and "SS" at 250. This treats the characters as
        // equally wide.
        const float x = at.x - width / 2 + width * (5.0f * static_cast<float>(i) + 1.0f) / characters;
        createLabelWithBMFont(units[i], {x, at.y - 0.75f * height}, kResultTag, box_, withHours ? 0.5f : 0.6f,
                              engine::Color3B::WHITE, kCentre);
    }
}

void CMGameOverLayer::addMenuItems() {
    const bool single = CMUtility::gameType == 0;
    if (single) {
        createLabelWithBMFont(title_, OverlayKit::inNode(box_, 0.5f, 0.8f), kResultTag, box_, 1.5f, kBrown,
                              kCentre);
    }
    const char* frame = single ? "GameOverButtonSolid.png" : "GameOverButton.png";
    auto callback = [this](engine::Ref* sender) { menuCallback(sender); };
    std::vector<engine::MenuItem*> items;
    const auto addButton = [&](const std::string& caption, int tag, int captionTag) {
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(frame);
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName(frame);
        // A missing frame drops the button rather than the screen; if none can be made, no menu is
        // added.
        if (normal == nullptr || selected == nullptr) return;
        engine::MenuItemSprite* button = engine::MenuItemSprite::create(normal, selected, callback);
        button->setTag(tag);
        button->setScale(1.4f);
        // Anchored at the top edge, so the button hangs down from the menu's position.
        button->setAnchorPoint({0.5f, 1.0f});
        OverlayKit::addCaption(this, button, caption, 0.5f, captionTag);
        if (tag == kDoneTag) addBackItem(button);  // the back button leaves as Done does
        items.push_back(button);
    };
    if (single) addButton(firstCaption_, kPlayAgainTag, kPlayAgainCaptionTag);
    addButton("Done", kDoneTag, kDoneCaptionTag);
    if (items.empty()) return;

    const engine::Size boxSize = box_->getContentSize();
    const float buttonHeight = items.front()->getContentSize().height * items.front()->getScaleY();
    const float spacing = 0.385f * boxSize.width;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Spreads the buttons evenly about the menu's centre. In a box 400 wide the spacing is
        // 154, so two buttons sit at -77 and 77, and a lone one at 0.
        const float offset = (static_cast<float>(i) - 0.5f * static_cast<float>(items.size() - 1)) * spacing;
        items[i]->setPosition(offset, 0.0f);
    }
    engine::Menu* menu = engine::Menu::createWithArray(items);
    // The negative height puts the row below the box's lower edge: a button 70 high after scaling
    // has its top 21 under it.
    menu->setPosition(0.5f * boxSize.width, -0.3f * buttonHeight);
    box_->addChild(menu);
}

void CMGameOverLayer::addPicsNDetails(engine::Node* picture, int seconds, const std::string& name) {
    createLabelWithBMFont(RaceClock::format(seconds), OverlayKit::inNode(picture, 0.5f, -0.2f), kResultTag,
                          picture, 0.5f, engine::Color3B::WHITE, kCentre);
    const std::size_t limit = CMUtility::isPad ? 10 : 13;
    const std::string shown = name.substr(0, std::min(limit, name.size()));
    // The scale goes by the full name, not the shortened one. Off the pad, 12 characters are drawn
    // at 0.5, while 13 still fit uncut but are drawn at 0.35; on the pad it is 0.35 whatever the
    // length, with the cut at 10.
    nameScale_ = (!CMUtility::isPad && name.size() < 13) ? 0.5f : 0.35f;
    createLabelWithBMFont(shown, OverlayKit::inNode(picture, 0.5f, 1.05f), kResultTag, picture, nameScale_,
                          engine::Color3B::WHITE, {0.5f, 0.0f});
}

void CMGameOverLayer::addParticleEffect(float) {
    if (box_ == nullptr) return;
    const engine::Size size = box_->getContentSize();
    OverlayKit::addFireworks(
        box_, {CMUtility::randomFloatBetween(fireworksFrom_ * size.width, fireworksTo_ * size.width),
               CMUtility::randomFloatBetween(0.2f * size.height, 0.8f * size.height)});
}

void CMGameOverLayer::showAdvertisement(int) {
    // The count is kept in the preferences and so carries on between runs of the program. Starting
    // from 0, the ad request goes out at counts 0, 3 and 6, that is on the first, fourth and
    // seventh results.
    const int count = prefs().getInt(kSinglePlayerRaceCount, 0);
    if (count % kInterstitialEvery == 0) CMHostBridge::sendMessageWithParams("showInterstialad");
    prefs().setInt(kSinglePlayerRaceCount, count + 1);
}

void CMGameOverLayer::menuCallback(engine::Ref* sender) {
    // The flag is shared through the preferences, so a press is also ignored when something else
    // has set it.
    if (prefs().getBool(PrefKey::kDisableMenuItemTouch, false)) return;
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node == nullptr) return;
    // One press at a time: the flag holds until this layer leaves the stage with the scene.
    prefs().setBool(PrefKey::kDisableMenuItemTouch, true);
    CMUtility::playSound("Button03.ogg");
    if (node->getTag() == kPlayAgainTag) {
        // A null scene means the new run could not start and this layer stays, so the flag is
        // cleared again or its buttons would stay dead. On success onExit clears it.
        if (RunExits::toNewRun(gameLayer_ ? gameLayer_->runState().ballIndex
                                          : CMUtility::ballSelectForGamePlay) == nullptr) {
            prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
        }
        return;
    }
    engine::TextureCache::current().removeUnusedTextures();
    RunExits::playMenuMusic();
    if (gameLayer_ != nullptr) gameLayer_->unloadGamePlaySpritesheets();
    // Done leads back to where the run came from: the race lobby for game type 1, the welcome
    // screen for the rest. As with a new run, a null scene gives the buttons back.
    engine::Scene* next = CMUtility::gameType == 1 ? RunExits::toRaceLobby() : RunExits::toWelcomeScreen();
    if (next == nullptr) prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
}

void CMGameOverLayer::AdNetworkCalled(engine::Node*, const engine::Value&) {
    // The extra life goes both to the run in progress and to the player's stored count, since the
    // two are held separately.
    if (gameLayer_ != nullptr) gameLayer_->runState().lives += 1;
    CMUtility::setNumberOflives(CMUtility::getNumberOfLives() + 1);
    // Has to stay last: leaving the parent runs onExit and may release the layer, so no member may
    // be touched after it.
    removeFromParent();
}

/*
 * Runs the race hub: on entry it sends the life count, then fetches the games, then shows the race
 * buttons and the game chart. Every server request takes the same route: a kind is stored in
 * pendingRequestKind_, checkNetwork asks the host, and callForNetworkStatus sends the request for
 * that kind or shows an alert. The reply comes back by kind to serverResponseComplete, which
 * starts the next step or opens the create-race screen. A failure raises an alert whose first
 * button repeats the pending request. The host selectors and the server delegate must be cleared
 * when the screen leaves the stage.
 */
#include "races/CMRaceScreen.h"

#include <cstdio>
#include <vector>

#include "base/CMCustomAlertView.h"
#include "base/MenuKit.h"
#include "engine/core/services.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/ServerListener.h"
#include "races/CMGameChart.h"
#include "races/CMPopLayer.h"
#include "races/RaceNavigation.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

// Both host selectors are registered under this one name, so that onExit can drop them with a
// single call.
constexpr const char* kGroup = "CMRaceScreen";

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

std::string decimal(int value) {
    return std::to_string(value);
}

// The request calls take their arguments as text, so the numeric id is converted here.
std::string userIdText() {
    return decimal(User::shared()->getUserID());
}

// What the no-connection alert says when the host reports the device offline, by pending kind.
const char* offlineMessage(int kind) {
    switch (kind) {
        case kRequestGetAllGames:
            return "Connect to network to fetch your games";
        case kRequestCreateGameWithRandom:
            return "Connect to network to create game with random opponent";
        case kRequestGetFbFriends:
            return "Connect to network to fetch your friends to send challenge";
        default:
            return "Connect to network to fetch your progress";
    }
}

// What it says when a request of that kind failed without a message of the server.
const char* failureMessage(int kind) {
    switch (kind) {
        case kRequestGetAllGames:
            return "Connect to network to fetch your games";
        case kRequestCreateGameWithRandom:
            return "Connect to network to create game with random opponent";
        case kRequestGetFbFriends:
            return "Unable to connect to the internet. Please try again.";
        default:
            return "Connect to network to fetch your progress";
    }
}

}  // namespace

engine::Scene* CMRaceScreen::createScene() {
    return sceneWith(create());
}

CMRaceScreen* CMRaceScreen::create() {
    auto* screen = new CMRaceScreen();
    return engine::finishCreate(screen, screen->init());
}

CMRaceScreen::~CMRaceScreen() = default;

bool CMRaceScreen::init() {
    if (!CMLayer::init()) return false;
    prefs().setBool("readyToWatchVideo", true);
    // Sprite frames are looked up by name when the buttons are built, so the sheets have to be
    // loaded before that.
    CMUtility::addSpriteSheet("gameChart");
    CMUtility::addSpriteSheet("raceFriendSpritesheet");
    return true;
}

void CMRaceScreen::onEnter() {
    CMLayer::onEnter();
    // Set before checkNetwork, because the host's answer carries no request kind:
    // callForNetworkStatus reads this field to know what to send. Each entry to the stage
    // therefore starts again with the life update.
    pendingRequestKind_ = kRequestGetLifeUpdates;
    const engine::Size visible = CMUtility::getVisibleSize();
    addBackground("welcomeBg.jpeg", {visible.width / 2, visible.height / 2}, this, 0, -1);
    prefs().setInt(PrefKey::kWelcomeScreen, 2);
    CMUtility::gameType = 1;
    // The selectors must stand before checkNetwork below, since the host's answer arrives through
    // the first of them.
    CMHostBridge::addSelector(
        kGroup, "callForNetworkStatus",
        [this](engine::Node* sender, const engine::Value& value) { callForNetworkStatus(sender, value); },
        this);
    CMHostBridge::addSelector(
        kGroup, "callBackToMainLayer",
        [this](engine::Node* sender, const engine::Value& value) { callBackToMainLayer(sender, value); },
        this);
    checkNetwork();
}

void CMRaceScreen::onExit() {
    // From here on a late reply has no delegate to reach, so it can't act on a screen that has
    // left the stage.
    ServerListener::getInstance()->setServerDelegate(nullptr);
    // The registered callbacks capture this screen, so leaving them behind would let the host call
    // into it after it is gone.
    CMHostBridge::removeSelectorGroup(kGroup);
    prefs().setInt(PrefKey::kWelcomeScreen, 0);
    CMLayer::onExit();
}

void CMRaceScreen::checkNetwork() {
    CMHostBridge::sendMessageWithParams("checkNetwork");
}

// Second step of the entry sequence, run once the life update has succeeded. The connection is
// checked again before the games are requested.
void CMRaceScreen::fetchAllData() {
    ServerListener::getInstance()->removeAllGames();
    pendingRequestKind_ = kRequestGetAllGames;
    checkNetwork();
}

// Host's answer to checkNetwork. Any text but exactly "true" counts as offline; the pending kind
// then stays as it is, so a retry from the alert asks for the same thing.
void CMRaceScreen::callForNetworkStatus(engine::Node*, const engine::Value& value) {
    if (value["Connection"].asString() != "true") {
        CMUtility::showCustomAlertWithTwoButton("No Internet Connection", offlineMessage(pendingRequestKind_),
                                                this);
        return;
    }
    ServerListener* server = ServerListener::getInstance();
    // Taken again before each request, because onExit clears the delegate and the reply has to
    // come to this screen.
    server->setServerDelegate(this);
    const std::string me = userIdText();
    switch (pendingRequestKind_) {
        case kRequestGetLifeUpdates:
            CMUtility::addWatingScreen(this);
            server->reteriveDataFromServerForGame(me, decimal(CMUtility::getNumberOfLives()), "", "", "", "",
                                                  "", "", "", kRequestGetLifeUpdates);
            break;
        case kRequestGetAllGames:
            // The overlay of the life update is still up on the first entry.
            server->removeAllGames();
            server->reteriveDataFromServerForGame(me, "", "", "", "", "", "", "", "", kRequestGetAllGames);
            break;
        case kRequestCreateGameWithRandom:
            CMUtility::addWatingScreen(this);
            server->reteriveDataFromServerForGame(me, "", "", "0", "", "", decimal(CMUtility::raceType), "",
                                                  "", kRequestCreateGameWithRandom);
            break;
        case kRequestGetFbFriends:
            CMUtility::addWatingScreen(this);
            server->reteriveDataFromServer("", "", "", User::shared()->getUserFacebookId(),
                                           CMUtility::getFacebookToken(), "", "", "", kRequestGetFbFriends);
            break;
        default:
            break;
    }
}

// Answer of the two-button alert. The first button tries the pending request again; the second
// goes on without it and builds the buttons and chart from whatever data is there.
void CMRaceScreen::callBackToMainLayer(engine::Node*, const engine::Value& value) {
    switch (value["buttonPressedInfo"].asInt()) {
        case CMCustomAlertView::kFirstButtonTag:
            checkNetwork();
            break;
        case CMCustomAlertView::kSecondButtonTag:
            addMenuItemSprite();
            break;
        default:
            break;
    }
}

// Chooses by the kind the reply reports, not by the pending one. On entry, a life update reply
// leads to fetchAllData, and the games reply then takes the overlay down and builds the screen.
void CMRaceScreen::serverResponseComplete(int kind) {
    switch (kind) {
        case kRequestGetLifeUpdates:
            fetchAllData();
            break;
        case kRequestGetAllGames:
            CMUtility::removeWatingScreen(this);
            addMenuItemSprite();
            break;
        case kRequestCreateGameWithRandom:
            CMUtility::removeWatingScreen(this);
            // The game has just been created on the server, so the next screen opens in the mode
            // where the opponent is fixed and the race type is still to be chosen.
            race_navigation::show(CMPopLayer::createScene(kPopUpOpponentFixed));
            break;
        case kRequestGetFbFriends:
            CMUtility::removeWatingScreen(this);
            race_navigation::show(CMPopLayer::createScene(kPopUpFacebookFriend));
            break;
        default:
            break;
    }
}

// The overlay goes first, so that the alert isn't left under a waiting screen. pendingRequestKind_
// is untouched, which is what lets the alert's first button repeat the request.
void CMRaceScreen::serverListenerResponseFaliure(int kind) {
    CMUtility::removeWatingScreen(this);
    const std::string title = MenuKit::failureTitle("Alert!", "No Internet Connection", failureMessage(kind));
    CMUtility::showCustomAlertWithTwoButton(title, CMUtility::getMessageForMessageScreen(), this);
}

void CMRaceScreen::menuCallBack(engine::Ref* sender) {
    CMUtility::playSound("Button03.ogg");
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (item == nullptr) return;
    switch (item->getTag()) {
        case kRaceFriendsTag:
            pendingRequestKind_ = kRequestGetFbFriends;
            checkNetwork();
            break;
        case kRandomOpponentTag:
            pendingRequestKind_ = kRequestCreateGameWithRandom;
            checkNetwork();
            break;
        case kSearchOpponentTag:
            // No network check here, unlike the two cases above: the create-race screen fetches
            // the guest list itself on entry.
            race_navigation::show(CMPopLayer::createScene(kPopUpGuestUser));
            break;
        case kBackTag:
            race_navigation::toWelcome();
            break;
        default:
            break;
    }
}

// Builds the back button, the row of race buttons and the chart. It runs after the games have
// arrived, or when the player dismisses an alert with its second button.
void CMRaceScreen::addMenuItemSprite() {
    const engine::Size visible = CMUtility::getVisibleSize();
    const auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    addBackItem(createMenuItemSprite("BackButton.png", "BackButtonPressed.png",
                                     {0.05f * visible.width, 0.94f * visible.height}, kBackTag, callback,
                                     this));

    struct Button {
        int tag;
        const char* text;
    };
    const Button buttons[] = {{kRaceFriendsTag, "Race Friends"},
                              {kSearchOpponentTag, "Search For Opponent"},
                              {kRandomOpponentTag, "Random Opponent"}};
    const bool facebook = User::shared()->getuserLoginType() == static_cast<int>(UserLogin::Facebook);
    std::vector<engine::MenuItem*> items;
    for (const Button& button : buttons) {
        // Racing friends needs a Facebook login; other players get a row of two buttons instead of
        // three.
        if (button.tag == kRaceFriendsTag && !facebook) continue;
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName("raceFriendUnPressed.png");
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName("raceFriendPressed.png");
        // A missing frame drops that one button and keeps the rest of the row.
        if (normal == nullptr || selected == nullptr) continue;
        engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, selected, callback);
        item->setTag(button.tag);
        const engine::Size size = item->getContentSize();
        // The label is a child of the button and placed in its coordinates, so half the size
        // centres it: on a 300 by 80 button it sits at 150, 40.
        createLabelWithBMFont(button.text, {size.width / 2, size.height / 2}, button.tag, item,
                              0.7f * CMUtility::getScaleFactor(), engine::Color3B::WHITE, {0.5f, 0.5f});
        if (button.tag == kRaceFriendsTag) {
            // Anchored by its right edge at 95% of the width, so the icon grows leftwards and
            // stays inside: on a button 300 wide it ends at 285.
            if (engine::Sprite* fb = addSpriteFromSpriteSheet(
                    "fb.png", {0.95f * size.width, 0.5f * size.height}, 0, item, {1.0f, 0.5f})) {
                fb->setScale(0.7f);
            }
        }
        items.push_back(item);
    }
    engine::Menu* menu = engine::Menu::createWithArray(items);
    menu->setPosition(0.5f * visible.width, 0.85f * visible.height);
    // The gap follows the screen's width: 70 between neighbours on a screen 1000 wide.
    menu->alignItemsHorizontallyWithPadding(0.07f * visible.width);
    addChild(menu);
    addChart();
}

void CMRaceScreen::addChart() {
    CMGameChart* chart = CMGameChart::create();
    // Without a chart the screen still works, as the buttons are already in place.
    if (chart == nullptr) return;
    charts_.emplace_back(chart);
    const engine::Size visible = CMUtility::getVisibleSize();
    chart->initWithGameChart(this, {0.5f * visible.width, 0.4f * visible.height});
}

/*
 * Runs the main menu as a chain of asynchronous steps around pending_, which tells the shared
 * network answer what it was asked for. Fetching the badge goes from "checkNetwork" through
 * callForNetworkStatus to the game server, and the menu is built when the reply, a failure or the
 * player's refusal comes in. Opening the races starts with the same check but continues through
 * the host. Beside this, a one-second timer drives the lives countdown, loading and saving the
 * stored lives at each tick. onExit undoes the selectors, timer and server link before the
 * children go.
 */
#include "menus/CMWelcomeScreen.h"

#include <cstdio>
#include <vector>

#include "base/CMCustomAlertView.h"
#include "base/MenuKit.h"
#include "engine/core/back_button.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "menus/CMHelpScreen.h"
#include "menus/CMLevelSelectionScreen.h"
#include "menus/CMScreenLinks.h"
#include "menus/CMSettingScreen.h"
#include "menus/CMShopScreen.h"
#include "menus/PushToken.h"
#include "online/ServerListener.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

constexpr const char* kGroup = "CMWelcomeScreen";
constexpr const char* kNoConnectionTitle = "No Internet Connection";
constexpr int kWideBadge = 99;  // a number above this is squeezed into the circle

// The format must take exactly one int. "%02d:" with 5 gives "05:", and even the longest int fits
// the 32 characters with room to spare.
std::string formatInt(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

CMWelcomeScreen* CMWelcomeScreen::create() {
    auto* screen = new CMWelcomeScreen();
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMWelcomeScreen::createScene() {
    return sceneWith(create());
}

void CMWelcomeScreen::onEnter() {
    CMLayer::onEnter();
    auto& prefs = MenuKit::prefs();
    prefs.setInt(PrefKey::kWelcomeScreen, 1);
    CMUtility::addSpriteSheet("welcomeScreenSpriteSheet");
    prefs.setBool(PrefKey::kDisableMenuItemTouch, false);
    ignore_ = false;
    quitArmed_ = false;
    // onExit reads this flag back to learn whether the countdown still has to be saved.
    CMUtility::setWelcomeScreen(true);

    // Selectors come before the first message to the host, so that its answers find a handler.
    registerSelectors();
    registerDevice();
    if (User::shared()->getUserLoginStatus()) {
        // The menu is not built on this path yet; one of the answers to the badge step will do it.
        // Set pending_ first, as callForNetworkStatus chooses by it.
        pending_ = kPendingFetchBadge;
        CMHostBridge::sendMessageWithParams("checkNetwork");
    } else {
        addWelcomeScreenComponents(0);
    }

    // Lives are credited before the label is made and the state loaded, so the countdown starts
    // from the credited state.
    LivesClock::creditStored(CreditRules::kWelcomeScreen);
    addLifeLabel();
    const LivesState lives = LivesClock::load();
    if (countdown_.begin(lives)) {
        // Must be set before addLifeProgressBar, whose closing call to updateLifeProgressBar
        // returns at once while counting_ is false and would leave the time labels empty. That
        // call needs no timer yet.
        counting_ = true;
        addLifeProgressBar();
        schedule([this](float dt) { updateLifeProgressBar(dt); }, 1.0f, "updateLifeProgressBar");
    }
    addMenuBackground();
}

void CMWelcomeScreen::onExit() {
    engine::TextureCache::current().removeUnusedTextures();
    MenuKit::leaveServer(this);
    auto& prefs = MenuKit::prefs();
    prefs.setBool(PrefKey::kDisableMenuItemTouch, false);
    // The countdown's progress is saved unless a trip to the background already did it.
    const LivesState before = LivesClock::load();
    // leave() works on a copy, and save() receives the state both before and after the change. The
    // flag goes in as update, and its value after the call is stored back.
    LivesState after = before;
    bool update = CMUtility::getWelcomeScreen();
    countdown_.leave(after, LivesClock::now(), update);
    LivesClock::save(before, after);
    CMUtility::setWelcomeScreen(update);
    CMUtility::removeSpriteSheet("loginScreenSpriteSheet");
    prefs.setInt(PrefKey::kWelcomeScreen, 0);
    // The handlers capture this, so they are removed along with the timer while the screen still
    // exists.
    CMHostBridge::removeSelectorGroup(kGroup);
    unschedule("updateLifeProgressBar");
    // These point at nodes owned by the tree. Clearing them before removeAllChildren leaves no
    // dangling pointer, and the null checks in the lives code then hold if the screen is entered
    // again.
    heart_ = nullptr;
    livesLabel_ = nullptr;
    lifeBar_ = nullptr;
    minutesLabel_ = nullptr;
    secondsLabel_ = nullptr;
    removeAllChildren();
    CMLayer::onExit();
}

bool CMWelcomeScreen::onBackButton() {
    // With a window of 2 seconds, presses at 0 and 1.5 seconds quit the app. Presses at 0 and 3
    // seconds don't: the timer has disarmed by then, and the second press arms the window afresh.
    if (quitArmed_) {
        engine::BackButton::current().requestQuit();
        return true;
    }
    quitArmed_ = true;
    scheduleOnce([this](float) { quitArmed_ = false; }, kQuitWindowSeconds, "disarmQuit");
    return true;
}

void CMWelcomeScreen::registerSelectors() {
    CMHostBridge::addSelector(
        kGroup, "setTokenIDOfPhone", [this](engine::Node*, const engine::Value& p) { setTokenIDOfPhone(p); },
        this);
    CMHostBridge::addSelector(
        kGroup, "callForNetworkStatus",
        [this](engine::Node*, const engine::Value& p) { callForNetworkStatus(p); }, this);
    CMHostBridge::addSelector(
        kGroup, "callBackToMainLayer",
        [this](engine::Node*, const engine::Value& p) { callBackToMainLayer(p); }, this);
    CMHostBridge::addSelector(
        kGroup, "replaceNewScene", [this](engine::Node*, const engine::Value&) { replaceNewScene(); }, this);
    CMHostBridge::addSelector(
        kGroup, "getCountryCode", [this](engine::Node*, const engine::Value& p) { getCountryCode(p); }, this);
}

// The server keeps this device's push token and the player's country; ask the host for whichever
// it does not hold yet (the country answer leads on to the token). A player who is not logged in
// has no account to register them with.
void CMWelcomeScreen::registerDevice() {
    if (!User::shared()->getUserLoginStatus()) return;
    const int user = User::shared()->getUserID();
    // With the token known and the country not, the chain is country code, getCountryCode, token,
    // setTokenIDOfPhone, which sends both to the server. With the token unknown the token is asked
    // for directly, and the stored country code goes with it.
    const bool tokenKnown = CMUtility::isDeviceTokenRegistered(user);
    if (tokenKnown && CMUtility::isCountryFlagRegistered(user)) return;
    CMHostBridge::sendMessageWithParams(tokenKnown ? "callForCountryCode" : "getTokenIDOfPhone");
}

void CMWelcomeScreen::addMenuBackground() {
    const engine::Size visible = CMUtility::getVisibleSize();
    // Beneath the menu, which may be built before it (a player who is not logged in).
    engine::Sprite* normal = engine::Sprite::create("welcomeBg.jpeg");
    // Both states use the same picture, so a press on the background shows no change. It still
    // reaches menuCallBack, which records the tag and stays silent.
    engine::Sprite* selected = engine::Sprite::create("welcomeBg.jpeg");
    if (normal == nullptr || selected == nullptr) return;
    auto* item =
        engine::MenuItemSprite::create(normal, selected, [this](engine::Ref* s) { menuCallBack(s); });
    item->setTag(kBackgroundTag);
    engine::Menu* menu = engine::Menu::create({item});
    menu->setTag(kBackgroundTag);
    menu->setPosition(visible.width / 2, visible.height / 2);
    addChild(menu, -1);
}

void CMWelcomeScreen::addWelcomeScreenComponents(int badge) {
    const engine::Size visible = CMUtility::getVisibleSize();
    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    // Built again after a late badge answer: one copy of each part.
    for (int tag : {kTitleTag, kMenuTag, kSettingsTag}) removeChildByTag(tag);

    createMenuItemSpriteWithoutFrame("tumblixTitle.png", "tumblixTitle.png",
                                     {0.5f * visible.width, 0.8f * visible.height}, kTitleTag, callback,
                                     this);

    struct Entry {
        const char* caption;
        int tag;
    };
    static constexpr Entry kEntries[] = {{"Single Player", kSinglePlayerTag},
                                         {"Race", kRaceTag},
                                         {"How To Play", kHowToPlayTag},
                                         {"Scores", kScoresTag},
                                         {"Shop", kShopTag}};
    std::vector<engine::MenuItem*> items;
    engine::MenuItem* raceItem = nullptr;
    for (const Entry& entry : kEntries) {
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName("UnPressed.png");
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName("Pressed.png");
        // An entry without its sprites is skipped and the others close up. If that entry is Race,
        // raceItem stays null and no badge is shown.
        if (normal == nullptr || selected == nullptr) continue;
        auto* item = engine::MenuItemSprite::create(normal, selected, callback);
        item->setTag(entry.tag);
        const engine::Size size = item->getContentSize();
        createLabelWithBMFont(entry.caption, {size.width / 2, size.height / 2}, entry.tag, item, 0.5f,
                              engine::Color3B::WHITE, {0.5f, 0.5f});
        if (entry.tag == kRaceTag) raceItem = item;
        items.push_back(item);
    }
    engine::Menu* menu = engine::Menu::createWithArray(items);
    // The padding and position scale with the screen: at a visible height of 1000 the gap is 25
    // points and the menu is set at height 350.
    menu->alignItemsVerticallyWithPadding(0.025f * visible.height);
    menu->setPosition(0.5f * visible.width, 0.35f * visible.height);
    menu->setTag(kMenuTag);
    addChild(menu);
    if (raceItem != nullptr) showBadge(raceItem, badge);

    createMenuItemSprite("SettingButton.png", "SettingButtonPressed.png",
                         {0.9f * visible.width, 0.14f * visible.height}, kSettingsTag, callback, this);
}

void CMWelcomeScreen::showBadge(engine::Node* raceItem, int badge) {
    // Zero or less means no badge, and a circle left from an earlier call is taken away.
    if (badge < 1) {
        raceItem->removeChildByTag(kBadgeCircleTag);
        return;
    }
    const engine::Size itemSize = raceItem->getContentSize();
    // The position is the item's top right corner, in the item's own coordinates, so the badge
    // follows the button.
    engine::Sprite* circle = addBackgroundWithSpriteFrame("RedCircle.png", {itemSize.width, itemSize.height},
                                                          raceItem, kBadgeCircleTag, 1);
    if (circle == nullptr) return;
    const engine::Size size = circle->getContentSize();
    engine::Label* number =
        createLabelWithBMFont(formatInt("%d", badge), {size.width / 2, size.height / 2}, kBadgeNumberTag,
                              circle, 0.4f, engine::Color3B::WHITE, {0.5f, 0.5f});
    // 99 keeps the normal size, 100 is fitted. Width and height are scaled separately to 90% of
    // the circle: a circle of 50 by 50 and text of 75 by 30 give 0.6 and 1.5. The size test avoids
    // a division by zero.
    if (badge > kWideBadge) {
        const engine::Size text = number->getContentSize();
        if (text.width > 0 && text.height > 0) {
            number->setScale(0.9f * size.width / text.width, 0.9f * size.height / text.height);
        }
    }
}

// Despite the name, true means the first run is done: Single Player then opens level selection,
// and false sends the player to the help pages first.
bool CMWelcomeScreen::needToDisplayLoginScreen() {
    return MenuKit::prefs().getBool(PrefKey::kCompletedFirstRun);
}

void CMWelcomeScreen::menuCallBack(engine::Ref* sender) {
    const int tag = static_cast<engine::Node*>(sender)->getTag();
    lastPressedTag_ = tag;
    // The background and title are menu items too, but they act as scenery: no sound, and the
    // switch below has no case for them.
    if (tag != kBackgroundTag && tag != kTitleTag) MenuKit::playButtonSound();
    switch (tag) {
        case kSinglePlayerTag:
            MenuKit::prefs().setBool(PrefKey::kBeginWithGamePlay, true);
            CMUtility::gameType = 0;
            CMScreenLinks::replaceWith(needToDisplayLoginScreen() ? CMLevelSelectionScreen::createScene(1)
                                                                  : CMHelpScreen::createScene());
            break;
        case kRaceTag:
            // A race needs the network, so no scene changes here. pending_ replaces the badge step
            // and steers the next network answer to the races.
            pending_ = kPendingOpenRaces;
            CMUtility::gameType = 1;
            ignore_ = false;
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case kHowToPlayTag:
            CMScreenLinks::replaceWith(CMHelpScreen::createScene());
            break;
        case kScoresTag:
            CMScreenLinks::replaceWith(CMScreenLinks::scoresScene());
            break;
        case kShopTag:
            CMScreenLinks::replaceWith(CMShopScreen::createScene());
            break;
        case kSettingsTag:
            CMScreenLinks::replaceWith(CMSettingScreen::createScene());
            break;
        default:
            break;
    }
}

void CMWelcomeScreen::callForNetworkStatus(const engine::Value& params) {
    // Anything but the text "true" counts as offline. pending_ is left alone, so the alert's first
    // button can repeat the same step.
    if (params["Connection"].asString() != "true") {
        const char* message = pending_ == kPendingFetchBadge
                                  ? "You must connect to network to fetch recent challenge notification"
                                  : "You must connect to network to proceed";
        CMUtility::showCustomAlertWithTwoButton(kNoConnectionTitle, message, this);
        MenuKit::prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
        return;
    }
    if (pending_ == kPendingOpenRaces) {
        CMHostBridge::sendMessageWithParams("setBadge");
    } else if (pending_ == kPendingFetchBadge) {
        // The waiting screen covers the time until the badge reply; both the success and the
        // failure handler take it down.
        CMUtility::addWatingScreen(this);
        MenuKit::askServer(this, kRequestGetBadge, {MenuKit::userIdText()});
    }
}

void CMWelcomeScreen::replaceNewScene() {
    const std::string notifications = CMUtility::getNotificationValue() != 0.0f ? "1" : "0";
    // The scene changes straight after the request, without looking at a reply. The notification
    // setting is sent as text: "0" for a value of 0, otherwise "1".
    MenuKit::askServer(this, kRequestSetBadge, {MenuKit::userIdText(), notifications});
    CMScreenLinks::replaceWith(CMScreenLinks::raceLobbyScene());
}

void CMWelcomeScreen::callBackToMainLayer(const engine::Value& params) {
    const auto pressed = params["buttonPressedInfo"].asInt();
    if (pressed == CMCustomAlertView::kFirstButtonTag) {
        // Try again: the check is repeated with pending_ unchanged, so a good answer resumes where
        // the step broke off.
        ignore_ = false;
        CMHostBridge::sendMessageWithParams("checkNetwork");
    } else if (pressed == CMCustomAlertView::kSecondButtonTag) {
        ignore_ = true;
        // Refusing the badge step must still produce a menu, since a logged-in player has none
        // yet. Refusing the race step needs nothing more, because the menu it was started from is
        // still there.
        if (pending_ == kPendingFetchBadge) {
            // The values go by position: the user id first, seven empty ones, then the last
            // unlocked ball as the ninth.
            MenuKit::askServer(this, kRequestUnlockBall,
                               {MenuKit::userIdText(), "", "", "", "", "", "", "",
                                std::to_string(CMUtility::getLastBallUnlocked())});
            addWelcomeScreenComponents(0);
        }
    }
}

void CMWelcomeScreen::getCountryCode(const engine::Value& params) {
    // Stored before the token is asked for, because setTokenIDOfPhone reads the country code back
    // when it sends the registration.
    CMUtility::setCountryCode(params["countryCode"].asString());
    CMHostBridge::sendMessageWithParams("getTokenIDOfPhone");
}

void CMWelcomeScreen::setTokenIDOfPhone(const engine::Value& params) {
    const std::string token = params["TOKEN_ID"].asString();
    PushToken::store(token);
    MenuKit::askServer(this, kRequestUpdateDeviceToken,
                       {MenuKit::userIdText(), token, CMUtility::getCountryCode()});
}

// Replies are told apart by kind alone. The badge number is not passed in but read from CMUtility;
// kinds other than these two change nothing here.
void CMWelcomeScreen::serverResponseComplete(int kind) {
    if (kind == kRequestGetBadge) {
        CMUtility::removeWatingScreen(this);
        addWelcomeScreenComponents(CMUtility::getBatchCount());
    } else if (kind == kRequestSetBadge) {
        CMScreenLinks::replaceWith(CMScreenLinks::raceLobbyScene());
    }
}

void CMWelcomeScreen::serverListenerResponseFaliure(int kind) {
    MenuKit::showFailure(this, kNoConnectionTitle,
                         "Unable to conenct to server, Check your internet connection");
    // A failed kRequestSetBadge opens the lobby just as a successful one does, so the races don't
    // depend on that request.
    if (kind == kRequestSetBadge) {
        CMScreenLinks::replaceWith(CMScreenLinks::raceLobbyScene());
    } else if (kind == kRequestGetBadge) {
        // Without this branch a logged-in player would be left behind the waiting screen with no
        // menu.
        CMUtility::removeWatingScreen(this);
        addWelcomeScreenComponents(0);
    }
}

// ---- Lives --------------------------------------------------------------------------------------

void CMWelcomeScreen::addLifeLabel() {
    const engine::Size visible = CMUtility::getVisibleSize();
    heart_ = addBackgroundWithSpriteFrame("life.png", {0.08f * visible.width, 0.14f * visible.height}, this,
                                          kHeartTag, 1000);
    // Without the heart there is no label and no life bar either, as addLifeProgressBar hangs its
    // parts on heart_. So this method has to run first.
    if (heart_ == nullptr) return;
    const engine::Size size = heart_->getContentSize();
    livesLabel_ = createLabelWithBMFont(formatInt("%d", CMUtility::getNumberOfLives()),
                                        {0.5f * size.width, 0.52f * size.height}, kLivesCountTag, heart_,
                                        0.5f, engine::Color3B::WHITE, {0.5f, 0.5f});
}

void CMWelcomeScreen::addLifeProgressBar() {
    if (heart_ == nullptr) return;
    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Size heart = heart_->getContentSize();
    const float rise = CMUtility::isPad ? 1.1f : 0.85f;
    engine::Sprite* base = addBackgroundWithSpriteFrame(
        "lifebar1.png", {1.5f * heart.width, rise * heart.height}, heart_, kLifeBarTag, 10);
    if (base == nullptr) return;
    base->setAnchorPoint({0.0f, 0.5f});  // the bar starts right of the heart
    const engine::Size size = base->getContentSize();
    lifeBar_ = engine::ProgressTimer::create(engine::Sprite::createWithSpriteFrameName("lifebar2.png"));
    if (lifeBar_ != nullptr) {
        lifeBar_->setType(engine::ProgressTimer::Type::bar);
        // The bar fills sideways from the left: the midpoint fixes the left edge, and the change
        // rate lets the width vary but not the height.
        lifeBar_->setMidpoint({0, 1});
        lifeBar_->setBarChangeRate({1, 0});
        lifeBar_->setPercentage(0);
        lifeBar_->setPosition(size.width / 2, size.height / 2);
        base->addChild(lifeBar_, 1, kLifeBarTag);
    }
    // The minutes are anchored at their right edge and the seconds at their left, so the two meet
    // at one point and the colon stays put while digits of different width change.
    const engine::Vec2 minutesAt{0.57f * size.width, 0.5f * size.height};
    minutesLabel_ = createLabelWithBMFont("", minutesAt, kMinutesTag, nullptr, 0.5f, engine::Color3B::WHITE,
                                          {1.0f, 0.5f});
    secondsLabel_ = createLabelWithBMFont("", {minutesAt.x + 0.001f * visible.width, minutesAt.y},
                                          kSecondsTag, nullptr, 0.55f, engine::Color3B::WHITE, {0.0f, 0.5f});
    // Created without a parent and added here, to give them an order of 100, above the bar's 1.
    base->addChild(minutesLabel_, 100);
    base->addChild(secondsLabel_, 100);
    // Fills in the time at once instead of leaving it blank until the first timer call a second
    // later.
    updateLifeProgressBar(0);
}

void CMWelcomeScreen::showLivesTime(int minutes, int seconds) {
    if (minutesLabel_ != nullptr) minutesLabel_->setString(formatInt("%02d:", minutes));
    if (secondsLabel_ != nullptr) secondsLabel_->setString(formatInt("%02d", seconds));
}

void CMWelcomeScreen::updateLifeProgressBar(float) {
    // Also covers a countdown that finishes in the call made by addLifeProgressBar: the timer
    // scheduled after it then finds counting_ false and does nothing.
    if (!counting_) return;
    const LivesState before = LivesClock::load();
    LivesState after = before;
    // tick() advances the copy using the clock, not the timer's interval, which is why the float
    // parameter is unused. The pair of states then goes to save().
    const WelcomeTick tick = countdown_.tick(after, LivesClock::now());
    LivesClock::save(before, after);

    showLivesTime(tick.minutes, tick.seconds);
    if (lifeBar_ != nullptr) lifeBar_->setPercentage(tick.barPercent);
    // The number is rewritten only on ticks that report a change, and it is taken from the
    // advanced copy rather than the state loaded above.
    if ((tick.refreshLives || tick.lifeReturned) && livesLabel_ != nullptr) {
        livesLabel_->setString(formatInt("%d", after.lives));
    }
    // Finishing hides the time and stops the timer, while the bar stays visible at the percentage
    // set above.
    if (tick.finished) {
        counting_ = false;
        if (minutesLabel_ != nullptr) minutesLabel_->setVisible(false);
        if (secondsLabel_ != nullptr) secondsLabel_->setVisible(false);
        unschedule("updateLifeProgressBar");
    }
}

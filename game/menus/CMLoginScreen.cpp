/*
 * Logs a player in through two boxes drawn on one background, one offering the login choices and
 * one asking for a guest name. A login press does not contact the server: it records the choice in
 * pending_ and has the host check the network, and the host's answer then takes the Facebook or
 * the guest path according to pending_. Both paths end in a server request, answered through
 * serverResponseComplete() or serverListenerResponseFaliure(). The host handlers and the sprite
 * sheet last from onEnter() to onExit().
 */
#include "menus/CMLoginScreen.h"

#include "base/MenuKit.h"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "engine/ui/scale9_sprite.hpp"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "menus/PushToken.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

// The handlers are registered under this name, so onExit() can drop them all with one call.
constexpr const char* kGroup = "CMLoginScreen";
constexpr const char* kUserNameFont = "iskpotab.ttf";
constexpr float kUserNameFontSize = 40;

}  // namespace

CMLoginScreen* CMLoginScreen::create() {
    auto* screen = new CMLoginScreen();
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMLoginScreen::createScene() {
    return sceneWith(create());
}

// The handlers are registered before the host is sent its first message, so an answer that comes
// back at once already finds its receiver. pending_ starts at 0, which matches no choice: a
// network answer arriving before a press starts no login.
void CMLoginScreen::onEnter() {
    CMLayer::onEnter();
    pending_ = 0;
    const engine::Size visible = CMUtility::getVisibleSize();
    background_ = addBackground("welcomeBg.jpeg", {visible.width / 2, visible.height / 2}, this, 0, 0);
    CMUtility::addSpriteSheet("loginScreenSpriteSheet");

    auto on = [this](const char* name, CMHostBridge::Handler handler) {
        CMHostBridge::addSelector(kGroup, name, std::move(handler), this);
    };
    on("callForNetworkStatus", [this](engine::Node*, const engine::Value& p) { callForNetworkStatus(p); });
    on("setTokenIDOfPhone",
       [](engine::Node*, const engine::Value& p) { PushToken::store(p["TOKEN_ID"].asString()); });
    on("loginDetailViaFacebook",
       [this](engine::Node*, const engine::Value& p) { loginDetailViaFacebook(p); });
    on("getCountryCode", [this](engine::Node*, const engine::Value& p) { getCountryCode(p); });
    on("setAdvertisementID", [](engine::Node*, const engine::Value& p) {
        CMUtility::setDeviceAdvertisementID(p["Advertisement_ID"].asString());
    });

    CMHostBridge::sendMessageWithParams("getDeviceAdvertisementID");
    CMHostBridge::sendMessageWithParams("callForCountryCode");
    if (!MenuKit::prefs().getBool(PrefKey::kDeviceTokenValue, false)) {
        CMHostBridge::sendMessageWithParams("getTokenIDOfPhone");
    }
    addLoginScreen();
}

// Several host handlers capture this, so they have to be gone before the screen is destroyed; a
// late host message would otherwise run on a dead object.
void CMLoginScreen::onExit() {
    MenuKit::leaveServer(this);
    engine::TextureCache::current().removeUnusedTextures();
    CMUtility::removeSpriteSheet("loginScreenSpriteSheet");
    CMHostBridge::removeSelectorGroup(kGroup);
    CMLayer::onExit();
}

void CMLoginScreen::addLoginScreen() {
    if (background_ == nullptr) return;
    // Only the background's children go. Alerts and the waiting view are given the screen itself,
    // so they outlive a switch between the boxes. The old box goes too, which is why box_ is
    // reassigned right after.
    background_->removeAllChildren();
    const engine::Size bg = background_->getContentSize();
    box_ = addBackground("MenuBox.png", {bg.width / 2, bg.height / 2}, background_, kBoxTag, 0);
    if (box_ == nullptr) return;
    box_->setScale(0.6f);
    const engine::Size size = box_->getContentSize();
    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    // Positions are in the box's own unscaled units: in a box 400 high the buttons sit at 260 and
    // 140. The box's scale of 0.6 applies to its children as well, so a button scaled by 1.6 is
    // drawn at 0.96 of its picture's size.
    for (auto [frame, tag, height] : {std::tuple{"FacebookLogin.png", kFacebookTag, 0.65f},
                                      std::tuple{"PlayAsGuest.png", kGuestTag, 0.35f}}) {
        if (auto* item = createMenuItemSprite(frame, frame, {size.width / 2, height * size.height}, tag,
                                              callback, box_)) {
            item->setScale(1.6f);
        }
    }
}

void CMLoginScreen::showGuestLoginPopUp() {
    if (background_ == nullptr) return;
    background_->removeAllChildren();
    const engine::Size bg = background_->getContentSize();
    const engine::Size visible = CMUtility::getVisibleSize();
    box_ = addBackground("MenuBox.png", {bg.width / 2, bg.height / 2}, background_, kBoxTag, 0);
    if (box_ == nullptr) return;
    box_->setScale(0.6f);
    const engine::Size size = box_->getContentSize();
    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };

    engine::Sprite* shape = engine::Sprite::createWithSpriteFrameName("Username.png");
    if (engine::EditBox* box =
            createEditBox(shape, kUserNameTag, kEditBoxUserName, {size.width / 2, size.height / 2})) {
        box->setScale(1.65f);
        box_->addChild(box, 1);
        const engine::Size boxSize = box->getContentSize();
        createLabelWithBMFont("Enter Username", {0, 1.6f * boxSize.height}, 0, box, 0.7f,
                              engine::Color3B::WHITE, {0.0f, 0.5f});
    }
    if (auto* login = createMenuItemSprite("Login.png", "Login.png", {0.5f * size.width, 0.25f * size.height},
                                           kGuestLoginTag, callback, box_)) {
        login->setScale(1.6f);
    }
    addBackItem(createMenuItemSprite("BackButton.png", "BackButtonPressed.png",
                                     {0.1f * visible.width, 0.9f * visible.height}, kBackTag, callback,
                                     background_));
}

engine::EditBox* CMLoginScreen::createEditBox(engine::Sprite* sprite, int tag, EditBoxType type,
                                              engine::Vec2 position) {
    // The sprite only lends its size and is not attached to anything; without it the edit box
    // falls back to 300 by 60.
    const engine::Size size = sprite != nullptr ? sprite->getContentSize() : engine::Size{300, 60};
    engine::EditBox* box = engine::EditBox::create(size, "Username.png");
    if (box == nullptr) return nullptr;
    box->setTag(tag);
    box->setAnchorPoint({0.5f, 0.5f});
    box->setPosition(position);
    box->setInputMode(engine::EditInputMode::singleLine);
    box->setInputFlag(engine::EditInputFlag::initialCapsWord);
    box->setFont(kUserNameFont, kUserNameFontSize);
    box->setFontColor(engine::Color3B::BLACK);
    box->setDelegate(this);
    User* user = User::shared();
    // The name is filled in only for a guest who is still marked as logged in.
    if (type == kEditBoxUserName && user->getuserLoginType() == static_cast<int>(UserLogin::Guest) &&
        user->getUserLoginStatus()) {
        box->setText(user->getUserName());
    }
    return box;
}

// The guest request takes its name from this preference and does not read the edit box, so typed
// text reaches the server only after being stored here.
void CMLoginScreen::editBoxReturn(engine::EditBox* box) {
    MenuKit::prefs().setString(PrefKey::kGuestName, box->getText());
}

// pending_ is set before the host is asked, so the answer finds the right choice however fast it
// comes.
void CMLoginScreen::menuCallBack(engine::Ref* sender) {
    MenuKit::playButtonSound();
    switch (static_cast<engine::Node*>(sender)->getTag()) {
        case kFacebookTag:
            pending_ = kFacebookTag;
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case kGuestTag:
            // A guest who registered earlier skips the name box and logs in under the stored name,
            // along the same path as the Login button.
            if (!MenuKit::prefs().getBool(PrefKey::kGuestAlreadyRegistered)) {
                showGuestLoginPopUp();
                break;
            }
            pending_ = kGuestLoginTag;
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case kGuestLoginTag:
            pending_ = kGuestLoginTag;
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case kBackTag:
            User::shared()->setUserDetails(LoginStatus::LoggedOut, 0, UserLogin::Guest, "", "", "", "", "");
            addLoginScreen();
            break;
        default:
            break;
    }
}

void CMLoginScreen::callForNetworkStatus(const engine::Value& params) {
    // Only the exact text "true" counts as connected; anything else ends in the alert. pending_
    // keeps its value then, and the next login press overwrites it.
    if (params["Connection"].asString() != "true") {
        CMUtility::showCustomAlertWithSingleButton(
            "No Internet Connection!", "Unable to connect to the internet. Please try again. ", this);
        return;
    }
    if (pending_ == kFacebookTag) {
        CMHostBridge::sendMessageWithParams("facebookLogin");
    } else if (pending_ == kGuestLoginTag || pending_ == kGuestTag) {
        CMUtility::addWatingScreen(this);
        // The server gets eight texts told apart by position. A guest fills the second with the
        // advertisement ID and leaves three to five blank, while a Facebook login leaves two and
        // three blank and puts the Facebook id and token in four and five.
        MenuKit::askServer(
            this, kRequestGuestLogin,
            {MenuKit::prefs().getString(PrefKey::kGuestName), CMUtility::getDeviceAdvertisementID(), "", "",
             "", std::to_string(CMUtility::getDeviceType()), CMUtility::getDeviceToken(),
             CMUtility::getCountryCode()});
    }
}

void CMLoginScreen::loginDetailViaFacebook(const engine::Value& params) {
    const std::string token = params["FB_ACCESS_TOKEN"].asString();
    CMUtility::setFacebookToken(token);
    CMUtility::addWatingScreen(this);
    MenuKit::askServer(this, kRequestLogin,
                       {params["name"].asString(), "", "", params["id"].asString(), token,
                        std::to_string(CMUtility::getDeviceType()), CMUtility::getDeviceToken(),
                        CMUtility::getCountryCode()});
}

void CMLoginScreen::getCountryCode(const engine::Value& params) {
    const std::string code = params["countryCode"].asString();
    // Codes of one character or none are ignored and the earlier country is kept: "US" is stored,
    // "" or "0" is not.
    if (code.size() > 1) CMUtility::setCountryCode(code);
}

// A login takes two requests: the first reply leads to loggedIn(), which sends the second, and the
// reply to that one opens the welcome screen.
void CMLoginScreen::serverResponseComplete(int kind) {
    CMUtility::removeWatingScreen(this);
    if (kind == kRequestLogin || kind == kRequestGuestLogin) {
        loggedIn(kind);
    } else if (kind == kRequestCheckUnlockedBalls) {
        CMScreenLinks::replaceWith(CMWelcomeScreen::createScene());
    }
}

void CMLoginScreen::loggedIn(int kind) {
    LivesClock::resetStored();
    User* user = User::shared();
    if (kind == kRequestGuestLogin) {
        // From now on "Play as guest" skips the name box, so the name kept for it has to be the
        // one in the user record, not whatever was typed.
        MenuKit::prefs().setBool(PrefKey::kGuestAlreadyRegistered, true);
        MenuKit::prefs().setString(PrefKey::kGuestName, user->getUserName());
    }
    // The record is read back and written again with a new status and login type, so its id and
    // name must be in place before this runs.
    user->setUserDetails(LoginStatus::LoggedIn, user->getUserID(),
                         kind == kRequestLogin ? UserLogin::Facebook : UserLogin::Guest, user->getUserName(),
                         user->getUserEmailID(), user->getUserDeviceToken(), user->getUserFacebookId(),
                         user->getCountryCode());
    MenuKit::askServer(this, kRequestCheckUnlockedBalls, {MenuKit::userIdText()});
}

void CMLoginScreen::serverListenerResponseFaliure(int kind) {
    CMUtility::removeWatingScreen(this);
    if (getChildByTag(CMUtility::kAlertTag) == nullptr) {
        MenuKit::showFailure(this, "No Internet Connection",
                             "Unable to connect to the internet. Please try again.");
    }
    // A failed guest login opens the name box even when the stored name was used, so the player
    // can enter another one.
    if (kind == kRequestGuestLogin) {
        showGuestLoginPopUp();
    } else if (kind == kRequestCheckUnlockedBalls) {
        CMScreenLinks::replaceWith(CMWelcomeScreen::createScene());
    } else if (kind == kRequestLogin) {
        addLoginScreen();
    }
}

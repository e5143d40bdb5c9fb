/*
 * Draws the settings box and keeps each switch in step with a stored value. Music and sound change
 * on the device at once, while notifications go through the server, and their switch is redrawn
 * from the stored value once the reply or a failure arrives. Logout is a chain: the logout
 * request, then a request that sends the lives while the user record is blanked, then the login
 * screen. A press on the picture fetches the profile, which opens as a card over the screen. The
 * push-token handler registered in init() lasts until onExit().
 */
#include "menus/CMSettingScreen.h"

#include <cstdio>
#include <vector>

#include "base/MenuKit.h"
#include "engine/core/services.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "engine/ui/message_box.hpp"
#include "menus/CMLoginScreen.h"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "menus/PushToken.h"
#include "online/ServerListener.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

constexpr const char* kGroup = "CMSettingScreen";
constexpr const char* kSinglePlayerRaceCount = "SinglePlayerRaceCount";
constexpr const char* kLogoutUserId = "UserId";

// Null when no audio service is available; each caller checks, so the switches still store their
// values without one.
engine::Audio* audio() {
    return engine::Services::current().tryGet<engine::Audio>();
}

// The title picture's letters stop a quarter of its height above its bottom edge (the rest is
// room for their shadow).
constexpr float kTitleLettersBottom = 0.25f;

// A box centred on the screen reaches up into the title's letters: it shrinks until its top edge
// meets their bottom, everything on it with it.
void keepBelow(engine::Sprite* box, const engine::Sprite* title) {
    if (title == nullptr) return;
    const engine::Rect titleBox = title->getBoundingBox();
    const float halfHeight = box->getContentSize().height / 2;
    // Say the title spans 500 to 600, so its letters end at 525. A box centred at 300 then has
    // room for 225 above its centre; if it is 500 high, its half of 250 needs a scale of 0.9. A
    // box that already fits is left alone, and so is one whose centre is at or above the letters'
    // edge, where the scale would come out zero or negative.
    const float room = titleBox.getMinY() + kTitleLettersBottom * titleBox.size.height - box->getPositionY();
    if (room > 0.0f && room < halfHeight) box->setScale(room / halfHeight);
}

std::string formatName(const char* format, const std::string& name) {
    // snprintf cuts the result to 255 characters and ends it with a zero, so a long name cannot
    // overrun the buffer. The format must take exactly one string.
    char text[256];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

}  // namespace

CMSettingScreen* CMSettingScreen::create() {
    auto* screen = new CMSettingScreen();
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMSettingScreen::createScene() {
    return sceneWith(create());
}

bool CMSettingScreen::init() {
    if (!CMLayer::init()) return false;
    CMUtility::addSpriteSheet("settingScreen");
    CMUtility::addSpriteSheet("FlagSpriteSheet");
    CMHostBridge::addSelector(
        kGroup, "setTokenIDOfPhone", [this](engine::Node*, const engine::Value& p) { setTokenIDOfPhone(p); },
        this);

    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};
    addBackground("welcomeBg.jpeg", centre, this, kBackgroundTag, -1);
    const engine::Sprite* title =
        addBackground("tumblixTitle.png", {0.5f * visible.width, 0.8f * visible.height}, this, kTitleTag, 0);
    base_ = addBackgroundWithSpriteFrame("ButtonBase.png", centre, this, kBaseTag, 1);
    // Without the base there is nothing to hang the controls on, but the screen still comes up
    // with its background; the three switch pointers stay null.
    if (base_ == nullptr) return true;
    keepBelow(base_, title);
    const engine::Size base = base_->getContentSize();

    // The tests differ: music and notifications are on for any value but 0, sound only for exactly
    // 1. A stored 0.5 would show music on and sound off, and pressMusic() and pressSound() decide
    // by the same tests.
    music_ =
        makeSwitch("Music.png", "MusicPressed.png", "Music", kMusicTag, CMUtility::getMusicValue() != 0.0f);
    sound_ =
        makeSwitch("Sound.png", "SoundPressed.png", "Sound", kSoundTag, CMUtility::getSoundValue() == 1.0f);
    notification_ = makeSwitch("NotificationPressed.png", "Notification.png", "Notifications",
                               kNotificationTag, CMUtility::getNotificationValue() != 0.0f);
    std::vector<engine::MenuItem*> switches;
    for (engine::MenuItem* item :
         {static_cast<engine::MenuItem*>(music_), static_cast<engine::MenuItem*>(sound_),
          static_cast<engine::MenuItem*>(notification_)}) {
        if (item != nullptr) switches.push_back(item);
    }
    engine::Menu* menu = engine::Menu::createWithArray(switches);
    menu->alignItemsHorizontallyWithPadding((CMUtility::isPad ? 0.08f : 0.06f) * visible.width);
    menu->setPosition(0.5f * base.width, 0.42f * base.height);
    base_->addChild(menu, 1, kSwitchMenuTag);

    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    addBackItem(createMenuItemSprite("Close.png", "Close.png", {0.95f * base.width, 0.92f * base.height},
                                     kCloseTag, callback, base_));
    createMenuItemSprite("Logout.png", "Logout.png", {0.5f * base.width, 0.12f * base.height}, kLogoutTag,
                         callback, base_);
    addProfilePicture();
    return true;
}

// The first frame becomes index 0 and the second index 1, and showSwitch() picks index 1 for on,
// so the second frame is the one seen while the setting is on. Each face uses the same picture for
// normal and pressed. A missing frame gives null, and init() then leaves that switch out of the
// menu.
engine::MenuItemToggle* CMSettingScreen::makeSwitch(const char* onFrame, const char* offFrame,
                                                    const char* caption, int tag, bool on) {
    std::vector<engine::MenuItem*> faces;
    for (const char* frame : {onFrame, offFrame}) {
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(frame);
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName(frame);
        if (normal == nullptr || selected == nullptr) return nullptr;
        faces.push_back(engine::MenuItemSprite::create(normal, selected));
    }
    auto* toggle =
        engine::MenuItemToggle::create([this](engine::Ref* sender) { menuCallBack(sender); }, faces);
    toggle->setTag(tag);
    showSwitch(toggle, on);
    const engine::Size size = toggle->getContentSize();
    createLabelWithBMFont(caption, {size.width / 2, -0.2f * size.height}, 0, toggle, 0.3f, {63, 28, 8},
                          {0.5f, 0.5f});
    return toggle;
}

// Only the face changes here, not the stored setting. Null is accepted because a switch whose
// frames are missing was not made.
void CMSettingScreen::showSwitch(engine::MenuItemToggle* item, bool on) {
    // Each pair lists the off face first: the face shown is the stored value (1 on, 0 off).
    if (item != nullptr) item->setSelectedIndex(on ? 1 : 0);
}

void CMSettingScreen::addProfilePicture() {
    User* user = User::shared();
    const engine::Size base = base_->getContentSize();
    // The item needs a picture for each of its two states, so the same one is built twice. If
    // either fails, the screen has no picture, no name and no way to the profile.
    engine::Sprite* picture = CMUtility::getClippedSpriteFromProfilePic(
        "profilePic.png", user->getUserFacebookId(), user->getuserLoginType(), 1.0f, 1.0f, {132, 60, 0});
    engine::Sprite* pressed = CMUtility::getClippedSpriteFromProfilePic(
        "profilePic.png", user->getUserFacebookId(), user->getuserLoginType(), 1.0f, 1.0f, {132, 60, 0});
    if (picture == nullptr || pressed == nullptr) return;
    auto* item =
        engine::MenuItemSprite::create(picture, pressed, [this](engine::Ref* s) { menuCallBack(s); });
    item->setTag(kProfileTag);
    engine::Menu* menu = engine::Menu::create({item});
    menu->setTag(kProfileTag);
    menu->setPosition(0.55f * base.width, 0.85f * base.height);
    base_->addChild(menu, 2);
    const engine::Size size = item->getContentSize();
    // Names longer than 18 bytes are cut; shorter and empty ones pass through whole, as a substr
    // starting at 0 cannot fail.
    createLabelWithBMFont(user->getUserName().substr(0, kNameLength), {size.width / 2, -0.15f * size.height},
                          0, item, 0.8f, engine::Color3B::WHITE, {0.5f, 0.5f});
}

void CMSettingScreen::onExit() {
    MenuKit::leaveServer(this);
    CMHostBridge::removeSelectorGroup(kGroup);
    CMLayer::onExit();
}

void CMSettingScreen::menuCallBack(engine::Ref* sender) {
    MenuKit::playButtonSound();
    auto* node = static_cast<engine::Node*>(sender);
    const int tag = node->getTag();
    // Switch and button tags overlap (1 is music and the background), so the item tells them apart.
    if (sender == music_) return pressMusic();
    if (sender == sound_) return pressSound();
    if (sender == notification_) return pressNotifications();
    switch (tag) {
        case kCloseTag:
            CMScreenLinks::replaceWith(CMWelcomeScreen::createScene());
            break;
        case kProfileTag:
            CMUtility::addWatingScreen(this);
            MenuKit::askServer(this, kRequestGetUserGameStatus, {MenuKit::userIdText()});
            break;
        case kLogoutTag:
            logout();
            break;
        default:
            break;
    }
}

void CMSettingScreen::pressMusic() {
    if (CMUtility::getMusicValue() == 0.0f) {
        CMUtility::setMusicValue(1.0f);
        if (auto* sound = audio()) sound->playMusic(MenuKit::kMenuMusic, true);
    } else {
        if (auto* sound = audio()) sound->stopMusic();
        CMUtility::setMusicValue(0.0f);
    }
    showSwitch(music_, CMUtility::getMusicValue() != 0.0f);
}

// Effects are silenced through their volume, 1 or 0, whereas pressMusic() really starts and stops
// the music.
void CMSettingScreen::pressSound() {
    const bool turnOn = CMUtility::getSoundValue() != 1.0f;
    if (auto* sound = audio()) sound->setEffectsVolume(turnOn ? 1.0f : 0.0f);
    CMUtility::setSoundValue(turnOn ? 1.0f : 0.0f);
    showSwitch(sound_, turnOn);
}

void CMSettingScreen::askNotifications(const char* wanted) {
    CMUtility::addWatingScreen(this);
    MenuKit::askServer(this, kRequestGetNotifications, {MenuKit::userIdText(), wanted});
}

void CMSettingScreen::pressNotifications() {
    // With notifications off on the device the server is not asked at all; the face is put back to
    // off, since the press changed nothing.
    if (CMUtility::DeviceNotificationStatus == 0.0f) {
        CMUtility::showCustomAlertWithSingleButton(
            "Notificaton Alert!", "Please turn on Notifications in your device settings for Tumblix", this);
        showSwitch(notification_, false);
        return;
    }
    // Switching off needs no push token, so this case is handled before the token check.
    if (CMUtility::getNotificationValue() != 0.0f) {
        askNotifications("0");
        return;
    }
    if (!MenuKit::prefs().getBool(PrefKey::kDeviceTokenValue, false)) {
        showSwitch(notification_, false);
        CMHostBridge::sendMessageWithParams("getTokenIDOfPhone");
    }
    askNotifications("1");
}

void CMSettingScreen::logout() {
    auto& prefs = MenuKit::prefs();
    // These resets come before the login check, so they happen even when nobody is logged in. For
    // a logged-in player the user record stays as it is until the server has answered, in
    // loggedOut().
    prefs.setInt(kSinglePlayerRaceCount, 0);
    prefs.setInt(kLogoutUserId, 0);
    CMUtility::resetUserDefaults(false);
    CMUtility::setFacebookToken("");
    User* user = User::shared();
    // Nobody to log out on the server: logged out already, or never logged in on this device.
    if (user->getuserLoginType() == static_cast<int>(UserLogin::None) || !user->getUserLoginStatus()) {
        engine::MessageBox::show("Alert!", "You are not Logged In");
        user->setUserDetails(LoginStatus::LoggedOut, user->getUserID(), UserLogin::None, user->getUserName(),
                             user->getUserEmailID(), user->getUserDeviceToken(), user->getUserFacebookId(),
                             user->getCountryCode());
        return;
    }
    CMUtility::addWatingScreen(this);
    MenuKit::askServer(this, kRequestLogout, {MenuKit::userIdText(), CMUtility::getDeviceToken()});
}

void CMSettingScreen::loggedOut() {
    // The user's id and the lives are read before the code below blanks the record and, for a
    // guest, resets the lives clock, so this request has to come first.
    MenuKit::askServer(this, kRequestSetLife,
                       {MenuKit::userIdText(), std::to_string(CMUtility::getNumberOfLives())});
    User* user = User::shared();
    const std::string name = user->getUserName();
    if (user->getuserLoginType() == static_cast<int>(UserLogin::Guest)) {
        LivesClock::resetStored();
        // The format keeps at most ten bytes of a guest's name: "Alexandrina" appears as
        // "Alexandrin".
        CMUtility::showCustomAlertWithSingleButton("Logout Alert",
                                                   formatName("%.10s Successfully logged out", name), this);
        user->setUserDetails(LoginStatus::LoggedOut, 0, UserLogin::Guest, "", "", "", "", "");
    } else {
        CMUtility::showCustomAlertWithSingleButton("Logout Alert",
                                                   formatName("%s Successfull logged out", name), this);
        user->setUserDetails(LoginStatus::LoggedOut, 0, UserLogin::Facebook, "", "", "", "", "");
        // Blanking the record ends only the login kept here, so the host is asked to end the
        // Facebook one too.
        CMHostBridge::sendMessageWithParams("facebookLogout");
    }
}

void CMSettingScreen::serverResponseComplete(int kind) {
    switch (kind) {
        case kRequestGetNotifications:
            CMUtility::removeWatingScreen(this);
            showSwitch(notification_, CMUtility::getNotificationValue() != 0.0f);
            break;
        // The waiting view stays up, as loggedOut() sends one more request; it comes down when
        // that one is answered.
        case kRequestLogout:
            loggedOut();
            break;
        case kRequestSetLife:
            CMUtility::removeWatingScreen(this);
            CMScreenLinks::replaceWith(CMLoginScreen::createScene());
            break;
        case kRequestGetUserGameStatus: {
            CMUtility::removeWatingScreen(this);
            // The RefPtr holds the profile while the card is being built; with no profile in the
            // listener nothing opens. The order of 1000 draws the card above the box and the
            // title.
            engine::RefPtr<CMProfileData> profile = ServerListener::getInstance()->takeFirstProfile();
            if (profile != nullptr) {
                if (engine::Node* card = CMScreenLinks::profileCard(profile.get())) addChild(card, 1000);
            }
            break;
        }
        default:
            break;
    }
}

void CMSettingScreen::serverListenerResponseFaliure(int kind) {
    CMUtility::removeWatingScreen(this);
    MenuKit::showFailure(this, "No Internet Connection!",
                         "Unable to conenct to server, Check your internet connection");
    if (kind == kRequestGetNotifications)
        showSwitch(notification_, CMUtility::getNotificationValue() != 0.0f);
}

void CMSettingScreen::setTokenIDOfPhone(const engine::Value& params) {
    // Once the token is stored, the server is asked to turn notifications on; otherwise the player
    // is told to allow them on the device.
    if (PushToken::store(params["TOKEN_ID"].asString())) {
        askNotifications("1");
    } else {
        engine::MessageBox::show("Device Notification Alert!",
                                 "You need to allow notification from device setting");
    }
}

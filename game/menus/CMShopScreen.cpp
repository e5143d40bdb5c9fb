/*
 * Builds the shop from nested sprites (background, base, free tab) and turns its buttons into host
 * messages or a scene change. Earn Life is a round trip: the press notes its tag in pending_ and
 * sends "checkNetwork", and the answer arrives later through the "callForNetworkStatus" selector,
 * which decides whether to ask for the ad. The selectors exist from onEnter to onExit and some
 * capture this, so the two must stay paired.
 */
#include "menus/CMShopScreen.h"

#include "base/MenuKit.h"
#include "engine/core/services.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/menu_item.hpp"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

constexpr const char* kGroup = "CMShopScreen";
constexpr const char* kSheet = "ShopScreenSpriteSheet";

// The result may be null, so callers test the pointer before they touch the music.
engine::Audio* audio() {
    return engine::Services::current().tryGet<engine::Audio>();
}

}  // namespace

CMShopScreen* CMShopScreen::create() {
    auto* screen = new CMShopScreen();
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMShopScreen::createScene() {
    return sceneWith(create());
}

bool CMShopScreen::init() {
    if (!CMLayer::init()) return false;
    CMUtility::addSpriteSheet(kSheet);
    return true;
}

void CMShopScreen::onEnter() {
    CMLayer::onEnter();
    CMHostBridge::addSelector(
        kGroup, "AdNetworkCalled", [](engine::Node*, const engine::Value&) { CMUtility::afterAdcolony(); },
        this);
    // Counterpart of the pause in callForNetworkStatus: the host can send this to bring the music
    // back.
    CMHostBridge::addSelector(
        kGroup, "resumeBackGroundMusic",
        [](engine::Node*, const engine::Value&) {
            if (auto* sound = audio()) sound->resumeMusic();
        },
        this);
    CMHostBridge::addSelector(
        kGroup, "callForNetworkStatus",
        [this](engine::Node*, const engine::Value& p) { callForNetworkStatus(p); }, this);

    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};
    engine::Sprite* background = addBackground("welcomeBg.jpeg", centre, this, kBackgroundTag, 0);
    if (background != nullptr) {
        // Base, tab and close button are placed by fractions of their parent's size, not the
        // screen's. With a base of 600 by 800 the close button lands at (570, 736) and the tab at
        // (300, 360). A sprite that can't be created ends the nesting there.
        const engine::Size bg = background->getContentSize();
        if (engine::Sprite* base = addBackgroundWithSpriteFrame("Base.png", {bg.width / 2, bg.height / 2},
                                                                background, kBaseTag, 1)) {
            const engine::Size size = base->getContentSize();
            auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
            addBackItem(createMenuItemSprite("Close.png", "Close.png",
                                             {0.95f * size.width, 0.92f * size.height}, kCloseTag, callback,
                                             base));
            if (engine::Sprite* tab = addBackgroundWithSpriteFrame(
                    "FreeTab.png", {size.width / 2, 0.45f * size.height}, base, kFreeTabTag, 1)) {
                addTabButton(tab, "Earn Life", "life.png", kEarnLifeTag, 0.6f);
                // The login type is read while the tab is being built, so a later change shows
                // only when the screen is entered again.
                if (User::shared()->getuserLoginType() == static_cast<int>(UserLogin::Facebook)) {
                    addTabButton(tab, "Invite Friends", "fb.png", kInviteTag, 0.4f);
                }
            }
        }
    }
    MenuKit::prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
}

// A caption button with its icon to the left of the caption.
void CMShopScreen::addTabButton(engine::Node* tab, const char* caption, const char* icon, int tag,
                                float height) {
    // height is a fraction of the tab's height, not points: in a tab of 500 by 300, 0.6 puts the
    // caption at (275, 180) and 0.4 at (275, 120).
    const engine::Size size = tab->getContentSize();
    engine::MenuItemLabel* item = createMenuItemLabel(
        caption, {0.55f * size.width, height * size.height}, tag,
        [this](engine::Ref* sender) { menuCallBack(sender); }, tab,
        2.0f * 0.6f * CMUtility::getScaleFactor());
    if (item == nullptr) return;
    const engine::Size face = item->getContentSize();
    // The icon is anchored at its right edge and sits a tenth of the caption's width to the left:
    // 20 points for a caption 200 wide. As a child of the item it moves with it.
    addSpriteFromSpriteSheet(icon, {-0.1f * face.width, face.height / 2}, 0, item, {1.0f, 0.5f});
}

void CMShopScreen::onExit() {
    engine::TextureCache::current().removeUnusedTextures();
    MenuKit::prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    CMUtility::removeSpriteSheet(kSheet);
    // Handlers that captured this must not outlive the screen, or a late host answer would run on
    // a dead object.
    CMHostBridge::removeSelectorGroup(kGroup);
    removeAllChildren();
    CMLayer::onExit();
}

void CMShopScreen::menuCallBack(engine::Ref* sender) {
    MenuKit::playButtonSound();
    // A press also restarts music that has stopped, unless the music value is 0. For Earn Life the
    // ad step pauses it again.
    if (auto* sound = audio();
        sound != nullptr && !sound->isMusicPlaying() && CMUtility::getMusicValue() != 0.0f) {
        sound->resumeMusic();
    }
    switch (static_cast<engine::Node*>(sender)->getTag()) {
        case kEarnLifeTag:
            // Noted before the message goes out, because the answer is matched against it.
            pending_ = kEarnLifeTag;
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case kInviteTag:
            CMHostBridge::sendMessageWithParams("facebookInviteFriends");
            break;
        case kCloseTag:
            CMScreenLinks::replaceWith(CMWelcomeScreen::createScene());
            break;
        default:
            break;
    }
}

void CMShopScreen::callForNetworkStatus(const engine::Value& params) {
    if (params["Connection"].asString() != "true") {
        CMUtility::showCustomAlertWithSingleButton("No Internet Connection!",
                                                   "Check your Internet Connection", this);
        return;
    }
    // An answer that doesn't belong to Earn Life is ignored. When adColonyCountValue refuses, the
    // press ends here with no alert.
    if (pending_ != kEarnLifeTag || !CMUtility::adColonyCountValue()) return;
    if (CMUtility::getMusicValue() != 0.0f) {
        if (auto* sound = audio()) sound->pauseMusic();
    }
    CMHostBridge::sendMessageWithParams("showAdColonyAd");
}

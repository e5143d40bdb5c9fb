/*
 * Builds a pager of six pictures, each page with its own back and forward buttons, under one
 * shared close button, and decides where the player goes on leaving. The buttons share one
 * callback, which reads the sender's tag and the pager's current page and then either launches a
 * neighbouring page or changes scene. A stored first-run flag picks that scene and is set on the
 * way out, so later exits lead to the welcome screen.
 */
#include "menus/CMHelpScreen.h"

#include <string>
#include <vector>

#include "base/MenuKit.h"
#include "engine/graphics/sprite.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "menus/CMLevelSelectionScreen.h"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "menus/PageScrollLayer.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

CMHelpScreen* CMHelpScreen::create() {
    auto* screen = new CMHelpScreen();
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMHelpScreen::createScene() {
    return sceneWith(create());
}

bool CMHelpScreen::init() {
    if (!CMLayer::init()) return false;
    const engine::Size visible = CMUtility::getVisibleSize();
    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    // No parent is passed, so the item's own parent is still unattached and is added here, at 100
    // to stay above the pager at 2.
    if (auto* close =
            createMenuItemSprite("Close.png", "Close.png", {0.94f * visible.width, 0.92f * visible.height},
                                 kCloseTag, callback, nullptr)) {
        addChild(close->getParent(), 100);
        addBackItem(close);
    }
    std::vector<engine::Layer*> pages;
    for (int n = 1; n <= kPageCount; ++n) pages.push_back(buildPage(n));
    pages_ = PageScrollLayer::create(pages, 1.0f, this);
    if (pages_ == nullptr) return false;
    pages_->setLayerTouchEnabled(true);
    addChild(pages_, 2);
    pages_->launchPage(1);
    return true;
}

engine::Layer* CMHelpScreen::buildPage(int n) {
    const engine::Size visible = CMUtility::getVisibleSize();
    engine::Layer* page = engine::Layer::create();
    addBackground("helpScreen_" + std::to_string(n) + ".jpeg", {visible.width / 2, visible.height / 2}, page,
                  n, 0);
    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    createMenuItemSprite("BackButton.png", "BackButtonPressed.png",
                         {0.1f * visible.width, 0.1f * visible.height}, kBackTag, callback, page);
    if (auto* forward = createMenuItemSprite("BackButton.png", "BackButtonPressed.png",
                                             {0.9f * visible.width, 0.1f * visible.height}, kForwardTag,
                                             callback, page)) {
        // Forward reuses the back picture, mirrored. Both faces are flipped, or the arrow would
        // turn round while pressed.
        for (engine::Node* face : {forward->getNormalImage(), forward->getSelectedImage()}) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(face)) sprite->setFlippedX(true);
        }
    }
    return page;
}

void CMHelpScreen::onEnter() {
    CMLayer::onEnter();
    MenuKit::prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
}

void CMHelpScreen::onExit() {
    MenuKit::prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    CMLayer::onExit();
}

void CMHelpScreen::menuCallBack(engine::Ref* sender) {
    MenuKit::playButtonSound();
    const int tag = static_cast<engine::Node*>(sender)->getTag();
    const int page = pages_->currentPage();
    // The ends are handled first, which keeps the branches below within 1 to kPageCount: back on
    // page 1 and forward on page 6 leave, while back on page 3 launches page 2.
    if (tag == kCloseTag || (tag == kBackTag && page == 1) || (tag == kForwardTag && page == kPageCount)) {
        replaceScene();
    } else if (tag == kBackTag) {
        pages_->launchPage(page - 1);
    } else if (tag == kForwardTag) {
        pages_->launchPage(page + 1);
    }
}

void CMHelpScreen::replaceScene() {
    auto& prefs = MenuKit::prefs();
    if (prefs.getBool(PrefKey::kCompletedFirstRun)) {
        CMScreenLinks::replaceWith(CMWelcomeScreen::createScene());
        return;
    }
    // Stored before the scene changes, so the next exit takes the branch above.
    prefs.setBool(PrefKey::kCompletedFirstRun, true);
    CMScreenLinks::replaceWith(prefs.getBool(PrefKey::kBeginWithGamePlay)
                                   ? CMLevelSelectionScreen::createScene(1)
                                   : CMScreenLinks::raceLobbyScene());
}

/*
 * Holds a new run at its start until the player taps. initLayer slows the engine's clock and puts
 * a screen-sized menu item under a prompt; the tap goes straight to startGame in single play, or
 * through a countdown whose last tick calls startGame. From there control passes back to the game
 * layer, which is told first that the screen has gone and then to begin.
 */
#include "overlays/CMStartScreen.h"

#include <string>

#include "engine/core/scheduler.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "replay/ReplayRecorder.h"
#include "shell/CMUtility.h"

namespace {
constexpr const char* kCountdownTimer = "timerOfThreeSeconds";
}

CMStartScreen* CMStartScreen::initWithGameLayer(RunControl* gameLayer) {
    auto* layer = new CMStartScreen();
    return engine::finishCreate(layer, layer->initLayer(gameLayer));
}

bool CMStartScreen::initLayer(RunControl* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    countdown_ = 3;
    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};

    // An empty sprite as large as the screen faces the one item: a tap anywhere begins.
    auto face = [&visible] {
        engine::Sprite* sprite = engine::Sprite::create();
        sprite->setContentSize(visible);
        return sprite;
    };
    // face() is called twice so that the normal and the selected state each get a sprite of their
    // own.
    tapItem_ =
        engine::MenuItemSprite::create(face(), face(), [this](engine::Ref* sender) { menuCallBack(sender); });
    tapItem_->setTag(kTapItemTag);
    engine::Menu* menu = engine::Menu::create({tapItem_});
    menu->setPosition(centre);
    addChild(menu);

    label_ = createLabelWithBMFont("Tap Screen To Begin", centre, kLabelTag, this, 0.5f,
                                   engine::Color3B::WHITE, {0.5f, 0.5f});
    engine::Scheduler::current().setTimeScale(kRealSecond);
    return true;
}

void CMStartScreen::menuCallBack(engine::Ref* sender) {
    // Disabled before anything else, so a second tap can neither start the run again nor restart
    // the countdown.
    tapItem_->setEnabled(false);
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node == nullptr || node->getTag() != kTapItemTag) return;
    ReplayRecorder::note(Replay::EventKind::tap, kTapItemTag);
    if (CMUtility::gameType == 0) {
        startGame();
        return;
    }
    label_->setString(std::to_string(countdown_));
    label_->setScale(2.0f * CMUtility::getScaleFactor());
    schedule([this](float dt) { timerOfThreeSeconds(dt); }, kRealSecond, kCountdownTimer);
}

void CMStartScreen::timerOfThreeSeconds(float) {
    // The label shows 3 from the tap on, then 2, 1 and 0 on successive ticks, so the run starts on
    // the third tick.
    countdown_ -= 1;
    label_->setString(std::to_string(countdown_));
    if (countdown_ <= 0) {
        unschedule(kCountdownTimer);
        startGame();
    }
}

void CMStartScreen::startGame() {
    // Called from this layer's own menu or timer: it stays alive to the end of the frame.
    RunControl* gameLayer = gameLayer_;
    // The extra reference, given back by the autorelease pool, keeps this object valid after
    // removeFromParent drops the parent's.
    retain();
    autorelease();
    if (gameLayer != nullptr) gameLayer->startScreenLeft(this);
    removeFromParent();
    if (gameLayer != nullptr) gameLayer->initilatizeGameComponents();
}

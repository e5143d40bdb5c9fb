/*
 * Turns a press on one of the pop-up's buttons into a server request and the reply into the next
 * step. menuCallBack() registers the pop-up as the server's delegate, puts up the waiting overlay
 * and sends the request; serverResponseComplete() or serverListenerResponseFaliure() later takes
 * the overlay down. Declining and deleting need two round trips, the second of which refreshes the
 * chart before close() runs. The chart pointer may be null, so it is tested before each use, and
 * it must outlive the pop-up because nothing here retains it.
 */
#include "races/CMRematchPopUp.h"

#include <vector>

#include "base/MenuKit.h"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "races/CMCreateGamePopUp.h"
#include "races/CMGameChart.h"
#include "races/CMPopLayer.h"
#include "races/RaceNavigation.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

CMRematchPopUp* CMRematchPopUp::create(int mode, int gameId, int userId, CMGameChart* chart, int raceType,
                                       int opponentId) {
    auto* popUp = new CMRematchPopUp();
    return engine::finishCreate(popUp, popUp->init(mode, gameId, userId, chart, raceType, opponentId));
}

// Returns false as soon as a needed sprite frame is missing, so the sprite sheets holding the box
// and button images must be loaded before create() is called. The nodes nest as catcher, then box,
// then menu, and each is placed in the coordinates of its parent.
bool CMRematchPopUp::init(int mode, int gameId, int userId, CMGameChart* chart, int raceType,
                          int opponentId) {
    if (!CMLayer::init()) return false;
    mode_ = mode;
    gameId_ = gameId;
    userId_ = userId;
    chart_ = chart;
    raceType_ = raceType;
    opponentId_ = opponentId;

    const engine::Size visible = CMUtility::getVisibleSize();
    addChild(engine::LayerColor::create(engine::Color4B(0, 0, 0, 50), visible.width, visible.height));

    // The empty callback makes a tap on this item do nothing. Its content size, not the screen
    // size, is what the box is centred in.
    engine::MenuItemSprite* catcher = createMenuItemSpriteWithoutFrame(
        "TumblixBox.png", "TumblixBox.png", {visible.width / 2, visible.height / 2}, kCatcherTag, {}, this);
    if (catcher == nullptr) return false;
    const engine::Size catcherSize = catcher->getContentSize();
    engine::Sprite* box = addBackgroundWithSpriteFrame(
        "PopupBox.png", {catcherSize.width / 2, catcherSize.height / 2}, catcher, kBoxTag, 1);
    if (box == nullptr) return false;
    const engine::Size boxSize = box->getContentSize();

    const auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    const bool finished = mode_ == kPopUpGameFinished;
    // Both modes share tags 1 and 2, so a tag alone doesn't say which request to send:
    // menuCallBack() has to look at the mode again. A change to the button order or tags here must
    // be matched there.
    struct Button {
        int tag;
        const char* text;
    };
    std::vector<Button> buttons = {{kAcceptOrRematchTag, finished ? "Rematch" : "Accept"},
                                   {kDeclineOrDeleteTag, finished ? "Delete" : "Decline"}};
    if (finished) buttons.push_back({kCloseTag, "Close"});
    std::vector<engine::MenuItem*> items;
    for (const Button& button : buttons) {
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName("playButtonPressed.png");
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName("playButton.png");
        if (normal == nullptr || selected == nullptr) return false;
        engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, selected, callback);
        item->setTag(button.tag);
        const engine::Size size = item->getContentSize();
        createLabelWithBMFont(button.text, {size.width / 2, size.height / 2}, button.tag, item,
                              CMUtility::getScaleFactor(), engine::Color3B::WHITE, {0.5f, 0.5f});
        items.push_back(item);
    }
    engine::Menu* menu = engine::Menu::createWithArray(items);
    menu->setPosition(boxSize.width / 2, boxSize.height / 2);
    menu->alignItemsVerticallyWithPadding(0.08f * boxSize.height);
    box->addChild(menu, 1);
    if (finished) {
        // This relies on "Close" being pushed last. A button added after it would become the back
        // item instead.
        addBackItem(items.back());  // "Close"
    } else {
        addBackItem(createMenuItemSprite("Close.png", "Close.png", {boxSize.width, boxSize.height},
                                         kCornerCloseTag, callback, box));
    }
    setBackModal(true);
    return true;
}

void CMRematchPopUp::onExit() {
    // The delegate is cleared only while it is still this pop-up. If another screen has registered
    // itself in the meantime, its registration must survive this exit.
    if (ServerListener::getInstance()->getServerDelegate() == this) {
        ServerListener::getInstance()->setServerDelegate(nullptr);
    }
    CMLayer::onExit();
}

// Shared ending of the close buttons and of a finished decline or delete. It runs from inside this
// object's own callbacks, so removal is handed to removeLater() and the chart's busy state is
// released first.
void CMRematchPopUp::close() {
    if (chart_ != nullptr) chart_->setBusy(false);
    race_navigation::removeLater(this);
}

void CMRematchPopUp::menuCallBack(engine::Ref* sender) {
    CMUtility::playSound("Button03.ogg");
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (item == nullptr) return;
    ServerListener* server = ServerListener::getInstance();
    // Registered before the request goes out so that the reply reaches this pop-up. It also
    // happens for the two close buttons, which send nothing; onExit() undoes it.
    server->setServerDelegate(this);
    const std::string game = std::to_string(gameId_);
    const std::string user = std::to_string(userId_);
    const bool finished = mode_ == kPopUpGameFinished;
    switch (item->getTag()) {
        case kAcceptOrRematchTag:
            CMUtility::addWatingScreen(this);
            // The user id differs by mode: requests about a finished game carry the id passed to
            // init(), answers to a challenge carry the signed-in user's id. The game id is the
            // eighth argument in both.
            if (finished) {
                server->reteriveDataFromServerForGame(user, "", "", "", "", "", "", game, "",
                                                      kRequestRematch);
            } else {
                server->reteriveDataFromServerForGame(std::to_string(User::shared()->getUserID()), "", "", "",
                                                      "", "", "", game, "", kRequestAcceptChallenge);
            }
            break;
        case kDeclineOrDeleteTag:
            CMUtility::addWatingScreen(this);
            if (finished) {
                server->reteriveDataFromServerForGame(user, "", "", "", "", "", "", game, "",
                                                      kRequestDeleteGame);
            } else {
                server->reteriveDataFromServerForGame(std::to_string(User::shared()->getUserID()), "", "", "",
                                                      "", "", "", game, "", kRequestDeclineChallenge);
            }
            break;
        case kCloseTag:
        case kCornerCloseTag:
            close();
            break;
        default:
            break;
    }
}

void CMRematchPopUp::serverResponseComplete(int kind) {
    ServerListener* server = ServerListener::getInstance();
    CMCurrentGameData* current = CMCurrentGameData::shared();
    switch (kind) {
        case kRequestDeclineChallenge:
        case kRequestDeleteGame:
            // The overlay stays up until the fresh list has arrived.
            if (chart_ != nullptr) chart_->setBusy(false);
            // The lists are emptied before the new download, so the removed game can't linger in
            // the rebuilt chart. This pop-up is still the delegate, so the reply returns to this
            // method as kRequestGetAllGames.
            server->removeAllGames();
            server->reteriveDataFromServerForGame(std::to_string(userId_), "", "", "", "", "", "", "", "",
                                                  kRequestGetAllGames);
            break;
        case kRequestGetAllGames:
            CMUtility::removeWatingScreen(this);
            if (chart_ != nullptr) {
                chart_->addCellLayer();
                // addCellLayer() runs before the table is looked up, and the table is tested for
                // null because the chart may have none after the rebuild.
                if (chart_->tableView() != nullptr) chart_->tableView()->reloadData();
            }
            close();
            break;
        case kRequestAcceptChallenge:
            CMUtility::removeWatingScreen(this);
            CMUtility::gameType = 1;
            CMUtility::raceType = raceType_;
            // The opponent's score, Facebook id and name come from the chart's touched entry,
            // while the ids come from init(). All of it is stored in the shared game data before
            // the next scene is created, so that scene can already read it.
            if (chart_ != nullptr) {
                current->setopponentScores(chart_->touchedOpponentScore());
                current->setopponentFacebookId(chart_->touchedOpponentFacebookId());
                current->setopponentUserName(chart_->touchedOpponentName());
            }
            current->setcurrentGameId(gameId_);
            current->setopponentId(std::to_string(opponentId_));
            current->setchallengeAcceptanceStatus(1);
            race_navigation::show(CMCreateGamePopUp::createScene());
            break;
        case kRequestRematch:
            CMUtility::removeWatingScreen(this);
            CMUtility::gameType = 1;
            CMUtility::raceType = raceType_;
            // Status 2 marks a rematch, where accepting a challenge stores 1.
            current->setchallengeAcceptanceStatus(2);
            race_navigation::show(CMPopLayer::createScene(kPopUpOpponentFixed));
            break;
        default:
            break;
    }
}

// The kind is ignored because the four requests are handled alike on failure. The alert has one
// button and repeats nothing by itself; the player presses a pop-up button again to send a new
// request.
void CMRematchPopUp::serverListenerResponseFaliure(int) {
    CMUtility::removeWatingScreen(this);
    const std::string title =
        MenuKit::failureTitle("Alert", "No Internet Connection", "Unable to connect to server");
    CMUtility::showCustomAlertWithSingleButton(title, CMUtility::getMessageForMessageScreen(), this);
}

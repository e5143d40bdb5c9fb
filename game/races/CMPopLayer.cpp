/*
 * Runs the screen on which the player chooses a race type and, unless the opponent is already
 * fixed, names an opponent by typing or picking from a list. The mode given at creation decides
 * which controls are built, what OK requires and what Cancel does. The node tree is built in
 * onEnter and removed in onExit. Button presses arrive in menuCallBack, which makes the screen the
 * server delegate before sending requests; the server callbacks then refill the name list or open
 * the next screen. opponentName_ and opponentId_ hold the choice until createGame sends it.
 */
#include "races/CMPopLayer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/MenuKit.h"
#include "engine/core/action_instant.hpp"
#include "engine/core/action_interval.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "races/CMCreateGamePopUp.h"
#include "races/CMRaceScreen.h"
#include "races/CMTableView.h"
#include "races/RaceNavigation.h"
#include "races/RaceRules.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

namespace {

// Scheduler key of the race list's folding step. showDropDownList schedules with it,
// updateTableViewSize stops itself with it and onExit cancels it, so all three must use the same
// one.
constexpr const char* kUpdateKey = "updateTableViewSize";
constexpr engine::Vec2 kMiddle{0.5f, 0.5f};

std::string userIdText() {
    return std::to_string(User::shared()->getUserID());
}

const char* titleFor(PopUpType mode) {
    switch (mode) {
        case kPopUpFacebookFriend:
            return "Select a Facebook Friend and a Race Type";
        case kPopUpGuestUser:
            return "Enter or select the name of a Guest user and a Race Type";
        default:
            return "Select a Race Type";
    }
}

}  // namespace

engine::Scene* CMPopLayer::createScene(PopUpType mode) {
    return sceneWith(create(mode));
}

CMPopLayer* CMPopLayer::create(PopUpType mode) {
    auto* screen = new CMPopLayer();
    return engine::finishCreate(screen, screen->init(mode));
}

// Clears the delegate only while it is still this screen: another screen may have registered
// itself by now and would lose its answers.
CMPopLayer::~CMPopLayer() {
    if (ServerListener::getInstance()->getServerDelegate() == this) {
        ServerListener::getInstance()->setServerDelegate(nullptr);
    }
}

// Keeps the mode but builds no controls: onExit removes them, so onEnter has to make them anew on
// each entry.
bool CMPopLayer::init(PopUpType mode) {
    if (!CMLayer::init()) return false;
    CMUtility::addSpriteSheet("PopUp");
    recentSearchesOpen_ = false;
    mode_ = mode;
    return true;
}

void CMPopLayer::onEnter() {
    CMLayer::onEnter();
    // Again: a screen leaving before this one enters may have unloaded it.
    CMUtility::addSpriteSheet("PopUp");
    // A single space means nobody has been picked yet. createGame looks for exactly this value in
    // opponentId_, so the two places must agree.
    opponentName_.assign(1, ' ');
    opponentId_.assign(1, ' ');
    picked_ = false;
    const engine::Size visible = CMUtility::getVisibleSize();
    engine::Sprite* background =
        addBackground("welcomeBg.jpeg", {visible.width / 2, visible.height / 2}, this, 0, 0);
    if (background == nullptr) return;
    const engine::Size b = background->getContentSize();
    box_ = addBackground("MenuBox.png", {b.width / 2, b.height / 2}, background, 0, 1);
    if (box_ == nullptr) return;
    addMenuItemSprite(box_);

    ServerListener* server = ServerListener::getInstance();
    switch (mode_) {
        case kPopUpFacebookFriend:
            friends_ = server->friendsList;
            break;
        case kPopUpGuestUser:
            CMUtility::addWatingScreen(this);
            // Set before the request goes out, so that the answer finds its receiver however soon
            // it comes.
            server->setServerDelegate(this);
            server->reteriveDataFromServerForGame(userIdText(), "", "", "", "", "", "", "", "",
                                                  kRequestGetAllGuestUsers);
            break;
        default:
            break;
    }
}

void CMPopLayer::onExit() {
    searchBase_.clear();
    friends_.clear();
    results_.clear();
    if (mode_ != kPopUpOpponentFixed && friendList_) friendList_->clearEntries();
    // Stopped before the children go, since the step works on the boxes and the list's table.
    unschedule(kUpdateKey);
    // An answer arriving after the screen has gone must find no delegate.
    if (ServerListener::getInstance()->getServerDelegate() == this) {
        ServerListener::getInstance()->setServerDelegate(nullptr);
    }
    removeAllChildren();
    // The boxes and the edit box were in the tree just removed. Null is what the other methods
    // test for: editText then gives an empty string and updateTableViewSize returns at once.
    box_ = raceBox_ = friendBox_ = nullptr;
    editBox_ = nullptr;
    friendList_ = nullptr;
    raceList_ = nullptr;
    CMUtility::removeSpriteSheet("PopUp");
    CMLayer::onExit();
}

// Positions are fractions of the parent's content size. With a fixed opponent the race box stands
// alone in the middle (0.5); otherwise it shares the row with the friend box, at 0.77 and 0.27.
void CMPopLayer::addMenuItemSprite(engine::Node* box) {
    const engine::Size bs = box->getContentSize();
    const auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };

    if (engine::MenuItemSprite* title = createMenuItemSprite(
            "Box.png", "Box.png", {0.5f * bs.width, 0.9f * bs.height}, kTitleTag, {}, box)) {
        const engine::Size t = title->getContentSize();
        createLabelWithBMFont(titleFor(mode_), {t.width / 2, t.height / 2}, kTitleTag, title,
                              CMUtility::getScaleFactor() * (CMUtility::isPad ? 0.88f : 1.0f),
                              engine::Color3B::WHITE, kMiddle);
    }

    const bool fixed = mode_ == kPopUpOpponentFixed;
    raceBox_ = addBackgroundWithSpriteFrame(fixed ? "RandomRaceType.png" : "RaceType.png",
                                            fixed ? engine::Vec2{0.5f * bs.width, 0.7f * bs.height}
                                                  : engine::Vec2{0.77f * bs.width, 0.7f * bs.height},
                                            box, kRaceBoxTag, 1);
    if (raceBox_ == nullptr) return;
    const engine::Size rs = raceBox_->getContentSize();
    const float arrowX = std::floor((fixed ? 1.08f : 1.11f) * rs.width);
    createMenuItemSprite("DownArrow.png", "DownArrow.png", {arrowX, 0.5f * rs.height}, kRaceArrowTag,
                         callback, raceBox_);
    createLabelWithBMFont(fixed ? "Choose a Race Type" : "Race Type", {0.0f, 1.1f * rs.height},
                          kRaceCaptionTag, raceBox_, 0.6f, engine::Color3B::WHITE, {0.0f, 0.0f});

    raceList_ = CMTableView::create();
    raceList_->initWithVector(box, raceBox_, {}, engine::Size(rs.width, 0.4f * bs.height),
                              CMTableView::kKindRaceTypes, this, nullptr, mode_);
    // The race box's height as target is the mark for closing, not the height to end at. The loop
    // below relies on box_, raceBox_ and raceList_ being set and on a step of at least 1, or the
    // height would never fall. A list 200 high over a race box 65 high goes 200, 155, 110, 65, 20,
    // 0.
    raceListTarget_ = engine::Size(raceList_->viewSize().width, rs.height);
    // Folded at the start: the closing step applied until nothing of the list shows.
    while (raceList_->viewSize().height > 0) updateTableViewSize(0);

    if (!fixed) {
        friendBox_ = addBackgroundWithSpriteFrame("FriendList.png", {0.27f * bs.width, 0.7f * bs.height}, box,
                                                  kFriendBoxTag, 1);
        if (friendBox_ == nullptr) return;
        const engine::Size fs = friendBox_->getContentSize();
        editBox_ = engine::EditBox::create(fs, "FriendList.png");
        editBox_->setPosition(fs.width / 2, fs.height / 2);
        editBox_->setTag(kEditBoxTag);
        editBox_->setInputMode(engine::EditInputMode::singleLine);
        editBox_->setInputFlag(engine::EditInputFlag::initialCapsWord);
        editBox_->setReturnType(engine::EditReturnType::done);
        editBox_->setFontColor(engine::Color3B::BLACK);
        editBox_->setDelegate(this);
        editBox_->setFont("IskoolaPota", 40);
        friendBox_->addChild(editBox_);
        // The literal is split because a \x escape takes in every hex digit that follows, and the
        // F of "Friend" is one.
        createLabelWithBMFont(mode_ == kPopUpFacebookFriend ? std::string("Search for \x10"
                                                                          "Friend")
                                                            : std::string("Search Username"),
                              {0.0f, 1.1f * fs.height}, kFriendCaptionTag, friendBox_, 0.6f,
                              engine::Color3B::WHITE, {0.0f, 0.0f});
        friendList_ = CMTableView::create();
        friendList_->initWithVector(box, friendBox_, {}, engine::Size(fs.width, 0.4f * bs.height),
                                    CMTableView::kKindNames, this, nullptr, mode_);
        createMenuItemSprite("DownArrow.png", "DownArrow.png", {1.065f * fs.width, 0.5f * fs.height},
                             kFriendArrowTag, callback, friendBox_);
    }

    for (const auto& [tag, text, x] :
         {std::tuple{kOkTag, "OK", 0.9f}, std::tuple{kCancelTag, "Cancel", 0.1f}}) {
        if (engine::MenuItemSprite* button = createMenuItemSprite(
                "OKButton.png", "OKSelected.png", {x * bs.width, 0.15f * bs.height}, tag, callback, box)) {
            const engine::Size s = button->getContentSize();
            // Near the box's sides, but on its board: never over the frame around it.
            const float inside = CMUtility::kMenuBoxFrame * bs.width + 0.5f * s.width * button->getScaleX();
            // The parent carries the position, so it is what moves. In a box 1000 wide with inside
            // at 150, Cancel goes from 100 to 150 and OK from 900 to 850. std::clamp needs inside
            // to be at most half the box's width.
            button->getParent()->setPositionX(std::clamp(x * bs.width, inside, bs.width - inside));
            createLabelWithBMFont(text, {s.width / 2, s.height / 2}, tag, button, 0.5f,
                                  engine::Color3B::WHITE, kMiddle);
            if (tag == kCancelTag) addBackItem(button);
        }
    }
}

std::string CMPopLayer::editText() const {
    return editBox_ != nullptr ? editBox_->getText() : std::string();
}

void CMPopLayer::menuCallBack(engine::Ref* sender) {
    CMUtility::playSound("Button03.ogg");
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (item == nullptr) return;
    ServerListener* server = ServerListener::getInstance();
    server->setServerDelegate(this);
    switch (item->getTag()) {
        case kRaceArrowTag:
            // A press while the list is still moving turns it round, because each step reads the
            // target afresh.
            showDropDownList(!raceListOpen_);
            raceListOpen_ = !raceListOpen_;
            break;
        case kFriendArrowTag:
            if (recentSearchesOpen_) {
                recentSearchesOpen_ = false;
                if (friendList_) friendList_->resetTableView(0);
            } else {
                CMUtility::addWatingScreen(this);
                server->reteriveDataFromServerForGame(userIdText(), "", "", "", "", "", "", "", "",
                                                      kRequestGetRecentSearches);
                recentSearchesOpen_ = true;
            }
            break;
        case kOkTag:
            // Each caption decides for itself whether to blink, so a missing race type and a
            // missing name show together. Nothing is sent.
            if (!checkStatus()) {
                changeColorOfSelectFriendLabel();
                changeColorOfSelectRaceLabel();
                return;
            }
            switch (mode_) {
                case kPopUpFacebookFriend:
                    createGame(kRequestCreateGameWithFriend, "1");
                    break;
                case kPopUpGuestUser:
                    createGame(kRequestCreateGameWithGuest, "2");
                    break;
                default:
                    race_navigation::show(CMCreateGamePopUp::createScene());
                    break;
            }
            break;
        case kCancelTag:
            // With a fixed opponent the current game has to be deleted on the server, and the race
            // screen opens only when serverResponseComplete gets the answer. The other modes have
            // created nothing yet and leave at once. The request's strings go by position: the
            // game id is the eighth.
            if (mode_ == kPopUpOpponentFixed) {
                CMUtility::addWatingScreen(this);
                CMCurrentGameData* current = CMCurrentGameData::shared();
                server->reteriveDataFromServerForGame(current->getuserId(), "", "", "", "", "", "",
                                                      std::to_string(current->getcurrentGameId()), "",
                                                      kRequestDeleteGame);
            } else {
                race_navigation::show(CMRaceScreen::createScene());
            }
            break;
        default:
            break;
    }
}

// opponentType is "1" for a friend and "2" for a guest. The race type, seventh string, comes from
// CMUtility::raceType and not from the race box, so it must be stored there before OK is pressed.
void CMPopLayer::createGame(int kind, const char* opponentType) {
    CMUtility::addWatingScreen(this);
    // Still the space from onEnter: the name was typed and nobody was picked, so there is no id to
    // send.
    if (opponentId_ == " ") opponentId_ = "0";
    ServerListener::getInstance()->reteriveDataFromServerForGame(
        userIdText(), opponentId_, opponentName_, opponentType, "", "", std::to_string(CMUtility::raceType),
        "", "", static_cast<ServerRequest>(kind));
}

// A race type counts as chosen once the race box holds a child tagged kRaceChoiceTag. Any text in
// the edit box counts as an opponent, so a typed name without an id is enough.
bool CMPopLayer::checkStatus() const {
    const bool raceChosen = raceBox_ != nullptr && raceBox_->getChildByTag(kRaceChoiceTag) != nullptr;
    if (mode_ == kPopUpOpponentFixed) return raceChosen;
    return raceChosen && !editText().empty();
}

void CMPopLayer::blinkCaption(int tag, engine::Node* holder, bool chosen) {
    engine::Node* caption = holder != nullptr ? holder->getChildByTag(tag) : nullptr;
    if (caption == nullptr) return;
    // Keeps repeated presses from piling up blinks. A blink cut short can leave the caption hidden
    // or red, so the chosen branch restores both.
    caption->stopAllActions();
    if (chosen) {
        caption->setVisible(true);
        caption->setColor(engine::Color3B::WHITE);
        return;
    }
    caption->setColor(engine::Color3B::RED);
    engine::Action* blink = engine::Sequence::create(
        {engine::Blink::create(1.0f, 3), engine::CallFuncN::create([](engine::Node* node) {
             node->setVisible(true);
             node->setColor(engine::Color3B::WHITE);
         })});
    blink->setTag(kBlinkActionTag);
    caption->runAction(blink);
}

void CMPopLayer::changeColorOfSelectRaceLabel() {
    blinkCaption(kRaceCaptionTag, raceBox_,
                 raceBox_ != nullptr && raceBox_->getChildByTag(kRaceChoiceTag) != nullptr);
}

void CMPopLayer::changeColorOfSelectFriendLabel() {
    if (mode_ == kPopUpOpponentFixed) return;
    blinkCaption(kFriendCaptionTag, friendBox_, !editText().empty());
}

// Sets the target and leaves the movement to updateTableViewSize. That method recognises closing
// by an exact comparison with the race box's height, so the value must be passed on unchanged.
void CMPopLayer::showDropDownList(bool open) {
    if (!raceList_ || raceBox_ == nullptr) return;
    const float full = open ? 0.4f * (box_ != nullptr ? box_->getContentSize().height : 0.0f)
                            : raceBox_->getContentSize().height;
    raceListTarget_ = engine::Size(raceList_->viewSize().width, full);
    schedule([this](float dt) { updateTableViewSize(dt); }, kUpdateKey);
}

// Moves by 0.7 of the race box's height, rounded down, per call. With a race box 65 high and a box
// 500 high the step is 45 and the full height 200. Opening runs 0, 45, 90, 135, 180, 225: 180 is
// the first height above 200 - 45.5, and its step is still taken. Closing runs 225, 180, 135, 90,
// 45, 0.
void CMPopLayer::updateTableViewSize(float) {
    if (!raceList_ || raceBox_ == nullptr || box_ == nullptr) return;
    const float raceHeight = raceBox_->getContentSize().height;
    const float fullHeight = 0.4f * box_->getContentSize().height;
    const bool closing = raceListTarget_.height == raceHeight;
    float step = std::floor(0.7f * raceHeight);
    if (closing) step = -step;
    const engine::Size current = raceList_->viewSize();
    if ((!closing && current.height > fullHeight - 0.7f * raceHeight) ||
        (closing && current.height <= raceHeight)) {
        // Ends the schedule but not this call: the step below is what takes a closing list from 45
        // to 0.
        unschedule(kUpdateKey);
    }
    // A window cannot be less than empty: the last closing step stops at nothing.
    const float height = std::max(0.0f, current.height + step);
    raceList_->setViewSize(engine::Size(current.width, height));
    if (engine::TableView* table = raceList_->tableView()) {
        // Lowered by as much as it grew, so the top edge stays in place. The clamped change is
        // used: a last step from 20 to 0 moves it by 20, not 45.
        table->setPositionY(table->getPositionY() - (height - current.height));
    }
}

void CMPopLayer::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    if (box != nullptr) box->setFont(kTypedFont, kTypedFontSize);
    std::string typed = text;
    // After a pick the text is the chosen name, not a search, so the search runs once with an
    // empty text.
    if (picked_) {
        picked_ = false;
        typed.clear();
    }
    opponentName_ = typed;
    // Read afresh from the server client on each change, so the search covers the friends it holds
    // at that moment.
    searchBase_ = ServerListener::getInstance()->friendsList;
    results_ = race_rules::searchPeople(searchBase_, typed);
    if (friendList_) {
        friendList_->setKind(CMTableView::kKindNames);
        friendList_->changeTableRecord(results_);
        friendList_->reload();
    }
}

void CMPopLayer::editBoxEditingDidEnd(engine::EditBox* box) {
    if (box != nullptr) box->setFont(kTypedFont, kTypedFontSize);
}

void CMPopLayer::editBoxReturn(engine::EditBox* box) {
    if (box != nullptr) box->setFont(kTypedFont, kTypedFontSize);
}

void CMPopLayer::updateEditBoxWithSelectedFriendName(const std::string& name, long index, FriendsList list) {
    picked_ = true;
    if (editBox_ != nullptr) {
        editBox_->setFont(kTypedFont, kTypedFontSize);
        editBox_->setFontColor(engine::Color3B::BLACK);
        editBox_->setText(name);
        // Setting the text is a change of text like typing: it uses up the picked flag here, as it
        // would have in the text-change notification, instead of swallowing the next key typed.
        editBoxTextChanged(editBox_, name);
    }
    // Must follow editBoxTextChanged, which has just emptied opponentName_ because of the picked
    // flag. An index out of range or an empty entry leaves opponentId_ as it was.
    if (index >= 0 && index < static_cast<long>(list.size()) && list[static_cast<std::size_t>(index)]) {
        opponentName_ = list[static_cast<std::size_t>(index)]->name;
        opponentId_ = list[static_cast<std::size_t>(index)]->id;
    }
    if (friendList_) {
        friendList_->removeRows();
        friendList_->reload();
    }
    list.clear();
}

// Kinds without a case of their own, such as the two that create a game, go on to the next pop-up.
// A new request sent from here needs its own case unless it should do the same.
void CMPopLayer::serverResponseComplete(int kind) {
    CMUtility::removeWatingScreen(this);
    switch (kind) {
        case kRequestDeleteGame:
            race_navigation::show(CMRaceScreen::createScene());
            break;
        case kRequestGetRecentSearches:
            break;
        default:
            race_navigation::show(CMCreateGamePopUp::createScene());
            break;
    }
}

// listKind tells what the list replaces: 1 the search base, 2 the rows shown, while 0 empties
// both. Without a name list, as with a fixed opponent, only the waiting screen is removed.
void CMPopLayer::serverResponseCompleteWithGuestName(std::string, std::string, int listKind,
                                                     FriendsList list) {
    CMUtility::removeWatingScreen(this);
    if (!friendList_) return;
    switch (listKind) {
        case 1:
            friendList_->setKind(CMTableView::kKindNames);
            searchBase_ = list;
            break;
        case 0:
            searchBase_.clear();
            friendList_->clearEntries();
            friendList_->clearCellSprites();
            break;
        case 2:
            friendList_->changeTableRecord(list);
            break;
        default:
            break;
    }
    friendList_->reload();
}

// The kind makes no difference: the alert appears on this screen, which stays open with its
// choices, so the player can try again.
void CMPopLayer::serverListenerResponseFaliure(int) {
    CMUtility::removeWatingScreen(this);
    const std::string title =
        MenuKit::failureTitle("Alert!", "No Internet Connection!", "Unable to connect to server");
    CMUtility::showCustomAlertWithSingleButton(title, CMUtility::getMessageForMessageScreen(), this);
}

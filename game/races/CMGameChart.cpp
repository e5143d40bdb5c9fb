/*
 * Builds the scrolling list of a player's races and the result box that opens over it. Games held
 * by ServerListener are gathered into games_, a sprite is built for each, and the table view shows
 * those sprites as its rows; the tag on a sprite leads back from a touch to its game. Touches and
 * a pull past the top send requests with this object as the server's delegate, and
 * serverResponseComplete sorts the answers by request kind. initWithGameChart has to run first,
 * because the box, the pop-ups and the waiting screen all hang from the screen it is given.
 */
#include "races/CMGameChart.h"

#include <cstdio>
#include <cstdlib>

#include "base/MenuKit.h"
#include "engine/core/action_instant.hpp"
#include "engine/core/action_interval.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "engine/ui/message_box.hpp"
#include "gameplay/CMUserData.h"
#include "online/ServerListener.h"
#include "races/CMProfilePicLayer.h"
#include "races/CMRaceScreen.h"
#include "races/CMRematchPopUp.h"
#include "races/RaceKit.h"
#include "races/RaceNavigation.h"
#include "races/RaceRules.h"
#include "shell/CMUtility.h"
#include "shell/RaceClock.h"
#include "shell/User.h"

namespace {

constexpr int kQuitLabelTag = 1;
constexpr engine::Vec2 kMiddle{0.5f, 0.5f};

// The braces fill GameStage by position, so this order has to follow the struct's field order; two
// swapped ids or scores would still compile and give wrong outcomes.
race_rules::GameStage stageOf(const CMFetchAllGames& game) {
    return race_rules::GameStage{game.getgameStatus(),   game.getgameCancelled(), game.getturnStatus(),
                                 game.getcancelUserID(), game.getUserID(),        game.getopponentId(),
                                 game.getuserScore(),    game.getopponentScore()};
}

void appendAll(std::vector<engine::RefPtr<CMFetchAllGames>>& games, const ServerListener::GameList& list) {
    for (const auto& game : list) {
        // Null entries are dropped here, which lets the rest of the class dereference games_
        // elements without a check.
        if (game) games.push_back(game);
    }
}

}  // namespace

CMGameChart* CMGameChart::create() {
    auto* chart = new CMGameChart();
    return engine::finishCreate(chart, chart->init());
}

CMGameChart::~CMGameChart() {
    // The table view may outlive the chart inside the screen's tree for a moment.
    if (tableView_) {
        // The table holds this chart as data source and delegate, so both links are cut before the
        // chart goes.
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
    // Cleared only while it still points here, since another screen may have become the delegate
    // in the meantime and its answers must keep arriving.
    if (ServerListener::getInstance()->getServerDelegate() == this) {
        ServerListener::getInstance()->setServerDelegate(nullptr);
    }
}

void CMGameChart::initWithGameChart(CMRaceScreen* screen, engine::Vec2 position) {
    CMUtility::addSpriteSheet("FlagSpriteSheet");
    busy_ = false;
    owner_ = screen;
    race_navigation::returnSharedNodeTo(screen);

    // The box goes into the screen rather than into this layer. Without it there is nothing to
    // hold a table, so setup ends here.
    box_ = addBackgroundWithSpriteFrame("gameChartBox.png", position, screen, kBoxTag, 0);
    if (box_ == nullptr) return;
    const engine::Size boxSize = box_->getContentSize();
    // The table takes 85% of the box height and starts at 4.5%, so it ends at 89.5%, just under
    // the title centred at 94%.
    viewSize_ = engine::Size(boxSize.width, 0.85f * boxSize.height);

    const engine::Size visible = CMUtility::getVisibleSize();
    // One sprite runs the flag animation under kFlagActionTag, and tableCellAtIndex clones that
    // action for each flag it shows.
    flagTemplate_ = CMUserData::createWithSpriteFrameName("DResult_1.png");
    if (flagTemplate_ != nullptr) {
        flagTemplate_->setPosition(visible.width / 2, visible.height / 2);
        addChild(flagTemplate_, 0, kFlagTemplateTag);
    }
    CMUtility::playAnimation("DResult_", 1, 0.5f, flagTemplate_, true, kFlagActionTag);

    // The sprites have to exist before createTableView, because its reloadData asks at once for
    // the number of rows.
    addCellLayer();
    createTableView();
    createLabelWithBMFont("Game Chart", {0.5f * boxSize.width, 0.94f * boxSize.height}, 0, box_,
                          1.2f * CMUtility::getScaleFactor(), engine::Color3B::WHITE, kMiddle);
}

void CMGameChart::createTableView() {
    if (box_ == nullptr) return;
    engine::TableView* table = engine::TableView::create(this, viewSize_);
    table->setDelegate(this);
    table->setDirection(engine::ScrollDirection::vertical);
    // Row 0 is at the top, so the order in which addCellLayer collects the games is the order read
    // on screen.
    table->setVerticalFillOrder(engine::VerticalFillOrder::topDown);
    table->setTag(kTableTag);
    table->setPosition(0, 0.045f * box_->getContentSize().height);
    box_->addChild(table);
    tableView_ = table;
    table->reloadData();
}

// Rebuilds the rows from the server's current lists: open games first, then waiting, notified and
// extra ones. games_ and cellSprites_ hold references of their own, so the rows survive when the
// server's lists are emptied and when a sprite is not in any table cell.
void CMGameChart::addCellLayer() {
    cellSprites_.clear();
    games_.clear();
    ServerListener* server = ServerListener::getInstance();
    appendAll(games_, server->openGames);
    appendAll(games_, server->waitingGames);
    appendAll(games_, server->notifiedGames);
    appendAll(games_, server->extraGames);
    for (std::size_t i = 0; i < games_.size(); ++i) {
        // The index passed in becomes the sprite's tag, which tableCellTouched uses to find the
        // game in games_.
        if (engine::Sprite* cell = buildCell(*games_[i], static_cast<int>(i)))
            cellSprites_.emplace_back(cell);
    }
}

// Lays out one row in fractions of the base sprite's size, the user on the left and the opponent
// on the right. The show bit then decides between a plain row and one covered by a flag. Children
// that revealRow or tableCellAtIndex must find again carry tags of their own.
engine::Sprite* CMGameChart::buildCell(const CMFetchAllGames& game, int index) {
    engine::Sprite* cell = engine::Sprite::createWithSpriteFrameName("GameChartCellBase.png");
    if (cell == nullptr) return nullptr;
    cell->setColor(kCellColour);
    cell->setAnchorPoint(kMiddle);
    // The sprite is centred in the table's slot, which is slightly taller than the sprite itself.
    const engine::Size cellSize = cellSizeForTable(nullptr);
    cell->setPosition(cellSize.width / 2, cellSize.height / 2);
    cell->setTag(index);
    const engine::Size size = cell->getContentSize();
    const float w = size.width;
    const float h = size.height;

    const RaceClock userClock = RaceClock::split(game.getuserScore());
    const RaceClock opponentClock = RaceClock::split(game.getopponentScore());
    // The word is compared as text further down ("Pending", "Race"), so changing it in the race
    // rules also changes which branch a row takes.
    const race_rules::CellStatus status = race_rules::cellStatus(stageOf(game));
    const float scaleFactor = CMUtility::getScaleFactor();

    engine::Sprite* statusButton =
        addBackgroundWithSpriteFrame("ChallengePressed.png", {0.5f * w, 0.4f * h}, cell, kStatusButtonTag, 0);
    if (statusButton != nullptr) {
        const engine::Size b = statusButton->getContentSize();
        createLabelWithBMFont(status.word, {b.width / 2, b.height / 2}, kStatusWordTag, statusButton,
                              scaleFactor, status.colour, kMiddle);
    }

    // The sign of the tag tells whose picture it is and its size tells the row. The added 1 keeps
    // row 0 away from tag 0, which has no sign: row 0 uses -1 and 1, row 4 uses -5 and 5.
    // menuCallBack undoes this. With the anchor on its right edge and x at -0.01w, the picture
    // hangs just outside the row's left side.
    uploadImageFromProfile(game.getUserFacebookId(), {-0.01f * w, 0.5f * h}, cell, {1.0f, 0.5f}, "user",
                           -(index + 1), 1.0f, kCellColour);
    // Mirror of the user's picture: anchored on its left edge at 1.01w, it stands just outside the
    // right side.
    uploadImageFromProfile(game.getopponentFacebookId(), {1.01f * w, 0.5f * h}, cell, {0.0f, 0.5f},
                           "opponent", index + 1, 1.0f, kCellColour);

    // The text is cut to 10, but the scale is worked out from the uncut name.
    engine::Label* userName = createLabelWithBMFont(
        race_rules::cutName(game.getUserName(), 10), {0.02f * w, 0.7f * h}, kUserNameTag, cell,
        race_rules::chartNameScale(game.getUserName(), CMUtility::isPad), kLabelColour, {0.0f, 0.5f});
    engine::Label* opponentName = createLabelWithBMFont(
        race_rules::cutName(game.getOpponentName(), 10), {0.98f * w, 0.7f * h}, kOpponentNameTag, cell,
        race_rules::chartNameScale(game.getOpponentName(), CMUtility::isPad), kLabelColour, {1.0f, 0.5f});
    engine::Label* raceType =
        createLabelWithBMFont(CMUtility::getNameOfRaceType(game.getraceType()), {0.5f * w, 0.87f * h},
                              kRaceTypeTag, cell, 0.4f, engine::Color3B::WHITE, kMiddle);
    // A time with hours is a longer text, so it is drawn smaller, at 0.3 instead of 0.4, and on
    // this side also slightly higher.
    engine::Label* userTime = createLabelWithBMFont(
        RaceClock::format(game.getuserScore()),
        userClock.hasHours() ? engine::Vec2{0.02f * w, 0.35f * h} : engine::Vec2{0.02f * w, 0.3f * h},
        kUserTimeTag, cell, userClock.hasHours() ? 0.3f : 0.4f, kLabelColour, {0.0f, 0.5f});
    engine::Label* opponentTime = createLabelWithBMFont(
        RaceClock::format(game.getopponentScore()), {0.98f * w, 0.3f * h}, kOpponentTimeTag, cell,
        opponentClock.hasHours() ? 0.35f : 0.4f, kLabelColour, {1.0f, 0.5f});

    // A set show bit means that the result has been seen, so nothing is covered and a quitter can
    // be marked beside their time.
    if (game.getgameShowBit() != 0) {
        const bool userQuit = game.getcancelUserID() == game.getUserID();
        const bool opponentQuit = game.getcancelUserID() == game.getopponentId();
        if (userQuit || opponentQuit) {
            // The marker moves towards the middle when the time beside it has hours: from 0.225w
            // to 0.28w for the user, and mirrored from 0.775w to 0.72w for the opponent.
            const engine::Vec2 at =
                userQuit ? engine::Vec2{userClock.hasHours() ? 0.28f * w : 0.225f * w, 0.3f * h}
                         : engine::Vec2{opponentClock.hasHours() ? 0.72f * w : 0.775f * w, 0.3f * h};
            if (engine::Sprite* marker =
                    addBackgroundWithSpriteFrame("ChallengePressed.png", at, cell, kQuitMarkerTag, 0)) {
                marker->setScale(0.5f);
                const engine::Size m = marker->getContentSize();
                createLabelWithBMFont("Quit", {m.width / 2, m.height / 2}, kQuitLabelTag, marker, 0.5f,
                                      kLabelColour, kMiddle);
            }
        }
    } else if (status.word != "Pending") {
        // An unseen result, or a challenge to race. A game waiting for the opponent has no result
        // yet, so it shows its status like a seen one instead of a flag that would reveal nothing.
        if (statusButton != nullptr) statusButton->setVisible(false);
        // A challenge keeps its names, times and race type in view and gets no reveal button; it
        // is answered by touching the row. Any other unseen game hides times and type so that the
        // outcome stays secret, and its names drop to mid-height until revealRow puts them back.
        const bool toRace = status.word == "Race";
        if (!toRace) {
            engine::MenuItemSprite* reveal = createMenuItemSprite(
                "DResult_0.png", "DResult_1.png", {0.5f * w, 0.5f * h}, index + 1,
                [this](engine::Ref* sender) { menuCallBack(sender); }, cell);
            // The button's tag, index + 1, is also the one used for the opponent's picture, so
            // menuCallBack needs this name to tell them apart.
            if (reveal != nullptr) reveal->setName(kRevealButtonName);
            userName->setPosition(0.02f * w, 0.5f * h);
            opponentName->setPosition(0.98f * w, 0.5f * h);
            opponentTime->setVisible(false);
            userTime->setVisible(false);
            raceType->setVisible(false);
        }
        if (engine::Sprite* flag = engine::Sprite::createWithSpriteFrameName("DResult_0.png")) {
            // tableCellAtIndex looks for this tag to start the animation; until then the flag is a
            // still frame.
            flag->setTag(kFlagTag);
            flag->setPosition(0.5f * w, toRace ? 0.4f * h : 0.5f * h);
            cell->addChild(flag, 10);
            const engine::Size f = flag->getContentSize();
            createLabelWithBMFont(status.flagCaption, {f.width / 2, f.height / 2}, 0, flag, 0.5f,
                                  engine::Color3B::WHITE, kMiddle);
        }
    }
    return cell;
}

// Puts a tappable face into a picture frame on the row. The menu is centred in the frame, so the
// face follows the frame's anchor and scale.
void CMGameChart::uploadImageFromProfile(const std::string& facebookId, engine::Vec2 position,
                                         engine::Node* cell, engine::Vec2 anchor, const std::string& name,
                                         int tag, float scale, engine::Color3B colour) {
    engine::Sprite* base = engine::Sprite::createWithSpriteFrameName("picBase.png");
    if (base == nullptr) return;
    base->setPosition(position);
    base->setAnchorPoint(anchor);
    base->setColor(colour);
    base->setScale(scale);
    cell->addChild(base);

    // An empty id is not looked up at all; that case and a picture that is not available both end
    // with the blank face.
    engine::Sprite* face = facebookId.empty() ? nullptr : CMUtility::getProfilePic(facebookId);
    if (face == nullptr) face = engine::Sprite::createWithSpriteFrameName("BlankUser.png");
    if (face == nullptr) return;
    engine::MenuItemSprite* item =
        engine::MenuItemSprite::create(face, nullptr, [this](engine::Ref* sender) { menuCallBack(sender); });
    const engine::Size baseSize = base->getContentSize();
    const engine::Size faceSize = item->getContentSize();
    if (faceSize.width > 0 && faceSize.height > 0) {
        // The face is fitted to 90% of the frame on each axis separately: a 50 by 100 face in a
        // 100 by 100 frame is scaled by 1.8 and 0.9, so a face that is not square is stretched.
        // The size check above keeps an empty face from causing a division by zero.
        item->setScale(0.9f * baseSize.width / faceSize.width, 0.9f * baseSize.height / faceSize.height);
    }
    item->setName(name);
    item->setTag(tag);
    engine::Menu* menu = engine::Menu::create({item});
    // The menu gets the tag as well as the item, because menuCallBack reads it from the item's
    // parent.
    menu->setTag(tag);
    menu->setPosition(baseSize.width / 2, baseSize.height / 2);
    base->addChild(menu);
}

// The table argument is not used, which is why buildCell may pass nullptr. A missing box or frame
// gives 0 for that side.
engine::Size CMGameChart::cellSizeForTable(engine::TableView*) {
    const float width = box_ != nullptr ? box_->getContentSize().width : 0.0f;
    auto* frame = engine::SpriteFrameCache::current().findSpriteFrame("GameChartCellBase.png");
    const float height = frame != nullptr ? frame->getOriginalSize().height : 0.0f;
    // The extra 7.5% is the gap between rows: a sprite 100 high gets a slot of 107.5, which leaves
    // 3.75 above and below it.
    return engine::Size(width, 1.075f * height);
}

engine::Size CMGameChart::tableCellSizeForIndex(engine::TableView* table, long) {
    return cellSizeForTable(table);
}

long CMGameChart::numberOfCellsInTableView(engine::TableView*) {
    return static_cast<long>(cellSprites_.size());
}

engine::TableViewCell* CMGameChart::tableCellAtIndex(engine::TableView* table, long idx) {
    // An index outside the list gets a cell with no sprite to show.
    if (idx < 0 || idx >= static_cast<long>(cellSprites_.size()))
        return race_kit::cellShowing(table, cells_, nullptr);
    engine::Sprite* sprite = cellSprites_[static_cast<std::size_t>(idx)].get();
    if (engine::Node* flag = sprite->getChildByTag(kFlagTag)) {
        // A row can be asked for many times as the table scrolls, so the earlier animation is
        // stopped first; otherwise a new one would be added to it on each showing.
        flag->stopAllActionsByTag(kFlagActionTag);
        engine::Action* animation =
            flagTemplate_ != nullptr ? flagTemplate_->getActionByTag(kFlagActionTag) : nullptr;
        if (animation != nullptr) {
            // A running action belongs to one node, so the flag gets a copy and the template keeps
            // its own.
            flag->runAction(animation->clone());
        } else {
            CMUtility::playAnimation("DResult_", 1, 0.5f, flag, true, kFlagActionTag);
        }
    }
    return race_kit::cellShowing(table, cells_, sprite);
}

void CMGameChart::scrollViewDidScroll(engine::ScrollView* view) {
    if (view == nullptr) return;
    if (view->isDragging()) {
        // Worked out anew on each scroll event of the drag, so sliding back up before letting go
        // disarms it. Pulling down past the top takes the offset below its minimum: with a minimum
        // of -200 and an offset of -260 the pull is 60, which is compared with kPullToRefresh.
        refreshArmed_ = view->minContainerOffset().y - view->getContentOffset().y >= kPullToRefresh;
        return;
    }
    if (!refreshArmed_) return;
    // The first event after the finger lifts gets here. Disarming before the request means that
    // the events of the list springing back do not send it again.
    refreshArmed_ = false;
    CMUtility::addWatingScreen(owner_);
    ServerListener* server = ServerListener::getInstance();
    // Only the server's lists are emptied. The rows on screen stay usable through games_ until the
    // answer rebuilds them.
    server->removeAllGames();
    server->setServerDelegate(this);
    server->reteriveDataFromServerForGame(std::to_string(User::shared()->getUserID()), "", "", "", "", "", "",
                                          "", "", kRequestGetAllGames);
}

void CMGameChart::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    CMUtility::playSound("Button03.ogg");
    // Ignored while an earlier touch is still being dealt with, and for a cell that shows no row.
    if (busy_ || cell == nullptr || cell->getChildrenCount() == 0) return;
    // The row's sprite is expected to be the cell's first child; its tag is the index into games_,
    // checked below before use.
    const int index = cell->getChildren().front()->getTag();
    if (index < 0 || index >= static_cast<int>(games_.size())) return;
    const CMFetchAllGames& game = *games_[static_cast<std::size_t>(index)];
    // Set before the outcome is known and cleared on the paths that open no pop-up. Once a pop-up
    // is added, this method leaves it set, so touches on the chart behind it do nothing.
    busy_ = true;
    // Copied out of the game, so these values outlast a refresh that replaces games_.
    touchedOpponentScore_ = game.getopponentScore();
    touchedTurnStatus_ = game.getturnStatus();
    touchedAcceptanceStatus_ = game.getchallengeAcceptanceStatus();
    touchedOpponentFacebookId_ = game.getopponentFacebookId();
    touchedOpponentName_ = game.getOpponentName();

    int mode = -1;
    // The race rules decide what a touch means; only the two pop-up outcomes go on past the
    // switch, each with its own mode.
    switch (race_rules::touchOutcome(stageOf(game))) {
        case race_rules::GameTouch::waitingMessage:
            busy_ = false;
            engine::MessageBox::show("Message", "Waiting for opponent's turn");
            return;
        case race_rules::GameTouch::answerPopUp:
            mode = kPopUpGameChallenge;
            break;
        case race_rules::GameTouch::resultPopUp:
            mode = kPopUpGameFinished;
            break;
        case race_rules::GameTouch::nothing:
            busy_ = false;
            return;
    }
    CMRematchPopUp* popUp = CMRematchPopUp::create(mode, game.getidNo(), game.getUserID(), this,
                                                   game.getraceType(), game.getopponentId());
    if (popUp == nullptr || owner_ == nullptr) {
        busy_ = false;
        return;
    }
    owner_->addChild(popUp, CMRematchPopUp::kZOrder);
}

// Serves both pictures of a row. The delegate is set before the request goes out, so that the
// answer comes to this chart, where either callback takes the waiting screen down.
void CMGameChart::sendProfileRequest(int playerId) {
    CMUtility::addWatingScreen(owner_);
    ServerListener* server = ServerListener::getInstance();
    server->setServerDelegate(this);
    server->reteriveDataFromServerForGame(std::to_string(playerId), "", "", "", "", "", "", "", "",
                                          kRequestGetUserGameStatus);
}

void CMGameChart::menuCallBack(engine::Ref* sender) {
    CMUtility::playSound("Button03.ogg");
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (item == nullptr || item->getParent() == nullptr) return;
    engine::Node* menu = item->getParent();
    // The row is coded in the menu's tag: -3 is the user's picture of row 2, and 3 is the
    // opponent's picture or the reveal button of that row. Tag 0 and tags beyond the number of
    // rows name no row.
    const int b = menu->getTag();
    if (busy_) return;
    const int n = static_cast<int>(cellSprites_.size());
    if (b != 0 && b >= -n && b <= n) {
        const std::size_t index = static_cast<std::size_t>(std::abs(b) - 1);
        if (index >= games_.size()) return;
        const CMFetchAllGames& game = *games_[index];
        if (b < 0) {
            sendProfileRequest(game.getUserID());
        } else if (item->getName() == kRevealButtonName) {
            CMUtility::addWatingScreen(owner_);
            ServerListener* server = ServerListener::getInstance();
            server->setServerDelegate(this);
            server->reteriveDataFromServerForGame(std::to_string(game.getUserID()), "1", "", "", "", "", "",
                                                  std::to_string(game.getidNo()), "", kRequestSetBit);
            // The answer brings only the request kind, so the row to uncover is remembered here.
            revealRow_ = static_cast<int>(index);
            // This call comes from an item inside that menu, so the menu is not destroyed on the
            // spot. Once it is gone, the row cannot be revealed twice.
            race_navigation::removeLater(menu);
        } else {
            sendProfileRequest(game.getopponentId());
        }
        return;
    }
    // Closing the result leads to a newly created race screen rather than just taking the result
    // layer off this one.
    if (b == kResultCloseTag) race_navigation::show(CMRaceScreen::createScene());
}

void CMGameChart::serverResponseComplete(int kind) {
    // Comes first and for every kind, so no answer can leave the screen covered.
    CMUtility::removeWatingScreen(owner_);
    switch (kind) {
        case kRequestGetAllGames:
            // The sprites are rebuilt before the reload, because the reload reads their number and
            // hands them to cells.
            addCellLayer();
            if (tableView_) tableView_->reloadData();
            break;
        case kRequestGetUserGameStatus: {
            // The profile is taken from the server's list and held here while the card is filled;
            // with no profile no card opens.
            engine::RefPtr<CMProfileData> profile = ServerListener::getInstance()->takeFirstProfile();
            if (!profile || owner_ == nullptr) break;
            if (CMProfilePicLayer* card = CMProfilePicLayer::create()) {
                card->initWithProfileLayer(profile.get());
                owner_->addChild(card, CMRematchPopUp::kZOrder + 1);
            }
            break;
        }
        case kRequestSetBit:
            revealRow(revealRow_);
            break;
        default:
            break;
    }
}

// Undoes what buildCell hid in an unseen row, then opens the result box. The index is checked
// again because the lists may have changed between the request and its answer.
void CMGameChart::revealRow(int row) {
    if (row < 0 || row >= static_cast<int>(cellSprites_.size()) || row >= static_cast<int>(games_.size()))
        return;
    engine::Sprite* cell = cellSprites_[static_cast<std::size_t>(row)].get();
    const CMFetchAllGames& game = *games_[static_cast<std::size_t>(row)];
    const engine::Size size = cell->getContentSize();
    if (engine::Node* flag = cell->getChildByTag(kFlagTag)) flag->setVisible(false);
    if (engine::Node* status = cell->getChildByTag(kStatusButtonTag)) {
        status->setVisible(true);
        // Raised above the row's other children, including the flag that was added at 10.
        cell->reorderChild(status, 100);
    }
    for (int tag : {kUserTimeTag, kOpponentTimeTag, kRaceTypeTag}) {
        if (engine::Node* label = cell->getChildByTag(tag)) label->setVisible(true);
    }
    // Back to 0.7 of the height, to make room for the time below each name.
    if (engine::Node* name = cell->getChildByTag(kUserNameTag))
        name->setPosition(0.02f * size.width, 0.7f * size.height);
    if (engine::Node* name = cell->getChildByTag(kOpponentNameTag)) {
        name->setPosition(0.98f * size.width, 0.7f * size.height);
    }
    addResult(game.getUserFacebookId(), game.getopponentFacebookId(), game.getuserScore(),
              game.getopponentScore(), game.getUserName(), game.getOpponentName(), game.getcancelUserID(),
              game.getUserID(), game.getopponentId(), game.getgameCancelled(), game.getcancelUserID());
}

void CMGameChart::serverListenerResponseFaliure(int) {
    CMUtility::removeWatingScreen(owner_);
    // An alert already on the screen is enough, so repeated failures do not pile up more of them.
    if (owner_ == nullptr || owner_->getChildByTag(CMUtility::kAlertTag) != nullptr) return;
    // Titled for the network either way; the server's own text, when it sent one, is the message.
    const std::string title = MenuKit::failureTitle("No Internet Connection", "No Internet Connection",
                                                    "Unable to connect to server");
    CMUtility::showCustomAlertWithSingleButton(title, CMUtility::getMessageForMessageScreen(), owner_);
}

// Opens the result over the owner's screen: a dimming layer, a picture that catches touches, then
// the box with both players. The pictures are placed first, because the outcome, the times, the
// names and the quit marker are all attached to them or placed by them.
void CMGameChart::addResult(const std::string& userFacebookId, const std::string& opponentFacebookId,
                            int userScore, int opponentScore, const std::string& userName,
                            const std::string& opponentName, int quitterId, int userId, int opponentId,
                            int cancelled, int) {
    if (owner_ == nullptr) return;
    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};

    engine::LayerColor* layer =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, 100), visible.width, visible.height);
    owner_->addChild(layer, CMRematchPopUp::kZOrder, kResultLayerTag);
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(0, 0);
    layer->addChild(menu);
    if (engine::Sprite* backdrop = engine::Sprite::create("welcomeBg.jpeg")) {
        const engine::Size b = backdrop->getContentSize();
        if (b.width > 0 && b.height > 0)
            backdrop->setScale(visible.width / b.width, visible.height / b.height);
        // A menu item without a callback, stretched over the whole screen, takes the touches that
        // would otherwise reach the chart below.
        engine::MenuItemSprite* catcher = engine::MenuItemSprite::create(backdrop, nullptr);
        catcher->setPosition(centre);
        menu->addChild(catcher);
    }
    engine::Sprite* boxFace = engine::Sprite::create("MenuBox.png");
    if (boxFace == nullptr) return;
    engine::MenuItemSprite* box = engine::MenuItemSprite::create(boxFace, nullptr);
    box->setPosition(centre);
    box->setScale(0.8f);
    menu->addChild(box, 1000);
    resultBox_ = box;
    // This size is before the 0.8 scale, and children are placed in the same units: in a box 500
    // wide, x = 0.2 is 100 in the box and 80 on screen.
    const engine::Size boxSize = box->getContentSize();

    const float pictureScale = CMUtility::isPad ? 1.4f : 1.2f;
    engine::Sprite* userPicture = CMUtility::addFaceBookProfilePic(
        "profilePic.png", userFacebookId, {0.2f * boxSize.width, 0.45f * boxSize.height}, box, pictureScale,
        engine::Color3B::WHITE);
    engine::Sprite* opponentPicture = CMUtility::addFaceBookProfilePic(
        "profilePic.png", opponentFacebookId, {0.8f * boxSize.width, 0.45f * boxSize.height}, box,
        pictureScale, engine::Color3B::WHITE);
    if (userPicture == nullptr || opponentPicture == nullptr) return;
    userPicture->setTag(kResultPictureTag);
    opponentPicture->setTag(kResultPictureTag + 1);

    const int outcome = CMUtility::showResult(box, userPicture, opponentPicture, userScore, opponentScore,
                                              cancelled != 0, quitterId, userId);
    // The journal is optional; the result is shown the same way without one.
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        journal->record("race-result", {{"userTime", userScore},
                                        {"opponentTime", opponentScore},
                                        {"outcome", outcome == 1   ? "won"
                                                    : outcome == 2 ? "lost"
                                                                   : "tie"}});
    }
    if (outcome == 1 || outcome == 2) {
        // The bursts stay on the winner's side. In a box 500 wide they fall between 50 and 200
        // when the user won, and between 300 and 450 when the opponent did.
        particleFrom_ = (outcome == 1 ? 0.1f : 0.6f) * boxSize.width;
        particleTo_ = (outcome == 1 ? 0.4f : 0.9f) * boxSize.width;
        // The call stands before the delay, so the first burst comes at once and the next ones a
        // second apart.
        engine::Action* fireworks = engine::RepeatForever::create(engine::Sequence::create(
            {engine::CallFunc::create([this] { addParticleEffect(); }), engine::DelayTime::create(1.0f)}));
        fireworks->setTag(kFireworksActionTag);
        box->runAction(fireworks);
    } else {
        const engine::Rect userBox = userPicture->getBoundingBox();
        const engine::Rect opponentBox = opponentPicture->getBoundingBox();
        // Halfway across the gap between the pictures: if the left one ends at 150 and the right
        // one begins at 350, the word stands at 250.
        const float x = 0.5f * (userBox.getMaxX() + opponentBox.getMinX());
        createLabelWithBMFont("Tie", {x, opponentPicture->getPositionY()}, kResultTieTag, box, 0.6f,
                              engine::Color3B::WHITE, kMiddle);
    }
    createLabelWithBMFont("RESULT", {0.5f * boxSize.width, 0.9f * boxSize.height}, kResultTitleTag, box, 0.9f,
                          engine::Color3B::WHITE, kMiddle);

    // Both positions are in the picture's own coordinates, so the time stands below its lower edge
    // and the name just above its upper edge.
    const auto details = [this](engine::Sprite* picture, int score, const std::string& name) {
        const engine::Size p = picture->getContentSize();
        addPicsNDetails(picture, std::to_string(score), name, {0.5f * p.width, -0.2f * p.height},
                        {0.5f * p.width, 1.05f * p.height}, engine::Color3B::WHITE, {0.5f, 0.0f}, 1.0f);
    };
    details(userPicture, userScore, userName);
    details(opponentPicture, opponentScore, opponentName);

    // An id that matches neither player leaves no one marked.
    engine::Sprite* quitter = quitterId == userId       ? userPicture
                              : quitterId == opponentId ? opponentPicture
                                                        : nullptr;
    if (quitter != nullptr) {
        const engine::Size p = quitter->getContentSize();
        // At -0.45 of the height the marker sits under the time, which stands at -0.2.
        if (engine::Sprite* marker = addBackgroundWithSpriteFrame(
                "GameOverButton.png", {0.5f * p.width, -0.45f * p.height}, quitter, kResultQuitTag, 20)) {
            marker->setScale(0.5f);
            const engine::Size m = marker->getContentSize();
            createLabelWithBMFont("Quit", {m.width / 2, m.height / 2}, 0, marker, 0.6f, engine::Color3B::RED,
                                  kMiddle);
        }
    }
    // The close button reports to menuCallBack like the row items and is recognised there by
    // kResultCloseTag.
    owner_->addBackItem(createMenuItemSprite(
        "Close.png", "Close.png", {0.93f * boxSize.width, 0.88f * boxSize.height}, kResultCloseTag,
        [this](engine::Ref* sender) { menuCallBack(sender); }, box));
}

void CMGameChart::addPicsNDetails(engine::Node* picture, const std::string& timeText, const std::string& name,
                                  engine::Vec2 timePosition, engine::Vec2 namePosition,
                                  engine::Color3B colour, engine::Vec2 nameAnchor, float) {
    // The score arrives as text and is turned back into a number for formatting; text that does
    // not start with a number counts as 0.
    createLabelWithBMFont(RaceClock::format(std::atoi(timeText.c_str())), timePosition, 0, picture, 0.5f,
                          colour, kMiddle);
    const race_rules::ResultName shown = race_rules::resultName(name, CMUtility::isPad);
    resultNameScale_ = shown.scale;
    createLabelWithBMFont(shown.text, namePosition, 0, picture, resultNameScale_, engine::Color3B::WHITE,
                          nameAnchor);
}

void CMGameChart::addParticleEffect() {
    // The box exists only once addResult has built it, and the range for x is set there too.
    if (resultBox_ == nullptr) return;
    const engine::Size boxSize = resultBox_->getContentSize();
    const float x = CMUtility::randomFloatBetween(particleFrom_, particleTo_);
    // Heights stay between 20% and 80% of the box, clear of its top and bottom edges.
    const float y = CMUtility::randomFloatBetween(0.2f * boxSize.height, 0.8f * boxSize.height);
    for (int k = 1; k <= 3; ++k) {
        char file[32];
        std::snprintf(file, sizeof file, "Winner%d.plist", k);
        // All three effects share the one random point, so they look like a single burst.
        if (engine::ParticleSystem* effect = CMUtility::playParticleEffect(file, 0.5f, {x, y})) {
            effect->setTag(kFireworksTag);
            resultBox_->addChild(effect, 1000);
        }
    }
}

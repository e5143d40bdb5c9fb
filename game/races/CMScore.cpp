/*
 * Shows the leaderboard, overall or among friends, as a scrolling table with the player's own rank
 * pinned at the table's lower edge. Entering the screen, tapping a tab, pulling the table down and
 * retrying after an alert take the same path: a "checkNetwork" message, the host's answer in
 * callForNetworkStatus(), fetchBoard(), the server's reply and buildRows(). selectedBoard_ tells
 * that path which board to load, so it has to be set before the message is sent. Rows are built
 * ahead as sprites in rowSprites_, and the table's cells merely display them. Tapping a picture
 * takes a shorter path that requests one player's profile and opens a card over the table.
 */
#include "races/CMScore.h"

#include <cstdlib>

#include "base/CMCustomAlertView.h"
#include "base/MenuKit.h"
#include "engine/core/action_interval.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/ServerListener.h"
#include "races/CMProfilePicLayer.h"
#include "races/RaceKit.h"
#include "races/RaceNavigation.h"
#include "races/RaceRules.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

constexpr const char* kGroup = "CMScore";
// setButtonToggle() finds and removes the old inner face by this name before it adds a new one.
constexpr const char* kInnerName = "inner";
constexpr engine::Vec2 kMiddle{0.5f, 0.5f};
constexpr engine::Color3B kHeadingColour{71, 30, 3};
constexpr const char* kNoConnectionMessage = "Connect to network to get your ranking amongst other's player";

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

// Row size is taken from the unscaled frame of a normal row. If the frame isn't loaded the result
// is a zero size, so the score sheet must be in the cache before the table is laid out.
engine::Size scoreTabSize() {
    auto* frame = engine::SpriteFrameCache::current().findSpriteFrame("ScoreTab.png");
    return frame != nullptr ? frame->getOriginalSize() : engine::Size();
}

// One tab: a border toggle with its inner face and caption.
struct TabLook {
    // Index 0 is the unselected picture and index 1 the selected one, in border and inner alike.
    // The index doubles as the toggle's state.
    const char* border[2];
    const char* inner[2];
    const char* caption;
    // Horizontal centre of the inner face as a fraction of the tab's width. The two tabs mirror
    // each other around the middle, with 0.45 and 0.55.
    float innerX;
};
constexpr TabLook kOverallLook{{"LeftButtonBorder.png", "SelectedLeftButtonBorder.png"},
                               {"LeftUnselectedButton.png", "LeftSelectedButton.png"},
                               "Overall",
                               0.45f};
constexpr TabLook kFriendsLook{{"RightButtonBorder.png", "SelectedRightButtonBorder.png"},
                               {"RightUnselectedButton.png", "RightSelectedButton.png"},
                               "Friends",
                               0.55f};

}  // namespace

engine::Scene* CMScore::createScene() {
    return sceneWith(create());
}

CMScore* CMScore::create() {
    auto* screen = new CMScore();
    return engine::finishCreate(screen, screen->init());
}

// The table was given this screen as its data source and delegate. Both links are cut here so that
// a table still referenced elsewhere can't call into a destroyed screen.
CMScore::~CMScore() {
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
}

bool CMScore::init() {
    if (!CMLayer::init()) return false;
    selectedBoard_ = kRequestGetOverallLeaderboard;
    // Both sheets are loaded before buildScreen() and the row code ask for frames by name;
    // onExit() removes them again.
    CMUtility::addSpriteSheet("ScoreSpriteSheet");
    CMUtility::addSpriteSheet("FlagSpriteSheet");
    const engine::Size visible = CMUtility::getVisibleSize();
    addBackground("welcomeBg.jpeg", {visible.width / 2, visible.height / 2}, this, kBackgroundTag, 0);
    // Nothing under the scores scene reacts while it is shown.
    swallow_->onTouchBegan = [](engine::Touch*, engine::TouchEvent*) { return true; };
    return true;
}

void CMScore::onEnter() {
    CMLayer::onEnter();
    swallow_.attachTo(this);
    // The selectors are registered before "checkNetwork" is sent, because the host's answer
    // arrives through "callForNetworkStatus" and would otherwise find no receiver.
    CMHostBridge::addSelector(
        kGroup, "callForNetworkStatus",
        [this](engine::Node* sender, const engine::Value& value) { callForNetworkStatus(sender, value); },
        this);
    CMHostBridge::addSelector(
        kGroup, "callBackToMainLayer",
        [this](engine::Node* sender, const engine::Value& value) { callBackToMainLayer(sender, value); },
        this);
    CMHostBridge::sendMessageWithParams("checkNetwork");
    // menuCallBack() ignores taps while this preference is true. It is stored outside the screen,
    // so a value left set by an earlier screen would block the buttons here.
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    // The widgets are built once. Entering again with base_ in place skips the build but still
    // asks for fresh data.
    if (base_ == nullptr) buildScreen();
}

void CMScore::onExit() {
    engine::TextureCache::current().removeUnusedTextures();
    if (ServerListener::getInstance()->getServerDelegate() == this) {
        ServerListener::getInstance()->setServerDelegate(nullptr);
    }
    CMHostBridge::removeSelectorGroup(kGroup);
    // Closing by the button leaves the tap lock set until this line, which frees it for the next
    // screen.
    prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    CMUtility::removeSpriteSheet("FlagSpriteSheet");
    CMUtility::removeSpriteSheet("ScoreSpriteSheet");
    cells_.clear();
    CMLayer::onExit();
}

// Places everything as a fraction of the ScoreBase.png size, with separate numbers for tablet,
// wide phone and other devices. Without that image it returns with base_ still null and no
// widgets; the tabs and the table base are each tested for null as well, so one missing image
// doesn't stop the others.
void CMScore::buildScreen() {
    const engine::Size visible = CMUtility::getVisibleSize();
    base_ = addBackgroundWithSpriteFrame("ScoreBase.png", {visible.width / 2, visible.height / 2}, this,
                                         kBaseTag, 1);
    if (base_ == nullptr) return;
    const engine::Size bs = base_->getContentSize();
    const bool pad = CMUtility::isPad;
    const bool wide = CMUtility::isiPhone5;
    const auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };

    const auto makeTab = [&](const TabLook& look, int tag, engine::Vec2 anchor, float k) {
        std::vector<engine::MenuItem*> states;
        for (const char* frame : look.border) {
            engine::Sprite* face = engine::Sprite::createWithSpriteFrameName(frame);
            // The cast is needed because the lambda's return type is deduced: a plain nullptr here
            // would conflict with the MenuItemToggle pointer returned at the end.
            if (face == nullptr) return static_cast<engine::MenuItemToggle*>(nullptr);
            states.push_back(engine::MenuItemSprite::create(face, nullptr));
        }
        engine::MenuItemToggle* tab = engine::MenuItemToggle::create(callback, states);
        tab->setTag(tag);
        tab->setAnchorPoint(anchor);
        tab->setPosition(k * bs.width, 0.97f * bs.height);
        return tab;
    };
    // The left tab is anchored at its top left corner and the right one at its top right, so the
    // paired fractions add up to 1 (0.02 and 0.98, 0.086 and 0.914, 0.065 and 0.935) and the
    // margins stay equal. Change them in pairs.
    overallTab_ = makeTab(kOverallLook, kOverallTag, {0.0f, 1.0f}, pad ? 0.02f : wide ? 0.086f : 0.065f);
    friendsTab_ = makeTab(kFriendsLook, kFriendsTag, {1.0f, 1.0f}, pad ? 0.98f : wide ? 0.914f : 0.935f);
    // A menu is made only when both tabs exist. setButtonToggle() accepts a null tab, so a failed
    // one does no harm later.
    if (overallTab_ != nullptr && friendsTab_ != nullptr) {
        engine::Menu* tabs = engine::Menu::create({overallTab_, friendsTab_});
        tabs->setPosition(0, 0);
        base_->addChild(tabs, 5, kTabMenuTag);
        showOverallTab();
    }

    tableBase_ = addBackgroundWithSpriteFrame("TableBase.png", {0.5f * bs.width, 0.35f * bs.height}, base_,
                                              kTableBaseTag, 3);
    if (tableBase_ != nullptr) {
        const engine::Size ts = tableBase_->getContentSize();
        // The table takes 96% of the base's height and starts 2.5% up, which leaves 1.5% free at
        // the top.
        engine::TableView* table = engine::TableView::create(this, engine::Size(ts.width, 0.96f * ts.height));
        table->setDelegate(this);
        table->setDirection(engine::ScrollDirection::vertical);
        table->setVerticalFillOrder(engine::VerticalFillOrder::topDown);
        table->setPosition(0, 0.025f * ts.height);
        tableBase_->addChild(table, 50);
        tableView_ = table;
        table->reloadData();
        const float headingScale = 0.8f * CMUtility::getScaleFactor();
        // The headings sit at the full height of the table base with a bottom anchor, so they
        // stand just above it. "Score" is anchored at its right edge to line up with the
        // right-aligned scores in the rows.
        createLabelWithBMFont("#Rank", {0.02f * ts.width, ts.height}, 0, tableBase_, headingScale,
                              kHeadingColour, {0.0f, 0.0f});
        createLabelWithBMFont("Player", {0.15f * ts.width, ts.height}, 0, tableBase_, headingScale,
                              kHeadingColour, {0.0f, 0.0f});
        createLabelWithBMFont("Score", {0.97f * ts.width, ts.height}, 0, tableBase_, headingScale,
                              kHeadingColour, {1.0f, 0.0f});
    }

    if (engine::Sprite* ball = addBackgroundWithSpriteFrame(
            "LeaderBoardBall.png", {0.5f * bs.width, 0.84f * bs.height}, base_, kDecorationTag, 2)) {
        ball->setOpacity(150);
        ball->setScale(pad ? 0.45f : 0.5f);
        // Ten degrees per second, repeated without end, gives one full turn every 36 seconds.
        ball->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 10.0f)));
    }
    const engine::Vec2 close = pad    ? engine::Vec2{1.0f, 0.97f}
                               : wide ? engine::Vec2{0.955f, 0.92f}
                                      : engine::Vec2{0.98f, 0.94f};
    addBackItem(createMenuItemSprite("Close.png", "Close.png", {close.x * bs.width, close.y * bs.height},
                                     kCloseTag, callback, base_));
}

// Sets both tabs in one go. State 1 means selected, and the enabled flags are independent of it,
// so a tab can be shown unselected yet tappable. The inner face can't switch pictures by itself,
// so it is thrown away and rebuilt with its caption on each call.
void CMScore::setButtonToggle(int overallState, bool overallEnabled, int friendsState, bool friendsEnabled) {
    const auto apply = [this](engine::MenuItemToggle* tab, const TabLook& look, int state, bool enabled) {
        if (tab == nullptr) return;
        tab->setSelectedIndex(static_cast<unsigned>(state));
        tab->setEnabled(enabled);
        tab->removeChildByName(kInnerName);
        engine::Sprite* inner = engine::Sprite::createWithSpriteFrameName(look.inner[state == 1 ? 1 : 0]);
        // The old face is already gone at this point, so a missing frame leaves the tab with just
        // its border.
        if (inner == nullptr) return;
        const engine::Size t = tab->getContentSize();
        inner->setPosition(look.innerX * t.width, 0.5f * t.height);
        inner->setName(kInnerName);
        const engine::Size i = inner->getContentSize();
        createLabelWithBMFont(look.caption, {i.width / 2, i.height / 2}, 0, inner,
                              1.2f * CMUtility::getScaleFactor(), engine::Color3B::WHITE, kMiddle);
        tab->addChild(inner, 10);
    };
    apply(overallTab_, kOverallLook, overallState, overallEnabled);
    apply(friendsTab_, kFriendsLook, friendsState, friendsEnabled);
}

void CMScore::showSelectedTab() {
    if (selectedBoard_ == kRequestGetOverallLeaderboard) {
        showOverallTab();
    } else {
        showFriendsTab();
    }
}

void CMScore::callForNetworkStatus(engine::Node*, const engine::Value& value) {
    // Only the exact string "true" counts as online; any other text leads to the alert, whose
    // buttons are answered in callBackToMainLayer().
    if (value["Connection"].asString() != "true") {
        CMUtility::showCustomAlertWithTwoButton("No Internet Connection", kNoConnectionMessage, this);
        return;
    }
    fetchBoard();
}

// Loads the board named by selectedBoard_. The tab is drawn again here because a failed request
// leaves both tabs unselected, and a retry comes straight to this point without a tap on a tab.
void CMScore::fetchBoard() {
    CMUtility::addWatingScreen(this);
    ServerListener* server = ServerListener::getInstance();
    server->setServerDelegate(this);
    showSelectedTab();
    // Any value of selectedBoard_ other than the overall board falls through to the friends board,
    // the same split that showSelectedTab() makes.
    const ServerRequest kind = selectedBoard_ == kRequestGetOverallLeaderboard
                                   ? kRequestGetOverallLeaderboard
                                   : kRequestGetFriendsLeaderboard;
    server->reteriveDataFromServerForGame(std::to_string(User::shared()->getUserID()), "", "", "", "", "", "",
                                          "", "", kind);
}

// Answers the two-button alerts of this screen. The first button starts the network check again,
// which ends in a fetch of the selected board; the second leaves for the welcome screen.
void CMScore::callBackToMainLayer(engine::Node*, const engine::Value& value) {
    switch (value["buttonPressedInfo"].asInt()) {
        case CMCustomAlertView::kFirstButtonTag:
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case CMCustomAlertView::kSecondButtonTag:
            race_navigation::toWelcome();
            break;
        default:
            break;
    }
}

engine::Size CMScore::cellSizeForTable(engine::TableView*) {
    const engine::Size tab = scoreTabSize();
    // The extra 6% is the gap between rows: a tab 100 high gives cells 106 high.
    return engine::Size(tab.width, 1.06f * tab.height);
}

long CMScore::numberOfCellsInTableView(engine::TableView*) {
    // Counts the finished row sprites, not the entries, because buildRows() skips an entry whose
    // sprite can't be created.
    return static_cast<long>(rowSprites_.size());
}

engine::TableViewCell* CMScore::tableCellAtIndex(engine::TableView* table, long idx) {
    const int rank = std::atoi(ownRank_.c_str());
    // The table asking for a cell is also the signal that the cell is coming into view, so this is
    // where the pinned row is shown or hidden. An empty result from pinnedRowOnCell() leaves its
    // visibility as it is.
    if (ownRowOverlay_ != nullptr) {
        if (auto show = race_rules::pinnedRowOnCell(rank, idx, static_cast<long>(leaderBoard_.size()))) {
            ownRowOverlay_->setVisible(*show);
        }
    }
    // An index outside the built rows gives a cell with no sprite instead of reading past the
    // vector.
    const bool known = idx >= 0 && idx < static_cast<long>(rowSprites_.size());
    return race_kit::cellShowing(table, cells_,
                                 known ? rowSprites_[static_cast<std::size_t>(idx)].get() : nullptr);
}

void CMScore::scrollViewDidScroll(engine::ScrollView* view) {
    if (view == nullptr) return;
    if (view->isDragging()) {
        // Dragging below the top edge moves the offset under its minimum. With a minimum of -300
        // and an offset of -380 the pull is 80, which is compared with kPullToRefresh. The flag is
        // recomputed on each drag event, so pushing the table back up before letting go cancels
        // the refresh.
        pulled_ = view->minContainerOffset().y - view->getContentOffset().y >= kPullToRefresh;
        return;
    }
    if (!pulled_) return;
    // Cleared before the reload starts, since the table keeps sending scroll events while it
    // springs back and each of them would otherwise ask for the board again.
    pulled_ = false;
    showSelectedTab();
    CMHostBridge::sendMessageWithParams("checkNetwork");
}

void CMScore::serverResponseComplete(int kind) {
    CMUtility::removeWatingScreen(this);
    ServerListener* server = ServerListener::getInstance();
    if (kind == kRequestGetOverallLeaderboard || kind == kRequestGetFriendsLeaderboard) {
        buildRows();
        return;
    }
    if (kind == kRequestGetUserGameStatus) {
        // The local reference keeps the profile alive while the card is filled from it. No profile
        // means no card, and the overlay is already gone.
        engine::RefPtr<CMProfileData> profile = server->takeFirstProfile();
        if (!profile) return;
        if (CMProfilePicLayer* card = CMProfilePicLayer::create()) {
            card->initWithProfileLayer(profile.get());
            addChild(card, 1000);
        }
    }
}

// Takes over the lists the server client has just received and rebuilds both the pinned row and
// the table's rows from them. The lists are kept as members because menuCallBack() later looks up
// the tapped player in them.
void CMScore::buildRows() {
    ServerListener* server = ServerListener::getInstance();
    rowSprites_.clear();
    leaderBoard_ = server->leaderBoardList;
    ranks_ = server->rankList;
    if (tableBase_ == nullptr) return;
    const engine::Size ts = tableBase_->getContentSize();
    const engine::Size cell = cellSizeForTable(nullptr);

    if (!ranks_.empty()) {
        const CMRank& mine = *ranks_.front();
        ownRank_ = mine.getUserRank();
        const int rank = std::atoi(ownRank_.c_str());
        // The pinned row is created once and afterwards only emptied and refilled, so loading
        // boards repeatedly doesn't stack copies on the table base.
        if (ownRowOverlay_ == nullptr) {
            ownRowOverlay_ = engine::Sprite::createWithSpriteFrameName("UserScore.png");
            if (ownRowOverlay_ != nullptr) {
                ownRowOverlay_->setAnchorPoint({0.0f, 0.5f});
                ownRowOverlay_->setPosition((ts.width - cell.width) / 2, 0.55f * cell.height);
                tableBase_->addChild(ownRowOverlay_, 1000, kPinnedRowTag);
            }
        }
        if (ownRowOverlay_ != nullptr) {
            ownRowOverlay_->removeAllChildren();
            // The gold medal only marks where the rank goes; the rank itself is a label.
            engine::Sprite* medal = addSpriteFromSpriteSheet("GoldMedal.png",
                                                             {0.03f * ownRowOverlay_->getContentSize().width,
                                                              0.5f * ownRowOverlay_->getContentSize().height},
                                                             kMedalTag, ownRowOverlay_, {0.0f, 0.5f});
            if (medal != nullptr) {
                medal->setVisible(false);
                const engine::Rect m = medal->getBoundingBox();
                createLabelWithBMFont(ownRank_, {m.getMidX(), m.getMidY()}, kRankLabelTag, ownRowOverlay_,
                                      0.8f * CMUtility::getScaleFactor(), engine::Color3B::WHITE, kMiddle);
            }
            // The rank less one serves as the row index: rank 57 gives the picture button tag
            // kFirstPictureButtonTag + 56, from which menuCallBack() works out 57 again.
            addDetailInTable(ownRowOverlay_, rank - 1, mine.getuserName(), mine.getfaceBookID(),
                             mine.getuserScore(), mine.getCountryCode(), engine::Color3B::WHITE, medal);
            // Starting state before any scrolling: ranks 1 to 4 hide the pinned row, 5 and beyond
            // show it. A rank text that isn't a number becomes 0 and hides it too.
            // tableCellAtIndex() adjusts this afterwards.
            ownRowOverlay_->setVisible(rank >= 5);
        }
    }

    if (leaderBoard_.empty()) {
        // The flag keeps a second empty reply from putting another label on top of the first.
        if (!noDataShown_) {
            createLabelWithBMFont("No Data Available", {0.6f * ts.width, 0.45f * ts.height}, kNoDataTag,
                                  tableBase_, CMUtility::getScaleFactor(), engine::Color3B::WHITE, kMiddle);
            noDataShown_ = true;
        }
    } else if (noDataShown_) {
        tableBase_->removeChildByTag(kNoDataTag);
        noDataShown_ = false;
    }

    const int ownRank = std::atoi(ownRank_.c_str());
    for (std::size_t i = 0; i < leaderBoard_.size(); ++i) {
        const CMLeaderBoard& entry = *leaderBoard_[i];
        // The player's own row is recognised by rank number, not by user id. With ownRank_ "12",
        // the entry ranked "12" gets the UserScore.png background and white text.
        const bool mine = std::atoi(entry.getUserRank().c_str()) == ownRank;
        const engine::Color3B colour = mine ? engine::Color3B::WHITE : kRowColour;
        engine::Sprite* row =
            engine::Sprite::createWithSpriteFrameName(mine ? "UserScore.png" : "ScoreTab.png");
        // Skipping makes rowSprites_ shorter than leaderBoard_. The button tags are still right,
        // because they are made from i, the position in leaderBoard_.
        if (row == nullptr) continue;
        row->setAnchorPoint({0.0f, 0.5f});
        row->setPosition((ts.width - cell.width) / 2, 0.5f * cell.height);
        const engine::Size rs = row->getContentSize();
        static constexpr const char* kMedals[] = {"GoldMedal.png", "SilverMedal.png", "BronzeMedal.png"};
        // The first three rows get their own medal. Later ones get a gold one as an invisible
        // placeholder, whose position and width addDetailInTable() still needs to place the
        // picture.
        engine::Sprite* medal = addSpriteFromSpriteSheet(
            kMedals[i < 3 ? i : 0], {0.03f * rs.width, 0.5f * rs.height}, kMedalTag, row, {0.0f, 0.5f});
        if (medal != nullptr && i >= 3) {
            // From the fourth row on the rank number stands where the medal would.
            medal->setVisible(false);
            const engine::Rect m = medal->getBoundingBox();
            createLabelWithBMFont(entry.getUserRank(), {m.getMidX(), m.getMidY()}, kRankLabelTag, row,
                                  0.8f * CMUtility::getScaleFactor(), colour, kMiddle);
        }
        addDetailInTable(row, static_cast<int>(i), race_rules::cutName(entry.getuserName(), 20),
                         entry.getfaceBookID(), entry.getuserScore(), entry.getCountryCode(), colour, medal);
        // rowSprites_ holds a reference to the row, which keeps it alive while no cell is
        // displaying it.
        rowSprites_.emplace_back(row);
    }
    // Comes last, as the table asks for the row count and cells again and must find the new rows
    // complete.
    if (tableView_) tableView_->reloadData();
}

// Fills one row, pinned or in the table, with picture button, name, flag and score. Positions are
// fractions of the row's own size, and the medal serves as the reference for the picture. With no
// medal the same starting point is used with a width of 0.
void CMScore::addDetailInTable(engine::Sprite* row, int rankIndex, const std::string& name,
                               const std::string& facebookId, const std::string& score,
                               const std::string& country, engine::Color3B colour, engine::Sprite* medal) {
    const engine::Size rs = row->getContentSize();
    const engine::Vec2 m =
        medal != nullptr ? medal->getPosition() : engine::Vec2{0.03f * rs.width, 0.5f * rs.height};
    const float mw = medal != nullptr ? medal->getContentSize().width : 0.0f;

    engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName("ImageBox.png");
    engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName("ImageBox.png");
    if (normal != nullptr && selected != nullptr) {
        // Both button faces get a picture of their own, because a node can have only one parent.
        for (engine::Sprite* face : {normal, selected}) {
            face->setColor({208, 172, 143});
            const engine::Size f = face->getContentSize();
            engine::Sprite* picture = facebookId.empty() ? nullptr : CMUtility::getProfilePic(facebookId);
            // BlankUser.png stands in both for a player without a Facebook id and for a picture
            // that getProfilePic() doesn't deliver.
            if (picture == nullptr) picture = engine::Sprite::createWithSpriteFrameName("BlankUser.png");
            if (picture != nullptr) {
                const engine::Size p = picture->getContentSize();
                // Width and height are scaled separately to fill 90% of the frame, so a picture
                // that isn't square is stretched. A 120 by 100 picture in a 60 by 60 frame gets
                // the scales 0.45 and 0.54. The test prevents a division by zero for an empty
                // picture.
                if (p.width > 0 && p.height > 0)
                    picture->setScale(0.9f * f.width / p.width, 0.9f * f.height / p.height);
                picture->setPosition(f.width / 2, f.height / 2);
                face->addChild(picture);
            }
        }
        engine::MenuItemSprite* button = engine::MenuItemSprite::create(
            normal, selected, [this](engine::Ref* sender) { menuCallBack(sender); });
        button->setScale(0.9f);
        button->setAnchorPoint({0.0f, 0.5f});
        button->setTag(kFirstPictureButtonTag + rankIndex);
        engine::Menu* menu = engine::Menu::create({button});
        menu->setTag(kPictureBoxTag);
        // The button is anchored at its left edge and begins two medal widths from the medal's
        // position: with the medal at x 10 and 30 wide, the picture starts at 70.
        menu->setPosition(m.x + 2 * mw, m.y);
        row->addChild(menu, 2);
    }

    const race_rules::RowName shown = race_rules::scoreRowName(name);
    createLabelWithBMFont(shown.text, {0.5f * rs.width, 0.5f * rs.height}, kNameLabelTag, row,
                          shown.scaleFactor * CMUtility::getScaleFactor(), colour, kMiddle);
    // The country is compared in lower case, so "Blank" and "BLANK" also mean that no flag is
    // drawn. A null flag likewise leaves the space empty.
    if (race_rules::lowerAscii(country) != "blank") {
        if (engine::Sprite* flag =
                CMUtility::getCountryFlag(country, {0.78f * rs.width, 0.5f * rs.height}, kMiddle, 1.2f)) {
            flag->setTag(kFlagTag);
            row->addChild(flag);
        }
    }
    createLabelWithBMFont(score, {0.97f * rs.width, 0.5f * rs.height}, kScoreLabelTag, row,
                          1.2f * CMUtility::getScaleFactor(), colour, {1.0f, 0.5f});
}

void CMScore::serverListenerResponseFaliure(int kind) {
    const std::string title = MenuKit::failureTitle("Alert!", "No Internet Connection", kNoConnectionMessage);
    CMUtility::removeWatingScreen(this);
    // A failed board request remembers its kind, so a retry loads that board, and leaves both tabs
    // unselected but enabled so that either can be tapped. A failed profile request leaves the
    // tabs alone, as the board shown is still valid.
    if (kind == kRequestGetOverallLeaderboard || kind == kRequestGetFriendsLeaderboard) {
        selectedBoard_ = kind;
        setButtonToggle(0, true, 0, true);
    }
    CMUtility::showCustomAlertWithTwoButton(title, CMUtility::getMessageForMessageScreen(), this);
}

void CMScore::serverResponseCompleteWithGuestName(std::string, std::string, int, FriendsList) {
    CMUtility::removeWatingScreen(this);
}

// Handles the tabs, the close button and the picture buttons of the rows. The preference works as
// a lock: it is set on entry and released in each branch that stays on this screen.
void CMScore::menuCallBack(engine::Ref* item) {
    if (prefs().getBool(PrefKey::kDisableMenuItemTouch, false)) return;
    prefs().setBool(PrefKey::kDisableMenuItemTouch, true);
    CMUtility::playSound("Button03.ogg");
    auto* node = dynamic_cast<engine::Node*>(item);
    // A sender that isn't a node gets tag 0.
    const int tag = node != nullptr ? node->getTag() : 0;
    const int rows = static_cast<int>(leaderBoard_.size());
    const int ownRank = std::atoi(ownRank_.c_str());
    // The pinned row may show a rank beyond the loaded rows, so its tag can lie outside the range
    // tested below and has to be recognised by the rank. The test for an empty ranks_ protects the
    // front() call.
    const bool ownPicture = ownRank > 0 && tag - (kFirstPictureButtonTag - 1) == ownRank && !ranks_.empty();
    if ((tag >= kFirstPictureButtonTag && tag < kFirstPictureButtonTag + rows) || ownPicture) {
        const std::string player =
            ownPicture ? ranks_.front()->getuserID()
                       : leaderBoard_[static_cast<std::size_t>(tag - kFirstPictureButtonTag)]->getUserID();
        CMUtility::addWatingScreen(this);
        ServerListener::getInstance()->setServerDelegate(this);
        // The request carries the id of the tapped player, not that of the signed-in user; the
        // reply comes back as kRequestGetUserGameStatus.
        ServerListener::getInstance()->reteriveDataFromServerForGame(player, "", "", "", "", "", "", "", "",
                                                                     kRequestGetUserGameStatus);
        prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
        return;
    }
    switch (tag) {
        case kCloseTag:
            race_navigation::toWelcome();
            break;
        case kOverallTag:
            prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
            showOverallTab();
            // Must be set before the message is sent, as the host's answer leads to fetchBoard(),
            // which reads it.
            selectedBoard_ = kRequestGetOverallLeaderboard;
            CMHostBridge::sendMessageWithParams("checkNetwork");
            break;
        case kFriendsTag:
            prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
            if (User::shared()->getuserLoginType() != static_cast<int>(UserLogin::Facebook)) {
                // Puts the tabs back to "Overall", since the tap was on "Friends" and no friends
                // board will be loaded. selectedBoard_ stays untouched and no request is sent.
                showOverallTab();
                CMUtility::showCustomAlertWithSingleButton("Alert!", "Kindly Login With Facebook", this);
            } else {
                showFriendsTab();
                selectedBoard_ = kRequestGetFriendsLeaderboard;
                CMHostBridge::sendMessageWithParams("checkNetwork");
            }
            break;
        default:
            prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
            break;
    }
}

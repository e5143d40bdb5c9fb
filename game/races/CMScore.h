#pragma once
// CMScore, the scores scene: the overall board (request 20) or the board of the player's Facebook
// friends (request 21) as a scrolling table of rows: medal or rank number, picture, name, country
// flag and score. The player's own row is highlighted, and a pinned copy of it stays at the bottom
// of the table while the real row is out of sight. Pulling the table down past its top reloads the
// board; touching a row's picture opens that player's profile (request 25, CMProfilePicLayer).

#include <string>
#include <vector>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/core/touch.hpp"
#include "engine/core/value.hpp"
#include "engine/ui/table_view.hpp"
#include "engine/ui/widget_touch.hpp"
#include "online/CMLeaderBoard.h"
#include "online/CMRank.h"
#include "online/ServerDelegate.h"
#include "online/ServerRequest.h"

namespace engine {
class MenuItemToggle;
class Scene;
class Sprite;
}  // namespace engine

class CMScore : public CMLayer,
                public ServerDelegate,
                public engine::TableViewDataSource,
                public engine::TableViewDelegate {
public:
    static constexpr int kBackgroundTag = 2519;
    static constexpr int kBaseTag = 2520;
    static constexpr int kCloseTag = 2521;
    static constexpr int kDecorationTag = 2530;
    static constexpr int kTableBaseTag = 2532;
    static constexpr int kTabMenuTag = 2533;
    static constexpr int kNoDataTag = 2534;
    static constexpr int kOverallTag = 2535;
    static constexpr int kFriendsTag = 2536;
    static constexpr int kPinnedRowTag = 2537;
    static constexpr int kPictureBoxTag = 2526;
    static constexpr int kRankLabelTag = 2538;
    static constexpr int kMedalTag = 2539;
    static constexpr int kFirstPictureButtonTag = 2540;
    static constexpr int kNameLabelTag = 2541;
    static constexpr int kScoreLabelTag = 2542;
    static constexpr int kFlagTag = 2543;
    static constexpr float kPullToRefresh = 50.0f;
    static constexpr engine::Color3B kRowColour{96, 42, 3};

    static engine::Scene* createScene();
    static CMScore* create();
    ~CMScore() override;
    std::string typeName() const override { return "CMScore"; }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void menuCallBack(engine::Ref* item);
    /// Host selectors of the group "CMScore".
    void callForNetworkStatus(engine::Node* sender, const engine::Value& value);
    void callBackToMainLayer(engine::Node* sender, const engine::Value& value);
    /// Tab states: each tab's border state and enabled flag.
    void setButtonToggle(int overallState, bool overallEnabled, int friendsState, bool friendsEnabled);

    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::TableView* table) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}

    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;
    void serverResponseCompleteWithGuestName(std::string, std::string, int, FriendsList) override;

    const std::string& ownRank() const { return ownRank_; }
    int selectedBoard() const { return selectedBoard_; }
    engine::TableView* tableView() const { return tableView_.get(); }
    engine::Sprite* tableBase() const { return tableBase_; }
    engine::Sprite* pinnedRow() const { return ownRowOverlay_; }
    const std::vector<engine::RefPtr<engine::Sprite>>& rows() const { return rowSprites_; }
    const std::vector<engine::RefPtr<CMLeaderBoard>>& board() const { return leaderBoard_; }

private:
    CMScore() = default;
    void buildScreen();
    void showOverallTab() { setButtonToggle(1, false, 0, true); }
    void showFriendsTab() { setButtonToggle(0, true, 1, false); }
    void showSelectedTab();
    void buildRows();
    void addDetailInTable(engine::Sprite* row, int rankIndex, const std::string& name,
                          const std::string& facebookId, const std::string& score, const std::string& country,
                          engine::Color3B colour, engine::Sprite* medal);
    void fetchBoard();

    std::string ownRank_ = "0";
    int selectedBoard_ = kRequestGetOverallLeaderboard;
    std::vector<engine::RefPtr<CMLeaderBoard>> leaderBoard_;
    std::vector<engine::RefPtr<CMRank>> ranks_;
    std::vector<engine::RefPtr<engine::Sprite>> rowSprites_;
    std::vector<engine::RefPtr<engine::TableViewCell>> cells_;
    engine::Sprite* ownRowOverlay_ = nullptr;  // a child of the table base once built
    bool noDataShown_ = false;
    bool pulled_ = false;
    engine::Sprite* base_ = nullptr;
    engine::Sprite* tableBase_ = nullptr;
    engine::RefPtr<engine::TableView> tableView_;
    engine::MenuItemToggle* overallTab_ = nullptr;
    engine::MenuItemToggle* friendsTab_ = nullptr;
    engine::WidgetTouch swallow_;
};

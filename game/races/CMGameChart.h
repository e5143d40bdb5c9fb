#pragma once
// CMGameChart: the lobby's list of race games. It builds one cell sprite per game from the server
// client's four game lists (open, waiting, notified, extra, in that order), is the data source and
// delegate of the list's table view, and the server delegate while it refreshes (pull to refresh),
// reveals a result (kind 28) or fetches a player's profile (kind 25).
//
// The chart layer itself never reaches the stage; only its box (with the table view) does, as a
// child of the race screen. The race screen keeps the chart for as long as it lives.
//
// A touch on a cell acts by the game's stage: the opponent still to race shows "Waiting for
// opponent's turn"; a challenge to answer opens the game pop-up with "Accept" / "Decline"; a
// finished or cancelled game opens it with "Rematch" / "Delete" / "Close". While a pop-up is open
// (busy) every cell and picture touch is ignored. A finished game whose result the player has not
// seen shows an animated flag and a reveal button; revealing it shows the result pop-up with the
// winner's fireworks.

#include <string>
#include <vector>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/ui/table_view.hpp"
#include "online/CMFetchAllGames.h"
#include "online/ServerDelegate.h"

namespace engine {
class Sprite;
}

class CMRaceScreen;

class CMGameChart : public CMLayer,
                    public engine::TableViewDataSource,
                    public engine::TableViewDelegate,
                    public ServerDelegate {
public:
    // Tags inside a cell sprite.
    static constexpr int kUserNameTag = 1111;
    static constexpr int kOpponentNameTag = 1112;
    static constexpr int kStatusButtonTag = 1113;
    static constexpr int kRaceTypeTag = 1114;
    static constexpr int kUserTimeTag = 1115;
    static constexpr int kOpponentTimeTag = 1116;
    static constexpr int kFlagTemplateTag = 1117;
    static constexpr int kFlagTag = 1118;
    static constexpr int kFlagActionTag = 1119;
    static constexpr int kQuitMarkerTag = 1120;
    static constexpr int kStatusWordTag = 1121;
    static constexpr const char* kRevealButtonName = "CenterButton";
    static constexpr int kBoxTag = 1110;
    static constexpr int kTableTag = 1109;
    // The result pop-up.
    static constexpr int kResultLayerTag = 13000;
    static constexpr int kResultCloseTag = 14000;
    static constexpr int kResultTieTag = 0;
    static constexpr int kResultTitleTag = 2;
    static constexpr int kResultPictureTag = 13001;  ///< + 0 the player's, + 1 the opponent's
    static constexpr int kResultQuitTag = 13003;
    static constexpr int kFireworksTag = 13004;
    static constexpr int kFireworksActionTag = 13005;
    /// How far past its top the list must be pulled to refresh on release.
    static constexpr float kPullToRefresh = 50.0f;
    /// The cells' base colour.
    static constexpr engine::Color3B kCellColour{180, 142, 113};
    static constexpr engine::Color3B kLabelColour{116, 44, 6};

    static CMGameChart* create();
    ~CMGameChart() override;
    std::string typeName() const override { return "CMGameChart"; }

    /// Builds the chart: its box at `position` in the race screen, the flag template, the cells, the
    /// table view and the title.
    void initWithGameChart(CMRaceScreen* screen, engine::Vec2 position);
    /// Rebuilds the games list and the cell sprites from the server client.
    void addCellLayer();
    void createTableView();

    // Table-view data source.
    engine::Size tableCellSizeForIndex(engine::TableView* table, long idx) override;
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::TableView* table) override;
    // Table-view and scroll-view delegate.
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}

    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    /// A picture, a reveal button or the result pop-up's close button; the sender's menu's tag says
    /// which: -(i+1) the player's picture of game i, i+1 the opponent's picture or the reveal button
    /// (named "CenterButton"), 14000 the close button.
    void menuCallBack(engine::Ref* sender);

    /// The result pop-up of a revealed game.
    void addResult(const std::string& userFacebookId, const std::string& opponentFacebookId, int userScore,
                   int opponentScore, const std::string& userName, const std::string& opponentName,
                   int quitterId, int userId, int opponentId, int cancelled, int quitterIdAgain);
    /// The time under and the name above a picture of the result pop-up.
    void addPicsNDetails(engine::Node* picture, const std::string& timeText, const std::string& name,
                         engine::Vec2 timePosition, engine::Vec2 namePosition, engine::Color3B colour,
                         engine::Vec2 nameAnchor, float scale);
    /// One burst of the winner's fireworks in the particle range of the result box.
    void addParticleEffect();
    /// A player's picture on its base in a cell, as a button calling menuCallBack.
    void uploadImageFromProfile(const std::string& facebookId, engine::Vec2 position, engine::Node* cell,
                                engine::Vec2 anchor, const std::string& name, int tag, float scale,
                                engine::Color3B colour);

    CMRaceScreen* owner() const { return owner_; }
    engine::Sprite* box() const { return box_; }
    engine::TableView* tableView() const { return tableView_.get(); }
    const std::vector<engine::RefPtr<engine::Sprite>>& cellSprites() const { return cellSprites_; }
    const std::vector<engine::RefPtr<CMFetchAllGames>>& games() const { return games_; }
    engine::Node* resultBox() const { return resultBox_; }

    bool isBusy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    bool isRefreshArmed() const { return refreshArmed_; }

    // The touched game's details, read by the game pop-up.
    int touchedOpponentScore() const { return touchedOpponentScore_; }
    int touchedTurnStatus() const { return touchedTurnStatus_; }
    int touchedAcceptanceStatus() const { return touchedAcceptanceStatus_; }
    const std::string& touchedOpponentFacebookId() const { return touchedOpponentFacebookId_; }
    const std::string& touchedOpponentName() const { return touchedOpponentName_; }

private:
    CMGameChart() = default;
    engine::Sprite* buildCell(const CMFetchAllGames& game, int index);
    void revealRow(int row);
    void sendProfileRequest(int playerId);

    CMRaceScreen* owner_ = nullptr;  // the screen that made the chart (it keeps the chart)
    engine::Sprite* box_ = nullptr;  // a child of the race screen
    engine::RefPtr<engine::TableView> tableView_;
    engine::Size viewSize_;
    std::vector<engine::RefPtr<engine::Sprite>> cellSprites_;
    std::vector<engine::RefPtr<CMFetchAllGames>> games_;
    std::vector<engine::RefPtr<engine::TableViewCell>> cells_;
    bool refreshArmed_ = false;
    engine::Sprite* flagTemplate_ = nullptr;  // a child of the chart

    bool busy_ = false;
    int touchedOpponentScore_ = 0;
    int touchedTurnStatus_ = 0;
    int touchedAcceptanceStatus_ = 0;
    std::string touchedOpponentFacebookId_;
    std::string touchedOpponentName_;
    int revealRow_ = -1;
    engine::Node* resultBox_ = nullptr;  // in the result layer on the race screen
    float particleFrom_ = 0;
    float particleTo_ = 0;
    float resultNameScale_ = 0.5f;
};

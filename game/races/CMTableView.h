#pragma once
// CMTableView: a drop-down list of the create-race screen, hanging under its header box: the race
// types (kind 1: "Short", "Medium", "Long") or people (kind 0: names, with pictures once the list
// is filled by a search). It is the data source and delegate of its table view, which it adds to
// its parent; the widget itself never reaches the stage and lives as long as the screen keeps it.

#include <vector>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/ui/table_view.hpp"
#include "online/CMFacebookFriendsData.h"
#include "online/ServerDelegate.h"

namespace engine {
class Sprite;
}

class CMGameChart;
class CMPopLayer;

class CMTableView : public CMLayer,
                    public engine::TableViewDataSource,
                    public engine::TableViewDelegate,
                    public ServerDelegate {
public:
    static constexpr int kKindNames = 0;
    static constexpr int kKindRaceTypes = 1;
    /// The table views' tags, by kind (so scripted taps can name a row: the row's tag under these).
    static constexpr int kNamesTableTag = 6182;
    static constexpr int kRaceTypesTableTag = 6183;

    static CMTableView* create();
    ~CMTableView() override;
    std::string typeName() const override { return "CMTableView"; }

    /// Stores the fields, builds the rows and creates the table view in `parent`. `chart` is
    /// always null here.
    void initWithVector(engine::Node* parent, engine::Node* header, FriendsList entries, engine::Size size,
                        int kind, CMPopLayer* owner, CMGameChart* chart, int screenMode);
    void addCellLayer();
    void createTableView();

    engine::Size tableCellSizeForIndex(engine::TableView* table, long idx) override;
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;

    /// Shows a new set of names with pictures.
    void changeTableRecord(FriendsList entries);
    /// Empties the list (and the owner's search base) and replaces the table view by an empty one.
    void resetTableView(float dt);
    /// Removes the rows (the entries stay) and reloads.
    void removeRows();
    void reload();

    void serverResponseComplete(int) override {}
    void serverListenerResponseFaliure(int) override {}

    engine::TableView* tableView() const { return tableView_.get(); }
    engine::Size viewSize() const { return viewSize_; }
    /// Resizes the list's window (the fold animation).
    void setViewSize(engine::Size size);
    int kind() const { return kind_; }
    void setKind(int kind) { kind_ = kind; }
    const FriendsList& entries() const { return entries_; }
    void clearEntries() { entries_.clear(); }
    const std::vector<engine::RefPtr<engine::Sprite>>& cellSprites() const { return cellSprites_; }
    void clearCellSprites() { cellSprites_.clear(); }

private:
    CMTableView() = default;
    engine::Size cellSize() const;

    engine::Node* parent_ = nullptr;  // the box, a child of the screen
    engine::Node* header_ = nullptr;  // the race box or friend box, a child of the box
    engine::Size viewSize_;
    int kind_ = kKindNames;
    CMPopLayer* owner_ = nullptr;
    int screenMode_ = 0;
    FriendsList entries_;
    std::vector<engine::RefPtr<engine::Sprite>> cellSprites_;
    std::vector<engine::RefPtr<engine::TableViewCell>> cells_;
    engine::RefPtr<engine::TableView> tableView_;
};

#pragma once
// TableView: a scroll view whose content is a row (horizontal) or column (vertical) of cells that
// a data source provides on demand.
//
// Only the cells that touch the view window exist in the container. A cell scrolled out of the
// window is taken out and kept for reuse: the data source gets it back from dequeueCell() when
// it is asked for another index, so scrolling a long list creates only about a window's worth of
// cells. reloadData() asks the data source again for the number and sizes of the cells and
// rebuilds the visible ones (recycling every current cell first).
//
// A vertical table is filled top-down by default: index 0 at the top. A tap (a touch that never
// became a drag) on a cell tells the delegate tableCellTouched.

#include <map>
#include <string>
#include <vector>

#include "engine/ui/cell_layout.hpp"
#include "engine/ui/scroll_view.hpp"

namespace engine {

class TableView;

class TableViewCell : public Node {
public:
    static TableViewCell* create();
    std::string typeName() const override { return "TableViewCell"; }

    /// The index the cell shows, or kInvalidIndex while it waits for reuse.
    long getIdx() const { return idx_; }
    void setIdx(long idx) { idx_ = idx; }
    /// Forgets the index (when recycled).
    void reset() { idx_ = kInvalidIndex; }

    static constexpr long kInvalidIndex = -1;

protected:
    TableViewCell() = default;

private:
    long idx_ = kInvalidIndex;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    /// Size of cell `idx`; by default cellSizeForTable().
    virtual Size tableCellSizeForIndex(TableView* table, long idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    /// The size shared by all cells when the source does not size them one by one.
    virtual Size cellSizeForTable(TableView* table) {
        (void)table;
        return Size();
    }
    /// A cell for `idx`: one from table->dequeueCell() or a new one. The table sets its index
    /// and position and adds it to its container.
    virtual TableViewCell* tableCellAtIndex(TableView* table, long idx) = 0;
    virtual long numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    /// A finger went down on the cell / left it without a tap.
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    /// The cell leaves the window and waits for reuse.
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
};

enum class VerticalFillOrder { topDown, bottomUp };

class TableView : public ScrollView {
public:
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize);
    bool initWithViewSize(const Size& viewSize);
    std::string typeName() const override { return "TableView"; }

    /// Not retained; the source must outlive the table or be cleared first.
    void setDataSource(TableViewDataSource* source) { dataSource_ = source; }
    /// Not retained. Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const { return tableDelegate_; }

    void setVerticalFillOrder(VerticalFillOrder order);

    /// Asks the data source again and rebuilds the visible cells. The first load (and one after
    /// a change of direction or fill order) shows the start of the list; later loads keep the
    /// scroll position, measured from the start, within the new range.
    void reloadData();
    /// A cell waiting for reuse (autoreleased, detached), or nullptr.
    TableViewCell* dequeueCell();
    /// The live cell of `idx`, or nullptr when it is not in the window.
    TableViewCell* cellAtIndex(long idx) const;

    /// Cells in the container now, and cells waiting for reuse.
    std::size_t liveCellCount() const { return live_.size(); }
    std::size_t freeCellCount() const { return free_.size(); }
    long numberOfCells() const { return static_cast<long>(layout_.count()); }
    /// Bottom-left of cell `idx` in the container.
    Vec2 offsetFromIndex(long idx) const;
    /// The cell index at a point of the container (-1 outside every cell).
    long indexFromOffset(const Vec2& containerPoint) const;

protected:
    TableView() = default;

    void didScroll() override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

private:
    bool vertical() const;
    void updateCells();
    void recycle(TableViewCell* cell);
    void showCell(long idx);
    void unhighlight();

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::topDown;
    CellLayout layout_;
    std::map<long, RefPtr<TableViewCell>> live_;
    std::vector<RefPtr<TableViewCell>> free_;
    RefPtr<TableViewCell> touchedCell_;
    bool laidOut_ = false;
    ScrollDirection laidOutDirection_ = ScrollDirection::none;
    VerticalFillOrder laidOutOrder_ = VerticalFillOrder::topDown;
    bool updating_ = false;
};

}  // namespace engine

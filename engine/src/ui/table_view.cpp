/*
 * Shows a long list through a scroll container while keeping cells only for the indices inside the
 * view. reloadData() asks the data source for the count and lengths, rebuilds layout_ from them
 * and picks an offset; updateCells() then compares the visible range with live_, moves cells that
 * left to free_ and asks the data source for those that entered. The data source can take used
 * cells back through dequeueCell(). Touches are turned into an index with the same layout, and
 * touchedCell_ holds the highlighted cell until unhighlight() clears it.
 */
#include "engine/ui/table_view.hpp"

#include <algorithm>

#include "engine/core/touch.hpp"

namespace engine {

TableViewCell* TableViewCell::create() {
    auto* cell = new TableViewCell();
    return finishCreate(cell, cell->init());
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
    auto* table = new TableView();
    if (!table->initWithViewSize(viewSize)) {
        delete table;
        return nullptr;
    }
    // The data source must be in place before reloadData(), which returns at once without one.
    table->setDataSource(dataSource);
    table->autorelease();
    table->reloadData();
    return table;
}

bool TableView::initWithViewSize(const Size& viewSize) {
    if (!ScrollView::initWithViewSize(viewSize, nullptr)) return false;
    setDirection(ScrollDirection::vertical);
    return true;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (order == fillOrder_) return;
    fillOrder_ = order;
    // Before the first layout there is nothing to redo. Afterwards the changed order no longer
    // matches laidOutOrder_, so the reload goes back to the start of the list.
    if (laidOut_) reloadData();
}

bool TableView::vertical() const {
    return getDirection() != ScrollDirection::horizontal;
}

void TableView::recycle(TableViewCell* cell) {
    // Holds the cell through the whole method, since leaving its parent may drop the last other
    // reference. The delegate is told first, while the cell still has its parent and content.
    RefPtr<TableViewCell> keep(cell);
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
    if (touchedCell_ == cell) unhighlight();
    if (cell->getParent()) cell->removeFromParentAndCleanup(false);
    cell->reset();
    free_.push_back(keep);
}

void TableView::reloadData() {
    if (!dataSource_) return;
    stopMotion();
    unhighlight();
    // Both old values are needed for the new offset and must be read before layout_ and the
    // container size change.
    const float oldTotal = layout_.total();
    const Vec2 oldOffset = getContentOffset();

    // live_ is emptied before any cell is recycled, so a delegate that calls cellAtIndex()
    // meanwhile finds no cell that is on its way out.
    std::vector<RefPtr<TableViewCell>> current;
    for (auto& [idx, cell] : live_) current.push_back(cell);
    live_.clear();
    for (auto& cell : current) recycle(cell);

    const long count = std::max(0L, dataSource_->numberOfCellsInTableView(this));
    std::vector<float> lengths;
    lengths.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        Size s = dataSource_->tableCellSizeForIndex(this, i);
        lengths.push_back(vertical() ? s.height : s.width);
    }
    layout_.rebuild(std::move(lengths));
    const float total = layout_.total();
    const Size view = getViewSize();
    setContainerSize(vertical() ? Size(view.width, total) : Size(total, view.height));

    Vec2 offset;
    // A first layout, or a change of direction or fill order, makes the old offset meaningless.
    // Otherwise the reader's place is kept: in a top-down column growing from 1000 to 1200, an
    // offset of -700 becomes -700 + 1000 - 1200 = -900, the same distance from the top.
    const bool fresh = !laidOut_ || laidOutDirection_ != getDirection() || laidOutOrder_ != fillOrder_;
    if (fresh) {
        // Start of the list: left, or top for a top-down column (y pins to the top when short).
        offset = vertical() && fillOrder_ == VerticalFillOrder::topDown ? Vec2(0, minContainerOffset().y)
                                                                        : Vec2(0, 0);
    } else if (vertical() && fillOrder_ == VerticalFillOrder::topDown) {
        // Keep the distance scrolled from the top: the top edge is at offset.y + height.
        offset = Vec2(0, oldOffset.y + oldTotal - total);
    } else {
        offset = oldOffset;
    }
    laidOut_ = true;
    laidOutDirection_ = getDirection();
    laidOutOrder_ = fillOrder_;
    applyOffset(clampedOffset(offset));
}

// Gives back the most recently recycled cell, or nullptr when the data source has to make a new
// one.
TableViewCell* TableView::dequeueCell() {
    if (free_.empty()) return nullptr;
    TableViewCell* cell = free_.back().get();
    // Hand the caller a reference that survives leaving the free list.
    cell->retain();
    cell->autorelease();
    free_.pop_back();
    return cell;
}

TableViewCell* TableView::cellAtIndex(long idx) const {
    auto it = live_.find(idx);
    return it == live_.end() ? nullptr : it->second.get();
}

// Gives a cell's lower left corner in the container, or zero for an index out of range. With
// lengths 40, 60 and 100, index 1 starts at 40: bottom-up its y is 40, top-down it is 200 - 40 -
// 60 = 100.
Vec2 TableView::offsetFromIndex(long idx) const {
    if (idx < 0 || idx >= numberOfCells()) return {};
    auto i = static_cast<std::size_t>(idx);
    if (!vertical()) return {layout_.start(i), 0};
    if (fillOrder_ == VerticalFillOrder::bottomUp) return {0, layout_.start(i)};
    return {0, layout_.total() - layout_.start(i) - layout_.length(i)};
}

long TableView::indexFromOffset(const Vec2& p) const {
    if (layout_.count() == 0) return -1;
    float along = !vertical() ? p.x : fillOrder_ == VerticalFillOrder::bottomUp ? p.y : layout_.total() - p.y;
    // The end is exclusive, so a point exactly at the total length belongs to no cell. The -1 can
    // go straight to cellAtIndex(), which finds nothing for it.
    if (along < 0 || along >= layout_.total()) return -1;
    return static_cast<long>(layout_.indexAt(along));
}

void TableView::showCell(long idx) {
    TableViewCell* cell = dataSource_->tableCellAtIndex(this, idx);
    if (!cell) return;
    RefPtr<TableViewCell> keep(cell);
    // The data source may return a cell that is still in free_; left there, it could be dequeued
    // for a second index while on show.
    free_.erase(std::remove(free_.begin(), free_.end(), keep), free_.end());
    cell->setIdx(idx);
    cell->setAnchorPoint({0, 0});
    cell->setPosition(offsetFromIndex(idx));
    if (cell->getParent() != getContainer()) {
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        getContainer()->addChild(cell);
    }
    live_[idx] = keep;
}

void TableView::updateCells() {
    // The data source and delegate are called from here and may scroll the table; the flag stops a
    // nested pass from changing live_ under this one.
    if (!dataSource_ || updating_) return;
    updating_ = true;
    const Vec2 o = getContentOffset();
    const Size view = getViewSize();
    const float total = layout_.total();
    float from = 0;
    float to = 0;
    if (!vertical()) {
        from = -o.x;
        to = from + view.width;
    } else if (fillOrder_ == VerticalFillOrder::bottomUp) {
        from = -o.y;
        to = from + view.height;
    } else {
        // Top-down lengths count from the container's top edge, where y equals total. With total
        // 1000, view height 300 and o.y = -700, the window is 0 to 300.
        from = total - (view.height - o.y);
        to = total + o.y;
    }
    auto [first, last] = layout_.visibleRange(from, to);
    const bool any = first <= last;

    // Indices are collected first because erasing from live_ inside the loop would invalidate its
    // iterator. Leaving cells are recycled before new ones are shown, so the data source can reuse
    // them in this same pass.
    std::vector<long> leaving;
    for (auto& [idx, cell] : live_) {
        auto i = static_cast<std::size_t>(idx);
        if (!any || i < first || i > last) leaving.push_back(idx);
    }
    for (long idx : leaving) {
        RefPtr<TableViewCell> cell = live_[idx];
        live_.erase(idx);
        recycle(cell);
    }
    if (any) {
        for (std::size_t i = first; i <= last; ++i) {
            if (!live_.count(static_cast<long>(i))) showCell(static_cast<long>(i));
        }
    }
    updating_ = false;
}

void TableView::didScroll() {
    updateCells();
}

void TableView::unhighlight() {
    if (!touchedCell_) return;
    RefPtr<TableViewCell> cell = std::move(touchedCell_);
    // Cleared before the delegate is called, so a call back into this method does nothing and each
    // highlight ends once.
    touchedCell_ = nullptr;
    if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell);
}

bool TableView::onTouchBegan(Touch* touch) {
    if (!ScrollView::onTouchBegan(touch)) return false;
    long idx = indexFromOffset(getContainer()->convertToNodeSpace(touch->getLocation()));
    if (TableViewCell* cell = cellAtIndex(idx)) {
        touchedCell_ = cell;
        if (tableDelegate_) tableDelegate_->tableCellHighlight(this, cell);
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch) {
    ScrollView::onTouchMoved(touch);
    if (touch->getId() == trackedTouchId() && isTouchMoved()) unhighlight();
}

void TableView::onTouchEnded(Touch* touch) {
    const bool tap = touch->getId() == trackedTouchId() && !isTouchMoved();
    RefPtr<TableView> self(this);  // the delegate may remove the table
    // Copied now because unhighlight() below clears touchedCell_. It is already null if the touch
    // moved far enough to end the highlight.
    RefPtr<TableViewCell> cell = touchedCell_;
    ScrollView::onTouchEnded(touch);
    unhighlight();
    if (!tap || !cell || !containsWorldPoint(touch->getLocation())) return;
    long idx = indexFromOffset(getContainer()->convertToNodeSpace(touch->getLocation()));
    // A tap counts only if the cell under the finger is still the one first touched; a reload or
    // scroll since then may have put another there.
    if (cellAtIndex(idx) == cell.get() && tableDelegate_) tableDelegate_->tableCellTouched(this, cell);
}

void TableView::onTouchCancelled(Touch* touch) {
    ScrollView::onTouchCancelled(touch);
    unhighlight();
}

}  // namespace engine

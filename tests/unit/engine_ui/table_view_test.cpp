// Table views: which cells exist, reuse of cells, offsets and their limits, tap against drag,
// reloading; and the scroll callbacks a pull-to-refresh relies on.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/table_view.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::UiWorld;

/// A list of `count` rows of `rowHeight` (or per-row heights) that counts the cells it creates.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // By default the list is 20 x 30 = 600 points high. Tests that need another count before the
    // first load set it ahead of makeTable.
    long count = 20;
    float rowHeight = 30;
    std::vector<float> heights;  // overrides rowHeight when non-empty
    // Goes up when the table had no cell to reuse, so a steady value means that cells are
    // recycled.
    int created = 0;
    std::vector<long> touched;
    int scrolls = 0;
    // Holds one entry per scroll callback, so its length and order match the calls.
    std::vector<bool> draggingAtScroll;

    Size tableCellSizeForIndex(TableView*, long idx) override {
        return Size(100, heights.empty() ? rowHeight : heights[static_cast<std::size_t>(idx)]);
    }
    TableViewCell* tableCellAtIndex(TableView* table, long idx) override {
        // A used cell is asked for first, and a new one is made when there is none.
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++created;
        }
        // The name is set on reused cells too, since they still carry the name of their former
        // row.
        cell->setName("row " + std::to_string(idx));
        return cell;
    }
    long numberOfCellsInTableView(TableView*) override { return count; }
    // The index is stored instead of the cell, because a cell may stand for another row later.
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void scrollViewDidScroll(ScrollView* view) override {
        ++scrolls;
        draggingAtScroll.push_back(view->isDragging());
    }
};

std::set<long> liveIndices(TableView* table) {
    std::set<long> out;
    // Collects the rows that have a cell at the moment; cellAtIndex gives null for the others.
    for (long i = 0; i < table->numberOfCells(); ++i) {
        if (table->cellAtIndex(i)) out.insert(i);
    }
    return out;
}

class TableViewTest : public ::testing::Test {
protected:
    UiWorld world;
    Rows rows;

    // The same Rows object is both data source and delegate, so it supplies the cells and records
    // the touches and scrolls. The table has its cells as soon as this returns, with no call to
    // reloadData.
    TableView* makeTable(Size view = Size(100, 100)) {
        TableView* table = TableView::create(&rows, view);
        table->setDelegate(&rows);
        table->setPosition(0, 0);
        world.scene->addChild(table);
        return table;
    }
};

TEST_F(TableViewTest, FillsTopDownWithOnlyTheVisibleCells) {
    TableView* table = makeTable();
    // 20 rows of 30 in a 100-high window: rows 0..3 touch it (row 3 partly).
    EXPECT_EQ(liveIndices(table), (std::set<long>{0, 1, 2, 3}));
    EXPECT_EQ(table->getContainerSize(), Size(100, 600));
    // The offset is the position of the container in the view. The container is 600 high, so 100 -
    // 600 = -500 lines up the two top edges, and 0 shows the end of the list.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -500)) << "the top of the list at the top of the view";
    EXPECT_EQ(table->minContainerOffset(), Vec2(0, -500));
    EXPECT_EQ(table->maxContainerOffset(), Vec2(0, 0));
    // Row 0 sits at the top of the container.
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 570));
    EXPECT_EQ(table->cellAtIndex(0)->getIdx(), 0);
    EXPECT_EQ(table->cellAtIndex(0)->getName(), "row 0");
}

TEST_F(TableViewTest, ScrollingReusesCellsInsteadOfCreatingThem) {
    TableView* table = makeTable();
    const int before = rows.created;
    // Steps of 10 are smaller than a row, so rows come and go one at a time. At offset 0 the
    // window shows container heights 0 to 100: row 19 from 0 to 30, up to row 16 from 90 to 120.
    for (float y = -500; y <= 0; y += 10) table->setContentOffset({0, y});
    EXPECT_EQ(liveIndices(table), (std::set<long>{16, 17, 18, 19}));
    EXPECT_LE(rows.created, before + 1) << "a window's worth of cells serves the whole list";
    // A created cell is either in use or waiting for reuse; none gets lost while scrolling.
    EXPECT_EQ(table->liveCellCount() + table->freeCellCount(), static_cast<std::size_t>(rows.created));
    EXPECT_EQ(table->cellAtIndex(19)->getPosition(), Vec2(0, 0));
}

TEST_F(TableViewTest, OffsetsStayInRangeUnlessBounceable) {
    TableView* table = makeTable();
    table->setBounceable(false);
    table->setContentOffset({0, 80});
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    table->setContentOffset({0, -900});
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -500));
    // The sideways part is pulled back to 0 while -100, being in range, is kept.
    table->setContentOffset({35, -100});
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -100)) << "no sideways room in a column as wide as the view";

    table->setBounceable(true);
    // With bouncing allowed, 60 points past the limit are accepted as given.
    table->setContentOffset({0, -560});
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -560));
}

TEST_F(TableViewTest, ShortListRestsAtTheTop) {
    rows.count = 2;
    TableView* table = makeTable();
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 40)) << "60 points of rows against the top of a 100 window";
    EXPECT_EQ(liveIndices(table), (std::set<long>{0, 1}));
    world.drag({50, 50}, {50, 10});
    // Sixty frames give the bounce time to finish.
    world.frames(60);
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 40)) << "comes back to the top after a pull";
}

TEST_F(TableViewTest, TapTouchesACellButADragDoesNot) {
    TableView* table = makeTable();
    // At offset -500 a touch at y 95 is container height 595, in row 0 (570 to 600). A touch at y
    // 35 is 535, in row 2 (510 to 540).
    world.tap({50, 95});  // the top row
    world.tap({50, 35});  // y 35 from the bottom: row 2 spans 10..40
    EXPECT_EQ(rows.touched, (std::vector<long>{0, 2}));

    // The finger moves up by 60, so the offset goes from -500 to -440.
    world.drag({50, 20}, {50, 80});
    EXPECT_EQ(rows.touched.size(), 2u) << "a drag is no tap";
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -440)) << "the content followed the finger exactly";

    // A small wobble under the drag threshold is still a tap.
    world.touches().touchBegan(0, {50, 95});
    world.touches().touchMoved(0, {53, 92});
    world.touches().touchEnded(0, {53, 92});
    EXPECT_EQ(rows.touched.size(), 3u);
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -440)) << "and did not scroll";
    world.tap({50, 150});  // outside the window
    EXPECT_EQ(rows.touched.size(), 3u);
}

TEST_F(TableViewTest, PullPastTheTopReportsDragThenSettles) {
    TableView* table = makeTable();
    // Entries from setting up the table are dropped, so that the list holds what the pull causes.
    rows.draggingAtScroll.clear();
    // Pull the list down 60 points: the offset goes 60 below its minimum while the finger is down.
    world.touches().touchBegan(0, {50, 20});
    for (int i = 1; i <= 6; ++i) {
        // The finger ends at y = -40, outside the window, and the table still follows it: a drag
        // goes on wherever the touch moves. The offset ends at -560, with no damping past the
        // limit.
        world.touches().touchMoved(0, {50, 20.f - 10.f * static_cast<float>(i)});
        world.frames();
    }
    EXPECT_TRUE(table->isDragging());
    EXPECT_EQ(table->minContainerOffset().y - table->getContentOffset().y, 60);
    world.touches().touchEnded(0, {50, -40});
    EXPECT_FALSE(table->isDragging());
    // This length splits the record: entries before it were made with the finger down, later ones
    // during the bounce.
    const std::size_t duringDrag = rows.draggingAtScroll.size();
    world.frames(60);
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -500)) << "bounced back to the top";
    // Without this check the second loop would pass even if the bounce reported nothing.
    ASSERT_GT(rows.draggingAtScroll.size(), duringDrag) << "scroll events keep coming after the release";
    for (std::size_t i = 0; i < duringDrag; ++i) EXPECT_TRUE(rows.draggingAtScroll[i]);
    for (std::size_t i = duringDrag; i < rows.draggingAtScroll.size(); ++i)
        EXPECT_FALSE(rows.draggingAtScroll[i]);
}

TEST_F(TableViewTest, ReloadRebuildsFromTheSourceAndKeepsThePosition) {
    TableView* table = makeTable();
    // The window shows container heights 400 to 500. Row 3 spans 480 to 510 and row 6 spans 390 to
    // 420, so both are partly visible.
    table->setContentOffset({0, -400});  // 100 scrolled from the top: rows 3..6
    EXPECT_EQ(liveIndices(table), (std::set<long>{3, 4, 5, 6}));
    const int created = rows.created;

    rows.count = 30;
    table->reloadData();
    EXPECT_EQ(table->numberOfCells(), 30);
    EXPECT_EQ(table->getContainerSize().height, 900);
    // The top of the list is now at 100 - 900 = -800, and keeping the 100 points scrolled gives
    // -700. Keeping the raw offset of -400 would have jumped to other rows.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -700)) << "still 100 points from the top";
    EXPECT_EQ(liveIndices(table), (std::set<long>{3, 4, 5, 6}));
    EXPECT_EQ(rows.created, created) << "reload recycles the cells it had";

    rows.count = 3;
    table->reloadData();
    EXPECT_EQ(liveIndices(table), (std::set<long>{0, 1, 2}));
    // Three rows are 90 high, so the offset is 100 - 90 = 10 and the former scroll distance is
    // given up.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 10))
        << "a list now shorter than the window rests at the top";

    rows.count = 0;
    table->reloadData();
    EXPECT_EQ(table->liveCellCount(), 0u);
}

TEST_F(TableViewTest, HorizontalRowsWithTheirOwnSizes) {
    class Strip : public Rows {
    public:
        Size tableCellSizeForIndex(TableView*, long idx) override { return Size(idx == 0 ? 50.f : 20.f, 40); }
    } strip;
    strip.count = 10;
    TableView* table = TableView::create(&strip, Size(100, 40));
    table->setDirection(ScrollDirection::horizontal);
    // The direction is changed after creation, so the cells have to be laid out again along x.
    table->reloadData();
    world.scene->addChild(table);

    // One cell of 50 and nine of 20 make 230.
    EXPECT_EQ(table->getContainerSize(), Size(230, 40));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(liveIndices(table), (std::set<long>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(70, 0));
    table->setContentOffset({-130, 0});
    // The window shows 130 to 230. Cell 4 ends exactly at 130, and touching the edge is not enough
    // to keep it.
    EXPECT_EQ(liveIndices(table), (std::set<long>{5, 6, 7, 8, 9}));
    // The point is in container coordinates, so the current scroll position plays no part: 65 lies
    // in cell 1, from 50 to 70, while 400 is past the end at 230 and gives -1.
    EXPECT_EQ(table->indexFromOffset({65, 10}), 1);
    EXPECT_EQ(table->indexFromOffset({400, 10}), -1);
}

}  // namespace
}  // namespace engine

/*
 * Fills a drop-down table with prebuilt row sprites and passes the touched row on to the owning
 * pop-up. initWithVector() stores its arguments, builds the rows and then creates the table view,
 * which asks this object for its cell count, sizes and cells. entries_ holds the data and
 * cellSprites_ the rows made from it; the table reads only the rows, so a change to either needs
 * reload() before the table asks again. A touched race type is written to the shared
 * CMUtility::raceType, while a touched name goes to the owner.
 */
#include "races/CMTableView.h"

#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "races/CMPopLayer.h"
#include "races/RaceKit.h"
#include "races/RaceNavigation.h"
#include "races/RaceRules.h"
#include "shell/CMUtility.h"

namespace {

constexpr engine::Vec2 kMiddle{0.5f, 0.5f};
// Row i of the race type list stands for entry i, both when the rows are built and when one is
// touched. The loop bound 3 in addCellLayer() and the check i > 2 in tableCellTouched() must
// follow the length of this array.
constexpr int kRaceTypes[] = {kRaceShort, kRaceMedium, kRaceLong};

}  // namespace

CMTableView* CMTableView::create() {
    auto* list = new CMTableView();
    return engine::finishCreate(list, list->init());
}

CMTableView::~CMTableView() {
    // The parent node also holds the table view, which can therefore outlive this object; its raw
    // pointers back here have to be cleared first.
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
}

void CMTableView::initWithVector(engine::Node* parent, engine::Node* header, FriendsList entries,
                                 engine::Size size, int kind, CMPopLayer* owner, CMGameChart*,
                                 int screenMode) {
    parent_ = parent;
    header_ = header;
    entries_ = std::move(entries);
    viewSize_ = size;
    kind_ = kind;
    owner_ = owner;
    screenMode_ = screenMode;
    race_navigation::returnSharedNodeTo(owner);
    // The fields must be stored by now, since the rows depend on kind_, header_, entries_ and
    // screenMode_. The rows come before the table view because createTableView() ends with a
    // reload that counts them.
    addCellLayer();
    createTableView();
}

engine::Size CMTableView::cellSize() const {
    if (header_ == nullptr) return {};
    const engine::Size h = header_->getContentSize();
    // Rows are as wide as the header and 7% taller, which leaves a gap between them: a header of
    // 200 by 40 gives cells of 200 by 42.8.
    return engine::Size(h.width, 1.07f * h.height);
}

void CMTableView::addCellLayer() {
    cellSprites_.clear();
    const engine::Size size = cellSize();
    const engine::Vec2 centre{size.width / 2, size.height / 2};
    if (kind_ == kKindRaceTypes) {
        const char* frame = screenMode_ == kPopUpOpponentFixed ? "RandomRaceType.png" : "RaceType.png";
        for (int i = 0; i < 3; ++i) {
            engine::Sprite* row = addBackgroundWithSpriteFrame(frame, centre, nullptr, i, 0);
            if (row == nullptr) continue;
            const engine::Size r = row->getContentSize();
            // The label carries the row's index as its tag, as the name labels below do;
            // tableCellTouched() finds a name's label by that tag.
            createLabelWithBMFont(CMUtility::getNameOfRaceType(kRaceTypes[i]), {r.width / 2, r.height / 2}, i,
                                  row, 0.5f, engine::Color3B::BLACK, kMiddle);
            // This reference keeps the row alive while no cell shows it, so it can move from cell
            // to cell as the list scrolls.
            cellSprites_.emplace_back(row);
        }
        return;
    }
    for (std::size_t j = 0; j < entries_.size(); ++j) {
        const int tag = static_cast<int>(j);
        engine::Sprite* row = addBackgroundWithSpriteFrame("FriendList.png", centre, nullptr, tag, 0);
        if (row == nullptr) continue;
        const engine::Size r = row->getContentSize();
        createLabelWithBMFont(entries_[j]->name, {r.width / 2, r.height / 2}, tag, row, 0.5f,
                              engine::Color3B::BLACK, kMiddle);
        cellSprites_.emplace_back(row);
    }
}

// Replaces entries and rows but leaves the table view alone, so reload() has to follow before the
// new rows are asked for.
void CMTableView::changeTableRecord(FriendsList entries) {
    entries_ = std::move(entries);
    cellSprites_.clear();
    const engine::Size size = cellSize();
    const engine::Vec2 centre{size.width / 2, size.height / 2};
    for (std::size_t j = 0; j < entries_.size(); ++j) {
        const int tag = static_cast<int>(j);
        engine::Sprite* row = addBackgroundWithSpriteFrame("FriendList.png", centre, nullptr, tag, 0);
        if (row == nullptr) continue;
        const engine::Size r = row->getContentSize();
        engine::Sprite* picture = CMUtility::addFaceBookProfilePic("profilePic.png", entries_[j]->profileID,
                                                                   {0.1f * r.width, 0.5f * r.height}, row,
                                                                   0.3f, engine::Color3B::BLACK);
        // The name starts a fifth of the picture's width past the picture's right edge (from its
        // centre it would start on the picture, under the face), and shrinks to end on the row.
        const engine::Rect face = picture != nullptr ? picture->getBoundingBox() : engine::Rect{};
        const float x = (picture != nullptr ? face.getMaxX() : 0.1f * r.width) + 0.2f * face.size.width;
        engine::Label* name =
            createLabelWithBMFont(race_rules::cutName(entries_[j]->name, 15), {x, 0.5f * r.height}, tag, row,
                                  CMUtility::getScaleFactor(), engine::Color3B::BLACK, {0.0f, 0.5f});
        // The name may reach to 97% of the row's width. With a row 200 wide and x at 60, room is
        // 134; a name drawn 268 wide gets half its scale. The test for room > 0 keeps the scale
        // from becoming zero or negative.
        const float room = 0.97f * r.width - x;
        const float width = name->getContentSize().width * name->getScaleX();
        if (width > room && room > 0.0f) name->setScale(name->getScale() * room / width);
        cellSprites_.emplace_back(row);
    }
}

void CMTableView::createTableView() {
    // Without a parent or header there is nowhere to place the list, and tableView_ keeps its
    // former value.
    if (parent_ == nullptr || header_ == nullptr) return;
    engine::TableView* table = engine::TableView::create(this, viewSize_);
    table->setDelegate(this);
    table->setDirection(engine::ScrollDirection::vertical);
    table->setVerticalFillOrder(engine::VerticalFillOrder::topDown);
    table->setTag(kind_ == kKindRaceTypes ? kRaceTypesTableTag : kNamesTableTag);
    const engine::Vec2 h = header_->getPosition();
    const engine::Size hs = header_->getContentSize();
    table->setPosition(h.x - 0.5f * hs.width, parent_->getContentSize().height - (h.y + 0.5f * hs.height));
    parent_->addChild(table, 5);
    tableView_ = table;
    // Comes last, once position, fill order and delegate are set, because it makes the table ask
    // this object for its cells.
    table->reloadData();
}

void CMTableView::setViewSize(engine::Size size) {
    // Stored even when there is no table view, so that the next createTableView() starts with this
    // size.
    viewSize_ = size;
    if (tableView_) tableView_->setViewSize(size);
}

void CMTableView::reload() {
    if (tableView_) tableView_->reloadData();
}

void CMTableView::removeRows() {
    cellSprites_.clear();
}

void CMTableView::resetTableView(float) {
    if (owner_ != nullptr) owner_->setSearchBase({});
    entries_.clear();
    cellSprites_.clear();
    if (tableView_) {
        // The old view lives on to the end of the frame after removeLater(), so it is cut off from
        // this object first and cannot ask for rows that are gone.
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
        race_navigation::removeLater(tableView_.get());
        tableView_ = nullptr;
    }
    // Uses the parent, header and viewSize_ stored earlier; with cellSprites_ cleared, the new
    // table starts with no cells.
    createTableView();
}

engine::Size CMTableView::cellSizeForTable(engine::TableView*) {
    return cellSize();
}

engine::Size CMTableView::tableCellSizeForIndex(engine::TableView*, long) {
    return cellSize();
}

long CMTableView::numberOfCellsInTableView(engine::TableView*) {
    // Counts the rows built, not the entries: an entry whose sprite could not be made takes up no
    // cell, and clearEntries() alone leaves the rows in place.
    return static_cast<long>(cellSprites_.size());
}

engine::TableViewCell* CMTableView::tableCellAtIndex(engine::TableView* table, long idx) {
    const bool known = idx >= 0 && idx < static_cast<long>(cellSprites_.size());
    // An index outside the rows yields an empty cell rather than a null one.
    return race_kit::cellShowing(table, cells_,
                                 known ? cellSprites_[static_cast<std::size_t>(idx)].get() : nullptr);
}

void CMTableView::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (cell == nullptr || owner_ == nullptr) return;
    const long i = cell->getIdx();
    if (i < 0 || i >= static_cast<long>(cellSprites_.size())) return;
    engine::Sprite* row = cellSprites_[static_cast<std::size_t>(i)].get();
    if (kind_ == kKindRaceTypes) {
        engine::Sprite* raceBox = owner_->raceBox();
        if (raceBox == nullptr || i > 2) return;
        // The former choice is removed first, otherwise the labels of successive choices would
        // pile up on the race box.
        raceBox->removeChildByTag(CMPopLayer::kRaceChoiceTag);
        CMUtility::raceType = kRaceTypes[i];
        const engine::Size rs = raceBox->getContentSize();
        createLabelWithBMFont(CMUtility::getNameOfRaceType(kRaceTypes[i]),
                              {0.05f * rs.width, 0.5f * rs.height}, CMPopLayer::kRaceChoiceTag, raceBox, 0.5f,
                              engine::Color3B::BLACK, {0.0f, 0.5f});
        owner_->setRaceListOpen(false);
        owner_->showDropDownList(false);
        owner_->changeColorOfSelectRaceLabel();
        return;
    }
    auto* label = dynamic_cast<engine::Label*>(row->getChildByTag(static_cast<int>(i)));
    if (label == nullptr) return;
    // This text can be shorter than the person's name, since changeTableRecord() cuts names to 15
    // characters. The index and the entries go along with it, so the owner can reach the full
    // record.
    const std::string name = label->getString();
    owner_->updateEditBoxWithSelectedFriendName(name, i, entries_);
    owner_->changeColorOfSelectFriendLabel();
}

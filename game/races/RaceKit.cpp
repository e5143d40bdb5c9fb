/*
 * Gives a table the cell for one row, reusing a waiting cell if there is one.
 */
#include "races/RaceKit.h"

#include "engine/ui/table_view.hpp"

namespace race_kit {

engine::TableViewCell* cellShowing(engine::TableView* table,
                                   std::vector<engine::RefPtr<engine::TableViewCell>>& kept,
                                   engine::Node* content) {
    engine::TableViewCell* cell = table->dequeueCell();
    if (cell != nullptr) {
        cell->removeAllChildren();
    } else {
        cell = engine::TableViewCell::create();
        kept.emplace_back(cell);
    }
    if (content != nullptr) {
        // A node has one parent at a time. The caller must hold its own reference to content,
        // because leaving the old cell drops that cell's.
        content->removeFromParentAndCleanup(false);
        cell->addChild(content);
    }
    return cell;
}

}  // namespace race_kit

#pragma once
// A piece the race and score screens share: how a table cell is handed the prebuilt sprite it
// shows.

#include <vector>

#include "engine/core/ref.hpp"

namespace engine {
class Node;
class TableView;
class TableViewCell;
}  // namespace engine

namespace race_kit {

/// A cell for the table: one waiting for reuse emptied, or a new one kept in `kept` (the screen
/// holds every cell it made). `content` (when given) leaves its former cell and goes into this one.
engine::TableViewCell* cellShowing(engine::TableView* table,
                                   std::vector<engine::RefPtr<engine::TableViewCell>>& kept,
                                   engine::Node* content);

}  // namespace race_kit

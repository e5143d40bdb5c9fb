#pragma once
// Small pieces the race and score screens share: how a failed request is worded, and how a table
// cell is handed the prebuilt sprite it shows.

#include <string>
#include <vector>

#include "engine/core/ref.hpp"

namespace engine {
class Node;
class TableView;
class TableViewCell;
}  // namespace engine

namespace race_kit {

/// The title of a failure alert. When the server sent its own text (which is then the stored
/// message) the flag is cleared and the title is `serverTitle`; otherwise `ownMessage` is stored
/// as the message and the title is `networkTitle`. The alert shows the stored message.
std::string failureTitle(const std::string& serverTitle, const std::string& networkTitle,
                         const std::string& ownMessage);

/// A cell for the table: one waiting for reuse emptied, or a new one kept in `kept` (the screen
/// holds every cell it made). `content` (when given) leaves its former cell and goes into this one.
engine::TableViewCell* cellShowing(engine::TableView* table,
                                   std::vector<engine::RefPtr<engine::TableViewCell>>& kept,
                                   engine::Node* content);

}  // namespace race_kit

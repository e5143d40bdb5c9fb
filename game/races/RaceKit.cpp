/*
 * Words a failed request from a one-time server flag, and fits reused table cells with sprites
 * built beforehand.
 */
#include "races/RaceKit.h"

#include "engine/ui/table_view.hpp"
#include "online/ServerListener.h"
#include "shell/CMUtility.h"

namespace race_kit {

std::string failureTitle(const std::string& serverTitle, const std::string& networkTitle,
                         const std::string& ownMessage) {
    ServerListener* server = ServerListener::getInstance();
    if (server->hasServerMessage) {
        // Cleared on reading, so a later failure without server text gets the network title.
        server->hasServerMessage = false;
        return serverTitle;
    }
    CMUtility::addMessageForMessageScreen(ownMessage);
    return networkTitle;
}

engine::TableViewCell* cellShowing(engine::TableView* table,
                                   std::vector<engine::RefPtr<engine::TableViewCell>>& kept,
                                   engine::Node* content) {
    engine::TableViewCell* cell = table->dequeueCell();
    if (cell != nullptr) {
        // A reused cell still holds the row it showed last.
        cell->removeAllChildren();
    } else {
        cell = engine::TableViewCell::create();
        kept.emplace_back(cell);
    }
    if (content != nullptr) {
        // A node must leave its old parent before it is added elsewhere; false keeps its actions
        // and callbacks running. The caller must hold its own reference, as this drops the
        // parent's.
        content->removeFromParentAndCleanup(false);
        cell->addChild(content);
    }
    return cell;
}

}  // namespace race_kit

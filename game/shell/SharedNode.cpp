/*
 * Creates one shared push-notification node on demand and registers its host selector alongside
 * it, so creation and teardown have to stay paired.
 */
#include "shell/SharedNode.h"

#include "engine/core/services.hpp"
#include "shell/CMHostBridge.h"

namespace {
SharedNode* sharedNode = nullptr;
}  // namespace

SharedNode* SharedNode::getInstance() {
    if (sharedNode == nullptr) {
        sharedNode = new SharedNode();
        sharedNode->init();
        CMHostBridge::addSelector(
            "SharedNode", "handlePushNotification",
            [](engine::Node* sender, const engine::Value& params) {
                // Reads the static pointer at call time, so a call arriving after purgeInstance
                // does nothing.
                if (sharedNode != nullptr) sharedNode->handlePushNotification(sender, params);
            },
            sharedNode);
    }
    return sharedNode;
}

void SharedNode::purgeInstance() {
    if (sharedNode == nullptr) return;
    SharedNode* node = sharedNode;
    // Cleared before teardown, so a getInstance call during removal builds a fresh node.
    sharedNode = nullptr;
    if (engine::Services::hasCurrent()) CMHostBridge::removeSelectorGroup("SharedNode");
    node->removeFromParentAndCleanup(true);
    node->release();
}

void SharedNode::handlePushNotification(engine::Node*, const engine::Value&) {}

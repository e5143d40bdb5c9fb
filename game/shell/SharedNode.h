#pragma once
// SharedNode: the node that receives push notifications from the host. Every screen adopts it as a
// child while it is built, so it always lives in the current screen.

#include "engine/core/node.hpp"
#include "engine/core/value.hpp"

class SharedNode : public engine::Node {
public:
    /// The node; made on first use, when it also registers "handlePushNotification" (group
    /// "SharedNode") once.
    static SharedNode* getInstance();
    /// Drops the node (tests start each engine context with a fresh one).
    static void purgeInstance();

    std::string typeName() const override { return "SharedNode"; }

    /// Host call "handlePushNotification": the argument is ignored and nothing happens.
    void handlePushNotification(engine::Node* sender, const engine::Value& params);
};

#pragma once
// The game's side of the host message bridge: messages out to the host, selectors in.
//
// Screens register selectors by name in groups named after the registering class and remove the
// whole group when they leave the stage. A call from the host reaches the FIRST registered entry,
// in registration order, with that selector name, and runs as a call-back action on that entry's
// node: on the main loop (the transport delivers there), at the node's next action step, never on
// the host's thread. A call for a selector nobody registered is logged and dropped.
//
// The crossing itself (JSON text both ways) is the engine's HostBridge transport; this class is its
// router. One instance lives in each engine context (shared() provides it on first use and attaches
// it to the context's transport).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/value.hpp"

namespace engine {
struct HostCrossing;
}

class CMHostBridge {
public:
    /// A selector's handler: the entry's node and the value map (null when none) the host sent.
    using Handler = std::function<void(engine::Node* sender, const engine::Value& params)>;

    /// The router of the current engine context.
    static CMHostBridge& shared();

    /// Registers `name` for `group` on `target` (retained until the group is removed).
    static void addSelector(const std::string& group, const std::string& name, Handler handler,
                            engine::Node* target);
    /// Removes every entry of the group.
    static void removeSelectorGroup(const std::string& group);
    /// Sends a message to the host with a null or value-map parameter.
    static void sendMessageWithParams(const std::string& name, const engine::Value& params = engine::Value());

    /// Whether an entry with this selector name exists (any group).
    bool hasSelector(const std::string& name) const;
    /// Entries of a group, for tests and diagnostics.
    std::size_t countInGroup(const std::string& group) const;

    /// Routes one incoming call (the transport's selector handler).
    void route(const engine::HostCrossing& call);

    /// Attaches the router to the context's transport (done by shared(); again after the
    /// transport is replaced).
    void attach();

private:
    struct Entry {
        std::string group;
        std::string name;
        Handler handler;
        engine::RefPtr<engine::Node> target;
    };
    std::vector<Entry> entries_;
};

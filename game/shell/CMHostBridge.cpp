/*
 * Connects game code and the host transport through one router per engine context. An incoming
 * call enters by the handler that attach() installs, is matched by name in route(), and is queued
 * as an action on the matching entry's node. Outgoing messages go straight to the transport. Both
 * directions go through shared(), which creates the router on first use, and all registrations sit
 * in one vector whose order settles name clashes.
 */
#include "shell/CMHostBridge.h"

#include <algorithm>
#include <memory>

#include "engine/core/action.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/services/host_bridge.hpp"

CMHostBridge& CMHostBridge::shared() {
    auto& services = engine::Services::current();
    if (auto* bridge = services.tryGet<CMHostBridge>()) return *bridge;
    auto& bridge = services.provide<CMHostBridge>(std::make_unique<CMHostBridge>());
    bridge.attach();
    return bridge;
}

// Without a transport the router still accepts selectors but receives no calls. The handler
// captures this, so the router must outlive the transport's use of it.
void CMHostBridge::attach() {
    auto* transport = engine::Services::current().tryGet<engine::HostBridge>();
    if (transport == nullptr) return;
    transport->setSelectorHandler([this](const engine::HostCrossing& call) { route(call); });
}

// Nothing checks for duplicates: a name added twice gives two entries, and the later one is
// reached only once the earlier is removed.
void CMHostBridge::addSelector(const std::string& group, const std::string& name, Handler handler,
                               engine::Node* target) {
    shared().entries_.push_back(Entry{group, name, std::move(handler), engine::RefPtr<engine::Node>(target)});
}

void CMHostBridge::removeSelectorGroup(const std::string& group) {
    auto& entries = shared().entries_;
    std::erase_if(entries, [&](const Entry& entry) { return entry.group == group; });
}

void CMHostBridge::sendMessageWithParams(const std::string& name, const engine::Value& params) {
    // Called for its side effect: the router must be attached before the host can answer the
    // message.
    shared();
    auto* transport = engine::Services::current().tryGet<engine::HostBridge>();
    if (transport == nullptr) {
        engine::log(engine::LogLevel::warning, "HostBridge", "no host transport; message %s dropped",
                    name.c_str());
        return;
    }
    transport->send(name, params);
}

bool CMHostBridge::hasSelector(const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return entry.name == name; });
}

std::size_t CMHostBridge::countInGroup(const std::string& group) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [&](const Entry& entry) { return entry.group == group; }));
}

void CMHostBridge::route(const engine::HostCrossing& call) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& candidate) { return candidate.name == call.name; });
    // An entry registered with a null node is treated like a missing one, and the search does not
    // go on to a later entry of the same name.
    if (entry == entries_.end() || !entry->target) {
        engine::log(engine::LogLevel::error, "HostBridge", "no selector registered for host call %s",
                    call.name.c_str());
        return;
    }
    // The handler and parameters are copied into the action, so removing the group before the
    // action runs cannot leave it pointing at a dead entry.
    Handler handler = entry->handler;
    engine::Value params = call.params;
    entry->target->runAction(
        engine::CallFuncN::create([handler = std::move(handler), params = std::move(params)](
                                      engine::Node* sender) { handler(sender, params); }));
}

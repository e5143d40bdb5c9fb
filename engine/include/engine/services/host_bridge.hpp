#pragma once
// Transport between the game and the app's host side.
//
// Both directions cross as JSON text of one object:
//   {"calling_method_name": <name>, "calling_method_params": <value>}
// - Game to host: send(name, params) encodes the crossing and hands the text to the host endpoint at
//   once, on the caller's (main) thread.
// - Host to game: the host calls callSelector (or callSelectorJson with ready text) from any thread;
//   the crossing is queued on the main queue and handed to the selector handler when the main loop
//   drains it, never inside the host's call. Which screen a selector reaches is the handler's
//   business (the game's routing rules), not the transport's.
// Observers see every crossing: outgoing ones when sent, incoming ones when delivered, so a recorder
// stamps each with the frame it took effect in. A malformed incoming crossing is logged and dropped.
//
// Main-loop only, except callSelector/callSelectorJson. Handlers and observers may send or register
// further crossings while they run.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.hpp"

namespace engine {

class MainQueue;

/// One crossing, decoded.
struct HostCrossing {
    std::string name;
    Value params;  // null when the message carries none
};

enum class HostDirection { toHost, fromHost };

class HostBridge {
public:
    /// Receives a crossing's JSON text (game to host, or host to game).
    using Endpoint = std::function<void(const std::string& json)>;
    /// Receives a decoded incoming selector call on the main loop.
    using SelectorHandler = std::function<void(const HostCrossing& call)>;
    /// Sees every crossing, decoded and as text.
    using Observer =
        std::function<void(HostDirection direction, const HostCrossing& crossing, const std::string& json)>;

    /// Incoming calls are queued on `mainQueue`, which must outlive the bridge.
    explicit HostBridge(MainQueue& mainQueue);
    /// Uses the current engine context's main queue.
    HostBridge();
    ~HostBridge();
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // Game side.
    /// Sends a message to the host. With no host attached the message is logged and dropped.
    void send(std::string_view name, const Value& params = Value());
    /// Where incoming selector calls go (the game's router). Replaces any earlier handler.
    void setSelectorHandler(SelectorHandler handler);

    // Host side.
    /// Attaches the host: it receives the JSON text of each message the game sends.
    void setHost(Endpoint host);
    /// Thread-safe. Calls a game selector; delivered on the main loop.
    void callSelector(std::string_view name, const Value& params = Value());
    /// Thread-safe. Same with a ready crossing text; malformed text is logged and dropped on delivery.
    void callSelectorJson(std::string json);

    /// Adds an observer of every crossing; returns an id for removeObserver.
    std::size_t addObserver(Observer observer);
    void removeObserver(std::size_t id);

    /// The JSON text of a crossing.
    static std::string encode(std::string_view name, const Value& params);
    /// Decodes crossing text; nullopt (and a reason in *error) unless it is an object with a string
    /// "calling_method_name" (a missing "calling_method_params" reads as null).
    static std::optional<HostCrossing> decode(std::string_view json, std::string* error = nullptr);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

/// A test double of the host side: records every message the game sends and answers the ones it
/// was told to answer, by calling a selector back through the bridge (so answers arrive on the main
/// loop like a real host's).
class TestHost {
public:
    /// Attaches itself to `bridge` as the host; the bridge must outlive this object.
    explicit TestHost(HostBridge& bridge);
    ~TestHost();

    /// When the game sends `message`, call `selector` with `params`.
    void answer(std::string message, std::string selector, Value params = Value());
    /// When the game sends `message`, call `selector` with the params the message carried.
    void echo(std::string message, std::string selector);

    const std::vector<HostCrossing>& received() const { return received_; }
    void clear() { received_.clear(); }

private:
    struct Rule {
        std::string message;
        std::string selector;
        Value params;
        bool echo = false;
    };
    void onMessage(const std::string& json);

    HostBridge& bridge_;
    std::vector<Rule> rules_;
    std::vector<HostCrossing> received_;
};

}  // namespace engine

/*
 * Carries named calls between the engine and its host as JSON text. Outgoing messages are encoded,
 * shown to the observers and handed to the host within send itself; incoming ones are posted to
 * the main queue and only decoded, observed and passed to the selector handler when that task
 * runs. Observers, host and handler live in one shared Impl without a lock of its own. TestHost
 * takes the host's place and answers chosen messages through the same queue.
 */
#include "engine/services/host_bridge.hpp"

#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/main_queue.hpp"
#include "engine/core/services.hpp"

namespace engine {
namespace {

constexpr const char* kTag = "host";
constexpr const char* kNameMember = "calling_method_name";
constexpr const char* kParamsMember = "calling_method_params";

}  // namespace

// Posted tasks hold it weakly, so a call still queued when the bridge is destroyed is dropped instead
// of touching freed memory.
struct HostBridge::Impl {
    // Not owned: the queue must outlive the bridge, which posts to it on each selector call.
    MainQueue* queue = nullptr;

    Endpoint host;
    SelectorHandler handler;
    std::vector<std::pair<std::size_t, Observer>> observers;
    // Ids count up and are not handed out again after a removal; 0 is never the first id, as
    // counting starts at 1.
    std::size_t nextObserverId = 1;

    // Runs before the host or the handler gets the message. An observer removed during the round
    // is still called in it, and one added waits for the next crossing.
    void notify(HostDirection direction, const HostCrossing& crossing, const std::string& json) {
        // A copy: an observer may add or remove observers while it runs.
        const auto current = observers;
        for (const auto& [id, observer] : current) {
            if (observer) observer(direction, crossing, json);
        }
    }

    // Text that does not decode is dropped before the observers see it, so they are only shown
    // well-formed crossings.
    void deliver(const std::string& json) {
        std::string error;
        const auto call = HostBridge::decode(json, &error);
        if (!call) {
            logFault(kTag, "malformed crossing from the host dropped: " + error);
            return;
        }
        notify(HostDirection::fromHost, *call, json);
        if (handler) {
            const SelectorHandler current = handler;  // the handler may replace itself
            current(*call);
        } else {
            log(LogLevel::warning, kTag, "selector %s called with no handler attached", call->name.c_str());
        }
    }
};

HostBridge::HostBridge(MainQueue& mainQueue) : impl_(std::make_shared<Impl>()) {
    impl_->queue = &mainQueue;
}

HostBridge::HostBridge() : HostBridge(Services::current().mainQueue()) {}

HostBridge::~HostBridge() = default;

void HostBridge::send(std::string_view name, const Value& params) {
    const std::string json = encode(name, params);
    // Observers are told even when no host is attached, so they also see messages that go nowhere.
    impl_->notify(HostDirection::toHost, HostCrossing{std::string(name), params}, json);
    if (!impl_->host) {
        log(LogLevel::warning, kTag, "message %.*s sent with no host attached", static_cast<int>(name.size()),
            name.data());
        return;
    }
    const Endpoint host = impl_->host;  // the host may detach itself while handling
    host(json);
}

void HostBridge::setSelectorHandler(SelectorHandler handler) {
    impl_->handler = std::move(handler);
}

void HostBridge::setHost(Endpoint host) {
    impl_->host = std::move(host);
}

void HostBridge::callSelector(std::string_view name, const Value& params) {
    callSelectorJson(encode(name, params));
}

// The text is not checked here; malformed JSON is reported later, when deliver decodes it.
void HostBridge::callSelectorJson(std::string json) {
    std::weak_ptr<Impl> weak = impl_;
    impl_->queue->post([weak, json = std::move(json)] {
        // The locked pointer keeps Impl alive until deliver returns, even if the handler destroys
        // the bridge meanwhile.
        const auto impl = weak.lock();
        if (impl) impl->deliver(json);
    });
}

std::size_t HostBridge::addObserver(Observer observer) {
    const std::size_t id = impl_->nextObserverId++;
    impl_->observers.emplace_back(id, std::move(observer));
    return id;
}

// An unknown id changes nothing.
void HostBridge::removeObserver(std::size_t id) {
    auto& list = impl_->observers;
    std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
}

// Both members are always written, so a call "play" with the number 3 becomes an object whose
// calling_method_name is "play" and whose calling_method_params is 3.
std::string HostBridge::encode(std::string_view name, const Value& params) {
    Value crossing = Value::object();
    crossing.set(kNameMember, Value(name));
    crossing.set(kParamsMember, params);
    return crossing.toJson();
}

// The name must be present and a string, while missing params are accepted and become a default
// Value. `error` may be null when the caller does not need the reason.
std::optional<HostCrossing> HostBridge::decode(std::string_view json, std::string* error) {
    std::string parseError;
    const auto value = Value::parseJson(json, &parseError);
    auto fail = [error](std::string why) -> std::optional<HostCrossing> {
        if (error != nullptr) *error = std::move(why);
        return std::nullopt;
    };
    if (!value) return fail(parseError);
    if (!value->isObject()) return fail("not a JSON object");
    const Value* name = value->find(kNameMember);
    if (name == nullptr || !name->isString()) return fail(std::string("no string \"") + kNameMember + "\"");
    const Value* params = value->find(kParamsMember);
    return HostCrossing{name->asString(), params != nullptr ? *params : Value()};
}

// ---- TestHost ----

TestHost::TestHost(HostBridge& bridge) : bridge_(bridge) {
    // The lambda holds a bare `this`, so the destructor has to detach it, and the bridge must
    // outlive this object.
    bridge_.setHost([this](const std::string& json) { onMessage(json); });
}

TestHost::~TestHost() {
    bridge_.setHost(nullptr);
}

void TestHost::answer(std::string message, std::string selector, Value params) {
    rules_.push_back(Rule{std::move(message), std::move(selector), std::move(params), false});
}

void TestHost::echo(std::string message, std::string selector) {
    rules_.push_back(Rule{std::move(message), std::move(selector), Value(), true});
}

void TestHost::onMessage(const std::string& json) {
    auto crossing = HostBridge::decode(json);
    if (!crossing) {
        logFault(kTag, "test host received malformed text");
        return;
    }
    received_.push_back(*crossing);
    // Each matching rule answers, in the order the rules were added, so one message can trigger
    // several selectors. The answers are queued and reach the handler after this send, not inside
    // it. An echo rule returns the params just received in place of its own.
    for (const auto& rule : rules_) {
        if (rule.message == crossing->name)
            bridge_.callSelector(rule.selector, rule.echo ? crossing->params : rule.params);
    }
}

}  // namespace engine

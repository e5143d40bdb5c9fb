#include "engine/core/journal.hpp"

namespace engine {

void Journal::record(const std::string& type, Value::Object members) {
    Value event = Value::object();
    event.set("frame", static_cast<long long>(frame_));
    event.set("type", type);
    for (auto& [key, value] : members) event.set(std::move(key), std::move(value));
    events_.push_back(std::move(event));
}

void Journal::setSection(const std::string& name, std::function<Value()> provider) {
    for (auto& [key, existing] : sections_) {
        if (key == name) {
            existing = std::move(provider);
            return;
        }
    }
    sections_.emplace_back(name, std::move(provider));
}

std::vector<Value> Journal::eventsOfType(const std::string& type) const {
    std::vector<Value> found;
    for (const auto& event : events_) {
        if (event["type"].asString() == type) found.push_back(event);
    }
    return found;
}

Value Journal::report(std::uint64_t frames) const {
    Value result = Value::object();
    result.set("frames", static_cast<long long>(frames));
    for (const auto& [name, provider] : sections_) {
        Value section = provider();
        if (!section.isNull()) result.set(name, std::move(section));
    }
    Value events = Value::array();
    for (const auto& event : events_) events.push(event);
    result.set("events", std::move(events));
    return result;
}

}  // namespace engine

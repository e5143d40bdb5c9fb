#pragma once
// Test support: reading what a headless run of the game binary wrote — its JSON report (events in
// order, the live sections) and its scene dumps (a tree of nodes with type, tag, text, frame...).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "run_process.hpp"

namespace testsupport {

inline engine::Value readJson(const std::string& path) {
    auto value = engine::Value::parseJson(readFile(path));
    return value ? *value : engine::Value();
}

/// The events of a report, optionally only those of one type (and, for host messages, one name).
inline std::vector<engine::Value> eventsOf(const engine::Value& report, const std::string& type,
                                           const std::string& name = {}) {
    std::vector<engine::Value> found;
    for (const auto& event : report["events"].items()) {
        if (event["type"].asString() != type) continue;
        if (!name.empty() && event["name"].asString() != name) continue;
        found.push_back(event);
    }
    return found;
}

/// The frame of the first event of that type (and name), or -1.
inline long long firstFrameOf(const engine::Value& report, const std::string& type,
                              const std::string& name = {}) {
    const auto found = eventsOf(report, type, name);
    return found.empty() ? -1 : found.front()["frame"].asInt();
}

/// The events of that type (and name) from frame `from` on.
inline std::vector<engine::Value> eventsAfter(const engine::Value& report, long long from,
                                              const std::string& type, const std::string& name = {}) {
    std::vector<engine::Value> found;
    for (auto& event : eventsOf(report, type, name)) {
        if (event["frame"].asInt() >= from) found.push_back(std::move(event));
    }
    return found;
}

/// The frame of the first such event from frame `from` on, or -1.
inline long long firstFrameAfter(const engine::Value& report, long long from, const std::string& type,
                                 const std::string& name = {}) {
    const auto found = eventsAfter(report, from, type, name);
    return found.empty() ? -1 : found.front()["frame"].asInt();
}

using NodeMatch = std::function<bool(const engine::Value&)>;

/// Depth-first search of a scene dump for the first node matching `match`.
inline const engine::Value* findNode(const engine::Value& node, const NodeMatch& match) {
    if (match(node)) return &node;
    for (const auto& child : node["children"].items()) {
        if (const auto* found = findNode(child, match)) return found;
    }
    return nullptr;
}

/// Every node matching `match`, in depth-first order.
inline void collectNodes(const engine::Value& node, const NodeMatch& match,
                         std::vector<const engine::Value*>& out) {
    if (match(node)) out.push_back(&node);
    for (const auto& child : node["children"].items()) collectNodes(child, match, out);
}

inline NodeMatch ofType(const std::string& type) {
    return [type](const engine::Value& node) { return node["type"].asString() == type; };
}

/// The texts of every label below `node`, visible or not, in depth-first order.
inline std::vector<std::string> labelTexts(const engine::Value& node) {
    std::vector<const engine::Value*> labels;
    collectNodes(node, ofType("Label"), labels);
    std::vector<std::string> texts;
    for (const auto* label : labels) texts.push_back((*label)["text"].asString());
    return texts;
}

inline bool hasText(const engine::Value& node, const std::string& text) {
    for (const auto& each : labelTexts(node)) {
        if (each == text) return true;
    }
    return false;
}

}  // namespace testsupport

#include "scene_catalog.hpp"

#include <map>

#include "demo_layer.hpp"

namespace harness {
namespace {

struct Entry {
    // Builds the scene from the flag's argument (the text after ':'), empty when there is none.
    std::function<SceneMaker(const std::string& arg, std::string* error)> make;
};

const std::map<std::string, Entry>& catalog() {
    static const std::map<std::string, Entry> entries = {
        {"demo", {[](const std::string&, std::string*) -> SceneMaker { return DemoLayer::createScene; }}},
    };
    return entries;
}

}  // namespace

std::vector<std::string> knownSceneNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : catalog()) names.push_back(name);
    return names;
}

std::optional<SceneMaker> sceneMakerFor(const std::string& sceneFlag, std::string* error) {
    if (sceneFlag.empty()) return SceneMaker(DemoLayer::createScene);
    const auto colon = sceneFlag.find(':');
    const std::string name = sceneFlag.substr(0, colon);
    const std::string arg = colon == std::string::npos ? std::string() : sceneFlag.substr(colon + 1);
    const auto found = catalog().find(name);
    if (found == catalog().end()) {
        std::string known;
        for (const auto& each : knownSceneNames()) known += (known.empty() ? "" : ", ") + each;
        *error = "unknown scene '" + name + "' (known: " + known + ")";
        return std::nullopt;
    }
    SceneMaker maker = found->second.make(arg, error);
    if (!maker) return std::nullopt;
    return maker;
}

}  // namespace harness

#include "scene_catalog.hpp"

#include <map>

#include "demo_layer.hpp"
#include "menus/CMHelpScreen.h"
#include "menus/CMLevelSelectionScreen.h"
#include "menus/CMLoadingScreen.h"
#include "menus/CMLoginScreen.h"
#include "menus/CMSettingScreen.h"
#include "menus/CMShopScreen.h"
#include "menus/CMWelcomeScreen.h"

namespace harness {
namespace {

struct Entry {
    // Builds the scene from the flag's argument (the text after ':'), empty when there is none.
    std::function<SceneMaker(const std::string& arg, std::string* error)> make;
};

// A screen that takes no argument.
Entry plain(SceneMaker maker) {
    return {[maker](const std::string&, std::string*) { return maker; }};
}

SceneMaker ballSelection(const std::string& arg, std::string* error) {
    if (arg.empty() || arg == "1") return [] { return CMLevelSelectionScreen::createScene(1); };
    if (arg == "2") return [] { return CMLevelSelectionScreen::createScene(2); };
    *error = "balls takes a mode, 1 (unlock scores shown) or 2 (play hidden on locked balls): balls:" + arg;
    return nullptr;
}

const std::map<std::string, Entry>& catalog() {
    static const std::map<std::string, Entry> entries = {
        {"demo", plain(DemoLayer::createScene)},
        {"loading", plain(CMLoadingScreen::createScene)},
        {"welcome", plain(CMWelcomeScreen::createScene)},
        {"login", plain(CMLoginScreen::createScene)},
        {"balls", {ballSelection}},
        {"settings", plain(CMSettingScreen::createScene)},
        {"help", plain(CMHelpScreen::createScene)},
        {"shop", plain(CMShopScreen::createScene)},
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
    if (sceneFlag.empty()) return SceneMaker(CMLoadingScreen::createScene);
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

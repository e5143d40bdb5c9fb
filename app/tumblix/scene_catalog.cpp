/*
 * Maps the text of the scene flag to a function that builds the scene. sceneMakerFor splits the
 * flag at its first colon, looks the name up in the catalog and lets the entry check the argument.
 * A bad name or argument is reported there, before any scene exists. The SceneMaker that comes
 * back does the rest when called: where a scene needs it, it first sets the shared game mode, race
 * type or game id, then creates the scene.
 */
#include "scene_catalog.hpp"

#include <map>

#include "demo_layer.hpp"
#include "gameplay/CMGameLayer.h"
#include "menus/CMHelpScreen.h"
#include "menus/CMLevelSelectionScreen.h"
#include "menus/CMLoadingScreen.h"
#include "menus/CMLoginScreen.h"
#include "menus/CMSettingScreen.h"
#include "menus/CMShopScreen.h"
#include "menus/CMWelcomeScreen.h"
#include "online/CMCurrentGameData.h"
#include "races/CMCreateGamePopUp.h"
#include "races/CMPopLayer.h"
#include "races/CMRaceScreen.h"
#include "races/CMScore.h"
#include "shell/CMUtility.h"

namespace harness {
namespace {

// A whole number in [low, high], or nullopt.
std::optional<int> numberIn(const std::string& text, int low, int high) {
    // Three digits at most, so the sum stays under 1000 and cannot overflow. Signs and spaces are
    // refused, leading zeros accepted: "007" is 7.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

constexpr int kFirstBall = 1;
// Follows the game's ball count, while the error texts below spell out 10.
constexpr int kLastBall = CMUtility::kBallCount;

// game:N, a single-play run with ball N.
SceneMaker singlePlay(const std::string& arg, std::string* error) {
    const auto ball = numberIn(arg, kFirstBall, kLastBall);
    if (!ball) {
        *error = "scene game needs a ball from 1 to 10 (game:N), got '" + arg + "'";
        return {};
    }
    // The mode is set inside the lambda, so parsing a flag alone changes no game state. Single
    // play is game type 0, a race 1.
    return [ball = *ball] {
        CMUtility::gameType = 0;
        return CMGameLayer::createScene(ball);
    };
}

// race:N:T[:G], a race run with ball N and race type T; G names the game at the server that the run
// races in (none by default), as the race screens leave it in the current game's record.
SceneMaker raceRun(const std::string& arg, std::string* error) {
    // For "3:12:7" colon is 1 and second is 4, which gives "3", "12" and "7". Without a second
    // colon the length computed from npos is far past the end, and substr cuts it to the rest of
    // the text.
    const auto colon = arg.find(':');
    const auto second = colon == std::string::npos ? std::string::npos : arg.find(':', colon + 1);
    const auto ball = numberIn(arg.substr(0, colon), kFirstBall, kLastBall);
    const auto type = colon == std::string::npos
                          ? std::nullopt
                          : numberIn(arg.substr(colon + 1, second - colon - 1), kRaceShort, kRaceLong);
    // No third part gives 0, meaning no game. A written 0 is out of range, and a trailing colon
    // leaves an empty text that numberIn refuses, so "3:12:" is an error and not a race without a
    // game.
    const auto game =
        second == std::string::npos ? std::optional<int>(0) : numberIn(arg.substr(second + 1), 1, 999);
    if (!ball || !type || !game) {
        *error =
            "scene race needs a ball from 1 to 10, a race type 11, 12 or 13 and optionally a game id "
            "(race:N:T or race:N:T:G), got '" +
            arg + "'";
        return {};
    }
    return [ball = *ball, type = *type, game = *game] {
        // The shared values are written before createScene so that they are in place while the
        // layer is built.
        CMUtility::gameType = 1;
        CMUtility::raceType = type;
        // With no game named, the id already in the record stays as it is.
        if (game != 0) CMCurrentGameData::shared()->setcurrentGameId(game);
        return CMGameLayer::createScene(ball);
    };
}

// create-race:MODE, the create-race screen: 0 Facebook friend, 1 guest by name, 2 opponent fixed.
SceneMaker createRace(const std::string& arg, std::string* error) {
    // The range check is what makes the cast to PopUpType below valid.
    const auto mode = numberIn(arg, kPopUpFacebookFriend, kPopUpOpponentFixed);
    if (!mode) {
        *error = "scene create-race needs a mode 0, 1 or 2 (create-race:MODE), got '" + arg + "'";
        return {};
    }
    return [mode = *mode] {
        CMUtility::gameType = 1;
        return CMPopLayer::createScene(static_cast<PopUpType>(mode));
    };
}

// A screen without argument, in race mode or not.
template <engine::Scene* (*make)(), int gameType>
SceneMaker screen(const std::string& arg, std::string* error) {
    // Here an argument is an error, unlike in plain(), which ignores one.
    if (!arg.empty()) {
        *error = "this scene takes no argument, got '" + arg + "'";
        return {};
    }
    return [] {
        // A game type of -1 leaves the current mode alone, as for the lobby and the scores. Both
        // template values are known at compile time, so the lambda captures nothing.
        if (gameType >= 0) CMUtility::gameType = gameType;
        return make();
    };
}

// One indirection more than a SceneMaker: make runs when the flag is parsed and can refuse it, the
// maker it returns runs when the scene is wanted.
struct Entry {
    // Builds the scene from the flag's argument (the text after ':'), empty when there is none.
    std::function<SceneMaker(const std::string& arg, std::string* error)> make;
};

// A screen that takes no argument.
Entry plain(SceneMaker maker) {
    // The argument is not looked at, so "help:x" opens the same screen as "help".
    return {[maker](const std::string&, std::string*) { return maker; }};
}

SceneMaker ballSelection(const std::string& arg, std::string* error) {
    // Plain "balls" is the same as "balls:1".
    if (arg.empty() || arg == "1") return [] { return CMLevelSelectionScreen::createScene(1); };
    if (arg == "2") return [] { return CMLevelSelectionScreen::createScene(2); };
    *error = "balls takes a mode, 1 (unlock scores shown) or 2 (play hidden on locked balls): balls:" + arg;
    return nullptr;
}

// Built on the first call and kept for the life of the program. A new scene needs only a line
// here: lookup, name list and error text all read this map.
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
        {"game", {singlePlay}},
        {"race", {raceRun}},
        {"race-lobby", {screen<CMRaceScreen::createScene, -1>}},
        {"create-race", {createRace}},
        {"versus", {screen<CMCreateGamePopUp::createScene, 1>}},
        {"scores", {screen<CMScore::createScene, -1>}},
    };
    return entries;
}

}  // namespace

std::vector<std::string> knownSceneNames() {
    std::vector<std::string> names;
    // The map is ordered by key, so the names come out alphabetically.
    for (const auto& [name, entry] : catalog()) names.push_back(name);
    return names;
}

std::optional<SceneMaker> sceneMakerFor(const std::string& sceneFlag, std::string* error) {
    // No flag means the normal start, the loading screen.
    if (sceneFlag.empty()) return SceneMaker(CMLoadingScreen::createScene);
    const auto colon = sceneFlag.find(':');
    // Only the first colon splits: "race:3:12:7" gives the name "race" and the argument "3:12:7".
    // Without a colon substr takes the whole flag.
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
    // An empty maker is the entry's sign of refusal; it has already set *error, so nothing is
    // added here.
    if (!maker) return std::nullopt;
    return maker;
}

}  // namespace harness

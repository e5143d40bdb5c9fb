#pragma once
// Scripted launches of the game binary through its menus, as a person plays them: the input
// script written from taps on buttons by tag, typing, key presses and swipes, and the run's report
// and scene dumps read back.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "run_process.hpp"

namespace menus_flow {

/// The events of one --input file.
class Script {
public:
    Script& tap(int frame, int tag, std::vector<int> under = {}) {
        engine::Value event = at(frame, "tap");
        event.set("tag", tag);
        if (!under.empty()) {
            engine::Value path = engine::Value::array();
            for (int each : under) path.push(each);
            event.set("under", path);
        }
        events_.push(event);
        return *this;
    }
    Script& type(int frame, const std::string& text) {
        engine::Value event = at(frame, "text");
        event.set("text", text);
        events_.push(event);
        return *this;
    }
    Script& key(int frame, const std::string& name) {
        engine::Value event = at(frame, "key");
        event.set("key", name);
        events_.push(event);
        return *this;
    }
    /// A finger put down at x0 and lifted at x1 four frames later, at mid height.
    Script& swipe(int frame, double x0, double x1) {
        touch(frame, "began", x0);
        touch(frame + 2, "moved", (x0 + x1) / 2);
        return touch(frame + 4, "ended", x1);
    }
    /// The guest login from the first login box: "Play as guest", the user name typed into its box,
    /// Return, "Login"; the welcome screen follows about fifteen frames after `frame`.
    Script& guestLogin(int frame, const std::string& name);
    Script& app(int frame, const std::string& what) {
        events_.push(at(frame, what.c_str()));
        return *this;
    }
    std::string write(const std::string& path) const {
        std::ofstream(path) << events_.toJson();
        return path;
    }

private:
    static engine::Value at(int frame, const char* type) {
        engine::Value event = engine::Value::object();
        event.set("frame", frame);
        event.set("type", type);
        return event;
    }
    Script& touch(int frame, const char* phase, double x) {
        engine::Value event = at(frame, phase);
        event.set("x", x);
        event.set("y", 300.0);
        events_.push(event);
        return *this;
    }
    engine::Value events_ = engine::Value::array();
};

inline engine::Value readJson(const std::string& path) {
    auto value = engine::Value::parseJson(testsupport::readFile(path));
    return value ? *value : engine::Value();
}

/// The events of one type in a report.
inline std::vector<engine::Value> eventsOf(const engine::Value& report, const std::string& type) {
    std::vector<engine::Value> found;
    for (const auto& event : report["events"].items()) {
        if (event["type"].asString() == type) found.push_back(event);
    }
    return found;
}

/// The screens shown, in order.
inline std::vector<std::string> screens(const engine::Value& report) {
    std::vector<std::string> names;
    for (const auto& event : eventsOf(report, "scene")) names.push_back(event["name"].asString());
    return names;
}

/// The first node of a scene dump (depth first) that `match` accepts.
inline const engine::Value* findNode(const engine::Value& node,
                                     const std::function<bool(const engine::Value&)>& match) {
    if (match(node)) return &node;
    for (const auto& child : node["children"].items()) {
        if (const auto* found = findNode(child, match)) return found;
    }
    return nullptr;
}
inline const engine::Value* nodeTagged(const engine::Value& dump, int tag, const std::string& type = {}) {
    return findNode(dump, [&](const engine::Value& n) {
        return n["tag"].asInt() == tag && (type.empty() || n["type"].asString() == type);
    });
}
inline const engine::Value* labelSaying(const engine::Value& dump, const std::string& text) {
    return findNode(dump, [&](const engine::Value& n) {
        return n["type"].asString() == "Label" && n["text"].asString() == text;
    });
}

// Tags of the buttons the scripts press.
inline constexpr int kPlayAsGuest = 1133;
inline constexpr int kUserNameBox = 1136;
inline constexpr int kGuestLogin = 1132;
inline constexpr int kSinglePlayer = 1030;
inline constexpr int kHelpForward = 7;
inline constexpr int kPlay = 1;

/// When the first launch's screens are on show (the splash lasts 180 frames).
struct FirstLaunch {
    static constexpr int kSplash = 100;
    static constexpr int kLoginShown = 180;
    static constexpr int kGuestBox = 209;
    static constexpr int kWelcome = 240;
    static constexpr int kHelpFirstPage = 270;
    static constexpr int kHelpLastPage = 480;
    static constexpr int kBalls = 500;
    /// Play pressed: the bar shows the loads already done; the rest land on the next frame,
    /// when the run takes over.
    static constexpr int kLoading = 512;
    static constexpr int kFrames = 560;
};

/// A fresh install's first launch: a guest named Alice logs in, Single Player, five swipes
/// through the help pages, forward on the last, Play (twice) on ball 1.
inline Script& Script::guestLogin(int frame, const std::string& name) {
    tap(frame, kPlayAsGuest).tap(frame + 5, kUserNameBox).type(frame + 7, name).key(frame + 8, "return");
    return tap(frame + 10, kGuestLogin);
}

inline Script firstLaunchScript() {
    Script script;
    script.guestLogin(200, "Alice");
    script.tap(FirstLaunch::kWelcome + 20, kSinglePlayer);
    for (int page = 0; page < 5; ++page) script.swipe(FirstLaunch::kHelpFirstPage + 12 + 40 * page, 900, 500);
    script.tap(FirstLaunch::kHelpLastPage + 10, kHelpForward);
    script.tap(FirstLaunch::kLoading, kPlay).tap(FirstLaunch::kLoading + 1, kPlay);
    return script;
}

/// One launch of the game binary, headless, on a data directory, with the embedded server.
class Launches : public ::testing::Test {
protected:
    static constexpr long kNow = 1'700'000'000;

    testsupport::ProcessResult launch(const std::string& name, int frames, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"--headless", "--frames", std::to_string(frames), "--now", std::to_string(kNow),
                     "--seed", "5", "--data-dir", dir.file("data"), "--report", report(name)});
        return testsupport::runProcess(TUMBLIX_APP, args, dir.path());
    }
    std::string report(const std::string& name) const { return dir.file(name + ".json"); }
    testsupport::TempDir dir;
};

}  // namespace menus_flow

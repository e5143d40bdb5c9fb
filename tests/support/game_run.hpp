#pragma once
// Test support: runs of the game binary around a run of the game. Headless, on the data directory
// "data" of a fresh temporary folder, the clock at kNow, against the embedded server (which keeps its
// store in the data directory); each frame waits for the answers under way, so a run replays frame
// for frame. Players and race games the run needs are made beforehand through the server's own
// protocol, by a server on that same store; the run then logs in as that player.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "harness_report.hpp"
#include "race_seed.hpp"
#include "run_process.hpp"
#include "server/server.h"

namespace game_run {

inline constexpr long kNow = 1'700'000'000;

// Input script events. The start screen takes a tap anywhere: the centre of the 1136 × 640 frame.
inline constexpr const char* kTapToBegin = R"({"frame": 5, "type": "began", "id": 0, "x": 568, "y": 320},
                                              {"frame": 6, "type": "ended", "id": 0, "x": 568, "y": 320})";

/// A tap on the visible node with `tag`.
inline std::string tapAt(long long frame, int tag) {
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "tap", "tag": )" + std::to_string(tag) +
           "}";
}

/// The HUD's pause button (tag 2 inside the HUD, tag 1001).
inline std::string pauseAt(long long frame) {
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "tap", "tag": 2, "under": [1001]})";
}

/// A stroke from (x, y) through `moves` points `dx` apart, alternately right and back left (a
/// zigzag when `zigzag`, else a straight line to the right), one point a frame, at screen points.
inline std::string strokeAt(long long frame, int x, int y, int dx, int moves, bool zigzag) {
    auto event = [](long long at, const char* type, int px, int py) {
        return R"({"frame": )" + std::to_string(at) + R"(, "type": ")" + type + R"(", "id": 1, "x": )" +
               std::to_string(px) + R"(, "y": )" + std::to_string(py) + "}";
    };
    std::string events = event(frame, "began", x, y);
    int px = x;
    for (int i = 1; i <= moves; ++i) {
        px = zigzag ? (i % 2 != 0 ? x + dx : x) : x + i * dx;
        events += ", " + event(frame + i, "moved", px, zigzag ? y + 3 * i : y);
    }
    return events + ", " + event(frame + moves + 1, "ended", px, zigzag ? y + 3 * moves : y);
}

class RunTest : public ::testing::Test {
protected:
    /// A headless run of `frames` frames; the report goes to "report.json".
    testsupport::ProcessResult tumblix(std::vector<std::string> args, int frames) {
        args.insert(args.begin(), {"--headless", "--frames", std::to_string(frames), "--now",
                                   std::to_string(kNow), "--seed", std::to_string(seed), "--data-dir",
                                   dataDir(), "--report", dir.file("report.json")});
        return testsupport::runProcess(TUMBLIX_APP, args, dir.path());
    }
    std::string dataDir() const { return dir.file("data"); }
    engine::Value report() const { return testsupport::readJson(dir.file("report.json")); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir.file(name)) << text;
        return dir.file(name);
    }
    /// The input script file of these events (joined by commas).
    std::string script(const std::string& events) const { return write("input.json", "[" + events + "]"); }
    /// The host script file: the network up, down, or a JSON list of answers; videos run 30 frames.
    std::string host(const std::string& network) const {
        return write("host.json", R"({"network": )" + network + R"(, "videoFrames": 30})");
    }
    /// "--dump FRAME:PATH" for a dump named after its frame; read it back with dumpAt.
    std::vector<std::string> dumpFlag(int frame) const {
        return {"--dump", std::to_string(frame) + ":" + dir.file("dump" + std::to_string(frame) + ".json")};
    }
    engine::Value dumpAt(int frame) const {
        return testsupport::readJson(dir.file("dump" + std::to_string(frame) + ".json"));
    }
    /// The flags that log the run in as `userId` (the stored user record and token of a login).
    static std::vector<std::string> loggedInAs(long long userId, const std::string& loginToken) {
        return {"--pref", "KEY_LOGIN=bool:true",
                "--pref", "KEY_USER_ID=int:" + std::to_string(userId),
                "--pref", "KEY_LOGIN_TYPE=int:1",
                "--pref", "KEY_FIRSTNAME=string:Ann",
                "--pref", "logintoken=string:" + loginToken};
    }

    /// Ann, a guest at the server of the run's store, and Bea, her opponent in race `game`.
    void preparePlayers();
    /// `args` and the flags that log the run in as Ann.
    std::vector<std::string> withAnn(std::vector<std::string> args) const {
        for (const auto& flag : loggedInAs(ann, annToken)) args.push_back(flag);
        return args;
    }
    /// `args` made by withAnn for an earlier store, with the login token of the store prepared
    /// since (every store gives Ann a new one; the ids stay the same).
    std::vector<std::string> withAnnsNewToken(std::vector<std::string> args) const {
        for (auto& arg : args) {
            if (arg.rfind("logintoken=string:", 0) == 0) arg = "logintoken=string:" + annToken;
        }
        return args;
    }
    /// A per-user preference key of Ann's: the prefix followed by her id.
    std::string annsPref(const std::string& prefix) const { return prefix + std::to_string(ann); }

    testsupport::TempDir dir;
    /// The run's random seed (the autoplayer's choices and the game's).
    int seed = 5;
    long long ann = 0;
    std::string annToken;
    long long bea = 0;
    long long game = 0;
};

/// The server of the run's store, started for the preparations only.
class StorePreparation {
public:
    explicit StorePreparation(const std::string& dataDir)
        : server_(server::ServerOptions{.database = "sqlite:" + dataDir + "/server.sqlite",
                                        .threads = 2,
                                        .facebook = {.trusted = true},
                                        .acceptUnverified = true}) {
        std::filesystem::create_directories(dataDir);
        std::string error;
        const bool started = server_.start(&error);
        EXPECT_TRUE(started) << error;
        seed_ = std::make_unique<testsupport::RaceSeed>(server_.port());
    }
    testsupport::RaceSeed& seed() { return *seed_; }

private:
    server::Server server_;
    std::unique_ptr<testsupport::RaceSeed> seed_;
};

inline void RunTest::preparePlayers() {
    StorePreparation store(dataDir());
    const testsupport::SeededPlayer annAtServer = store.seed().guest("Ann");
    const testsupport::SeededPlayer beaAtServer = store.seed().guest("Bea");
    ann = annAtServer.id;
    annToken = annAtServer.token;
    bea = beaAtServer.id;
    game = store.seed().createGame(annAtServer, beaAtServer);
    ASSERT_GT(ann, 0);
    ASSERT_GT(game, 0);
}

}  // namespace game_run

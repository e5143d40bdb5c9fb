// Whole runs through the game binary: a run that draws nothing ends on the spikes, a ramp under
// the ball keeps it alive longer, and an autoplayed ten minutes replays byte for byte, reaches
// the second level and leaves no bare background on screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "engine/services/image.hpp"
#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

constexpr int kFrameHeight = 640;

engine::Value readJson(const std::string& path) {
    auto value = engine::Value::parseJson(readFile(path));
    return value ? *value : engine::Value();
}

std::vector<engine::Value> eventsOf(const engine::Value& report, const std::string& type) {
    std::vector<engine::Value> found;
    for (const auto& event : report["events"].items()) {
        if (event["type"].asString() == type) found.push_back(event);
    }
    return found;
}

// A touch of the input script at a screen point given with y up from the bottom.
std::string touch(int frame, const char* type, int id, double x, double yUp) {
    char text[160];
    std::snprintf(text, sizeof text, R"({"frame": %d, "type": "%s", "id": %d, "x": %.2f, "y": %.2f})", frame,
                  type, id, x, kFrameHeight - yUp);
    return text;
}

// Square patches of 24 × 24 pixels that are wholly the clear colour (opaque black).
int barePatches(const engine::Image& image) {
    constexpr int kPatch = 24;
    const auto& px = image.pixels();
    int patches = 0;
    for (int top = 0; top + kPatch <= image.height(); top += kPatch) {
        for (int left = 0; left + kPatch <= image.width(); left += kPatch) {
            bool bare = true;
            for (int y = top; y < top + kPatch && bare; ++y) {
                for (int x = left; x < left + kPatch && bare; ++x) {
                    const std::size_t i = (static_cast<std::size_t>(y) * image.width() + x) * 4;
                    bare = px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
                }
            }
            patches += bare ? 1 : 0;
        }
    }
    return patches;
}

class FieldRun : public ::testing::Test {
protected:
    testsupport::ProcessResult tumblix(std::vector<std::string> args, const std::string& data = "data") {
        args.insert(args.begin(), {"--headless", "--data-dir", dir.file(data), "--seed", "3"});
        return runProcess(TUMBLIX_APP, args, dir.path());
    }

    /// The start screen tapped at frame 5, then `more` touches.
    std::string script(const std::string& name, const std::vector<std::string>& more = {}) {
        std::ofstream out(dir.file(name));
        out << '[' << touch(5, "began", 1, 568, 320) << ", " << touch(6, "ended", 1, 568, 320);
        for (const auto& each : more) out << ", " << each;
        out << ']';
        return dir.file(name);
    }

    TempDir dir;
};

TEST_F(FieldRun, NothingDrawnEndsOnTheSpikesWithOneLifeLess) {
    const auto result = tumblix({"--frames", "400", "--scene", "game:1", "--input", script("tap.json"),
                                 "--report", dir.file("report.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value report = readJson(dir.file("report.json"));
    const auto deaths = eventsOf(report, "death");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0]["cause"].asString(), "spikes");
    EXPECT_EQ(report["game"]["lives"].asInt(), 9);
    EXPECT_TRUE(report["game"]["frozen"].asBool());
    EXPECT_EQ(report["game"]["ball"].asInt(), 1);
}

TEST_F(FieldRun, ARampUnderTheBallSurvivesLongerAndScoresMore) {
    const auto plain = tumblix({"--frames", "600", "--scene", "game:1", "--input", script("tap.json"),
                                "--report", dir.file("plain.json")},
                               "plain");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;

    // The ball comes down from its first jump at about frame 175, at a quarter of the width: a
    // curved ramp drawn left to right under it from frame 150 on.
    std::vector<std::string> ramp;
    const int start = 150;
    ramp.push_back(touch(start, "began", 2, 200, 150));
    for (int k = 0; k <= 12; ++k) {
        const double s = k / 12.0;
        ramp.push_back(touch(start + 1 + k, "moved", 2, 200 + 500 * s, 150 - 60 * s + 90 * s * s));
    }
    ramp.push_back(touch(start + 14, "ended", 2, 700, 180));
    const auto drawn = tumblix({"--frames", "600", "--scene", "game:1", "--input", script("ramp.json", ramp),
                                "--report", dir.file("drawn.json")},
                               "drawn");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;

    const engine::Value without = readJson(dir.file("plain.json"));
    const engine::Value with = readJson(dir.file("drawn.json"));
    const auto diedWithout = eventsOf(without, "death");
    const auto diedWith = eventsOf(with, "death");
    ASSERT_EQ(diedWithout.size(), 1u);
    if (!diedWith.empty()) {
        EXPECT_GT(diedWith[0]["frame"].asInt(), diedWithout[0]["frame"].asInt() + 30);
    }
    EXPECT_GT(with["game"]["score"].asInt(), without["game"]["score"].asInt());
    // The stroke made one ramp while moving and the final one at lift-off.
    int made = 0;
    for (const auto& event : eventsOf(with, "ramp")) made += event["action"].asString() == "made" ? 1 : 0;
    EXPECT_EQ(made, 3);  // the first ramp, the one drawn while moving, the final ramp
}

TEST_F(FieldRun, AFrameDrawnOnlyForItsScreenshotLooksAsWhenEveryFrameIsDrawn) {
    // Headless runs raster only the frames a screenshot asks for; the picture must not depend on it.
    std::ofstream(dir.file("offline.json")) << R"({"network": false})";
    for (const char* mode : {"captures", "all"}) {
        const auto result = tumblix({"--frames", "300", "--scene", "game:3", "--autoplay", "--now",
                                     "1700000000", "--host", dir.file("offline.json"), "--render", mode,
                                     "--screenshot", "299:" + dir.file(std::string(mode) + ".png")},
                                    mode);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    const std::string alone = readFile(dir.file("captures.png"));
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(alone == readFile(dir.file("all.png")));
}

TEST_F(FieldRun, TenAutoplayedMinutesReplayByteForByteAndReachTheSecondLevel) {
    // The host says the network is down, so the end of each run asks no server: a server's answer
    // arrives after a wall-clock time, which no frame count can promise.
    std::ofstream(dir.file("offline.json")) << R"({"network": false})";
    const std::vector<std::string> run = {"--frames",
                                          "36000",
                                          "--scene",
                                          "game:1",
                                          "--autoplay",
                                          "--seed",
                                          "5",
                                          "--now",
                                          "1700000000",
                                          "--host",
                                          dir.file("offline.json")};
    auto first = run;
    first.insert(first.end(),
                 {"--report", dir.file("first.json"), "--screenshot", "36000:" + dir.file("end.png")});
    auto second = run;
    second.insert(second.end(), {"--report", dir.file("second.json")});
    const auto a = tumblix(first, "first");
    const auto b = tumblix(second, "second");
    ASSERT_EQ(a.exitCode, 0) << a.err;  // strict mode: no asset problem either
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_TRUE(readFile(dir.file("first.json")) == readFile(dir.file("second.json")));

    const engine::Value report = readJson(dir.file("first.json"));
    EXPECT_FALSE(eventsOf(report, "level").empty());
    EXPECT_GE(eventsOf(report, "death").size(), 1u);  // it plays run after run
    EXPECT_GE(eventsOf(report, "scene").size(), 2u);

    // Wherever the ball went, the scenery covers the view: no patch of the bare clear colour
    // (black, like a ramp's stroke, which is far thinner than a patch).
    const auto shot = engine::Image::load(dir.file("end.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(barePatches(*shot), 0);
}

}  // namespace

// The game binary as a test driver: a headless run writes its screenshot, scene dump and report;
// bad flags and files stop it before anything is written; the same flags give the same bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/value.hpp"
#include "engine/services/image.hpp"
#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

// Text that does not parse yields a default Value rather than an error, so a broken or missing
// report shows up as failed expectations in the caller.
engine::Value readJson(const std::string& path) {
    auto value = engine::Value::parseJson(readFile(path));
    return value ? *value : engine::Value();
}

// Depth-first search of a scene dump for a node matching `match`.
const engine::Value* findNode(const engine::Value& node,
                              const std::function<bool(const engine::Value&)>& match) {
    // The node itself is tested before its children, so when several nodes match, the result is
    // the first in document order and a parent wins over its descendants. The pointer refers into
    // the dump, which the caller must keep alive while using it.
    if (match(node)) return &node;
    for (const auto& child : node["children"].items()) {
        if (const auto* found = findNode(child, match)) return found;
    }
    return nullptr;
}

// Gives each test its own temporary folder and one way to start the game, so the runs within a
// test share a data directory while separate tests share nothing.
class HarnessRun : public ::testing::Test {
protected:
    testsupport::ProcessResult tumblix(std::vector<std::string> args) {
        // The common flags go in front of the test's own. The data folder is only named here, not
        // created, which lets the bad-flag test treat its existence as a sign that the game wrote
        // something.
        args.insert(args.begin(), {"--headless", "--data-dir", dir.file("data")});
        return runProcess(TUMBLIX_APP, args, dir.path());
    }
    TempDir dir;
};

// The captures are taken at frame 60 of 120, so the test also shows that a capture does not end
// the run: the report must still count all 120 frames.
TEST_F(HarnessRun, HeadlessRunWritesScreenshotDumpAndReport) {
    const auto result =
        tumblix({"--scene", "demo", "--frames", "120", "--screenshot", "60:" + dir.file("out.png"), "--dump",
                 "60:" + dir.file("scene.json"), "--report", dir.file("report.json")});
    // A failed run stops the test here, because everything below reads the files it should have
    // written.
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto shot = engine::Image::load(dir.file("out.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 1136);
    EXPECT_EQ(shot->height(), 640);
    // The demo's sky fills the top row; its ground fills the bottom row.
    const auto& px = shot->pixels();
    // Pixels are four bytes each with the top row first, so indices 0 to 2 are the red, green and
    // blue of the top-left pixel.
    EXPECT_EQ(px[0], 92);
    EXPECT_EQ(px[1], 170);
    EXPECT_EQ(px[2], 232);
    // Byte offset of the leftmost pixel in the last row: 639 rows of 1136 pixels at 4 bytes each
    // is 2903616. The next check adds 1 to reach its green byte.
    const std::size_t bottom = (static_cast<std::size_t>(shot->height() - 1) * shot->width()) * 4;
    EXPECT_EQ(px[bottom + 1], 160);

    const engine::Value scene = readJson(dir.file("scene.json"));
    EXPECT_EQ(scene["type"].asString(), "Scene");
    // The search covers the whole tree, so these checks do not depend on how deep the layer or the
    // cursor sits.
    EXPECT_TRUE(findNode(scene, [](const engine::Value& n) { return n["type"].asString() == "DemoLayer"; }));
    EXPECT_TRUE(findNode(scene, [](const engine::Value& n) { return n["name"].asString() == "cursor"; }));
    // Labels show their text and sprites their frame.
    const auto* title =
        findNode(scene, [](const engine::Value& n) { return n["name"].asString() == "title"; });
    ASSERT_TRUE(title);
    EXPECT_EQ((*title)["type"].asString(), "Label");
    EXPECT_EQ((*title)["text"].asString(), "Tumblix Vortan");
    const auto* ball = findNode(scene, [](const engine::Value& n) { return n["name"].asString() == "ball"; });
    ASSERT_TRUE(ball);
    EXPECT_EQ((*ball)["type"].asString(), "Sprite");
    EXPECT_EQ((*ball)["frame"].asString(), "Ball3.png");

    const engine::Value report = readJson(dir.file("report.json"));
    EXPECT_EQ(report["frames"].asInt(), 120);
    EXPECT_EQ(report["scene"].asString(), "DemoLayer");
    const auto& events = report["events"].items();
    const auto shown = std::find_if(events.begin(), events.end(),
                                    [](const engine::Value& e) { return e["type"].asString() == "scene"; });
    // Must stop the test when no scene event exists, because the lines below dereference the
    // iterator.
    ASSERT_NE(shown, events.end());
    EXPECT_EQ((*shown)["frame"].asInt(), 1);
    EXPECT_EQ((*shown)["name"].asString(), "DemoLayer");
    // Frames count from 1 in the report, so an event stamped 0 would mean something was recorded
    // outside the numbered frames.
    for (const auto& event : events) EXPECT_GE(event["frame"].asInt(), 1) << event.toJson();
}

// One touch begins at (200, 100), moves and ends at (300, 140). Two nodes are then checked because
// they react differently: the cursor follows the touch, while the marker stays where it began.
TEST_F(HarnessRun, ScriptedTouchesReachTheScene) {
    const std::string input = dir.file("input.json");
    std::ofstream(input) << R"([{"frame": 10, "type": "began", "id": 0, "x": 200, "y": 100},
                               {"frame": 12, "type": "moved", "id": 0, "x": 300, "y": 140},
                               {"frame": 14, "type": "ended", "id": 0, "x": 300, "y": 140}])";
    const auto result = tumblix(
        {"--scene", "demo", "--frames", "20", "--input", input, "--dump", "20:" + dir.file("scene.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const engine::Value scene = readJson(dir.file("scene.json"));
    // Screen points have their origin top-left; the scene's is bottom-left (frame height 640).
    const auto* cursor =
        findNode(scene, [](const engine::Value& n) { return n["name"].asString() == "cursor"; });
    ASSERT_TRUE(cursor);
    EXPECT_DOUBLE_EQ(cursor->find("position")->items()[0].asReal(), 300);
    // The last touch point has y 140 from the top, which is 640 - 140 = 500 from the bottom.
    EXPECT_DOUBLE_EQ(cursor->find("position")->items()[1].asReal(), 500);
    const auto* marker = findNode(scene, [](const engine::Value& n) { return n["tag"].asInt() == 7; });
    ASSERT_TRUE(marker) << "the touch at frame 10 dropped a marker that is still fading at frame 20";
    // The marker keeps the height of the first point, 640 - 100 = 540, and not the 500 the touch
    // moved to.
    EXPECT_DOUBLE_EQ(marker->find("position")->items()[1].asReal(), 540);
}

TEST_F(HarnessRun, TapsFindTheirNodeWhenTheyRunAndSayWhenNoneIsThere) {
    // On the settings screen tag 1 is the background and the music switch: "under" picks the
    // switch in the switch menu (14) on the base (13). Tag 4242 names nothing, and no node with
    // tag 1 lies under one tagged 99.
    const std::string input = dir.file("taps.json");
    std::ofstream(input) << R"([{"frame": 3, "type": "tap", "tag": 1, "under": [13, 14]},
                               {"frame": 4, "type": "tap", "tag": 4242},
                               {"frame": 5, "type": "tap", "tag": 1, "under": [99]}])";
    // Six frames leave room for all three taps, at frames 3, 4 and 5, so the run also shows that a
    // failed tap does not keep the next one from being tried.
    const auto result = tumblix(
        {"--scene", "settings", "--frames", "6", "--input", input, "--report", dir.file("report.json")});
    // Status 1 means the run took place but something in it went wrong, and its report is still
    // written; a refused command line gives 2 and writes nothing. This is an EXPECT so that the
    // messages and the report are still checked.
    EXPECT_EQ(result.exitCode, 1) << "a tap that found nothing fails the run";
    EXPECT_NE(result.err.find("tap at frame 4: no visible node has the tag 4242"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("no visible node has the tag 1 under the tags 99"), std::string::npos)
        << result.err;
    const engine::Value report = readJson(dir.file("report.json"));
    // Collected in report order, so index 0 is the tap at frame 3, 1 the one at frame 4 and 2 the
    // one at frame 5.
    std::vector<engine::Value> taps;
    for (const auto& event : report["events"].items()) {
        if (event["type"].asString() == "tap") taps.push_back(event);
    }
    // Taps that found nothing are recorded too, told apart by their "error" entry.
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_FALSE(taps[0].has("error"));
    EXPECT_TRUE(taps[0]["x"].isNumber());
    EXPECT_TRUE(taps[0]["y"].isNumber());
    // Finding a node is not enough: the changed preference proves that the tap landed on the
    // switch and not on the background that shares its tag.
    EXPECT_EQ(report["prefs"]["Music_Value_"], engine::Value(0.0)) << "the music switch was pressed";
    EXPECT_TRUE(taps[1].has("error"));
    EXPECT_TRUE(taps[2].has("error"));
}

// Each --pref value is written name=type:value, and the report must give it back with that type.
// The float case uses 0.5, which binary floating point holds exactly, so comparing for equality is
// sound.
TEST_F(HarnessRun, SeededPreferencesAppearInTheReport) {
    const auto result =
        tumblix({"--frames", "2", "--pref", "harnessCount=int:5", "--pref", "harnessLevel=float:0.5",
                 "--pref", "name=string:Ann", "--pref", "ok=bool:true", "--pref",
                 "facebooktoken=string:TOKEN-4711", "--report", dir.file("report.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Copied into a Value of its own, because the parsed report is a temporary that is gone at the
    // end of this statement.
    const engine::Value prefs = readJson(dir.file("report.json"))["prefs"];
    EXPECT_EQ(prefs["harnessCount"], engine::Value(5));
    EXPECT_EQ(prefs["harnessLevel"], engine::Value(0.5));
    EXPECT_EQ(prefs["name"], engine::Value("Ann"));
    EXPECT_EQ(prefs["ok"], engine::Value(true));
    EXPECT_EQ(prefs["facebooktoken"], engine::Value("<secret>"));
    // Searches the raw text and not just the preferences, so the token may not turn up in any
    // other part of the report either, such as its log.
    EXPECT_EQ(readFile(dir.file("report.json")).find("TOKEN-4711"), std::string::npos);
}

TEST_F(HarnessRun, StrictModeCountsAssetProblemsInTheReport) {
    // The tests run strict (TUMBLIX_STRICT=1): a clean run reports no problems.
    const auto result = tumblix({"--frames", "3", "--report", dir.file("report.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readJson(dir.file("report.json"))["problems"]["count"].asInt(), 0);

    // Without its asset pack the launch cannot find its sprite sheets: the run fails and says so.
    std::filesystem::create_directories(dir.path() / "no-assets");
    // Set in the test's own process, from which the game inherits it.
    setenv("TUMBLIX_ASSETS", (dir.path() / "no-assets").c_str(), 1);
    const auto bare = tumblix({"--frames", "3", "--report", dir.file("bare.json")});
    // Cleared before any check, so a failed one cannot leave the empty asset folder in force for
    // later tests in this process.
    unsetenv("TUMBLIX_ASSETS");
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.err.find("strict mode"), std::string::npos) << bare.err;
    // The failing run must still write its report, since the reason for the failure is read from
    // there.
    const engine::Value problems = readJson(dir.file("bare.json"))["problems"];
    EXPECT_GT(problems["count"].asInt(), 0);
    EXPECT_NE(problems["last"].asString().find("missing: "), std::string::npos) << problems.toJson();
}

// Fixing the seed and the clock removes two things that would otherwise differ between runs. The
// second run starts with the data directory the first one used, so what that run left behind may
// not alter the output either.
TEST_F(HarnessRun, SameFlagsAndSeedGiveIdenticalReportsAndDumps) {
    const std::string input = dir.file("input.json");
    std::ofstream(input) << R"([{"frame": 3, "type": "began", "x": 50, "y": 60},
                               {"frame": 9, "type": "ended", "x": 80, "y": 90}])";
    std::string reports[2];
    std::string dumps[2];
    for (int run = 0; run < 2; ++run) {
        // Each run has its own file names, so neither overwrites the other's output. It also means
        // that the report may not mention its own path, or the two texts would differ.
        const std::string report = dir.file("report" + std::to_string(run) + ".json");
        const std::string dump = dir.file("dump" + std::to_string(run) + ".json");
        const auto result = tumblix({"--frames", "30", "--seed", "7", "--now", "1700000000", "--input", input,
                                     "--report", report, "--dump", "25:" + dump});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        reports[run] = readFile(report);
        dumps[run] = readFile(dump);
    }
    // Guards the comparison below, which two empty reports would pass.
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(HarnessRun, BadFlagsAndFilesStopWithOneLineAndWriteNothing) {
    const std::string malformed = dir.file("malformed.json");
    // This is valid JSON, but the touch has no x or y, so the refusal has to come from checking
    // the event's fields and not from the parser.
    std::ofstream(malformed) << R"([{"frame": 1, "type": "began"}])";
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames", "ten"},
        {"--input", dir.file("missing.json")},
        {"--input", malformed},
        {"--pref", "k=int:x"},
    };
    for (const auto& args : cases) {
        auto full = args;
        // Every bad case also asks for a report and a frame 1 screenshot, so their absence shows
        // that the game stopped before producing output, not that none was requested.
        full.insert(full.end(),
                    {"--report", dir.file("report.json"), "--screenshot", "1:" + dir.file("s.png")});
        const auto result = tumblix(full);
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("tumblix: ", 0), 0u) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("report.json"))) << args[0];
        EXPECT_FALSE(std::filesystem::exists(dir.file("s.png"))) << args[0];
        // This folder comes from the fixture's --data-dir flag; even creating it empty counts as
        // writing.
        EXPECT_FALSE(std::filesystem::exists(dir.file("data"))) << args[0];
    }
}

TEST_F(HarnessRun, HelpListsTheFlags) {
    // Started directly and not through tumblix(), so --help has to work without the headless and
    // data directory flags.
    const auto result = runProcess(TUMBLIX_APP, {"--help"}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    for (const char* flag :
         {"--headless", "--frames", "--input", "--screenshot", "--dump", "--report", "--pref"}) {
        EXPECT_NE(result.out.find(flag), std::string::npos) << flag;
    }
}

}  // namespace

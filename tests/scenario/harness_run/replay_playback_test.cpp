// --record and --replay through the game binary: an autoplayed run (single play, a race, and one
// paused and sent to the background by a script) plays back to the same report, byte for byte; a
// replay relabelled or with a changed result plays otherwise and says so; a damaged or
// future-version replay is refused with one line and exit status 2, before anything is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "harness_report.hpp"
#include "replay/ReplayCodec.h"
#include "replay/RunSeed.h"
#include "run_process.hpp"

namespace {

using testsupport::readJson;
using testsupport::runProcess;
using testsupport::TempDir;

// Runs the game binary as a child process: one step autoplays a run and leaves its replay, report
// and data folder in the test's temporary folder, the other feeds a replay back and leaves a
// second report. The tests compare the two reports, or edit or damage the replay in between and
// check the exit status and error text. The steps share nothing but these files, so a run has to
// be recorded before its replay can be decoded or played. Both steps are given this same time.
constexpr const char* kNow = "1700000000";

// GoogleTest builds a new fixture for each test, so `dir` starts out empty every time. Within one
// test the file names are fixed: a second record() or play() writes to the same names, so read a
// report before the next call that replaces it.
class ReplayPlayback : public ::testing::Test {
protected:
    /// An autoplayed run of `scene` whose replay goes to "run.tvrp" and report to "recorded.json".
    testsupport::ProcessResult record(const std::string& scene, const std::string& seed,
                                      std::vector<std::string> extra = {}) {
        // 30000 frames is only a ceiling; a run that should be recorded whole has to end before
        // it.
        std::vector<std::string> args = {"--headless", "--autoplay",
                                         "--scene",    scene,
                                         "--frames",   "30000",
                                         "--seed",     seed,
                                         "--now",      kNow,
                                         "--data-dir", dir.file("recorded"),
                                         "--report",   dir.file("recorded.json"),
                                         "--record",   dir.file("run.tvrp")};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProcess(TUMBLIX_APP, args, dir.path());
    }
    /// Plays `replay` back into a fresh data folder; the report goes to "played.json".
    testsupport::ProcessResult play(const std::string& replay) {
        // A folder left by an earlier playback would lend its stored state to this one. Removing
        // it first also means that a "played" folder found afterwards was made by this very call.
        std::filesystem::remove_all(dir.file("played"));
        return runProcess(TUMBLIX_APP,
                          {"--headless", "--now", kNow, "--data-dir", dir.file("played"), "--report",
                           dir.file("played.json"), "--replay", replay},
                          dir.path());
    }
    // Needs a record() before it, as it decodes the file that call left. A failed decode marks the
    // test as failed but does not stop it: the caller goes on with a default Replay.
    Replay recorded() const {
        std::ifstream in(dir.file("run.tvrp"), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        std::string error;
        auto replay = ReplayCodec::decode(bytes, &error);
        EXPECT_TRUE(replay) << error;
        return replay.value_or(Replay{});
    }
    std::string writeReplay(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a child process that reads the file.
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    }

    TempDir dir;
};

/// The report's events, without the harness's own reports of scripted taps.
std::string eventsBesidesTaps(const engine::Value& report) {
    // Keeps the remaining events in their order, so comparing the two texts also catches events
    // that merely swapped places.
    engine::Value kept = engine::Value::array();
    for (const auto& event : report["events"].items()) {
        if (event["type"].asString() != "tap") kept.push(event);
    }
    return kept.toJson();
}

TEST_F(ReplayPlayback, AnAutoplayedRunPlaysBackToTheSameGameAndEventsByteForByte) {
    // The second race starts from a stored best score, an earlier life pack count and lives lost,
    // which the playback's store must take from the header: the race's length follows the best.
    const struct {
        const char* scene;
        const char* seed;
        // Extra flags for the recording only; play() never gets them, so the playback can know
        // these values only through the replay.
        std::vector<std::string> store;
    } cases[] = {{"game:4", "8", {}},
                 {"race:3:12", "5", {}},
                 {"race:6:11",
                  "2",
                  {"--pref", "kKeyForHighScore_0=int:260", "--pref", "GenerateLife=int:1", "--pref",
                   "keyForNumberOfLivesUsed=int:7", "--pref", "keyForGameOverTime=string:1699999990"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // The cases share one temporary folder. Without this, the race would start from what the
        // single-play run had stored, and the last case from more than the preferences it names.
        std::filesystem::remove_all(dir.file("recorded"));
        const auto recording = record(c.scene, c.seed, c.store);
        ASSERT_EQ(recording.exitCode, 0) << recording.err;
        const Replay replay = recorded();
        // Also shows that the frame ceiling did not cut the run off before its end.
        EXPECT_NE(replay.outcome.end, Replay::End::unfinished) << "--record stops when the run ends";
        if (!c.store.empty()) {
            // The header holds the values as they stood before the run: 260, 1 and 7 are the
            // numbers given with --pref above, whatever the run itself did to the store.
            EXPECT_EQ(replay.header.bestScoreAtStart, 260);
            EXPECT_EQ(replay.header.generateLife, 1);
            EXPECT_EQ(replay.header.livesAtStart, 7);
        }

        const auto playback = play(dir.file("run.tvrp"));
        ASSERT_EQ(playback.exitCode, 0) << playback.err;
        const engine::Value before = readJson(dir.file("recorded.json"));
        const engine::Value after = readJson(dir.file("played.json"));
        EXPECT_EQ(after["frames"].asInt(), before["frames"].asInt());
        EXPECT_EQ(after["game"].toJson(), before["game"].toJson());
        EXPECT_EQ(after["events"].toJson(), before["events"].toJson());
    }
}

TEST_F(ReplayPlayback, PausesAndTripsToTheBackgroundPlayBackToo) {
    // The script pauses the autoplayed run (the autoplayer presses Continue) and sends the app
    // away for a second.
    std::ofstream(dir.file("input.json")) << R"([{"frame": 300, "type": "tap", "tag": 2, "under": [1001]},
        {"frame": 900, "type": "background"}, {"frame": 960, "type": "foreground"}])";
    // The script goes to the recording alone. The playback below gets no --input, so its pause and
    // its trip to the background have to come from the replay.
    const auto recording = record("game:2", "3", {"--input", dir.file("input.json")});
    ASSERT_EQ(recording.exitCode, 0) << recording.err;
    std::vector<Replay::EventKind> presses;
    for (const auto& event : recorded().events) {
        if (!Replay::Event::isTouch(event.kind)) presses.push_back(event.kind);
    }
    using Kind = Replay::EventKind;
    // Looks for each kind at least once; neither their order nor their number is checked here. The
    // comparison of the reports below covers the course of the run.
    for (Kind kind : {Kind::pause, Kind::resume, Kind::background, Kind::foreground}) {
        EXPECT_NE(std::find(presses.begin(), presses.end(), kind), presses.end())
            << "kind " << static_cast<int>(kind);
    }

    const auto playback = play(dir.file("run.tvrp"));
    ASSERT_EQ(playback.exitCode, 0) << playback.err;
    const engine::Value before = readJson(dir.file("recorded.json"));
    const engine::Value after = readJson(dir.file("played.json"));
    EXPECT_EQ(after["game"].toJson(), before["game"].toJson());
    // Taps are left out on both sides, because the scripted tap is reported by the harness in the
    // recording and is no part of the game's own events.
    EXPECT_EQ(eventsBesidesTaps(after), eventsBesidesTaps(before));
}

TEST_F(ReplayPlayback, AReplayRelabelledOrWithAnotherResultPlaysOtherwiseAndSaysSo) {
    ASSERT_EQ(record("game:4", "8").exitCode, 0);
    const Replay honest = recorded();
    const struct {
        const char* what;
        void (*change)(Replay&);
    } cases[] = {
        {"another player",
         [](Replay& r) {
             // The seed is worked out again from the changed header, so label and seed fit each
             // other and the difference has to show in the play. The last case does the opposite:
             // it flips the lowest bit of the random part and leaves the seed as it was.
             r.header.playerId += 1;
             r.header.seed = RunSeed{.playerId = r.header.playerId,
                                     .gameId = r.header.gameId,
                                     .raceType = r.header.raceType,
                                     .randomPart = r.header.randomPart}
                                 .value();
         }},
        {"a score one above", [](Replay& r) { r.outcome.score += 1; }},
        {"another random part", [](Replay& r) { r.header.randomPart ^= 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so the changes do not add up from case to case.
        Replay changed = honest;
        c.change(changed);
        const auto playback = play(writeReplay("changed.tvrp", ReplayCodec::encode(changed)));
        // Status 1 means that the replay was played and came out differently; a replay that is
        // refused unplayed gives 2, as the next test expects.
        EXPECT_EQ(playback.exitCode, 1);
        EXPECT_NE(playback.err.find("tumblix: the replay played otherwise: "), std::string::npos)
            << playback.err;
    }
}

TEST_F(ReplayPlayback, ADamagedOrFutureReplayIsRefusedWithOneLineAndWritesNothing) {
    // No run is needed here: a default replay with a made-up outcome encodes to well-formed bytes,
    // which the cases then spoil one way each.
    Replay replay;
    replay.outcome = {.score = 3, .end = Replay::End::spikes, .frames = 100};
    const std::vector<std::uint8_t> good = ReplayCodec::encode(replay);
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
    std::vector<std::uint8_t> future = good;
    // Byte 4 holds the format version. Only this byte changes, so the rest is still what the
    // encoder wrote.
    future[4] = static_cast<std::uint8_t>(ReplayCodec::kFormatVersion + 1);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"truncated", truncated},
                 {"of a newer version", future},
                 {"not a replay", {'h', 'e', 'l', 'l', 'o'}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeReplay("bad.tvrp", c.bytes);
        const auto playback = play(path);
        EXPECT_EQ(playback.exitCode, 2);
        // rfind with position 0 can match only at the start, so this asks for the prefix with the
        // path of the refused file.
        EXPECT_EQ(playback.err.rfind("tumblix: " + path + ": ", 0), 0u) << playback.err;
        EXPECT_EQ(std::count(playback.err.begin(), playback.err.end(), '\n'), 1) << playback.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("played"))) << "nothing written";
    }
    const auto missing = play(dir.file("none.tvrp"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot read the replay"), std::string::npos);
}

}  // namespace

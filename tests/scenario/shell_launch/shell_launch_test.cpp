// The application shell through the game binary: lives earned while the app was closed are credited
// at launch, a trip to the background and back asks for and then cancels the lives notification
// (and keeps counting the time away), the preference database is a plain SQLite file without the
// access token in it, and bad host scripts stop the run with one clear line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/value.hpp"
#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

// Passed to the game as its clock and used to compute the stored times, so the seconds a case
// spends away are exact: 1,000 s away is stored as 1699999000.
constexpr long kNow = 1'700'000'000;

// Text that does not parse gives a default Value instead of an error here, so tests assert the
// exit code before they look into the report.
engine::Value readJson(const std::string& path) {
    auto value = engine::Value::parseJson(readFile(path));
    return value ? *value : engine::Value();
}

// Runs the real binary in a process of its own and judges it by its exit code, its output and the
// JSON report. GoogleTest builds a new fixture for each test, so tests do not share `dir`, but
// several runs inside one test share the data directory and the report path.
class ShellLaunch : public ::testing::Test {
protected:
    /// A headless run of `frames` frames on the data directory "data", clock at kNow.
    testsupport::ProcessResult tumblix(std::vector<std::string> args, int frames = 3) {
        args.insert(args.begin(),
                    {"--headless", "--frames", std::to_string(frames), "--now", std::to_string(kNow),
                     "--data-dir", dataDir(), "--report", dir.file("report.json")});
        return runProcess(TUMBLIX_APP, args, dir.path());
    }
    std::string dataDir() const { return dir.file("data"); }
    engine::Value report() const { return readJson(dir.file("report.json")); }
    std::string write(const std::string& name, const std::string& text) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to a child process. An existing file of that name is
        // overwritten.
        std::ofstream(dir.file(name)) << text;
        return dir.file(name);
    }
    /// The names of the report's host messages to the host, in order, with their frames.
    std::vector<std::pair<std::string, long long>> hostOut() const {
        // Each call parses the report again and returns a new vector, so iterators from two calls
        // must not be mixed.
        std::vector<std::pair<std::string, long long>> out;
        const engine::Value run = report();
        for (const auto& event : run["events"].items()) {
            if (event["type"].asString() == "host-out")
                out.emplace_back(event["name"].asString(), event["frame"].asInt());
        }
        return out;
    }
    TempDir dir;
};

TEST_F(ShellLaunch, LivesEarnedWhileClosedAreCreditedAtLaunch) {
    struct Case {
        const char* name;
        int lives;
        int waited;
        long away;
        long long livesAfter;
        long long waitedAfter;
    };
    // The numbers follow from 300 s per life, with the time already waited added first. 100 + 250
    // = 350 s gives one life and leaves 50 s; 1,000 s gives three and leaves 100 s. 2,000 s would
    // give six, but five reach the limit of ten and the remainder is dropped, so the stored wait
    // stays 0.
    const Case cases[] = {
        {"1,000 s away: three lives, 100 s toward the next", 5, 0, 1000, 8, 100},
        {"2,000 s away: the count stops at ten, the wait stays", 5, 0, 2000, 10, 0},
        {"250 s away with 100 s waited: one life, 50 s kept", 5, 100, 250, 6, 50},
        {"less than a life: the time is kept", 9, 20, 200, 9, 220},
        {"ten lives: nothing is computed", 10, 40, 5000, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same data directory; without this, preferences saved by the previous
        // case would still be in the store.
        std::filesystem::remove_all(dataDir());
        const auto result = tumblix({"--pref", "keyForNumberOfLivesUsed=int:" + std::to_string(c.lives),
                                     "--pref", "WaitingTimeForLife=int:" + std::to_string(c.waited), "--pref",
                                     "keyForGameOverTime=string:" + std::to_string(kNow - c.away)});
        // Must stop the test on failure: the report path is shared too, so a run that died early
        // could leave the previous case's report to be read.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const engine::Value prefs = report()["prefs"];
        EXPECT_EQ(prefs["keyForNumberOfLivesUsed"].asInt(), c.livesAfter);
        EXPECT_EQ(prefs["WaitingTimeForLife"].asInt(), c.waitedAfter);
        // Below ten lives the stored time must move up to now even when no life was earned. In the
        // fourth case the 200 s are already in the 220 s wait, and an old time would count them
        // again at the next launch. With ten lives nothing is computed, so the time is not
        // checked.
        if (c.lives <= 9) {
            EXPECT_EQ(prefs["keyForGameOverTime"].asString(), std::to_string(kNow));
        }
    }
}

// A run plays the lives the store holds only within 0 to 10: what lies outside is repaired at
// launch, before the lives clock credits anything, and the run's log says so.
TEST_F(ShellLaunch, StoredLivesOutsideZeroToTenArePlayedAsTheNearestEnd) {
    struct Case {
        int stored;
        long long played;
        bool logged;
    };
    // The first value is the largest 32-bit int, where adding a life before the repair would
    // overflow. 10 and 0 are the ends of the valid range and must pass without a log line.
    const Case cases[] = {
        {2147483647, 10, true}, {11, 10, true}, {10, 10, false}, {0, 0, false}, {-5, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove_all(dataDir());
        // The clock was brought up to date just now, 10 s into a wait: no life is owed yet.
        const auto result =
            tumblix({"--scene", "game:1", "--pref", "keyForNumberOfLivesUsed=int:" + std::to_string(c.stored),
                     "--pref", "keyForGameOverTime=string:" + std::to_string(kNow), "--pref",
                     "WaitingTimeForLife=int:10"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const engine::Value run = report();
        // The repaired count has to reach both the running game and the saved preference.
        EXPECT_EQ(run["game"]["lives"].asInt(), c.played);
        EXPECT_EQ(run["prefs"]["keyForNumberOfLivesUsed"].asInt(), c.played);
        const std::string line = "stored keyForNumberOfLivesUsed " + std::to_string(c.stored);
        EXPECT_EQ(result.err.find(line) != std::string::npos, c.logged) << result.err;
        EXPECT_EQ(run["log"].toJson().find(line) != std::string::npos, c.logged);
    }
}

TEST_F(ShellLaunch, TheBackgroundAsksForTheNotificationAndTheReturnCancelsIt) {
    // The clock jumps while the game is in the background, so the 600 s count as time away. The
    // run's 20 frames leave room for the return at frame 12.
    const std::string input = write("input.json", R"([{"frame": 5, "type": "background"},
                                                      {"frame": 8, "type": "clock", "seconds": 600},
                                                      {"frame": 12, "type": "foreground"}])");
    const auto result = tumblix(
        {"--input", input, "--pref", "keyForNumberOfLivesUsed=int:5", "--pref", "LifeCounterNeeded=int:1",
         "--pref", "WaitingTimeForLife=int:0", "--pref", "keyForGameOverTime=string:" + std::to_string(kNow)},
        20);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = hostOut();
    // Matches name and frame together, because a launch sends cancelLifeNotification too, at frame
    // 1; the name alone would find that one. The `long long` parameter gives the pair the same
    // type as the vector's elements.
    const auto at = [&](const std::string& name, long long frame) {
        return std::find(out.begin(), out.end(), std::make_pair(name, frame));
    };
    const auto scheduled = at("scheduleNotificationForLivesToComeback", 5);
    const auto cancelled = at("cancelLifeNotification", 12);
    ASSERT_NE(scheduled, out.end());
    ASSERT_NE(cancelled, out.end());
    EXPECT_LT(scheduled, cancelled);
    // The ten minutes away count toward the next life; crediting is the screens' work.
    const engine::Value prefs = report()["prefs"];
    // 600 s are worth two lives at 300 s each, yet the count stays at 5: the return adds to the
    // wait and credits nothing.
    EXPECT_EQ(prefs["WaitingTimeForLife"].asInt(), 600);
    EXPECT_EQ(prefs["keyForNumberOfLivesUsed"].asInt(), 5);
}

// With the count at its limit there is no life to wait for. The loop looks at the messages of the
// whole run, not just those of frame 2.
TEST_F(ShellLaunch, NoNotificationIsAskedForWithTenLives) {
    const std::string input = write("input.json", R"([{"frame": 2, "type": "background"},
                                                      {"frame": 4, "type": "foreground"}])");
    const auto result = tumblix({"--input", input, "--pref", "keyForNumberOfLivesUsed=int:10"}, 6);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const auto& [name, frame] : hostOut()) EXPECT_NE(name, "scheduleNotificationForLivesToComeback");
}

TEST_F(ShellLaunch, ThePreferenceDatabaseIsPlainSqliteWithoutTheAccessToken) {
    const auto result =
        tumblix({"--pref", "facebooktoken=string:SECRETVALUE", "--pref", "keyForNumberOfLivesUsed=int:7"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The report lists the key but masks its value.
    EXPECT_EQ(report()["prefs"]["facebooktoken"].asString(), "<secret>");

    const std::string database = dataDir() + "/prefs.sqlite";
    const auto dump = runProcess("/usr/bin/sqlite3", {database, ".dump"}, dir.path());
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("keyForNumberOfLivesUsed"), std::string::npos) << "the store is readable";
    EXPECT_NE(dump.out.find("facebooktoken"), std::string::npos) << "the token is stored";
    EXPECT_EQ(dump.out.find("SECRETVALUE"), std::string::npos);
    // SQLite may hold recent pages in a write-ahead log or rollback journal beside the database,
    // and these exist only in some modes and states. Searching the raw bytes also covers leftover
    // pages that .dump does not print.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const std::string file = database + suffix;
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(readFile(file).find("SECRETVALUE"), std::string::npos) << file;
        }
    }
    EXPECT_EQ(result.out.find("SECRETVALUE"), std::string::npos);
    EXPECT_EQ(result.err.find("SECRETVALUE"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("report.json")).find("SECRETVALUE"), std::string::npos);
}

TEST_F(ShellLaunch, ABadHostScriptStopsTheRunWithOneClearLine) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: the file does not exist
        const char* mentions;
    };
    // Each case names a fragment the message must contain, so that it points at the actual
    // mistake, such as the misspelt member.
    const Case cases[] = {
        {"not JSON", "{\"network\": ", "not valid JSON"},
        {"unknown member", R"({"netwrok": true})", "netwrok"},
        {"wrong type", R"({"video": 3})", "video"},
        {"missing file", nullptr, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.text != nullptr ? write("host.json", c.text) : dir.file("absent.json");
        const auto result = tumblix({"--host", path});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(result.err.rfind("tumblix: host script: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.mentions), std::string::npos) << result.err;
        // The script must be rejected before the run creates anything, neither a report nor a data
        // directory.
        EXPECT_FALSE(std::filesystem::exists(dir.file("report.json")));
        EXPECT_FALSE(std::filesystem::exists(dataDir()));
        // In the missing-file case there is nothing to remove, which returns false and is not an
        // error.
        std::filesystem::remove(dir.file("host.json"));
    }
}

TEST_F(ShellLaunch, AScriptedHostAnswersTheLaunchAndItsCrossingsAreReported) {
    // Four lives matter here: with ten, going to the background would ask for no notification.
    const std::string hostScript = write("host.json", R"({"network": false, "notificationsAllowed": false})");
    const std::string input = write("input.json", R"([{"frame": 3, "type": "background"},
                                                      {"frame": 5, "type": "foreground"}])");
    const auto result =
        tumblix({"--host", hostScript, "--input", input, "--pref", "keyForNumberOfLivesUsed=int:4", "--pref",
                 "keyForGameOverTime=string:" + std::to_string(kNow)},
                8);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> launch;
    for (const auto& [name, frame] : hostOut()) {
        if (frame == 1) launch.push_back(name);
    }
    // Compares the whole list, so an extra, missing or reordered message at frame 1 fails.
    EXPECT_EQ(launch, (std::vector<std::string>{"cancelLifeNotification", "preLoadAds", "preLoadAdColony",
                                                "initGoogleAdMob"}));
    // Notifications the device does not allow are still asked for (the host decides), never crash.
    const auto out = hostOut();
    // The explicit std::string and 3LL make the pair's type equal to the element type, which the
    // comparison inside std::find relies on.
    EXPECT_NE(std::find(out.begin(), out.end(),
                        std::make_pair(std::string("scheduleNotificationForLivesToComeback"), 3LL)),
              out.end());
    EXPECT_EQ(result.err.find("unknown host message"), std::string::npos) << result.err;
}

}  // namespace

// The game binary's command-line rules, run as a player runs it: each case gives the flags, the
// exit status, the start of the first line it prints, and whether the run may write anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "loopback.hpp"
#include "run_process.hpp"

namespace {

using testsupport::EnvChange;
using testsupport::runProcess;
using testsupport::TempDir;

// One row of the table below. The rows are brace-initialised by position, so the field order is
// part of the table's format, and a row may stop after firstLine to get no writes and no
// environment changes.
struct CommandLineCase {
    const char* what;
    std::vector<std::string> args;  // "OUT/" is replaced with the case's output folder
    // A nonzero value also switches on the refusal checks: exactly one line on standard error and
    // no output folder.
    int exitCode;
    // Matched as a prefix, so a row can stop before text that varies, as "tumblix: cannot open a
    // window here (" does.
    const char* firstLine;  // the start of the first line on standard error (stdout when exit 0)
    bool writes = false;    // a run that may leave files in the output folder
    std::vector<EnvChange> env = {};
};

// Text without a newline comes back whole, because find then gives npos and substr takes that as
// "to the end"; empty text gives an empty string.
std::string firstLineOf(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// SDL_VIDEODRIVER belongs here as well as the two display names: it can select an SDL driver that
// needs no display, such as dummy, so a value inherited from the test machine could change the
// outcome.
const std::vector<EnvChange> kNoDisplay = {
    {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}};

// Runs the rows one by one with EXPECT checks, so one failing row still lets the rest run, and
// `what` names it in the message. The frame rows pin an inclusive upper bound: a capture at frame
// 4 of 4 is accepted, 11 of 10 is refused, and without --frames a headless run ends at 600, which
// makes 601 the first frame refused.
TEST(CommandLine, EachRuleGivesItsExitStatusAndLineAndWritesNothingOnRefusal) {
    const std::vector<CommandLineCase> cases = {
        {"an unknown flag", {"--bogus"}, 2, "tumblix: unknown flag --bogus"},
        {"--flag=value is --flag value", {"--headless", "--frames=3", "--report=OUT/r.json"}, 0, "", true},
        {"a switch takes no value", {"--headless=yes"}, 2, "tumblix: --headless takes no value"},
        {"zero frames", {"--headless", "--frames=0"}, 2, "tumblix: bad value for --frames: '0'"},
        {"a screenshot at frame 0",
         {"--headless", "--screenshot", "0:s.png"},
         2,
         "tumblix: bad value for --screenshot: '0:s.png' (frames count from 1)"},
        {"a screenshot past --frames",
         {"--headless", "--frames", "10", "--screenshot", "11:OUT/s.png"},
         2,
         "tumblix: --screenshot at frame 11 is past the run's last frame 10"},
        {"a dump past the headless default",
         {"--headless", "--dump=601:OUT/d.json"},
         2,
         "tumblix: --dump at frame 601 is past the run's last frame 600"},
        {"a capture on the last frame",
         {"--headless", "--frames", "4", "--screenshot", "4:OUT/s.png"},
         0,
         "",
         true},
        {"a URL without a host", {"--server", "http://"}, 2, "tumblix: bad value for --server: 'http://'"},
        {"a URL with a space", {"--server=http://a b"}, 2, "tumblix: bad value for --server"},
        {"a URL with credentials",
         {"--server", "http://me:pw@example.org"},
         2,
         "tumblix: bad value for --server"},
        {"a port out of range", {"--server", "http://127.0.0.1:70000"}, 2, "tumblix: bad value for --server"},
        {"a URL with a query",
         {"--server", "https://example.org/x?y=1"},
         2,
         "tumblix: bad value for --server"},
        {"another scheme", {"--server", "ftp://example.org"}, 2, "tumblix: bad value for --server"},
        {"an unknown log level", {"--log-level", "loud"}, 2, "tumblix: bad value for --log-level: 'loud'"},
        {"an endless input file",
         {"--headless", "--input", "/dev/zero"},
         2,
         "tumblix: /dev/zero is larger than 4194304 bytes"},
        {"an endless host file",
         {"--headless", "--host", "/dev/zero"},
         2,
         "tumblix: host script: /dev/zero is larger than 4194304 bytes"},
        {"no display for a window", {}, 2, "tumblix: no display to open a window on", false, kNoDisplay},
        {"a display that is not there",
         {},
         2,
         "tumblix: cannot open a window here (",
         false,
         {{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}}},
        {"no display, headless asked for", {"--headless", "--frames", "2"}, 0, "", true, kNoDisplay},
        {"the version", {"--version"}, 0, "tumblix 0.1.0"},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh folder, so files left by one row cannot trip the "wrote nothing"
        // check of a later one.
        TempDir scratch;
        const auto out = scratch.path() / "out";
        std::vector<std::string> args;
        for (const auto& arg : c.args) {
            std::string expanded = arg;
            // Only the first "OUT/" in an argument is replaced, wherever it stands: "4:OUT/s.png"
            // becomes "4:", the scratch path, then "/out/s.png". The four characters removed
            // include the slash, so it is added back.
            if (const auto at = expanded.find("OUT/"); at != std::string::npos)
                expanded.replace(at, 4, out.string() + "/");
            args.push_back(expanded);
        }
        // The folder is made only for rows that write. A refusal row must start without it, since
        // its existence afterwards is the evidence that the run wrote something.
        if (c.writes) std::filesystem::create_directories(out);
        // The data directory is placed inside the output folder, so the same existence check also
        // catches a refused run that had already begun to create its data.
        args.insert(args.begin(), {"--data-dir", (out / "data").string()});
        const auto result = runProcess(TUMBLIX_APP, args, scratch.path(), c.env);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
        // The stream is chosen by the expected status, not the actual one. A successful run that
        // printed nothing on standard error is judged by standard output, which is how the
        // --version row is read.
        const std::string said = firstLineOf(c.exitCode == 0 && result.err.empty() ? result.out : result.err);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test: 0 on a match, npos otherwise.
        EXPECT_EQ(said.rfind(c.firstLine, 0), 0u) << c.what << ": said \"" << said << "\"";
        // Counting newlines requires the message to be a single, terminated line; a usage text
        // printed after it would fail here.
        if (c.exitCode != 0) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
                << c.what << ": " << result.err;
            EXPECT_FALSE(std::filesystem::exists(out)) << c.what << ": wrote into " << out;
        }
    }
}

// Compares three log levels: the default keeps info lines off the terminal but still records them
// in the report, "info" prints them, and "error" hides warnings too.
TEST(CommandLine, WarningsOnlyOnTheTerminalByDefaultAndInfoInTheReportsLog) {
    TempDir scratch;
    const std::string report = scratch.file("report.json");
    const auto quiet = runProcess(
        TUMBLIX_APP, {"--headless", "--frames", "3", "--data-dir", scratch.file("d"), "--report", report},
        scratch.path());
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("info: "), std::string::npos) << quiet.err;
    const std::string text = testsupport::readFile(report);
    EXPECT_NE(text.find("\"log\""), std::string::npos);
    // The same kind of line that must be missing from standard error above must be present here,
    // so the report's log cannot simply be a copy of the terminal output.
    EXPECT_NE(text.find("info: [DesktopHost]"), std::string::npos) << text;

    // The level is given as --log-level=info here and as two separate arguments in the next run,
    // so both spellings are exercised with a valid value.
    const auto chatty = runProcess(
        TUMBLIX_APP, {"--headless", "--frames", "3", "--data-dir", scratch.file("d"), "--log-level=info"},
        scratch.path());
    ASSERT_EQ(chatty.exitCode, 0) << chatty.err;
    EXPECT_NE(chatty.err.find("info: [DesktopHost]"), std::string::npos) << chatty.err;

    // The run is pointed at the address from refusedUrl() and must still exit 0, with no warning
    // line at this level.
    const auto silent = runProcess(TUMBLIX_APP,
                                   {"--headless", "--frames", "3", "--data-dir", scratch.file("d"),
                                    "--log-level", "error", "--server", testsupport::refusedUrl()},
                                   scratch.path());
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_EQ(silent.err.find("warning: "), std::string::npos) << silent.err;
}

// The list is kept by hand: a variable the game starts to read is covered only once its name is
// added here.
TEST(CommandLine, HelpListsEveryEnvironmentVariableTheGameReads) {
    TempDir scratch;
    const auto result = runProcess(TUMBLIX_APP, {"--help"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0);
    for (const char* name : {"TUMBLIX_DATA_DIR", "TUMBLIX_ASSETS", "TUMBLIX_STRICT", "DISPLAY",
                             "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "LC_ALL", "LANG",
                             "XDG_DATA_HOME", "HOME", "--log-level", "--version"}) {
        EXPECT_NE(result.out.find(name), std::string::npos) << name;
    }
}

}  // namespace

namespace {

// A read-only data directory must not keep the game from starting: preferences and the embedded
// server's store go to memory, each saying so, and the folder is left as it was.
TEST(CommandLine, AReadOnlyDataDirectoryStillStartsTheGame) {
    TempDir scratch;
    const auto data = scratch.path() / "data";
    std::filesystem::create_directories(data);
    // The parent folder must be open to other users, because the game may run as user 65534 below
    // and needs to pass through it to reach the data folder.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
    // Mode 0555 lets the game list and enter the folder but not create anything in it.
    std::filesystem::permissions(data, std::filesystem::perms(0555));
    std::vector<std::string> args = {"--headless", "--frames", "30", "--data-dir", data.string()};
    std::string program = TUMBLIX_APP;
    if (::getuid() == 0) {  // root writes anywhere: run the game as an ordinary user instead
        // These go in front of the game's own flags, giving setpriv its options, then the program
        // to start, then that program's arguments. Supplementary groups are dropped as well, so
        // none of root's groups stay with the game.
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", TUMBLIX_APP});
        program = "/usr/bin/setpriv";
    }
    const auto result = runProcess(program, args, scratch.path());
    // Write permission returns before the checks, so the folder can be cleaned up by an ordinary
    // user even when one of them fails.
    std::filesystem::permissions(data, std::filesystem::perms(0755));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("preferences are kept in memory for this run"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("the embedded server keeps its store in memory"), std::string::npos)
        << result.err;
    // is_empty throws if the folder is gone, so this also requires that the run left the folder
    // itself in place.
    EXPECT_TRUE(std::filesystem::is_empty(data));
}

}  // namespace

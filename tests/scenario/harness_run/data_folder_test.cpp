// The data folder as a player names it: relative to where the game starts, through the flag or the
// environment, it is the same folder as its absolute path, so a run gives the same report; a folder
// the game cannot write still plays with the level table of the asset pack.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "harness_report.hpp"
#include "run_process.hpp"

namespace {

using testsupport::EnvChange;
using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

// Ball 1's run, autoplayed long enough to pass two levels (at the distances of the level table).
const std::vector<std::string> kAutoplayedRun = {"--headless", "--frames",  "3000", "--scene",
                                                 "game:1",     "--seed",    "4",    "--now",
                                                 "1700000000", "--autoplay"};

struct DataFolderForm {
    const char* what;
    bool relative;
    bool fromEnvironment;
};

// Runs the game from `workDir` (through env -C, which leaves everything else as it is) with the data
// folder `name` below it, named as `form` says; the report goes to `report`.
testsupport::ProcessResult runFrom(const std::filesystem::path& workDir, const DataFolderForm& form,
                                   const std::string& name, std::vector<std::string> args,
                                   const std::string& report) {
    const std::string folder = form.relative ? name : (workDir / name).string();
    const std::string home = (workDir / "home").string();
    std::vector<EnvChange> env = {
        {"TUMBLIX_DATA_DIR", nullptr}, {"HOME", home.c_str()}, {"XDG_DATA_HOME", nullptr}};
    if (form.fromEnvironment) {
        env[0].value = folder.c_str();
    } else {
        args.insert(args.end(), {"--data-dir", folder});
    }
    args.insert(args.end(), {"--report", report});
    args.insert(args.begin(), {"-C", workDir.string(), TUMBLIX_APP});
    return runProcess("/usr/bin/env", args, workDir, env);
}

TEST(DataFolder, ARelativeFolderIsTheFolderBelowWhereTheGameStarts) {
    const DataFolderForm forms[] = {
        {"absolute --data-dir", false, false},
        {"relative --data-dir", true, false},
        {"relative TUMBLIX_DATA_DIR", true, true},
    };
    TempDir scratch;
    std::string reference;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        std::filesystem::remove_all(scratch.path() / "data");
        std::filesystem::remove_all(scratch.path() / "home");
        const std::string report = scratch.file("report.json");
        const auto run = runFrom(scratch.path(), form, "data", kAutoplayedRun, report);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(std::filesystem::exists(scratch.path() / "data" / "BallUnlockData.plist"));
        const std::string text = readFile(report);
        if (reference.empty()) {
            reference = text;
            const auto levels = testsupport::eventsOf(testsupport::readJson(report), "level");
            ASSERT_EQ(levels.size(), 2u) << "the run passes two levels, at the table's distances";
        } else {
            EXPECT_EQ(text, reference) << "the same run as with the absolute folder";
        }

        // The login screen asks the desktop host for the device's identity, which it keeps in its
        // file in the same folder (and nowhere under the default data folder).
        std::filesystem::remove_all(scratch.path() / "data");
        const auto login = runFrom(scratch.path(), form, "data", {"--headless", "--frames", "200"},
                                   scratch.file("login.json"));
        ASSERT_EQ(login.exitCode, 0) << login.err;
        EXPECT_TRUE(std::filesystem::exists(scratch.path() / "data" / "desktop_host.json"));
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "home"))
            << "the default data folder is untouched";
    }
}

// A data folder the game cannot write keeps preferences and the server's store in memory; the level
// table then comes from the asset pack, so the run passes the same levels at the same frames.
TEST(DataFolder, AReadOnlyFolderPlaysTheSameLevelsFromThePacksTable) {
    TempDir scratch;
    std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
    const auto out = scratch.path() / "out";
    std::filesystem::create_directories(out);
    std::filesystem::permissions(out, std::filesystem::perms(0777));  // the reports, for either user
    const auto writable = scratch.path() / "writable";
    const auto readOnly = scratch.path() / "read-only";
    std::filesystem::create_directories(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms(0555));

    auto run = [&](const std::filesystem::path& data, const std::string& report) {
        std::vector<std::string> args = kAutoplayedRun;
        args.insert(args.end(), {"--data-dir", data.string(), "--report", (out / report).string()});
        std::string program = TUMBLIX_APP;
        if (::getuid() == 0) {  // root writes anywhere: run the game as an ordinary user instead
            args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", TUMBLIX_APP});
            program = "/usr/bin/setpriv";
        }
        return runProcess(program, args, scratch.path());
    };
    std::filesystem::create_directories(writable);
    std::filesystem::permissions(writable, std::filesystem::perms(0777));
    const auto normal = run(writable, "writable.json");
    const auto locked = run(readOnly, "read-only.json");
    std::filesystem::permissions(readOnly, std::filesystem::perms(0755));
    ASSERT_EQ(normal.exitCode, 0) << normal.err;
    ASSERT_EQ(locked.exitCode, 0) << locked.err;
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
    EXPECT_EQ(locked.err.find("missing"), std::string::npos) << locked.err;

    const engine::Value expected = testsupport::readJson((out / "writable.json").string());
    const engine::Value actual = testsupport::readJson((out / "read-only.json").string());
    const auto expectedLevels = testsupport::eventsOf(expected, "level");
    ASSERT_FALSE(expectedLevels.empty());
    const auto actualLevels = testsupport::eventsOf(actual, "level");
    ASSERT_EQ(actualLevels.size(), expectedLevels.size());
    for (std::size_t i = 0; i < expectedLevels.size(); ++i)
        EXPECT_EQ(actualLevels[i].toJson(), expectedLevels[i].toJson());
    EXPECT_EQ(actual["game"].toJson(), expected["game"].toJson());
}

}  // namespace

// What each command of the tree installs on a fresh machine, without installing anything: the
// commands run as they are, on a PATH whose package tools are test doubles. The dpkg double says
// no package is installed; the apt-get double writes down what it was asked to install and whether
// the machine's policy would let a service start meanwhile; the service tools' doubles write down
// what they were asked; the cmake and clang-format doubles stop the command once its packages are
// in, so nothing is built.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

const std::set<std::string> kDaemons = {"postgresql", "nginx", "redis-server"};

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

class Bootstrap : public ::testing::Test {
protected:
    Bootstrap() {
        std::filesystem::create_directories(bin());
        std::filesystem::create_directories(scratch.path() / "root" / "usr" / "sbin");
        // Test doubles, each one line of shell.
        fake("dpkg-query", "exit 1");
        fake("apt-get",
             "echo \"apt-get $*\" >> \"$LOG\"; "
             "\"$DPKG_ROOT/usr/sbin/policy-rc.d\" postgresql start; echo \"policy $?\" >> \"$LOG\"");
        for (const char* tool : {"systemctl", "update-rc.d", "service"})
            fake(tool, "echo \"$(basename \"$0\") $*\" >> \"$LOG\"");
        fake("cmake", "echo 'cmake (test double): nothing is built here' >&2; exit 1");
        fake("clang-format", "exit 1");
        fake("sudo", "[ \"$1\" = -n ] && shift; exec \"$@\"");
    }

    std::filesystem::path bin() const { return scratch.path() / "bin"; }
    std::string log() const { return readFile(scratch.path() / "log.txt"); }

    void fake(const std::string& name, const std::string& body) {
        const auto path = bin() / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
    }

    /// Runs a command of the tree (a path below the source folder) with the doubles first on PATH.
    testsupport::ProcessResult run(const std::string& command, const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {std::string(TUMBLIX_SOURCE_DIR) + "/" + command};
        argv.insert(argv.end(), args.begin(), args.end());
        path_ =
            bin().string() + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin");
        logPath_ = (scratch.path() / "log.txt").string();
        root_ = (scratch.path() / "root").string();
        return runProcess("/bin/bash", argv, scratch.path(),
                          {{"PATH", path_.c_str()}, {"LOG", logPath_.c_str()}, {"DPKG_ROOT", root_.c_str()}});
    }

    /// The packages apt-get was asked to install, in order.
    std::vector<std::string> installed() const {
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            auto w = words(line);
            const auto install = std::find(w.begin(), w.end(), "install");
            if (w.empty() || w[0] != "apt-get" || install == w.end()) continue;
            std::vector<std::string> packages;
            for (auto it = install + 1; it != w.end(); ++it)
                if ((*it)[0] != '-') packages.push_back(*it);
            return packages;
        }
        return {};
    }

    TempDir scratch;
    std::string path_, logPath_, root_;
};

TEST_F(Bootstrap, EachCommandInstallsWhatItNeedsAndNoServiceIsLeftOn) {
    struct Case {
        const char* command;
        std::vector<std::string> args;
        std::vector<std::string> includes;
        std::set<std::string> daemons;  // the services installed, each left disabled
    };
    const Case cases[] = {
        {"scripts/play", {"--headless"}, {"cmake", "libsdl2-dev", "libbox2d-dev", "libcairo2-dev"}, {}},
        {"scripts/bootstrap", {}, {"cmake", "libpq-dev"}, {}},
        {"scripts/test", {}, {"cmake", "libgtest-dev", "xvfb", "sqlite3"}, {"postgresql"}},
        {"scripts/sanitize", {}, {"clang", "libclang-rt-14-dev"}, {"postgresql"}},
        {".ci/run", {}, {"clang-format", "libgtest-dev"}, {"postgresql"}},
        {"scripts/bootstrap", {"bench"}, {"cmake"}, {"nginx", "redis-server"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.args.empty() ? "" : " " + c.args[0]));
        std::filesystem::remove(scratch.path() / "log.txt");
        const auto result = run(c.command, c.args);
        const auto packages = installed();
        ASSERT_FALSE(packages.empty()) << result.err;
        for (const auto& wanted : c.includes)
            EXPECT_NE(std::find(packages.begin(), packages.end(), wanted), packages.end()) << wanted;
        std::set<std::string> daemons;
        for (const auto& p : packages) {
            if (kDaemons.count(p) != 0) daemons.insert(p);
            EXPECT_EQ(std::count(packages.begin(), packages.end(), p), 1) << p << " asked for twice";
        }
        EXPECT_EQ(daemons, c.daemons);
        const std::string text = log();
        EXPECT_NE(text.find("policy 101"), std::string::npos) << "no service may start during the install\n"
                                                              << text;
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "root/usr/sbin/policy-rc.d"))
            << "the policy is the install's only";
        for (const auto& daemon : c.daemons) {
            EXPECT_NE(text.find("systemctl disable " + daemon), std::string::npos) << text;
            EXPECT_NE(text.find("update-rc.d " + daemon + " disable"), std::string::npos) << text;
        }
        if (c.daemons.empty()) {
            EXPECT_EQ(text.find("systemctl"), std::string::npos) << text;
            EXPECT_EQ(text.find("update-rc.d"), std::string::npos) << text;
        }
    }
}

// A machine whose policy is its own keeps it; on a ready machine nothing is asked of apt-get.
TEST_F(Bootstrap, AMachinesOwnPolicyAndAReadyMachineAreLeftAsTheyAre) {
    const auto policy = scratch.path() / "root/usr/sbin/policy-rc.d";
    std::ofstream(policy) << "#!/bin/sh\nexit 101\n";
    ::chmod(policy.c_str(), 0755);
    run("scripts/bootstrap", {"test"});
    EXPECT_FALSE(installed().empty());
    EXPECT_EQ(readFile(policy), "#!/bin/sh\nexit 101\n");

    fake("dpkg-query", "echo 'install ok installed'");
    std::filesystem::remove(scratch.path() / "log.txt");
    const auto ready = run("scripts/bootstrap", {"test", "bench"});
    EXPECT_EQ(ready.exitCode, 0) << ready.err;
    EXPECT_NE(ready.out.find("bootstrap: all "), std::string::npos) << ready.out;
    EXPECT_EQ(log(), "");
}

TEST_F(Bootstrap, ListingNamesEachGroupsPackagesAndAnUnknownGroupIsRefused) {
    auto listed = [this](const std::vector<std::string>& args) {
        const auto result = run("scripts/bootstrap", args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return words(result.out);
    };
    const auto play = listed({"--list"});
    const auto test = listed({"--list", "test"});
    const auto bench = listed({"--list", "bench"});
    for (const auto& p : play) {
        EXPECT_EQ(kDaemons.count(p), 0u) << p;
        EXPECT_NE(std::find(test.begin(), test.end(), p), test.end())
            << p << " is needed to build the tests too";
    }
    EXPECT_NE(std::find(test.begin(), test.end(), "postgresql"), test.end());
    EXPECT_EQ(std::find(test.begin(), test.end(), "nginx"), test.end());
    EXPECT_NE(std::find(bench.begin(), bench.end(), "redis-server"), bench.end());
    EXPECT_EQ(log(), "") << "a listing installs nothing";

    const auto unknown = run("scripts/bootstrap", {"everything"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "bootstrap: unknown group everything (use test, bench, or nothing for playing)\n");
}

}  // namespace

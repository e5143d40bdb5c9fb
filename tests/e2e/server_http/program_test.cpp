// The tumblix-server program: its flags, and a graceful stop on SIGINT and SIGTERM.

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "child_process.hpp"
#include "http_fixture.h"

namespace http_test {

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

ProgramRun runProgram(const std::string& args) {
    ProgramRun run;
    const std::string command = std::string(TUMBLIX_SERVER_APP) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) run.out += buffer.data();
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Program, HelpAndBadFlags) {
    const ProgramRun help = runProgram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
    EXPECT_NE(help.out.find("Development behaviour"), std::string::npos);
    for (const char* bad : {"--bogus", "--listen nowhere", "--db mysql://x"}) {
        const ProgramRun run = runProgram(bad);
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_EQ(run.out.rfind("tumblix-server: ", 0), 0u) << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one line: " << run.out;
    }
}

class ProgramStops : public ::testing::TestWithParam<int> {};

TEST_P(ProgramStops, OnSignalAfterServing) {
    const std::string folder = freshFolder("program-" + std::to_string(GetParam()));
    testsupport::ChildProcess server(TUMBLIX_SERVER_APP,
                                     {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder + "/s.sqlite", "--quiet"});
    const std::string first = server.line(std::chrono::seconds(10));
    const auto at = first.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << first;
    const int port = std::stoi(first.substr(at + 17));

    httplib::Client client("127.0.0.1", port);
    const auto login =
        client.Post("/user/guestLogin", R"({"username":"Sig","uniqueID":"d"})", "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);

    server.signal(GetParam());
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_FALSE(client.Get("/health")) << "nothing answers any more";
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStops, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace

}  // namespace http_test

// The tumblix-server program: its flags, and a graceful stop on SIGINT and SIGTERM.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "http_fixture.h"
#include "run_process.hpp"

namespace http_test {

namespace {

testsupport::ProcessResult runProgram(const std::vector<std::string>& args) {
    const testsupport::TempDir scratch;
    return testsupport::runProcess(TUMBLIX_SERVER_APP, args, scratch.path());
}

TEST(Program, HelpAndBadFlags) {
    const testsupport::ProcessResult help = runProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
    EXPECT_NE(help.out.find("--trust-facebook-logins"), std::string::npos);
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--listen", "nowhere"}, {"--db", "mysql://x"}};
    for (const auto& args : bad) {
        const testsupport::ProcessResult run = runProgram(args);
        EXPECT_EQ(run.exitCode, 2) << args.front();
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.rfind("tumblix-server: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    }
}

class ProgramStops : public ::testing::TestWithParam<int> {};

TEST_P(ProgramStops, OnSignalAfterServing) {
    const std::string folder = freshFolder("program-" + std::to_string(GetParam()));
    testsupport::ChildProcess server(
        TUMBLIX_SERVER_APP, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder + "/s.sqlite", "--quiet"});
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

// The tumblix-server program: its flags, and a graceful stop on SIGINT and SIGTERM.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "graph_token_double.hpp"
#include "http_fixture.h"
#include "run_process.hpp"

namespace http_test {

namespace {

// Tests of commands that end by themselves come through here and get the exit code and both output
// streams back once the process is done, while tests that need a live server start a ChildProcess,
// read its first line for the port and then send requests. The scratch directory is a local, so it
// outlasts the run and goes away only after the result is built.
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
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the same text further into the message would not pass.
        EXPECT_EQ(run.err.rfind("tumblix-server: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    }
}

// The start-up line says how Facebook logins are checked, and the program takes them that way.
TEST(Program, TheStartupLineSaysHowFacebookLoginsAreChecked) {
    struct Case {
        std::vector<std::string> flags;
        const char* says;
        // Number expected in the login answer's body, 0 for a refused login and 1 for an accepted
        // one. It also names the case's folder, so two cases with the same status would share a
        // database path.
        int status;
    };
    const std::vector<Case> cases = {
        {{}, "Facebook logins refused (no Facebook app token)", 0},
        {{"--trust-facebook-logins"},
         "Facebook logins TRUSTED UNCHECKED (--trust-facebook-logins, development only)",
         1},
    };
    for (const Case& c : cases) {
        const std::string folder = freshFolder("program-facebook-" + std::to_string(c.status));
        // Port 0 lets the system pick a free port, so the tests need no fixed one; the real port
        // is known only from the start-up line.
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder + "/s.sqlite",
                                         "--quiet"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        testsupport::ChildProcess server(TUMBLIX_SERVER_APP, args);
        const std::string first = server.line(std::chrono::seconds(10));
        EXPECT_NE(first.find(c.says), std::string::npos) << first;
        const auto at = first.find("http://127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << first;
        httplib::Client client("127.0.0.1", std::stoi(first.substr(at + 17)));
        const auto login =
            client.Post("/user/login", R"({"firstName":"Ann","facebookId":"1001","facebookAccessToken":"x"})",
                        "application/json");
        // The result is empty when no answer came, so this must hold before the body is read
        // below.
        ASSERT_TRUE(login);
        EXPECT_NE(login->body.find("\"status\":" + std::to_string(c.status)), std::string::npos)
            << login->body;
        std::filesystem::remove_all(folder);
    }
}

// The program with the app token in its environment checks each login with the endpoint.
TEST(Program, ChecksFacebookLoginsWithTheAppTokenFromItsEnvironment) {
    testsupport::GraphTokenDouble graph("77|program-secret");
    // The "1001" here is the facebookId that both logins send; "stolen" is never added, so the
    // double has no entry for it.
    graph.add("ann-token", {"77", "1001", 0, true});
    const std::string folder = freshFolder("program-facebook-graph");
    ::setenv("TUMBLIX_FACEBOOK_APP_TOKEN", "77|program-secret", 1);
    // The child takes its environment when it starts, so the variable must be set before this
    // line. Removing it afterwards keeps it from servers started by later tests. Without --quiet,
    // log lines follow the start-up line.
    testsupport::ChildProcess server(TUMBLIX_SERVER_APP,
                                     {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder + "/s.sqlite",
                                      "--facebook-graph-url", graph.url()});
    ::unsetenv("TUMBLIX_FACEBOOK_APP_TOKEN");
    const std::string first = server.line(std::chrono::seconds(10));
    EXPECT_NE(first.find("Facebook logins checked with Facebook"), std::string::npos) << first;
    const auto at = first.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << first;
    httplib::Client client("127.0.0.1", std::stoi(first.substr(at + 17)));
    const auto login = [&](const char* token) {
        const auto answer =
            client.Post("/user/login",
                        std::string(R"({"firstName":"Ann","facebookId":"1001","facebookAccessToken":")") +
                            token + R"("})",
                        "application/json");
        // No answer becomes an empty string, which fails the status checks instead of
        // dereferencing an empty result.
        return answer ? answer->body : std::string();
    };
    EXPECT_NE(login("ann-token").find("\"status\":1"), std::string::npos);
    EXPECT_NE(login("stolen").find("\"status\":0"), std::string::npos);
    EXPECT_EQ(graph.asked("ann-token"), 1);
    // The access log has both logins and no token.
    std::string logged;
    // The start-up line is already consumed, so these two reads take one log line for each login.
    for (int i = 0; i < 2; ++i) logged += server.line(std::chrono::seconds(5)) + "\n";
    EXPECT_NE(logged.find("/user/login"), std::string::npos) << logged;
    // This would catch the app token "program-secret", and the next check the user's "ann-token".
    EXPECT_EQ(logged.find("secret"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("token"), std::string::npos) << logged;
    std::filesystem::remove_all(folder);
}

// The parameter is the signal number to send, and each value gets its own server process.
class ProgramStops : public ::testing::TestWithParam<int> {};

TEST_P(ProgramStops, OnSignalAfterServing) {
    // The signal number in the name keeps the two runs' databases apart.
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
    // The client's result converts to false when no response arrives, as when the port no longer
    // accepts connections.
    EXPECT_FALSE(client.Get("/health")) << "nothing answers any more";
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStops, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // Gives readable test names ending in /SIGINT and /SIGTERM, where the
                             // default would be the indexes /0 and /1.
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace

}  // namespace http_test

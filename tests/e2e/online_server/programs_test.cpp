// The two programs end to end: tumblix-server started on a free port, and a headless tumblix run
// pointed at it (and at a port where nothing listens), read back from its report.

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "loopback.hpp"
#include "online_fixture.hpp"
#include "run_process.hpp"

namespace online_e2e {
namespace {

/// tumblix-server in a process of its own, on a free loopback port; stopped with SIGTERM.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& database)
        : process_(TUMBLIX_SERVER_APP, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + database, "--quiet",
                                        "--trust-facebook-logins"}) {}

    /// The URL from the first line the server prints ("... listening on http://HOST:PORT, ..."),
    /// empty when none comes within ten seconds.
    std::string url() {
        const std::string text = process_.line(std::chrono::seconds(10));
        const auto at = text.find("http://");
        if (at == std::string::npos) return {};
        const auto stop = text.find_first_of(", ", at);
        return text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    }

    /// Sends SIGTERM and returns the exit code (-1 when it does not exit normally within ten seconds).
    int stop() {
        process_.signal(SIGTERM);
        return process_.waitExit(std::chrono::seconds(10));
    }

private:
    testsupport::ChildProcess process_;
};

/// What a headless run's report says about the network check: how often the screens asked, and the
/// host's answers.
struct NetworkCheck {
    int asked = 0;
    std::vector<std::string> answers;
};

NetworkCheck networkCheck(const rapidjson::Document& report) {
    NetworkCheck check;
    if (!report.IsObject() || !report.HasMember("events") || !report["events"].IsArray()) return check;
    for (const auto& e : report["events"].GetArray()) {
        if (!e.IsObject() || !e.HasMember("type") || !e.HasMember("name")) continue;
        const std::string type = e["type"].GetString(), name = e["name"].GetString();
        if (type == "host-out" && name == "checkNetwork") ++check.asked;
        if (type == "host-in" && name == "callForNetworkStatus") {
            const auto& params = e["params"];
            check.answers.push_back(params.IsObject() && params.HasMember("Connection") &&
                                            params["Connection"].IsString()
                                        ? params["Connection"].GetString()
                                        : "");
        }
    }
    return check;
}

/// Runs `tumblix --headless --frames 30 --server URL --report r.json` in its own data folder.
rapidjson::Document headlessRun(const testsupport::TempDir& dir, const std::string& serverUrl,
                                int* exitCode) {
    const auto run = testsupport::runProcess(TUMBLIX_APP,
                                             {"--headless", "--frames", "30", "--data-dir", dir.file("data"),
                                              "--server", serverUrl, "--report", dir.file("r.json")},
                                             dir.path());
    *exitCode = run.exitCode;
    rapidjson::Document report;
    report.Parse(testsupport::readFile(dir.path() / "r.json").c_str());
    EXPECT_FALSE(report.HasParseError()) << run.err;
    return report;
}

TEST(Programs, TheGameRunsAgainstARunningServer) {
    testsupport::TempDir dir;
    ServerProcess server(dir.file("server.sqlite"));
    const std::string url = server.url();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;

    httplib::Client probe(url);
    const auto health = probe.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    int exitCode = -1;
    const rapidjson::Document report = headlessRun(dir, url, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(report.IsObject());
    ASSERT_TRUE(report.HasMember("frames"));
    EXPECT_EQ(report["frames"].GetInt(), 30);
    // Every screen that checks the network before going online hears the server is reachable (an
    // answer still on its way when the run ends is not in the report).
    const NetworkCheck check = networkCheck(report);
    EXPECT_LE(check.answers.size(), static_cast<std::size_t>(check.asked));
    for (const std::string& answer : check.answers) EXPECT_EQ(answer, "true");

    EXPECT_EQ(server.stop(), 0);
}

TEST(Programs, TheGameRunsWhenNothingAnswersAtTheServersAddress) {
    testsupport::TempDir dir;
    int exitCode = -1;
    const rapidjson::Document report = headlessRun(dir, testsupport::refusedUrl(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(report.IsObject());
    EXPECT_EQ(report["frames"].GetInt(), 30);
    for (const std::string& answer : networkCheck(report).answers) EXPECT_NE(answer, "true");
}

}  // namespace
}  // namespace online_e2e

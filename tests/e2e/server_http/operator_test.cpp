// What an operator reads and probes: the access log (one line per request, in text and in JSON, no
// line a client can forge), /metrics in the Prometheus text format, /ready following the store
// through an outage, and the program's --version, bind failures and log format.

#include <gmock/gmock.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include "child_process.hpp"
#include "http_fixture.h"
#include "postgres_cluster.hpp"
#include "raw_client.h"
#include "run_process.hpp"

namespace http_test {

namespace {

// ---- the access log ------------------------------------------------------------------------------

struct LoggedRequest {
    const char* what;
    // Written to the socket as they stand, so a case can hold a request line or header that an
    // HTTP client library would encode or reject.
    std::string bytes;
    // Checked twice: against the answer read from the connection and against the status field of
    // the log line.
    int status;
    std::string logged;  // METHOD PATH as the line gives them ("- -" when the head never arrived whole)
};

// The target of the forging request carries an encoded line break and what a forged line would say;
// the raw one carries bytes a terminal or a log reader could take for control.
std::vector<LoggedRequest> loggedRequests() {
    // Built ahead of the request because Content-Length is taken from its size, 40 bytes here.
    const std::string login = R"({"username":"Logger","uniqueID":"d-log"})";
    // Decoded, %0a would end the line and the rest would read as a full entry of its own: time,
    // peer, GET, /forged, 200, 0, 0. The expected line therefore holds the target still encoded.
    const std::string forged = "/x%0a2026-01-01T00:00:00.000Z%20127.0.0.1:1%20GET%20/forged%20200%200%200";
    // The order matters: the test matches the nth log line to the nth entry. In the expected text
    // a quote becomes \x22, a backslash \x5c and é its two bytes \xc3\xa9. This holds for both
    // formats, as the JSON value is compared after parsing. The last two requests are refused
    // while their head is read, so neither has a method or path to log.
    return {
        {"a protocol request",
         "POST /user/guestLogin HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(login.size()) +
             "\r\n\r\n" + login,
         200, "POST /user/guestLogin"},
        {"a probe", "GET /health HTTP/1.1\r\nHost: x\r\n\r\n", 200, "GET /health"},
        {"an unknown path", "GET /nothing?x=1 HTTP/1.1\r\nHost: x\r\n\r\n", 404, "GET /nothing?x=1"},
        {"a bad body", "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\n{", 400,
         "POST /game/getBadge"},
        {"an encoded line break", "GET " + forged + " HTTP/1.1\r\nHost: x\r\n\r\n", 404, "GET " + forged},
        {"quotes, backslashes and bytes beyond ASCII", "GET /a\"b\\c\xc3\xa9 HTTP/1.1\r\nHost: x\r\n\r\n",
         404, "GET /a\\x22b\\x5cc\\xc3\\xa9"},
        {"raw control bytes", "GET /a\x1b[2J\x7f\"\\\xff HTTP/1.1\r\nHost: x\r\n\r\n", 400, "- -"},
        {"a header flood", "GET /health HTTP/1.1\r\nHost: x\r\nX: " + std::string(40000, 'a') + "\r\n\r\n",
         431, "- -"},
    };
}

class AccessLog : public ServerFixture, public ::testing::WithParamInterface<server::LogFormat> {
protected:
    // Runs inside SetUp before the server is built, so the first request is already captured. The
    // sink points at log, which as a member of this class is destroyed before the base's server_;
    // TearDown stops the server while log still exists.
    void configure(server::ServerOptions& options) override { log.capture(options, GetParam()); }
    std::vector<std::string> lines() { return log.lines(); }
    AccessLines log;
};

TEST_P(AccessLog, OneWellFormedLinePerRequestThatNoClientCanForge) {
    const auto requests = loggedRequests();
    // One request at a time, each on its own connection: waiting for the answer before the next
    // send keeps the log in the order of requests, and a connection closed after an error answer
    // cannot disturb the next case.
    for (const LoggedRequest& r : requests) {
        RawConnection c(server_->port());
        ASSERT_TRUE(c.send(r.bytes)) << r.what;
        const auto answer = c.next();
        ASSERT_TRUE(answer) << r.what;
        EXPECT_EQ(answer->status, r.status) << r.what;
    }
    // Read straight after the last answer, so the test also requires that a request's line has
    // reached the sink by the time its answer arrives.
    const auto logged = lines();
    // Equal sizes show that no request wrote a second line or went unlogged. It has to be an
    // ASSERT, because the loop below uses an index into logged for requests too.
    ASSERT_EQ(logged.size(), requests.size());

    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    const std::regex peer(R"(127\.0\.0\.1:\d+)");
    for (std::size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(requests[i].what);
        const std::string& line = logged[i];
        // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it
        // is unsigned they fail the upper one. A line break inside an entry fails as well.
        for (const char c : line)
            ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "a byte outside printable ASCII: " << line;
        std::string when, from, method, path;
        int status = 0;
        long long bytes = -1, micros = -1;
        if (GetParam() == server::LogFormat::Text) {
            std::istringstream fields(line);
            std::string extra;
            // Splitting at blanks works only because a logged path holds none. A request without a
            // readable head still fills two fields, "-" and "-". A missing or non-numeric field
            // sets the fail state.
            fields >> when >> from >> method >> path >> status >> bytes >> micros;
            ASSERT_FALSE(fields.fail()) << line;
            EXPECT_FALSE(fields >> extra) << "seven fields: " << line;
        } else {
            rapidjson::Document json;
            json.Parse(line.c_str());
            ASSERT_TRUE(!json.HasParseError() && json.IsObject()) << line;
            // Seven members in total, and the two loops below name four texts and three numbers,
            // so an additional or renamed member fails the test.
            ASSERT_EQ(json.MemberCount(), 7u) << line;
            for (const char* text : {"time", "peer", "method", "path"})
                ASSERT_TRUE(json[text].IsString()) << line;
            for (const char* number : {"status", "bytes", "us"}) ASSERT_TRUE(json[number].IsInt64()) << line;
            when = json["time"].GetString();
            from = json["peer"].GetString();
            method = json["method"].GetString();
            path = json["path"].GetString();
            status = json["status"].GetInt();
            bytes = json["bytes"].GetInt64();
            micros = json["us"].GetInt64();
        }
        EXPECT_TRUE(std::regex_match(when, time)) << when;
        EXPECT_TRUE(std::regex_match(from, peer)) << from;
        EXPECT_EQ(status, requests[i].status);
        // Holds for the refused requests too, since the 400 and 431 answers also send bytes. The
        // time may be 0, for a request that took less than a microsecond.
        EXPECT_GT(bytes, 0);
        EXPECT_GE(micros, 0);
        EXPECT_EQ(method + " " + path, requests[i].logged) << "the target as sent, encoded, query included";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AccessLog,
                         ::testing::Values(server::LogFormat::Text, server::LogFormat::Json),
                         [](const ::testing::TestParamInfo<server::LogFormat>& format) {
                             // The suffix becomes part of the test's name, as in ".../Json". The
                             // fixture puts that name into its folder path, where the slash makes
                             // one more level for create_directories to make.
                             return std::string(format.param == server::LogFormat::Json ? "Json" : "Text");
                         });

// ---- /metrics ------------------------------------------------------------------------------------

/// The samples of a Prometheus text exposition by series ("name{labels}"); a parse failure fails the
/// test. Every sample belongs to a family declared with # TYPE before it.
std::map<std::string, double> parsePrometheus(const std::string& text) {
    // Group 1 is the name, group 2 the label set with its braces (empty if there is none), group 3
    // the value. For x_total{path="/a",status="200"} 5 they are x_total, {path="/a",status="200"}
    // and 5. The whole line must match, so a trailing timestamp is refused.
    static const std::regex sample(
        R"re(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*")*\})? (-?[0-9.]+(?:e[+-]?[0-9]+)?|\+Inf|NaN))re");
    static const std::regex type(
        R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
    static const std::regex help(R"(# HELP [a-zA-Z_:][a-zA-Z0-9_:]* .*)");
    std::map<std::string, double> samples;
    std::set<std::string> families;
    std::istringstream lines(text);
    // Checked by itself because std::getline returns the last line alike with or without its line
    // break.
    EXPECT_EQ(text.back(), '\n');
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, type)) {
            // Inserting a family a second time returns false, which catches a repeated
            // declaration.
            EXPECT_TRUE(families.insert(m[1]).second) << "declared twice: " << line;
        } else if (!std::regex_match(line, help)) {
            // Whatever is neither a TYPE nor a HELP line must be a sample, so a blank line or
            // another kind of comment fails here.
            EXPECT_TRUE(std::regex_match(line, m, sample)) << "not a sample: " << line;
            // A failed match leaves m empty. Going on to the next line lets one run report every
            // bad line.
            if (m.empty()) continue;
            // Histogram samples carry a suffix that their TYPE line lacks: x_bucket is looked up
            // as x. The suffix is removed only while the name is undeclared, so a counter declared
            // as y_count keeps its full name.
            std::string family = m[1];
            for (const char* suffix : {"_bucket", "_sum", "_count"})
                if (!families.count(family) && family.ends_with(suffix))
                    family.erase(family.size() - std::strlen(suffix));
            EXPECT_TRUE(families.count(family)) << "no # TYPE for " << line;
            // The key is the series as printed, so lookups must give the labels in the server's
            // order. std::stod also reads +Inf and NaN.
            EXPECT_TRUE(samples.emplace(m[1].str() + m[2].str(), std::stod(m[3])).second)
                << "twice: " << line;
        }
    }
    return samples;
}

// Adds up the labelled series of one metric. The brace in the prefix keeps out longer names, such
// as name_bucket, and also a series without labels. No match gives 0.
double sumOf(const std::map<std::string, double>& samples, const std::string& name) {
    double sum = 0;
    for (const auto& [series, value] : samples)
        if (series.rfind(name + "{", 0) == 0) sum += value;
    return sum;
}

class Metrics : public ServerFixture {
protected:
    // Uses EXPECT and an early return, since ASSERT works only in functions returning void. Each
    // call is itself a request to /metrics, which the callers' sums must allow for.
    std::map<std::string, double> scrape() {
        auto c = client();
        const auto answer = c->Get("/metrics");
        EXPECT_TRUE(answer);
        if (!answer) return {};
        EXPECT_EQ(answer->status, 200);
        // Only the start is compared, so a charset may follow the version.
        EXPECT_EQ(answer->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
        return parsePrometheus(answer->body);
    }
};

TEST_F(Metrics, ParseAsPrometheusTextAndCountExactlyTheRequestsSent) {
    const auto before = scrape();
    auto c = client();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Counted" + std::to_string(i);
        ASSERT_EQ(
            post(*c, "/user/guestLogin", R"({"username":")" + name + R"(","uniqueID":"d)" + name + R"("})")
                .status(),
            1);
    }
    // ASSERT_TRUE on a result asks only whether an answer came, so the 404 below passes too; the
    // statuses are checked through the counters.
    ASSERT_TRUE(c->Get("/health"));
    ASSERT_TRUE(c->Get("/health"));
    ASSERT_TRUE(c->Get("/no/such/path"));
    ASSERT_TRUE(c->Get("/player-7/picture?width=32&height=32"));
    const auto after = scrape();

    // A series may be absent until its first request, so a missing one counts as 0 on either side.
    const auto rise = [&](const std::string& series) {
        const auto was = before.find(series);
        const auto now = after.find(series);
        return (now == after.end() ? 0 : now->second) - (was == before.end() ? 0 : was->second);
    };
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="/user/guestLogin",status="200"})"), 5);
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="/health",status="200"})"), 2);
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="other",status="404"})"), 1);
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="/{id}/picture",status="200"})"), 1);
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="/metrics",status="200"})"), 1) << "the first scrape";
    // 5 logins, 2 health probes, 1 unknown path, 1 picture and the first scrape make 10. The
    // second scrape is not in its own output.
    EXPECT_EQ(sumOf(after, "tumblix_http_requests_total") - sumOf(before, "tumblix_http_requests_total"), 10);

    // The histogram agrees with the counter, and its buckets only grow.
    const std::string labels = R"(path="/user/guestLogin",status="200")";
    // Absolute values, not rises: the server is new for this test and the first scrape came before
    // any login. A missing series makes at() throw, which fails the test.
    EXPECT_EQ(after.at("tumblix_http_request_duration_seconds_count{" + labels + "}"), 5);
    EXPECT_EQ(after.at("tumblix_http_request_duration_seconds_bucket{" + labels + R"(,le="+Inf"})"), 5);
    std::vector<std::pair<double, double>> buckets;  // (upper bound, count)
    // Ends just before the bound, so the rest of a key looks like 0.005"} and std::stod stops at
    // the quote.
    const std::string bucket = "tumblix_http_request_duration_seconds_bucket{" + labels + ",le=\"";
    for (const auto& [series, value] : after) {
        if (series.rfind(bucket, 0) != 0 || series.find("+Inf") != std::string::npos) continue;
        buckets.emplace_back(std::stod(series.substr(bucket.size())), value);
    }
    ASSERT_GE(buckets.size(), 5u);
    // The map orders series as text, which puts 10 before 2.5. The growth check needs them by
    // numeric bound.
    std::sort(buckets.begin(), buckets.end());
    for (std::size_t b = 1; b < buckets.size(); ++b) EXPECT_LE(buckets[b - 1].second, buckets[b].second);
    // Below 5 is allowed: a request slower than the largest finite bound is counted only under
    // +Inf.
    EXPECT_LE(buckets.back().second, 5);
    EXPECT_GT(after.at("tumblix_http_request_duration_seconds_sum{" + labels + "}"), 0);
    EXPECT_EQ(after.at("tumblix_workers"), threads());
    // The connection that carries the scrape is open itself.
    EXPECT_GE(after.at("tumblix_http_connections_open"), 1);
    EXPECT_EQ(after.at("tumblix_store_errors_total"), 0);
    // Their values depend on the moment of the scrape, so only their presence is checked.
    for (const char* gauge : {"tumblix_workers_busy", "tumblix_worker_queue_length"})
        EXPECT_TRUE(after.count(gauge)) << gauge;
}

// Requests answered side by side on many connections, and so on several event loops, are each
// counted once.
TEST_F(Metrics, RequestsOverManyConnectionsAtOnceAreEachCountedOnce) {
    constexpr int kConnections = 8;
    constexpr int kEach = 25;
    const auto before = scrape();
    std::vector<std::thread> senders;
    std::atomic<int> answered{0};
    for (int i = 0; i < kConnections; ++i) {
        // i is copied because the loop changes it while the threads run; each thread has its own
        // client, and the fixture's token maps are guarded by a mutex.
        senders.emplace_back([&, i] {
            auto c = client();
            for (int n = 0; n < kEach; ++n) {
                if (const auto health = c->Get("/health"); health && health->status == 200) ++answered;
            }
            const std::string name = "Side" + std::to_string(i);
            if (post(*c, "/user/guestLogin",
                     R"({"username":")" + name + R"(","uniqueID":"d)" + name + R"("})")
                    .status() == 1)
                ++answered;
        });
    }
    for (auto& s : senders) s.join();
    // 8 × (25 + 1) = 208. The threads only count successes, and this one comparison after the join
    // tells whether any request failed, before the counters are judged.
    ASSERT_EQ(answered.load(), kConnections * (kEach + 1));
    const auto after = scrape();
    const auto rise = [&](const std::string& series) {
        const auto was = before.find(series);
        // Unlike the helper in the test above, a series missing from the later scrape throws here.
        return after.at(series) - (was == before.end() ? 0 : was->second);
    };
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="/health",status="200"})"), kConnections * kEach);
    EXPECT_EQ(rise(R"(tumblix_http_requests_total{path="/user/guestLogin",status="200"})"), kConnections);
    EXPECT_EQ(rise(R"(tumblix_http_request_duration_seconds_count{path="/health",status="200"})"),
              kConnections * kEach);
    EXPECT_GE(after.at("tumblix_event_loops"), 2) << "the fixture serves from more than one loop";
}

// ---- /ready through a store outage ---------------------------------------------------------------

TEST(Readiness, FollowsThePostgresStoreThroughAnOutage) {
    const std::string binaries = testing_pg::PostgresCluster::findBinaries();
    if (binaries.empty()) GTEST_SKIP() << "PostgreSQL is not installed";
    testing_pg::PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.start(binaries, &error)) << error;
    server::ServerOptions options;
    options.database = cluster.url();
    options.storeConnections = 2;
    // Declared after the cluster, so on an early return from a failed ASSERT the server is
    // destroyed before its database.
    server::Server server(options);
    ASSERT_TRUE(server.start(&error)) << error;
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(20);
    // -1 stands for no answer at all, which keeps a dropped connection apart from an HTTP error.
    const auto status = [&c](const char* path) {
        const auto answer = c.Get(path);
        return answer ? answer->status : -1;
    };
    ASSERT_EQ(status("/ready"), 200);

    cluster.stop();
    EXPECT_EQ(status("/ready"), 503);
    EXPECT_EQ(status("/health"), 200) << "alive, though not ready";
    const auto login =
        c.Post("/user/guestLogin", R"({"username":"Down","uniqueID":"d"})", "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 500);
    const auto metrics = c.Get("/metrics");
    ASSERT_TRUE(metrics);
    const auto samples = parsePrometheus(metrics->body);
    // The failed probe and the failed login both needed the store. This is a lower bound, while
    // the 503 count below is exact: another /ready probe during the outage would change it.
    EXPECT_GE(samples.at("tumblix_store_errors_total"), 2);
    EXPECT_EQ(samples.at(R"(tumblix_http_requests_total{path="/ready",status="503"})"), 1);

    ASSERT_TRUE(cluster.restart(&error)) << error;
    // Starts at -1 so that at least one probe is sent. Up to 50 probes with pauses of 100 ms give
    // the server about 5 seconds, plus the time the probes take.
    int answer = -1;
    // The server finds the store again by itself; a probe or two may still meet a dropped connection.
    for (int attempt = 0; attempt < 50 && answer != 200; ++attempt) {
        answer = status("/ready");
        if (answer != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(answer, 200);
    server.stop();
}

// ---- the program ---------------------------------------------------------------------------------

TEST(ProgramOperations, VersionAndBindFailureBeforeAnythingIsCreated) {
    testsupport::TempDir scratch;
    const auto version = testsupport::runProcess(TUMBLIX_SERVER_APP, {"--version"}, scratch.path());
    EXPECT_EQ(version.exitCode, 0);
    // The whole output must match, so anything printed besides the version line fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("tumblix-server [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;

    // A port that is taken.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one and getsockname reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string listen = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // This folder does not exist, which alone would be refused with another message (see the last
    // test). Getting the listen error shows that the port is tried first.
    const auto data = scratch.path() / "data";
    const auto busy = testsupport::runProcess(
        TUMBLIX_SERVER_APP, {"--listen", listen, "--db", "sqlite:" + (data / "s.sqlite").string()},
        scratch.path());
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.err, "tumblix-server: cannot listen on " + listen + ": Address already in use\n");
    EXPECT_FALSE(std::filesystem::exists(data)) << "no folder and no store file";

    // The default store, in the game's data folder, is not created either.
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the string getenv returned. Afterwards before serves
    // only to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    ::setenv("XDG_DATA_HOME", (scratch.path() / "xdg").c_str(), 1);
    const auto busyDefault =
        testsupport::runProcess(TUMBLIX_SERVER_APP, {"--listen", listen}, scratch.path());
    before ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(busyDefault.exitCode, 1);
    EXPECT_THAT(busyDefault.err, ::testing::HasSubstr("Address already in use"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "xdg"));
    ::close(holder);
}

// With --log-format json every line on standard output is one JSON object: the access log's and
// the program's own, from listening to stopped.
TEST(ProgramOperations, JsonAccessLogOnStandardOutput) {
    // The folder must exist before the start, since a store named with --db in a missing folder is
    // refused.
    const std::string folder = freshFolder("program-json-log");
    testsupport::ChildProcess server(
        TUMBLIX_SERVER_APP,
        {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder + "/s.sqlite", "--log-format", "json"});
    // Returns the document even when the check fails, so callers test IsObject again before they
    // read members.
    const auto object = [](const std::string& line) {
        rapidjson::Document json;
        json.Parse(line.c_str());
        EXPECT_TRUE(!json.HasParseError() && json.IsObject()) << line;
        return json;
    };
    const auto listening = object(server.line(std::chrono::seconds(10)));
    ASSERT_TRUE(listening.IsObject() && listening.HasMember("url"));
    EXPECT_STREQ(listening["event"].GetString(), "listening");
    EXPECT_STREQ(listening["store"].GetString(), ("sqlite:" + folder + "/s.sqlite").c_str());
    const std::string url = listening["url"].GetString();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    httplib::Client c("127.0.0.1", std::stoi(url.substr(17)));
    ASSERT_TRUE(c.Get("/health"));
    ASSERT_TRUE(c.Get("/ready"));
    ASSERT_TRUE(c.Post("/game/getBadge", "{}", "application/json"));
    // The client waited for each answer before the next request, so the lines come in the order
    // sent.
    for (const char* expected : {"/health", "/ready", "/game/getBadge"}) {
        const auto json = object(server.line(std::chrono::seconds(5)));
        ASSERT_TRUE(json.IsObject() && json.HasMember("path"));
        EXPECT_STREQ(json["path"].GetString(), expected);
    }
    server.signal(SIGTERM);
    for (const char* expected : {"stopping", "stopped"}) {
        const auto json = object(server.line(std::chrono::seconds(10)));
        ASSERT_TRUE(json.IsObject() && json.HasMember("event"));
        EXPECT_STREQ(json["event"].GetString(), expected);
        EXPECT_TRUE(json.HasMember("time") && json.HasMember("message"));
    }
    EXPECT_EQ(server.line(std::chrono::seconds(10)), "") << "nothing after the last line";
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 0);
    std::filesystem::remove_all(folder);
}

// A store named on the command line whose folder is not there is refused, before any folder is
// made; the game's data folder, where the default store lives, is made when missing.
TEST(ProgramOperations, OnlyTheDefaultStoresFolderIsCreated) {
    testsupport::TempDir scratch;
    // Two missing levels: looking for the outer one afterwards also shows that the inner one was
    // not made.
    const auto missing = scratch.path() / "missing" / "dir";
    // Bounded: a server that took the folder would be serving.
    const auto named = testsupport::runProcess("/usr/bin/timeout",
                                               {"20", TUMBLIX_SERVER_APP, "--listen", "127.0.0.1:0", "--db",
                                                "sqlite:" + (missing / "x.sqlite").string()},
                                               scratch.path());
    // timeout passes on the program's own exit code and returns 124 when the time runs out, so 1
    // means that the server itself refused.
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_EQ(named.err, "tumblix-server: the folder " + missing.string() + " of the store " +
                             (missing / "x.sqlite").string() + " does not exist\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "missing"));

    // The default store: the server starts on it (and is stopped at once).
    const std::string xdg = (scratch.path() / "xdg").string();
    // env sets the variable for this child alone and then replaces itself with the server, so the
    // signal below reaches the server directly.
    testsupport::ChildProcess server("/usr/bin/env",
                                     {"XDG_DATA_HOME=" + xdg, TUMBLIX_SERVER_APP, "--listen", "127.0.0.1:0"});
    // Waiting for this line ensures that the server is up before it is told to stop.
    const std::string first = server.line(std::chrono::seconds(10));
    EXPECT_NE(first.find("listening on http://127.0.0.1:"), std::string::npos) << first;
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "xdg" / "tumblix" / "server.sqlite"));
}

}  // namespace

}  // namespace http_test

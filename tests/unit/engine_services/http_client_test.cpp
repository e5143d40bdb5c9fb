/*
 * Drives HttpClient over real loopback sockets, against an httplib server with purpose-made routes
 * and a socket that accepts nothing. Requests go out either through send(), which works them off
 * one after another, or through sendImmediate(), which bypasses that queue. Either way the
 * completion is posted to a MainQueue and runs only when the test drains it, so tests must pump
 * the queue to see a result. Ordering is shown with a gate and a counter inside the server where
 * possible, and with short time-outs otherwise.
 */
#include "engine/services/http_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/main_queue.hpp"
#include "loopback.hpp"

namespace {

using namespace std::chrono_literals;
using engine::HttpClient;
using engine::HttpMethod;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::MainQueue;

/// A real HTTP server on a loopback port, with routes that exercise the client.
class TestServer {
public:
    TestServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Answer", "42");
            res.set_content("hello", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The answer reports which headers reached the server, so a test can check the request
            // as sent and not merely as it was built.
            res.set_header("X-Saw-Expect", req.has_header("Expect") ? "yes" : "no");
            res.set_header("X-Saw-Content-Type", req.get_header_value("Content-Type"));
            res.set_content(req.body, "application/octet-stream");
        });
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            // A 204 answer has no body by definition, so content is set only for the other codes.
            if (res.status != 204) res.set_content("status body", "text/plain");
        });
        server_.Get("/redirect",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        server_.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            std::string bytes;
            for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
            res.set_content(bytes, "application/octet-stream");
        });
        server_.Get("/peer", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            // Each open TCP connection from this client has its own source port, so the number of
            // different ports tells how many connections were used.
            peers_.insert(req.remote_port);
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        // Holds the answer until the test opens the gate, so ordering is shown without timing.
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            // wait_for releases the mutex while it sleeps, so openGate() and the other handlers
            // can take it. The 10 s limit turns a forgotten gate into a wrong body instead of a
            // hang.
            std::unique_lock lock(mutex_);
            const bool opened = cv_.wait_for(lock, 10s, [this] { return gateOpen_; });
            res.set_content(opened ? "released" : "gate never opened", "text/plain");
        });
        // Answers only once `n` requests are inside at the same time: proves they are in flight together.
        server_.Get("/together", [this](const httplib::Request& req, httplib::Response& res) {
            const int needed = std::stoi(req.get_param_value("n"));
            std::unique_lock lock(mutex_);
            // The count is never lowered: a handler that wakes late still finds it reached, even
            // if the others have already answered.
            ++inside_;
            cv_.notify_all();
            const bool met = cv_.wait_for(lock, 10s, [&] { return inside_ >= needed; });
            res.status = met ? 200 : 503;
        });
        // A handler that waits occupies its worker thread, so the pool has to be larger than the
        // number of requests held at the same time. The server takes ownership of the pool.
        server_.new_task_queue = [] { return new httplib::ThreadPool(40); };
        // Raised so that the server does not close a kept-alive connection after a few requests,
        // which would spoil the check on connection reuse.
        server_.set_keep_alive_max_count(1000);
        server_.set_payload_max_length(64u << 20);
        server_.set_tcp_nodelay(true);
        // Binding happens before the thread starts, so the port is known and url() works as soon
        // as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // The gate is opened first so that a handler still waiting on it returns at once; stop() then
    // ends the listening loop, and only after that can join() return.
    ~TestServer() {
        openGate();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void openGate() {
        // The flag changes under the same mutex that the waiting handler uses, so the change can't
        // slip in between its check and its sleep.
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        cv_.notify_all();
    }
    std::size_t distinctPeers() {
        std::lock_guard lock(mutex_);
        return peers_.size();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool gateOpen_ = false;
    int inside_ = 0;
    std::set<int> peers_;
};

/// A listening socket that never accepts: connections complete in the kernel, no answer ever comes.
class SilentServer {
public:
    // The address starts zeroed, which leaves port 0 and lets the kernel pick a free one;
    // getsockname then reads back which port it was.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The order of the members matters: they are destroyed in reverse, so the client goes before the
// queue it posts to and before the server it talks to.
struct HttpFixture : ::testing::Test {
    TestServer server;
    MainQueue queue;
    HttpClient client{queue};
    std::vector<HttpResponse> responses;

    // The completion only appends to responses. It runs inside queue.drain() on the test's thread,
    // so no lock is needed. Tests may overwrite url, time-outs or completion before sending.
    HttpRequest request(const std::string& path, const std::string& tag,
                        HttpMethod method = HttpMethod::get) {
        HttpRequest r;
        r.url = server.url(path);
        r.method = method;
        r.tag = tag;
        r.completion = [this](const HttpResponse& response) { responses.push_back(response); };
        return r;
    }

    /// Drains the main queue until `count` completions have run (or a generous deadline passes).
    void waitFor(std::size_t count) {
        // The count is the total since the test began, not the number of new answers: a test that
        // waited for 1 and expects two more waits for 3.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (responses.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (queue.drain() == 0) std::this_thread::sleep_for(1ms);
        }
        // An exact match, so a surplus completion fails too. A fatal assertion here leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(responses.size(), count);
    }

    /// Waits until the client has posted everything, without running any completion.
    void waitUntilPosted() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Watches inFlight() instead of draining, so the finished completions stay in the queue
        // for the test to inspect.
        while (client.inFlight() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(client.inFlight(), 0u);
    }
};

TEST_F(HttpFixture, ReportsStatusBodyAndHeaders) {
    struct Case {
        const char* path;
        long code;
        bool succeeded;
        const char* body;
    };
    const std::vector<Case> cases = {
        {"/hello", 200, true, "hello"},
        {"/status/204", 204, true, ""},
        {"/status/404", 404, false, "status body"},
        {"/status/500", 500, false, "status body"},
        {"/redirect", 200, true, "hello"},
    };
    // All go through send(), whose completions keep the sending order; that is what allows
    // responses[i] to be compared with cases[i] below.
    for (const auto& c : cases) client.send(request(c.path, c.path));
    waitFor(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const HttpResponse& r = responses[i];
        EXPECT_EQ(r.tag, cases[i].path) << "queued completions come in sending order";
        EXPECT_EQ(r.code, cases[i].code);
        EXPECT_EQ(r.succeeded, cases[i].succeeded);
        EXPECT_EQ(r.bodyText(), cases[i].body);
        EXPECT_EQ(r.error.empty(), cases[i].succeeded);
    }
    // Header names are looked up without regard to case: the server sent X-Answer.
    EXPECT_EQ(responses[0].header("x-answer"), "42");
    EXPECT_EQ(responses[4].header("X-Answer"), "42") << "headers of the final answer after a redirect";
    EXPECT_EQ(responses[4].header("Location"), "");
}

TEST_F(HttpFixture, PostsBodiesWithHeadersAndNoExpectPause) {
    std::string large(3 << 20, 'x');
    // Every 977th byte is overwritten with the low eight bits of its index, so index 977 gets 209
    // and index 1954 gets 162. A lost or shifted block then changes the text, which a run of equal
    // letters would hide.
    for (std::size_t i = 0; i < large.size(); i += 977) large[i] = static_cast<char>(i);
    HttpRequest small = request("/echo", "small", HttpMethod::post);
    small.body = R"({"userId":"5","score":"37"})";
    small.headers = {"Content-Type: application/json; charset=utf-8"};
    HttpRequest big = request("/echo", "big", HttpMethod::post);
    big.body = large;
    big.headers = {"Content-Type: application/octet-stream"};
    // The limit equals the size of the echoed body exactly, so a body that just reaches the limit
    // has to be accepted.
    big.maxBodyBytes = large.size();  // past the protocol's 1 MiB, so raised for this request
    client.send(std::move(small));
    client.send(std::move(big));
    HttpRequest binary = request("/binary", "binary");
    client.sendImmediate(std::move(binary));
    waitFor(3);
    // Sorted by tag because the immediate request may finish before, between or after the two
    // queued ones.
    std::map<std::string, HttpResponse> byTag;
    for (const auto& r : responses) byTag[r.tag] = r;
    EXPECT_EQ(byTag["small"].bodyText(), R"({"userId":"5","score":"37"})");
    EXPECT_EQ(byTag["small"].header("X-Saw-Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(byTag["big"].code, 200) << byTag["big"].error;
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not two strings of 3 MiB
    // each.
    EXPECT_TRUE(byTag["big"].bodyText() == large) << "echoed " << byTag["big"].body.size() << " bytes";
    EXPECT_EQ(byTag["big"].header("X-Saw-Expect"), "no");
    ASSERT_EQ(byTag["binary"].body.size(), 256u);
    // Covers each byte value from 0 to 255, including zero, so neither a text conversion nor a
    // stop at the first zero byte would go unnoticed.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(byTag["binary"].body[static_cast<std::size_t>(i)], i);
}

TEST_F(HttpFixture, CompletionsRunOnlyWhenTheMainQueueDrains) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    HttpRequest r = request("/hello", "1");
    r.completion = [&](const HttpResponse& response) {
        ranOn = std::this_thread::get_id();
        responses.push_back(response);
    };
    client.send(std::move(r));
    client.sendImmediate(request("/hello", "2"));
    waitUntilPosted();
    // Both requests have finished by now, yet nothing has run: their completions are the two tasks
    // counted as pending.
    EXPECT_TRUE(responses.empty());
    EXPECT_EQ(queue.pending(), 2u);
    queue.drain();
    EXPECT_EQ(responses.size(), 2u);
    EXPECT_EQ(ranOn, mainThread);
}

TEST_F(HttpFixture, ImmediateSendsDoNotWaitForTheQueue) {
    // The held request blocks the queue until the gate opens, so of these three only the immediate
    // one can finish. Its coming first therefore doesn't depend on speed.
    client.send(request("/held", "queued-held"));
    client.send(request("/hello", "queued-after"));
    client.sendImmediate(request("/hello", "immediate"));
    waitFor(1);
    EXPECT_EQ(responses[0].tag, "immediate");
    server.openGate();
    waitFor(3);
    EXPECT_EQ(responses[1].tag, "queued-held");
    EXPECT_EQ(responses[1].bodyText(), "released");
    EXPECT_EQ(responses[2].tag, "queued-after");
}

TEST_F(HttpFixture, ManyImmediateRequestsAreInFlightTogether) {
    // The test server's listen backlog is 5: more simultaneous connects would only wait for SYN
    // retries, so five requests show the point without a pause.
    constexpr int kCount = 5;
    for (int i = 0; i < kCount; ++i)
        client.sendImmediate(request("/together?n=" + std::to_string(kCount), std::to_string(i)));
    // Each handler answers 200 only after all five are inside. Sent one by one, the first would
    // wait 10 s and answer 503.
    waitFor(kCount);
    for (const auto& r : responses)
        EXPECT_EQ(r.code, 200) << "request " << r.tag << " was not concurrent with the others";
}

TEST_F(HttpFixture, QueuedRequestsReuseTheirConnection) {
    for (int i = 0; i < 6; ++i) client.send(request("/peer", std::to_string(i)));
    waitFor(6);
    EXPECT_EQ(server.distinctPeers(), 1u);
}

TEST_F(HttpFixture, TransportFailuresReportMinusOne) {
    SilentServer silent;
    HttpRequest refused = request("/", "refused");
    refused.url = testsupport::refusedUrl() + "/";
    HttpRequest hanging = request("/", "hanging");
    hanging.url = silent.url();
    // The kernel completes the handshake for the silent socket, so connecting succeeds and only
    // the total time-out can end this request.
    hanging.totalTimeout = 300ms;
    client.sendImmediate(std::move(refused));
    client.sendImmediate(std::move(hanging));
    waitFor(2);
    for (const auto& r : responses) {
        SCOPED_TRACE(r.tag);
        EXPECT_EQ(r.code, -1);
        EXPECT_FALSE(r.succeeded);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.body.empty());
    }
    // Immediate requests may fail in either order, so the timed-out one is picked by its tag.
    const auto& timedOut = responses[0].tag == "hanging" ? responses[0] : responses[1];
    EXPECT_NE(timedOut.error.find("imed out"), std::string::npos) << timedOut.error;
}

TEST_F(HttpFixture, ClientTimeoutsApplyToQueuedRequests) {
    SilentServer silent;
    // Read before any setter is called, so these are the client's defaults: 10 s to connect and 30
    // s in total.
    EXPECT_EQ(client.connectTimeout(), 10s);
    EXPECT_EQ(client.totalTimeout(), 30s);
    client.setTotalTimeout(250ms);
    HttpRequest hanging = request("/", "hanging");
    hanging.url = silent.url();
    client.send(std::move(hanging));
    // Behind it, a request whose own time-out is shorter than the wait ahead of it.
    HttpRequest behind = request("/hello", "behind");
    // The request ahead holds the queue for 250 ms, so these 100 ms run out while this one still
    // waits, although its own server would have answered at once.
    behind.totalTimeout = 100ms;
    client.send(std::move(behind));
    waitFor(2);
    const auto byTag = [this](const std::string& tag) {
        for (const auto& r : responses)
            if (r.tag == tag) return r;
        // ADD_FAILURE marks the test as failed without ending it, so an empty response is returned
        // for the checks that follow.
        ADD_FAILURE() << "no answer for " << tag;
        return HttpResponse{};
    };
    EXPECT_EQ(byTag("hanging").code, -1);
    // The request behind spent more than its whole time-out in the queue: it fails without being sent.
    EXPECT_EQ(byTag("behind").code, -1);
    EXPECT_NE(byTag("behind").error.find("waiting in the queue"), std::string::npos) << byTag("behind").error;
    client.send(request("/hello", "next"));
    waitFor(3);
    EXPECT_EQ(responses[2].code, 200) << "the queue goes on after a time-out";
}

TEST(HttpClient, DestroyedWithRequestsInFlightDropsTheirCompletions) {
    TestServer server;
    SilentServer silent;
    MainQueue queue;
    int completions = 0;
    {
        // The inner block destroys the client while the queue and the counter live on, so a
        // completion that still ran would be counted and not touch a dead variable.
        HttpClient client(queue);
        HttpRequest done;
        done.url = server.url("/hello");
        done.completion = [&](const HttpResponse&) { ++completions; };
        client.send(done);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Waits for the completion to be posted but does not drain, so that the client is
        // destroyed with one finished answer still undelivered.
        while (queue.pending() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(queue.pending(), 1u) << "one completion posted, not yet run";
        for (int i = 0; i < 5; ++i) {
            HttpRequest stuck;
            stuck.url = silent.url();
            stuck.completion = [&](const HttpResponse&) { ++completions; };
            // Numbers 0, 2 and 4 go into the queue and 1 and 3 go out beside it, so the destructor
            // meets waiting requests as well as requests already on the wire.
            if (i % 2 == 0)
                client.send(stuck);
            else
                client.sendImmediate(stuck);
        }
    }
    // The task posted for the finished request is still in the queue here; running it after the
    // client is gone must leave the count at 0.
    queue.drain();
    EXPECT_EQ(completions, 0);
}

}  // namespace

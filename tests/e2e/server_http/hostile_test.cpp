// The server program against clients that try to exhaust it: endless headers and an endless chunked
// body are refused early with its memory staying small, and a thousand slow and a thousand idle
// connections do not keep /health from answering.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "child_process.hpp"
#include "http_fixture.h"
#include "raw_client.h"

namespace http_test {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        // Two thousand connections need more descriptors than a default soft limit allows.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        folder_ = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server_ = std::make_unique<testsupport::ChildProcess>(
            TUMBLIX_SERVER_APP, std::vector<std::string>{"--listen", "127.0.0.1:0", "--db",
                                                         "sqlite:" + folder_ + "/s.sqlite", "--quiet"});
        const std::string first = server_->line(std::chrono::seconds(10));
        const auto at = first.find("http://127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << first;
        port_ = std::stoi(first.substr(at + 17));
    }
    void TearDown() override {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    /// The server's resident memory in KiB.
    long residentKiB() const {
        std::ifstream status("/proc/" + std::to_string(server_->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }

    /// The server's thread count.
    int threads() const {
        std::ifstream status("/proc/" + std::to_string(server_->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
        return -1;
    }

    bool healthAnswers() const {
        httplib::Client probe("127.0.0.1", port_);
        probe.set_connection_timeout(5);
        probe.set_read_timeout(5);
        const auto answer = probe.Get("/health");
        return answer && answer->status == 200;
    }

    std::string folder_;
    std::unique_ptr<testsupport::ChildProcess> server_;
    int port_ = 0;
};

struct FloodResult {
    int status = 0;
    std::uint64_t sent = 0;
};

// Sends head, then piece after piece up to total bytes, and stops as soon as the server answers or
// closes the connection.
FloodResult flood(int port, const std::string& head, const std::string& piece, std::uint64_t total) {
    FloodResult result;
    RawConnection c(port);
    if (!c.connected() || !c.send(head)) return result;
    ::fcntl(c.fd(), F_SETFL, ::fcntl(c.fd(), F_GETFL) | O_NONBLOCK);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result.sent < total && std::chrono::steady_clock::now() < giveUp) {
        pollfd p{c.fd(), POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) break;
        const ssize_t n = ::send(c.fd(), piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN) break;
        if (n > 0) result.sent += static_cast<std::uint64_t>(n);
    }
    ::fcntl(c.fd(), F_SETFL, ::fcntl(c.fd(), F_GETFL) & ~O_NONBLOCK);
    if (const auto answer = c.next(std::chrono::seconds(5))) result.status = answer->status;
    return result;
}

TEST_F(Hostile, EndlessHeadersAndBodiesAreRefusedEarlyInLittleMemory) {
    std::string headerLines;
    while (headerLines.size() < 64 * 1024) headerLines += "X-Fill: " + std::string(990, 'h') + "\r\n";
    std::string chunks;
    while (chunks.size() < 64 * 1024) chunks += "1000\r\n" + std::string(0x1000, 'c') + "\r\n";

    std::vector<FloodResult> results(5);
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&, i] {
            results[i] = flood(port_, "GET /health HTTP/1.1\r\nHost: x\r\n", headerLines, 400 * kMiB);
        });
    }
    clients.emplace_back([&] {
        results[4] = flood(port_,
                           "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n",
                           chunks, 1000 * kMiB);
    });
    std::atomic<bool> done{false};
    long peakKiB = 0;
    std::thread sampler([&] {
        while (!done) {
            peakKiB = std::max(peakKiB, residentKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (auto& c : clients) c.join();
    done = true;
    sampler.join();
    peakKiB = std::max(peakKiB, residentKiB());

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_EQ(results[i].status, i < 4 ? 431 : 413);
        EXPECT_LT(results[i].sent, 64 * kMiB) << "refused early, not after reading it all";
    }
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, 100 * 1024) << "resident memory in KiB";
    EXPECT_TRUE(healthAnswers());
}

TEST_F(Hostile, SlowAndIdleConnectionsLeaveHealthAnswering) {
    constexpr int kEach = 1000;
    ASSERT_TRUE(healthAnswers());
    const int threadsBefore = threads();
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < kEach; ++i) {
        auto c = std::make_unique<RawConnection>(port_);
        ASSERT_TRUE(c->connected()) << "idle connection " << i;
        ASSERT_TRUE(c->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_TRUE(c->next()) << "idle connection " << i << " got no first answer";
        idle.push_back(std::move(c));
    }
    const std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < kEach; ++i) {
        auto c = std::make_unique<RawConnection>(port_);
        ASSERT_TRUE(c->connected()) << "slow connection " << i;
        c->send(request.substr(0, 1));
        slow.push_back(std::move(c));
    }

    // Three rounds of a byte every 3 s on each slow connection, with probes all the while.
    int probes = 0, answered = 0;
    for (std::size_t byte = 1; byte <= 3; ++byte) {
        const auto roundEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < roundEnd) {
            ++probes;
            if (healthAnswers()) ++answered;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        for (auto& c : slow) c->send(request.substr(byte, 1));
    }
    EXPECT_EQ(answered, probes);
    EXPECT_GE(probes, 9);
    EXPECT_EQ(threads(), threadsBefore) << "connections cost no threads";

    httplib::Client metrics("127.0.0.1", port_);
    const auto scrape = metrics.Get("/metrics");
    ASSERT_TRUE(scrape);
    const auto at = scrape->body.find("\ntumblix_http_connections_open ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::stoi(scrape->body.substr(at + 31)), 2 * kEach) << "the connections were all held open";
}

// A store that stops answering holds the requests waiting for it, never the probes: one event loop
// always stays free of store work.
class StalledStore : public ServerFixture {
protected:
    // Few loops whatever the machine, so that the writers below outnumber the loops and the workers.
    void configure(server::ServerOptions& options) override { options.ioThreads = 2; }
};

TEST_F(StalledStore, ProbesAreAnsweredWhileEveryWriterWaits) {
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ + "/server.sqlite").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    constexpr int kWriters = 12;  // more than the workers and the loops together
    std::vector<int> statuses(kWriters, -1);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            auto c = client();
            c->set_read_timeout(60);
            const std::string name = "Waiting" + std::to_string(i);
            statuses[i] = post(*c, "/user/guestLogin",
                               R"({"username":")" + name + R"(","uniqueID":"d)" + name + R"("})")
                              .status();
        });
    }
    // The writers are all in: each is waiting for the lock, or queued behind those that are.
    // Failures are expectations, not assertions, so that the writers are always let go and joined.
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto c = client();
        const auto scrape = c->Get("/metrics");
        if (!scrape) {
            ADD_FAILURE() << "a probe went unanswered";
            break;
        }
        const auto at = scrape->body.find("\ntumblix_worker_queue_length ");
        if (at != std::string::npos && std::stoi(scrape->body.substr(at + 29)) > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int probe = 0; probe < 5; ++probe) {
        auto c = client();
        const auto health = c->Get("/health");
        EXPECT_TRUE(health && health->status == 200) << "probe " << probe;
    }
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    for (auto& w : writers) w.join();
    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(statuses[i], 1) << "writer " << i;
}

}  // namespace

}  // namespace http_test

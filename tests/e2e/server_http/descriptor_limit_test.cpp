// The connection cap and the open-file limit: a server whose descriptors run out stops accepting
// anyone, /health included, so the cap is lowered at start to what the limit leaves room for.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "http_fixture.h"
#include "raw_client.h"

namespace http_test {
namespace {

constexpr const char* kPrlimit = "/usr/bin/prlimit";

TEST(DescriptorLimit, TheCapFitsTheLimitAndHealthKeepsAnswering) {
    if (::access(kPrlimit, X_OK) != 0) GTEST_SKIP() << "SKIPPED LOUDLY: " << kPrlimit << " is missing";
    // This side holds 1,500 sockets at once.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_cur, 1600u);

    const std::string folder = freshFolder("descriptor-limit");
    testsupport::ChildProcess server(
        kPrlimit, {"--nofile=1024:1024", TUMBLIX_SERVER_APP, "--listen", "127.0.0.1:0", "--db",
                   "sqlite:" + folder + "/s.sqlite", "--quiet"});
    const std::string lowered = server.line(std::chrono::seconds(10));
    const std::string listening = server.line(std::chrono::seconds(10));
    std::smatch cap;
    ASSERT_TRUE(std::regex_search(
        lowered, cap,
        std::regex("--max-connections lowered from 10000 to ([0-9]+): the open-file limit is 1024")))
        << lowered;
    const int most = std::stoi(cap[1]);
    EXPECT_GT(most, 512) << "the store, the logs and the checks need far less than half the limit";
    EXPECT_LT(most, 1024);
    EXPECT_NE(listening.find("at most " + std::to_string(most) + " connections"), std::string::npos)
        << listening;
    const auto at = listening.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << listening;
    const int port = std::stoi(listening.substr(at + 17));

    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 1500; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(idle.back()->connected()) << "connection " << i;
    }
    // A probe past the cap is answered at once (the connections before it were all taken by then).
    const std::string probe = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    {
        RawConnection health(port);
        health.send(probe);
        const auto answer = health.next(std::chrono::seconds(5));
        ASSERT_TRUE(answer) << "the server must stay reachable";
        EXPECT_EQ(answer->status, 503);
    }
    // Each refusal was written before the probe was taken: it waits in its socket.
    int busy = 0;
    for (auto& c : idle) {
        pollfd readable{c->fd(), POLLIN, 0};
        if (::poll(&readable, 1, 0) != 1) continue;  // taken, and idle
        const auto answer = c->next(std::chrono::seconds(1));
        if (answer && answer->status == 503) ++busy;
    }
    EXPECT_EQ(busy, 1500 - most);

    // Once the idle clients go, the probe is served again.
    idle.clear();
    std::optional<RawResponse> served;
    for (int attempt = 0; attempt < 200 && !(served && served->status == 200); ++attempt) {
        RawConnection again(port);
        again.send(probe);
        served = again.next(std::chrono::seconds(5));
        if (!served || served->status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace http_test

// Requests per second and latency percentiles of the game server over loopback HTTP, for a read
// (the overall leaderboard of 200 players) and a write (storing a best score), with 1, 8, 64 and
// 1,000 keep-alive connections; and, when nginx is installed, the same load against nginx answering
// a fixed body on the same machine, as a yardstick of what the machine and the load driver allow.
//
//   bench_server_load [--benchmark_filter=...]
//   TUMBLIX_BENCH_SECONDS=N (default 3) per case; TUMBLIX_BENCH_IO_THREADS=N the server's event loops
//
// The load driver is closed-loop: each connection sends a request, waits for the whole answer, and
// sends the next. Counters: rps (answers per second over all connections), p50_us and p99_us
// (latency in microseconds over every answer), failures (errors, closed connections, answers other
// than 200, waits beyond 5 s) and starved (connections that got no answer during the run).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 200;
constexpr auto kAnswerWait = std::chrono::seconds(5);

double secondsPerCase() {
    const char* text = std::getenv("TUMBLIX_BENCH_SECONDS");
    const double value = text != nullptr ? std::atof(text) : 0;
    return value > 0 ? value : 3.0;
}

/// A protocol request as a logged-in player sends it, with the player's login token.
std::string postRequest(const std::string& path, const std::string& body, const std::string& token) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: bench\r\nContent-Type: application/json\r\nAuthorization: Bearer " + token +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// ---- the load driver -----------------------------------------------------------------------------

struct LoadResult {
    double seconds = 0;
    std::vector<double> latenciesUs;
    std::int64_t failures = 0;
    std::int64_t starved = 0;
};

/// Makes the request a connection sends next: (connection index, its request count so far).
using MakeRequest = std::function<std::string(int, std::int64_t)>;

struct Link {
    int index = 0;
    int fd = -1;
    std::string out;
    std::size_t sent = 0;
    std::string in;
    Clock::time_point started;
    std::int64_t count = 0;
    std::int64_t answered = 0;
};

int openLink(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// The length of a complete answer at the front of in, or 0 while it is incomplete. Answers carry a
// Content-Length (the servers measured here send no chunked answers).
// A server's "Connection: close" sets closing: the next request goes on a new connection.
std::size_t completeAnswer(const std::string& in, int* status, bool* closing) {
    const auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    *status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
    std::size_t length = 0;
    for (std::size_t at = in.find("\r\n"); at < end; at = in.find("\r\n", at + 2)) {
        if (strncasecmp(in.c_str() + at + 2, "content-length:", 15) == 0)
            length = std::strtoull(in.c_str() + at + 17, nullptr, 10);
        if (strncasecmp(in.c_str() + at + 2, "connection: close", 17) == 0) *closing = true;
    }
    return in.size() >= end + 4 + length ? end + 4 + length : 0;
}

// Runs the links of one driver thread until the deadline.
void driveLinks(int port, std::vector<Link>& links, const MakeRequest& make, Clock::time_point until,
                LoadResult& result) {
    const int poller = ::epoll_create1(0);
    const auto arm = [&](Link& link, bool reopen) {
        if (reopen) {
            ::close(link.fd);
            link.fd = openLink(port);
        }
        link.out = make(link.index, link.count++);
        link.sent = 0;
        link.in.clear();
        link.started = Clock::now();
        epoll_event event{EPOLLIN | EPOLLOUT, {.ptr = &link}};
        ::epoll_ctl(poller, reopen ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, link.fd, &event);
    };
    for (Link& link : links) {
        link.fd = openLink(port);
        link.out = make(link.index, link.count++);
        link.started = Clock::now();
        epoll_event event{EPOLLIN | EPOLLOUT, {.ptr = &link}};
        ::epoll_ctl(poller, EPOLL_CTL_ADD, link.fd, &event);
    }
    std::vector<epoll_event> events(256);
    char buffer[16384];
    auto lastSweep = Clock::now();
    while (Clock::now() < until) {
        const int n = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), 50);
        for (int i = 0; i < n; ++i) {
            Link& link = *static_cast<Link*>(events[i].data.ptr);
            bool failed = (events[i].events & (EPOLLERR | EPOLLHUP)) != 0;
            if (!failed && (events[i].events & EPOLLOUT) && link.sent < link.out.size()) {
                const ssize_t w =
                    ::send(link.fd, link.out.data() + link.sent, link.out.size() - link.sent, MSG_NOSIGNAL);
                if (w > 0) link.sent += static_cast<std::size_t>(w);
                if (w < 0 && errno != EAGAIN) failed = true;
                if (link.sent == link.out.size()) {
                    epoll_event event{EPOLLIN, {.ptr = &link}};
                    ::epoll_ctl(poller, EPOLL_CTL_MOD, link.fd, &event);
                }
            }
            if (!failed && (events[i].events & EPOLLIN)) {
                const ssize_t r = ::recv(link.fd, buffer, sizeof buffer, 0);
                if (r > 0) link.in.append(buffer, static_cast<std::size_t>(r));
                if (r == 0 || (r < 0 && errno != EAGAIN)) failed = true;
            }
            int status = 0;
            bool closing = false;
            if (!failed && completeAnswer(link.in, &status, &closing) > 0) {
                result.latenciesUs.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - link.started).count());
                ++link.answered;
                if (status != 200) ++result.failures;
                if (closing) ::epoll_ctl(poller, EPOLL_CTL_DEL, link.fd, nullptr);
                arm(link, closing);
            } else if (failed) {
                ++result.failures;
                ::epoll_ctl(poller, EPOLL_CTL_DEL, link.fd, nullptr);
                arm(link, true);
            }
        }
        // Links waiting too long count as failures and start again on a new connection.
        if (Clock::now() - lastSweep > std::chrono::milliseconds(500)) {
            lastSweep = Clock::now();
            for (Link& link : links) {
                if (lastSweep - link.started < kAnswerWait) continue;
                ++result.failures;
                ::epoll_ctl(poller, EPOLL_CTL_DEL, link.fd, nullptr);
                arm(link, true);
            }
        }
    }
    for (Link& link : links) {
        if (link.answered == 0) ++result.starved;
        ::close(link.fd);
    }
    ::close(poller);
}

LoadResult drive(int port, int connections, const MakeRequest& make) {
    const int threads = std::min(connections, 8);
    std::vector<std::vector<Link>> groups(static_cast<std::size_t>(threads));
    for (int c = 0; c < connections; ++c) {
        Link link;
        link.index = c;
        groups[static_cast<std::size_t>(c % threads)].push_back(std::move(link));
    }
    std::vector<LoadResult> partial(static_cast<std::size_t>(threads));
    const auto start = Clock::now();
    const auto until =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsPerCase()));
    std::vector<std::thread> drivers;
    for (int t = 0; t < threads; ++t)
        drivers.emplace_back(driveLinks, port, std::ref(groups[static_cast<std::size_t>(t)]), std::cref(make),
                             until, std::ref(partial[static_cast<std::size_t>(t)]));
    for (auto& d : drivers) d.join();
    LoadResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const LoadResult& p : partial) {
        total.latenciesUs.insert(total.latenciesUs.end(), p.latenciesUs.begin(), p.latenciesUs.end());
        total.failures += p.failures;
        total.starved += p.starved;
    }
    return total;
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void report(benchmark::State& state, int port, const MakeRequest& make) {
    const int connections = static_cast<int>(state.range(0));
    LoadResult result;
    for (auto _ : state) {
        result = drive(port, connections, make);
        state.SetIterationTime(result.seconds);
    }
    state.counters["rps"] = static_cast<double>(result.latenciesUs.size()) / result.seconds;
    state.counters["p50_us"] = percentile(result.latenciesUs, 0.50);
    state.counters["p99_us"] = percentile(result.latenciesUs, 0.99);
    state.counters["failures"] = static_cast<double>(result.failures);
    state.counters["starved"] = static_cast<double>(result.starved);
}

// ---- what is measured ----------------------------------------------------------------------------

struct GameServer {
    std::string folder;
    std::unique_ptr<server::Server> server;
    std::vector<std::string> ids;
    /// The login token of each player, by the index of their id.
    std::vector<std::string> tokens;

    GameServer() {
        folder = (std::filesystem::temp_directory_path() / ("tumblix-bench-" + std::to_string(::getpid())))
                     .string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        server::ServerOptions options;
        options.database = "sqlite:" + folder + "/bench.sqlite";
        options.threads = 32;
        if (const char* loops = std::getenv("TUMBLIX_BENCH_IO_THREADS")) options.ioThreads = std::atoi(loops);
        server = std::make_unique<server::Server>(options);
        std::string error;
        if (!server->start(&error)) {
            std::fprintf(stderr, "bench_server_load: %s\n", error.c_str());
            std::exit(1);
        }
        httplib::Client c("127.0.0.1", server->port());
        c.set_tcp_nodelay(true);
        c.set_keep_alive(true);
        for (int i = 0; i < kPlayers; ++i) {
            const std::string name = "Bench" + std::to_string(i);
            auto login =
                c.Post("/user/guestLogin", "{\"username\":\"" + name + "\",\"uniqueID\":\"d" + name + "\"}",
                       "application/json");
            const auto at = login->body.find("\"userId\":") + 9;
            ids.push_back(std::to_string(std::stoll(login->body.substr(at))));
            const auto tokenAt = login->body.find("\"loginToken\":\"") + 14;
            tokens.push_back(login->body.substr(tokenAt, login->body.find('"', tokenAt) - tokenAt));
            c.Post("/game/storeGameScore", {{"Authorization", "Bearer " + tokens.back()}},
                   "{\"userId\":\"" + ids.back() + "\",\"score\":\"" +
                       std::to_string(100 + (i * 7919) % 5000) + "\",\"ballUsed\":\"1\"}",
                   "application/json");
        }
    }
    ~GameServer() {
        server->stop();
        std::filesystem::remove_all(folder);
    }
};

GameServer& gameServer() {
    static GameServer instance;
    return instance;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

/// nginx from the system, answering every request with a fixed JSON body; port 0 when it is not
/// installed or does not come up.
struct Nginx {
    std::string prefix;
    pid_t pid = -1;
    int port = 0;

    Nginx() {
        const char* binary = "/usr/sbin/nginx";
        if (::access(binary, X_OK) != 0) return;
        prefix = (std::filesystem::temp_directory_path() / ("tumblix-nginx-" + std::to_string(::getpid())))
                     .string();
        std::filesystem::create_directories(prefix);
        const int chosen = freePort();
        std::ofstream(prefix + "/nginx.conf")
            << "worker_processes auto;\npid " << prefix << "/nginx.pid;\nerror_log " << prefix
            << "/error.log;\nevents { worker_connections 4096; }\n"
            << "http {\n  access_log off;\n  keepalive_requests 1000000;\n  keepalive_timeout 75s;\n"
            << "  client_body_temp_path " << prefix << "/body;\n  proxy_temp_path " << prefix
            << "/proxy;\n  fastcgi_temp_path " << prefix << "/fastcgi;\n  uwsgi_temp_path " << prefix
            << "/uwsgi;\n  scgi_temp_path " << prefix << "/scgi;\n"
            << "  server {\n    listen 127.0.0.1:" << chosen << ";\n    location / {\n"
            << "      default_type application/json;\n      return 200 '{\"status\":1}';\n    }\n  }\n}\n";
        pid = ::fork();
        if (pid == 0) {
            ::execl(binary, binary, "-p", prefix.c_str(), "-c", (prefix + "/nginx.conf").c_str(), "-g",
                    "daemon off;", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            httplib::Client probe("127.0.0.1", chosen);
            if (probe.Get("/")) {
                port = chosen;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "bench_server_load: nginx did not start (see %s/error.log)\n", prefix.c_str());
    }
    ~Nginx() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (!prefix.empty()) std::filesystem::remove_all(prefix);
    }
};

Nginx& nginx() {
    static Nginx instance;
    return instance;
}

void BM_ReadOverallLeaderboard(benchmark::State& state) {
    GameServer& g = gameServer();
    report(state, g.server->port(), [&g](int connection, std::int64_t n) {
        const std::size_t player = static_cast<std::size_t>(connection * 31 + n) % g.ids.size();
        return postRequest("/game/getOverallLeaderboard",
                           "{\"userId\":\"" + g.ids[player] + "\",\"ball\":\"\"}", g.tokens[player]);
    });
}

void BM_WriteGameScore(benchmark::State& state) {
    GameServer& g = gameServer();
    report(state, g.server->port(), [&g](int connection, std::int64_t n) {
        // Ever higher scores, so every request really writes.
        const std::size_t player = static_cast<std::size_t>(connection) % g.ids.size();
        return postRequest("/game/storeGameScore",
                           "{\"userId\":\"" + g.ids[player] + "\",\"score\":\"" + std::to_string(10000 + n) +
                               "\",\"ballUsed\":\"2\"}",
                           g.tokens[player]);
    });
}

void BM_NginxStatic(benchmark::State& state) {
    if (nginx().port == 0) {
        state.SkipWithError("nginx is not installed");
        for (auto _ : state) {
        }
        return;
    }
    report(state, nginx().port,
           [](int, std::int64_t) { return std::string("GET /status HTTP/1.1\r\nHost: bench\r\n\r\n"); });
}

// Room for a thousand connections on each side of loopback.
const bool kFilesRaised = [] {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}();

void connectionCounts(benchmark::internal::Benchmark* b) {
    for (const int n : {1, 8, 64, 1000}) b->Arg(n);
    b->ArgName("connections")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadOverallLeaderboard)->Apply(connectionCounts);
BENCHMARK(BM_WriteGameScore)->Apply(connectionCounts);
BENCHMARK(BM_NginxStatic)->Apply(connectionCounts);

}  // namespace

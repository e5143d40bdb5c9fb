// What an operator needs to know of the game server under load, over loopback HTTP on this machine:
// requests per second and latency percentiles for reads (the overall leaderboard, the profile, the
// game list, /health), writes (best scores spread over many players) and a mix, with 1 to 1,000
// keep-alive connections, on a SQLite store of 1,000,000 players (and 100,000, to show the cost does
// not grow with the players); the same reads on PostgreSQL; and the mix over one, two and four
// server processes sharing one PostgreSQL, to show how it scales out. The stores are built by the
// benchmark itself, through the store's own interface, and kept for the run. Beside them, as
// yardsticks on the same machine: nginx answering a fixed body, Redis answering ZREVRANGE 0 99 +
// ZREVRANK (a leaderboard) and ZREVRANK (a profile's rank) over a sorted set of as many players, and
// a bare SQLite upsert of a player's row with the server's durability (synchronous=FULL) and with
// synchronous=NORMAL, the cost of FULL. nginx, Redis and PostgreSQL run only when installed; the
// benchmark starts and stops them, and each game server is a tumblix-server process of its own.
//
// The cases run in rounds, each round every case once, with each yardstick next to the cases held
// against it, so that a machine that speeds up or slows down between rounds moves both sides of a
// ratio alike. At the end a table gives each case's medians over the rounds with their spread
// (lowest-highest), and another each comparison's ratio, taken within each round.
//
//   bench_server_load [--benchmark_filter=...]
//   TUMBLIX_BENCH_QUICK=1   a short run: 100,000 and 10,000 players, 1 and 64 connections, two rounds
//                           of half a second a case
//   TUMBLIX_BENCH_ROUNDS=N  rounds (default 5); TUMBLIX_BENCH_SECONDS=N (default 3) per case
//   TUMBLIX_BENCH_PORT=N    the programs' ports from N on: nginx, Redis, PostgreSQL, then the game
//                           servers (default: free ports)
//   TUMBLIX_BENCH_STORES=F  build the SQLite stores in folder F once and keep them for later runs,
//                           each of which works on a copy
//   TUMBLIX_BENCH_SERVER=P  the tumblix-server binary to measure (default: the one built here)
//   TUMBLIX_BENCH_IO_THREADS=N, TUMBLIX_BENCH_WORKERS=N, TUMBLIX_BENCH_POLL_US=N,
//   TUMBLIX_BENCH_CACHE_MB=N the server's --loops, --threads, --poll-us and --cache-mb (default: the
//                           server's own)
//   TUMBLIX_BENCH_RATE=N    constant-rate mode: N requests a second over all connections, each
//                           latency counted from when its request was due, not when it was sent (so a
//                           stall counts for every request it held back: coordinated omission)
//   TUMBLIX_BENCH_PLAYERS=N the large store's players (default 1,000,000)
//   TUMBLIX_BENCH_PG_PLAYERS=N the PostgreSQL store's players (default 100,000)
//   TUMBLIX_BENCH_PG_SOCKET=1 the game servers reach PostgreSQL through its Unix socket rather than
//                           loopback TCP, as a server on the database's own machine may
//   TUMBLIX_BENCH_DRIVERS=N the load driver's threads (default 8; fewer when there are fewer
//                           connections), to check the driver is not what limits a figure
//
// By default the load driver is closed-loop: each connection sends a request, waits for the whole
// answer, and sends the next. Counters: rps (answers per second over all connections), p50_us,
// p99_us and p999_us (latency in microseconds over every answer), first_max_ms (the longest any
// connection waited for its first answer, connecting included), late_first (connections whose first
// answer took more than 100 ms), connect_max_ms (the longest any connection took to be established:
// about a second when the listener's queue overflowed and the client had to try again), failures
// (errors, closed connections, answers other than 200, waits beyond 5 s) and starved (connections
// that got no answer during the run). For the game server also, by its own clock (from reading a
// request to answering it): server_mean_us, and server_over_500us_pct, the share of requests it took
// more than half a millisecond to answer; and its resident memory at the case's end, server_rss_mb
// (the largest of its processes), and the most it has held, server_peak_mb. Between cases the game
// server is let finish what the last case left under way, so that no case pays for the one before it.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sodium.h>
#include <sqlite3.h>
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
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "postgres_cluster.hpp"
#include "server/database.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kAnswerWait = std::chrono::seconds(5);
constexpr auto kFirstAnswerBudget = std::chrono::milliseconds(100);

/// A whole number from the environment, or the fallback when unset or not positive.
std::int64_t setting(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    const long long value = text != nullptr ? std::atoll(text) : 0;
    return value > 0 ? value : fallback;
}

/// A short run: smaller stores, fewer connection counts, two rounds of half a second a case.
bool quick() {
    return setting("TUMBLIX_BENCH_QUICK", 0) > 0;
}

std::int64_t largeStorePlayers() {
    return setting("TUMBLIX_BENCH_PLAYERS", quick() ? 100'000 : 1'000'000);
}

std::int64_t smallStorePlayers() {
    return std::min<std::int64_t>(100'000, largeStorePlayers());
}

std::int64_t postgresPlayers() {
    return setting("TUMBLIX_BENCH_PG_PLAYERS", quick() ? 10'000 : 100'000);
}

bool overSocket() {
    return setting("TUMBLIX_BENCH_PG_SOCKET", 0) != 0;
}

int rounds() {
    return static_cast<int>(setting("TUMBLIX_BENCH_ROUNDS", quick() ? 2 : 5));
}

double constantRate() {
    const char* text = std::getenv("TUMBLIX_BENCH_RATE");
    return text != nullptr ? std::atof(text) : 0;
}

int driverThreads() {
    const char* text = std::getenv("TUMBLIX_BENCH_DRIVERS");
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : 8;
}

double secondsPerCase() {
    const char* text = std::getenv("TUMBLIX_BENCH_SECONDS");
    const double value = text != nullptr ? std::atof(text) : 0;
    return value > 0 ? value : quick() ? 0.5 : 3.0;
}

/// The ports of the programs the benchmark starts, in this order from TUMBLIX_BENCH_PORT on; free
/// ones when it is unset.
enum class PortSlot { Nginx = 0, Redis = 1, Postgres = 2, FirstServer = 3 };
constexpr int kMostServers = 4;

int freePort();

int portOf(PortSlot slot, int server = 0) {
    const std::int64_t base = setting("TUMBLIX_BENCH_PORT", 0);
    return base > 0 ? static_cast<int>(base) + static_cast<int>(slot) + server : freePort();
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
    double firstMaxMs = 0;
    std::int64_t lateFirst = 0;
    double connectMaxMs = 0;
};

/// Makes the request a connection sends next: (connection index, its request count so far).
using MakeRequest = std::function<std::string(int, std::int64_t)>;
/// The length of a complete answer at the front of the bytes received, 0 while it is incomplete;
/// sets the status (200 when well) and closing (the server will close the connection).
using CompleteAnswer = std::function<std::size_t(const std::string&, int*, bool*)>;

struct Link {
    int index = 0;
    int port = 0;  // the server this link talks to
    int fd = -1;
    std::string out;
    std::size_t sent = 0;
    std::string in;
    Clock::time_point started;
    Clock::time_point opened;  // when the link first connected: its first answer counts from here
    Clock::time_point dialed;  // when its current connection was started
    bool idle = false;         // constant-rate mode: answered, its next request not yet due
    bool established = false;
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
// In constant-rate mode each connection's requests fall due every interval (connections / rate);
// a request sent late still counts its latency from when it was due.
void driveLinks(std::vector<Link>& links, const MakeRequest& make, const CompleteAnswer& complete,
                Clock::duration interval, Clock::time_point until, LoadResult& result) {
    const int poller = ::epoll_create1(0);
    const bool paced = interval > Clock::duration::zero();
    const auto send = [&](Link& link, bool add) {
        link.out = make(link.index, link.count++);
        link.sent = 0;
        link.in.clear();
        link.idle = false;
        if (!paced) link.started = Clock::now();
        epoll_event event{EPOLLIN | EPOLLOUT, {.ptr = &link}};
        ::epoll_ctl(poller, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, link.fd, &event);
    };
    const auto arm = [&](Link& link, bool reopen) {
        if (reopen) {
            ::close(link.fd);
            link.fd = openLink(link.port);
            link.dialed = Clock::now();
            link.established = false;
        }
        if (paced) {
            link.started += interval;
            if (link.started > Clock::now()) {
                link.idle = true;
                if (reopen) {
                    epoll_event event{0, {.ptr = &link}};
                    ::epoll_ctl(poller, EPOLL_CTL_ADD, link.fd, &event);
                }
                return;
            }
        }
        send(link, reopen);
    };
    const auto start = Clock::now();
    for (Link& link : links) {
        link.fd = openLink(link.port);
        link.opened = Clock::now();
        link.dialed = link.opened;
        link.started = start;
        send(link, true);
    }
    std::vector<epoll_event> events(256);
    char buffer[16384];
    auto lastSweep = Clock::now();
    while (Clock::now() < until) {
        const int n = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), paced ? 1 : 50);
        if (paced) {
            const auto now = Clock::now();
            for (Link& link : links)
                if (link.idle && link.started <= now) send(link, false);
        }
        for (int i = 0; i < n; ++i) {
            Link& link = *static_cast<Link*>(events[i].data.ptr);
            bool failed = (events[i].events & (EPOLLERR | EPOLLHUP)) != 0;
            if (!failed && (events[i].events & EPOLLOUT) && link.sent < link.out.size()) {
                const ssize_t w =
                    ::send(link.fd, link.out.data() + link.sent, link.out.size() - link.sent, MSG_NOSIGNAL);
                if (w > 0) link.sent += static_cast<std::size_t>(w);
                if (w > 0 && !link.established) {
                    link.established = true;
                    result.connectMaxMs = std::max(
                        result.connectMaxMs,
                        std::chrono::duration<double, std::milli>(Clock::now() - link.dialed).count());
                }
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
            if (!failed && complete(link.in, &status, &closing) > 0) {
                const auto now = Clock::now();
                result.latenciesUs.push_back(
                    std::chrono::duration<double, std::micro>(now - link.started).count());
                if (link.answered == 0) {
                    const auto first = now - link.opened;
                    result.firstMaxMs =
                        std::max(result.firstMaxMs, std::chrono::duration<double, std::milli>(first).count());
                    if (first > kFirstAnswerBudget) ++result.lateFirst;
                }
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
                if (link.idle || lastSweep - link.started < kAnswerWait) continue;
                ++result.failures;
                ::epoll_ctl(poller, EPOLL_CTL_DEL, link.fd, nullptr);
                arm(link, true);
            }
        }
    }
    for (Link& link : links) {
        if (link.answered == 0) {
            ++result.starved;
            result.firstMaxMs =
                std::max(result.firstMaxMs,
                         std::chrono::duration<double, std::milli>(Clock::now() - link.opened).count());
        }
        ::close(link.fd);
    }
    ::close(poller);
}

/// Drives the load over the given servers, the connections spread evenly over them.
LoadResult drive(const std::vector<int>& ports, int connections, const MakeRequest& make,
                 const CompleteAnswer& complete) {
    const int threads = std::min(connections, driverThreads());
    std::vector<std::vector<Link>> groups(static_cast<std::size_t>(threads));
    for (int c = 0; c < connections; ++c) {
        Link link;
        link.index = c;
        link.port = ports[static_cast<std::size_t>(c) % ports.size()];
        groups[static_cast<std::size_t>(c % threads)].push_back(std::move(link));
    }
    std::vector<LoadResult> partial(static_cast<std::size_t>(threads));
    const auto start = Clock::now();
    const auto until =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsPerCase()));
    const double rate = constantRate();
    const Clock::duration interval =
        rate > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(connections / rate))
            : Clock::duration::zero();
    std::vector<std::thread> drivers;
    for (int t = 0; t < threads; ++t)
        drivers.emplace_back(driveLinks, std::ref(groups[static_cast<std::size_t>(t)]), std::cref(make),
                             std::cref(complete), interval, until,
                             std::ref(partial[static_cast<std::size_t>(t)]));
    for (auto& d : drivers) d.join();
    LoadResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const LoadResult& p : partial) {
        total.latenciesUs.insert(total.latenciesUs.end(), p.latenciesUs.begin(), p.latenciesUs.end());
        total.failures += p.failures;
        total.starved += p.starved;
        total.lateFirst += p.lateFirst;
        total.firstMaxMs = std::max(total.firstMaxMs, p.firstMaxMs);
        total.connectMaxMs = std::max(total.connectMaxMs, p.connectMaxMs);
    }
    return total;
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

/// What one round of a case measured.
struct Figures {
    double rps = 0;
    double p50 = 0;
    double p99 = 0;
    double p999 = 0;
    double residentMiB = 0;  // the game server's resident memory at the case's end (0: not a server)
};

/// Every round's figures of each case, by the case's name without its round.
std::map<std::string, std::vector<Figures>>& measured() {
    static std::map<std::string, std::vector<Figures>> all;
    return all;
}

/// The case running now, by its name without its round.
std::string& caseName() {
    static std::string name;
    return name;
}

void setCounters(benchmark::State& state, LoadResult& result) {
    Figures f;
    f.rps = static_cast<double>(result.latenciesUs.size()) / result.seconds;
    f.p50 = percentile(result.latenciesUs, 0.50);
    f.p99 = percentile(result.latenciesUs, 0.99);
    f.p999 = percentile(result.latenciesUs, 0.999);
    measured()[caseName()].push_back(f);
    state.counters["rps"] = f.rps;
    state.counters["p50_us"] = f.p50;
    state.counters["p99_us"] = f.p99;
    state.counters["p999_us"] = f.p999;
    state.counters["first_max_ms"] = result.firstMaxMs;
    state.counters["late_first"] = static_cast<double>(result.lateFirst);
    state.counters["connect_max_ms"] = result.connectMaxMs;
    state.counters["failures"] = static_cast<double>(result.failures);
    state.counters["starved"] = static_cast<double>(result.starved);
}

/// Drives the load with that many connections over the servers at the given ports.
void report(benchmark::State& state, int connections, const std::vector<int>& ports, const MakeRequest& make,
            const CompleteAnswer& complete = completeAnswer) {
    LoadResult result;
    for (auto _ : state) {
        result = drive(ports, connections, make, complete);
        state.SetIterationTime(result.seconds);
    }
    setCounters(state, result);
}

/// The game server's own account of the requests it has answered, from its /metrics: how many, the
/// time they took from the moment it read them to their answer, and how many took no more than half
/// a millisecond (its latency histogram's first bucket). Its scrapes are left out.
struct ServerTimes {
    double answered = 0;
    double seconds = 0;
    double withinHalfMs = 0;
};

ServerTimes serverTimes(int port) {
    httplib::Client client("127.0.0.1", port);
    const auto scrape = client.Get("/metrics");
    ServerTimes times;
    if (!scrape || scrape->status != 200) return times;
    std::istringstream lines(scrape->body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("tumblix_http_request_duration_seconds", 0) != 0 ||
            line.find("path=\"/metrics\"") != std::string::npos)
            continue;
        const double value = std::atof(line.c_str() + line.rfind(' ') + 1);
        if (line.find("_count{") != std::string::npos) times.answered += value;
        if (line.find("_sum{") != std::string::npos) times.seconds += value;
        if (line.find("le=\"0.0005\"") != std::string::npos) times.withinHalfMs += value;
    }
    return times;
}

ServerTimes serverTimes(const std::vector<int>& ports) {
    ServerTimes sum;
    for (const int port : ports) {
        const ServerTimes one = serverTimes(port);
        sum.answered += one.answered;
        sum.seconds += one.seconds;
        sum.withinHalfMs += one.withinHalfMs;
    }
    return sum;
}

/// report() for the game servers, which are then let finish what the case left under way. Beside
/// the client's latencies go the servers' own. Only the client's include the time a request waits
/// before a server reads it (its loop busy with other connections, or waiting for a processor).
/// server_rss_mb is the resident memory of the largest server process at the case's end,
/// server_peak_mb the most it has held since it started.
template <typename Servers>
void reportServer(benchmark::State& state, int connections, const Servers& g, const MakeRequest& make) {
    const std::vector<int> ports = g.ports();
    const ServerTimes before = serverTimes(ports);
    report(state, connections, ports, make);
    const double resident = g.residentMiB("VmRSS:");
    g.settle();
    measured()[caseName()].back().residentMiB = resident;
    state.counters["server_rss_mb"] = resident;
    state.counters["server_peak_mb"] = g.residentMiB("VmHWM:");
    const ServerTimes after = serverTimes(ports);
    const double answered = after.answered - before.answered;
    if (answered <= 0) return;
    state.counters["server_mean_us"] = 1e6 * (after.seconds - before.seconds) / answered;
    state.counters["server_over_500us_pct"] =
        100 * (answered - (after.withinHalfMs - before.withinHalfMs)) / answered;
}

// ---- what is measured ----------------------------------------------------------------------------

// A player's best score as the built store holds it; the write benchmark raises it from there.
std::int64_t storedScore(std::int64_t player) {
    return 1 + (player * 2654435761LL) % 5'000'000;
}

/// The login token the built store holds for a player (as its SHA-256 hash, as the server keeps
/// tokens).
std::string benchToken(std::int64_t player) {
    return "bench-token-" + std::to_string(player);
}

std::string tokenHash(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char text[sizeof digest * 2 + 1];
    sodium_bin2hex(text, sizeof text, digest, sizeof digest);
    return text;
}

/// Fills a new store with players in bulk through the store's interface (a few thousand rows a
/// statement, one transaction), every fifth a Facebook player, scores spread widely with ties, and
/// some games between the first thousand players for the game list; then counts the ranks.
void fillStore(const std::string& url, std::int64_t players) {
    const auto started = Clock::now();
    auto db = server::openDatabase(url, 1);
    server::migrateSchema(*db);
    constexpr int kRows = 500;
    std::string tokenSql = "INSERT INTO login_tokens (token_hash, user_id, created_at) VALUES ";
    for (int r = 0; r < kRows; ++r) tokenSql += r == 0 ? "(?,?,1)" : ",(?,?,1)";
    std::string sql =
        "INSERT INTO users (id, kind, facebook_id, username_key, device_id, name, name_key, balls_unlocked,"
        " max_score, max_score_ball, max_score_at, created_at, seen_at) VALUES ";
    for (int r = 0; r < kRows; ++r)
        sql += r == 0 ? "(?,?,?,?,?,?,?,2,?,?,?,1,1)" : ",(?,?,?,?,?,?,?,2,?,?,?,1,1)";
    db->transaction(server::Access::Write, [&](server::Connection& c) {
        std::vector<server::Param> params;
        for (std::int64_t first = 1; first <= players; first += kRows) {
            params.clear();
            const std::int64_t last = std::min(players, first + kRows - 1);
            if (last - first + 1 < kRows) {
                // The short tail goes one row a statement.
                for (std::int64_t id = first; id <= last; ++id) {
                    const std::string name = "player" + std::to_string(id);
                    c.query(
                        "INSERT INTO users (id, kind, facebook_id, username_key, device_id, name, name_key,"
                        " balls_unlocked, max_score, max_score_ball, max_score_at, created_at, seen_at)"
                        " VALUES (?, 1, NULL, ?, ?, ?, ?, 2, ?, ?, ?, 1, 1)",
                        {id, name, "d" + name, name, name, storedScore(id), id % 11, 1 + id % 1000});
                    c.query("INSERT INTO login_tokens (token_hash, user_id, created_at) VALUES (?, ?, 1)",
                            {tokenHash(benchToken(id)), id});
                }
                break;
            }
            for (std::int64_t id = first; id <= last; ++id) {
                const bool facebook = id % 5 == 0;
                const std::string name = "player" + std::to_string(id);
                params.insert(params.end(),
                              {id, std::int64_t{facebook ? 0 : 1},
                               facebook ? server::Param{std::to_string(900000000 + id)} : server::Param{},
                               facebook ? server::Param{} : server::Param{name}, "d" + name, name, name,
                               storedScore(id), id % 11, 1 + id % 1000});
            }
            c.queryList(sql, params);
            params.clear();
            for (std::int64_t id = first; id <= last; ++id)
                params.insert(params.end(), {tokenHash(benchToken(id)), id});
            c.queryList(tokenSql, params);
        }
        for (std::int64_t id = 1; id + 1 <= std::min<std::int64_t>(players, 1000); ++id)
            c.query(
                "INSERT INTO games (player1, player2, status, winner, turn, challenge_sent, p1_score, "
                "created_at,"
                " updated_at) VALUES (?, ?, ?, ?, 2, 1, 40, ?, ?)",
                {id, id + 1, id % 2, id % 2, id, id});
    });
    server::recountRanks(*db);
    std::fprintf(stderr, "bench_server_load: built a store of %lld players in %.1f s\n",
                 static_cast<long long>(players),
                 std::chrono::duration<double>(Clock::now() - started).count());
}

/// The SQLite store of that many players in the folder, built the first time it is asked for. With
/// TUMBLIX_BENCH_STORES=FOLDER the store is built there once and kept as built for later runs, each
/// of which writes to a copy of its own: a run's writes must raise the stored bests to commit.
std::string sqliteStore(const std::string& folder, std::int64_t players) {
    const std::string name = "/players-" + std::to_string(players) + ".sqlite";
    const std::string file = folder + name;
    if (std::filesystem::exists(file)) return "sqlite:" + file;
    const char* kept = std::getenv("TUMBLIX_BENCH_STORES");
    if (kept == nullptr) {
        fillStore("sqlite:" + file, players);
        return "sqlite:" + file;
    }
    const std::string original = kept + name;
    if (!std::filesystem::exists(original)) {
        std::filesystem::create_directories(kept);
        fillStore("sqlite:" + original, players);
        // Folded into the file, so that the copy is the whole store.
        sqlite3* db = nullptr;
        sqlite3_open(original.c_str(), &db);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::filesystem::copy_file(original, file);
    return "sqlite:" + file;
}

// The folder of the run's stores, removed at exit (after everything that uses it: each user calls
// this before its own static comes into being, so it goes last).
const std::string& benchFolder() {
    static const struct Folder {
        std::string path =
            (std::filesystem::temp_directory_path() / ("tumblix-bench-" + std::to_string(::getpid())))
                .string();
        Folder() {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

/// One tumblix-server process (the binary built beside this benchmark, or TUMBLIX_BENCH_SERVER),
/// on a store, quiet, with the thread counts TUMBLIX_BENCH_WORKERS, TUMBLIX_BENCH_IO_THREADS,
/// TUMBLIX_BENCH_POLL_US and TUMBLIX_BENCH_CACHE_MB when they are set and its own defaults
/// otherwise. A process of its own, so that its memory is its own to measure and several can
/// share one PostgreSQL.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;

    ServerProcess(const std::string& database, int chosen) : port(chosen) {
        const char* binary = std::getenv("TUMBLIX_BENCH_SERVER");
        std::vector<std::string> args = {binary != nullptr ? binary : TUMBLIX_SERVER_BINARY, "--db", database,
                                         "--listen", "127.0.0.1:" + std::to_string(port), "--quiet",
                                         "--signups-per-minute", "0",
                                         // The load's results carry no replays: this measures the
                                         // store and the loops, with one verifier kept ready.
                                         "--accept-unverified", "--verifiers", "1"};
        const auto pass = [&args](const char* variable, const char* flag) {
            if (const char* value = std::getenv(variable)) args.insert(args.end(), {flag, value});
        };
        pass("TUMBLIX_BENCH_WORKERS", "--threads");
        pass("TUMBLIX_BENCH_IO_THREADS", "--loops");
        pass("TUMBLIX_BENCH_POLL_US", "--poll-us");
        pass("TUMBLIX_BENCH_CACHE_MB", "--cache-mb");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        httplib::Client probe("127.0.0.1", port);
        for (int i = 0; i < 1200; ++i) {
            if (probe.Get("/health")) return;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "bench_server_load: %s did not start on port %d\n", argv[0], port);
        std::exit(1);
    }
    ~ServerProcess() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// A memory line of the process's status ("VmRSS:", "VmHWM:") in MiB.
    double statusMiB(const std::string& field) const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + field.size()) / 1024;
        return 0;
    }

    /// Waits until the server has no store work running or queued (twice in a row, a few
    /// milliseconds apart), such as the answers to the connections a case has just closed.
    void settle() const {
        httplib::Client probe("127.0.0.1", port);
        const auto gauge = [](const std::string& text, const std::string& name) {
            const auto at = text.find("\n" + name + " ");
            return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 2);
        };
        const auto until = Clock::now() + std::chrono::seconds(10);
        for (int quiet = 0; quiet < 2 && Clock::now() < until;) {
            const auto scrape = probe.Get("/metrics");
            const bool idle = scrape && gauge(scrape->body, "tumblix_worker_queue_length") == 0 &&
                              gauge(scrape->body, "tumblix_workers_busy") == 0 &&
                              gauge(scrape->body, "tumblix_event_loops_busy") == 0;
            quiet = idle ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

/// The game servers of a case: one on a SQLite store, or one or more on the one PostgreSQL.
struct GameServer {
    std::int64_t players = 0;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    /// How far the benchmark's writes have raised each player's stored best so far (by id). Kept
    /// with the store, across the servers started on it.
    std::atomic<std::int64_t>* raised = nullptr;

    GameServer(const std::string& database, std::int64_t count, int servers,
               std::atomic<std::int64_t>* raises)
        : players(count), raised(raises) {
        for (int i = 0; i < servers; ++i)
            processes.push_back(std::make_unique<ServerProcess>(database, portOf(PortSlot::FirstServer, i)));
    }

    std::vector<int> ports() const {
        std::vector<int> all;
        for (const auto& p : processes) all.push_back(p->port);
        return all;
    }
    double residentMiB(const std::string& field) const {
        double most = 0;
        for (const auto& p : processes) most = std::max(most, p->statusMiB(field));
        return most;
    }
    void settle() const {
        for (const auto& p : processes) p->settle();
    }

    /// A player id that spreads the requests of many connections over the whole store.
    std::int64_t player(int connection, std::int64_t n) const {
        return 1 + (static_cast<std::int64_t>(connection) * 7919 + n * 104729) % players;
    }
};

/// The raises of each store's players so far, by the store's URL.
std::atomic<std::int64_t>* raisesOf(const std::string& database, std::int64_t players) {
    static std::map<std::string, std::unique_ptr<std::atomic<std::int64_t>[]>> all;
    auto& raises = all[database];
    if (!raises)
        raises = std::make_unique<std::atomic<std::int64_t>[]>(static_cast<std::size_t>(players) + 1);
    return raises.get();
}

/// The servers on a store, started for the first case that asks; one set at a time, so that the
/// figures of one are not shared with another.
GameServer& gameServer(const std::string& database, std::int64_t players, int servers = 1) {
    benchFolder();
    static std::unique_ptr<GameServer> current;
    static std::string runningOn;
    const std::string key = database + "#" + std::to_string(servers);
    if (!current || runningOn != key) {
        current.reset();
        current = std::make_unique<GameServer>(database, players, servers, raisesOf(database, players));
        runningOn = key;
    }
    return *current;
}

GameServer& sqliteServer(std::int64_t players) {
    return gameServer(sqliteStore(benchFolder(), players), players);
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
        const int chosen = portOf(PortSlot::Nginx);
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

std::string leaderboardRequest(std::int64_t id) {
    return postRequest("/game/getOverallLeaderboard",
                       "{\"userId\":\"" + std::to_string(id) + "\",\"ball\":\"\"}", benchToken(id));
}

std::string profileRequest(std::int64_t id) {
    return postRequest("/game/getUserGameStatus", "{\"userId\":\"" + std::to_string(id) + "\"}",
                       benchToken(id));
}

// Writes spread over the players: connection c writes to every player p with p % connections == c
// in turn, each time raising that player's best by 1 to 1,000 points, so the scores land all over
// the boards (rarely in a top) and a move changes the counts of a few of the rank trees' lower
// levels, as a new best in play does. The raise counts from what the cases before this one sent the
// same player: a score no higher than that would change nothing and commit nothing.
std::string scoreRequest(const GameServer& g, int connection, std::int64_t n, int connections) {
    constexpr std::int64_t kMostRaise = 1000;
    const std::int64_t share = std::max<std::int64_t>(1, g.players / connections);
    const std::int64_t player = 1 + (connection + (n % share) * connections) % g.players;
    const std::int64_t step = 1 + (player * 7919 + n * 104729) % kMostRaise;
    const std::int64_t score = storedScore(player) + g.raised[player].fetch_add(step) + step;
    return postRequest("/game/storeGameScore",
                       "{\"userId\":\"" + std::to_string(player) + "\",\"score\":\"" + std::to_string(score) +
                           "\",\"ballUsed\":\"" + std::to_string(player % 11) + "\"}",
                       benchToken(player));
}

std::string healthRequest(int, std::int64_t) {
    return "GET /health HTTP/1.1\r\nHost: bench\r\n\r\n";
}

std::string gameListRequest(int c, std::int64_t n) {
    const std::int64_t player = 1 + (c * 31 + n) % 999;
    return postRequest("/game/getAllGames", "{\"userId\":\"" + std::to_string(player) + "\"}",
                       benchToken(player));
}

/// What the connections of a case send.
enum class Load { Health, GameList, Leaderboard, Profile, Write, Mixed };

MakeRequest requestsOf(Load load, const GameServer& g, int connections) {
    switch (load) {
        case Load::Health:
            return healthRequest;
        case Load::GameList:
            return gameListRequest;
        case Load::Leaderboard:
            return [&g](int c, std::int64_t n) { return leaderboardRequest(g.player(c, n)); };
        case Load::Profile:
            return [&g](int c, std::int64_t n) { return profileRequest(g.player(c, n)); };
        case Load::Write:
            return [&g, connections](int c, std::int64_t n) { return scoreRequest(g, c, n, connections); };
        case Load::Mixed:
            // Nine reads (leaderboards and profiles) to one write.
            return [&g, connections](int c, std::int64_t n) {
                if (n % 10 == 9) return scoreRequest(g, c, n / 10, connections);
                return n % 2 == 0 ? leaderboardRequest(g.player(c, n)) : profileRequest(g.player(c, n));
            };
    }
    return healthRequest;
}

void serverCase(benchmark::State& state, GameServer& g, Load load, int connections) {
    reportServer(state, connections, g, requestsOf(load, g, connections));
}

// Marks the case skipped when the yardstick program is missing.
bool skippedWithout(benchmark::State& state, int port, const char* program) {
    if (port != 0) return false;
    state.SkipWithError((std::string(program) + " is not installed").c_str());
    for (auto _ : state) {
    }
    return true;
}

void nginxStatic(benchmark::State& state, int connections) {
    if (skippedWithout(state, nginx().port, "nginx")) return;
    report(state, connections, {nginx().port},
           [](int, std::int64_t) { return std::string("GET /status HTTP/1.1\r\nHost: bench\r\n\r\n"); });
}

// ---- Redis -----------------------------------------------------------------------------------------

// The length of `replies` complete RESP replies at the front of in, or 0 while they are incomplete.
std::size_t respReplies(const std::string& in, std::size_t at, int replies, bool* error) {
    for (int r = 0; r < replies; ++r) {
        if (at >= in.size()) return 0;
        const auto line = in.find("\r\n", at);
        if (line == std::string::npos) return 0;
        const char type = in[at];
        const long long number = std::atoll(in.c_str() + at + 1);
        at = line + 2;
        if (type == '-') *error = true;
        if (type == '$' && number >= 0) {
            at += static_cast<std::size_t>(number) + 2;
            if (at > in.size()) return 0;
        } else if (type == '*' && number > 0) {
            at = respReplies(in, at, static_cast<int>(number), error);
            if (at == 0) return 0;
        }
    }
    return at;
}

CompleteAnswer respAnswer(int replies) {
    return [replies](const std::string& in, int* status, bool*) {
        bool error = false;
        const std::size_t length = respReplies(in, 0, replies, &error);
        *status = error ? 500 : 200;
        return length;
    };
}

std::string respCommand(const std::vector<std::string>& words) {
    std::string out = "*";
    out += std::to_string(words.size());
    out += "\r\n";
    for (const std::string& w : words) {
        out += '$';
        out += std::to_string(w.size());
        out += "\r\n";
        out += w;
        out += "\r\n";
    }
    return out;
}

/// redis-server from the system, without persistence, holding the board of the large store as one
/// sorted set (member: the player id, score: the stored score); port 0 when it is not installed.
struct Redis {
    std::string folder;
    pid_t pid = -1;
    int port = 0;

    Redis() {
        const char* binary = "/usr/bin/redis-server";
        if (::access(binary, X_OK) != 0) return;
        folder = benchFolder() + "/redis";
        std::filesystem::create_directories(folder);
        const int chosen = portOf(PortSlot::Redis);
        pid = ::fork();
        if (pid == 0) {
            const std::string portText = std::to_string(chosen);
            ::execl(binary, binary, "--port", portText.c_str(), "--bind", "127.0.0.1", "--save", "",
                    "--appendonly", "no", "--dir", folder.c_str(), "--logfile",
                    (folder + "/redis.log").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !fill(chosen); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Redis() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Loads the sorted set in pipelined batches; false when the server does not answer yet.
    bool fill(int chosen) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(chosen));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        const std::int64_t players = largeStorePlayers();
        int commands = 0;
        std::string out;
        for (std::int64_t first = 1; first <= players; first += 1000) {
            std::vector<std::string> words = {"ZADD", "board"};
            for (std::int64_t id = first; id < first + 1000 && id <= players; ++id) {
                words.push_back(std::to_string(storedScore(id)));
                words.push_back(std::to_string(id));
            }
            out += respCommand(words);
            ++commands;
        }
        for (std::size_t sent = 0; sent < out.size();) {
            const ssize_t w = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) break;
            sent += static_cast<std::size_t>(w);
        }
        std::string in;
        char buffer[65536];
        bool error = false;
        while (respReplies(in, 0, commands, &error) == 0) {
            const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
            if (r <= 0) break;
            in.append(buffer, static_cast<std::size_t>(r));
        }
        ::close(fd);
        port = chosen;
        return true;
    }
};

Redis& redis() {
    benchFolder();
    static Redis instance;
    return instance;
}

void redisLeaderboard(benchmark::State& state, int connections) {
    if (skippedWithout(state, redis().port, "redis-server")) return;
    const std::int64_t players = largeStorePlayers();
    report(
        state, connections, {redis().port},
        [players](int c, std::int64_t n) {
            const std::string id = std::to_string(1 + (c * 7919 + n * 104729) % players);
            return respCommand({"ZREVRANGE", "board", "0", "99", "WITHSCORES"}) +
                   respCommand({"ZREVRANK", "board", id});
        },
        respAnswer(2));
}

void redisRank(benchmark::State& state, int connections) {
    if (skippedWithout(state, redis().port, "redis-server")) return;
    const std::int64_t players = largeStorePlayers();
    report(
        state, connections, {redis().port},
        [players](int c, std::int64_t n) {
            return respCommand({"ZREVRANK", "board", std::to_string(1 + (c * 7919 + n * 104729) % players)});
        },
        respAnswer(1));
}

// ---- a bare SQLite write -----------------------------------------------------------------------

// The same row change a score write makes, straight on SQLite in WAL mode, one transaction per write,
// with the given synchronous setting: what the server's writes are held against. Each round goes
// on raising the scores where the round before it stopped: a score no higher than the stored one
// changes nothing, and its commit logs and syncs nothing.
void bareSqliteUpsert(benchmark::State& state, bool full) {
    static std::int64_t written[2] = {0, 0};
    std::int64_t& n = written[full ? 1 : 0];
    const std::string file = benchFolder() + (full ? "/bare-full.sqlite" : "/bare-normal.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 full ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                      : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, max_score INTEGER NOT NULL,"
                 " max_score_ball INTEGER NOT NULL, max_score_at INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO users (id, max_score, max_score_ball, max_score_at) VALUES (?, ?, 1, ?)"
                       " ON CONFLICT (id) DO UPDATE SET max_score = excluded.max_score,"
                       " max_score_at = excluded.max_score_at WHERE excluded.max_score > users.max_score",
                       -1, &upsert, nullptr);
    LoadResult result;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto until = start + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(secondsPerCase()));
        for (; Clock::now() < until; ++n) {
            const auto began = Clock::now();
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_int64(upsert, 1, 1 + n % 100000);
            sqlite3_bind_int64(upsert, 2, n);
            sqlite3_bind_int64(upsert, 3, n);
            if (sqlite3_step(upsert) != SQLITE_DONE) ++result.failures;
            sqlite3_reset(upsert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            result.latenciesUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - began).count());
        }
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(result.seconds);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    setCounters(state, result);
}

// Room for a thousand connections on each side of loopback.
const bool kFilesRaised = [] {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}();

// ---- PostgreSQL ----------------------------------------------------------------------------------

/// A throw-away PostgreSQL cluster on loopback, started by the benchmark and holding a store of
/// postgresPlayers(), durable as a production store is (every commit synced), with room for four
/// servers' connections; an empty URL when PostgreSQL is not installed or does not start.
struct Postgres {
    testing_pg::PostgresCluster cluster;
    std::string url;

    Postgres() {
        const std::string binaries = testing_pg::PostgresCluster::findBinaries();
        if (binaries.empty()) return;
        std::string error;
        if (!cluster.start(
                binaries, &error,
                "-c fsync=on -c synchronous_commit=on -c full_page_writes=on -c max_connections=300"
                " -c shared_buffers=256MB",
                portOf(PortSlot::Postgres))) {
            std::fprintf(stderr, "bench_server_load: %s\n", error.c_str());
            return;
        }
        fillStore(cluster.url(), postgresPlayers());
        url = overSocket() ? cluster.socketUrl() : cluster.url();
    }
};

Postgres& postgres() {
    benchFolder();
    static Postgres instance;
    return instance;
}

GameServer* postgresServers(benchmark::State& state, int servers) {
    if (skippedWithout(state, postgres().url.empty() ? 0 : 1, "PostgreSQL")) return nullptr;
    return &gameServer(postgres().url, postgresPlayers(), servers);
}

// ---- the rounds ------------------------------------------------------------------------------------

const std::vector<int>& connectionCounts() {
    static const std::vector<int> counts =
        quick() ? std::vector<int>{1, 64} : std::vector<int>{1, 8, 64, 256, 1000};
    return counts;
}

const std::vector<int>& fewConnections() {
    static const std::vector<int> counts = quick() ? std::vector<int>{1, 64} : std::vector<int>{1, 8, 64};
    return counts;
}

/// Two cases compared round by round: ours against its yardstick, on one figure.
struct Comparison {
    std::string ours;
    std::string yardstick;
    double Figures::*figure;
    const char* what;
};

std::vector<Comparison>& comparisons() {
    static std::vector<Comparison> all;
    return all;
}

using Case = std::function<void(benchmark::State&)>;

/// The name of a case with its arguments, as the summary groups it.
std::string named(const std::string& what, std::int64_t players, int connections) {
    std::string name = what;
    if (players > 0) name += "/players:" + std::to_string(players);
    return name + "/connections:" + std::to_string(connections);
}

void add(const std::string& name, int round, Case run) {
    benchmark::RegisterBenchmark((name + "/round:" + std::to_string(round)).c_str(),
                                 [name, run](benchmark::State& state) {
                                     caseName() = name;
                                     run(state);
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

Case onSqlite(std::int64_t players, Load load, int connections) {
    return [=](benchmark::State& state) { serverCase(state, sqliteServer(players), load, connections); };
}

Case onPostgres(int servers, Load load, int connections) {
    return [=](benchmark::State& state) {
        if (GameServer* g = postgresServers(state, servers)) serverCase(state, *g, load, connections);
    };
}

/// One round: each yardstick next to the cases held against it, at each connection count, so that
/// whatever the machine does meanwhile falls on both sides of a ratio alike.
void addRound(int round) {
    const std::int64_t large = largeStorePlayers();
    const std::int64_t small = smallStorePlayers();
    const bool first = round == 1;
    const auto compare = [first](const std::string& ours, const std::string& yardstick,
                                 double Figures::*figure, const char* what) {
        if (first) comparisons().push_back({ours, yardstick, figure, what});
    };
    for (const int c : connectionCounts()) {
        const std::string nginx = named("NginxStatic", 0, c);
        add(nginx, round, [c](benchmark::State& state) { nginxStatic(state, c); });
        for (const auto& [what, load] : {std::pair{"Health", Load::Health},
                                         {"GameList", Load::GameList},
                                         {"Leaderboard", Load::Leaderboard},
                                         {"Profile", Load::Profile}}) {
            const std::string ours =
                named(what, load == Load::Health || load == Load::GameList ? 0 : large, c);
            add(ours, round, onSqlite(large, load, c));
            compare(ours, nginx, &Figures::rps, "rps");
            compare(ours, nginx, &Figures::p99, "p99");
        }
        const std::string redisBoard = named("RedisLeaderboard", 0, c);
        const std::string redisRankName = named("RedisRank", 0, c);
        add(redisBoard, round, [c](benchmark::State& state) { redisLeaderboard(state, c); });
        add(redisRankName, round, [c](benchmark::State& state) { redisRank(state, c); });
        compare(named("Leaderboard", large, c), redisBoard, &Figures::p50, "p50");
        compare(named("Profile", large, c), redisRankName, &Figures::p50, "p50");
    }
    // The same reads on a smaller SQLite store and on PostgreSQL.
    if (small != large)
        for (const int c : fewConnections())
            for (const auto& [what, load] :
                 {std::pair{"Leaderboard", Load::Leaderboard}, {"Profile", Load::Profile}}) {
                add(named(what, small, c), round, onSqlite(small, load, c));
                compare(named(what, large, c), named(what, small, c), &Figures::rps, "rps");
            }
    for (const int c : fewConnections())
        for (const auto& [what, load] :
             {std::pair{"Leaderboard", Load::Leaderboard}, {"Profile", Load::Profile}}) {
            const std::string ours = named(std::string("Postgres") + what, postgresPlayers(), c);
            add(ours, round, onPostgres(1, load, c));
            compare(ours, named(load == Load::Leaderboard ? "RedisLeaderboard" : "RedisRank", 0, c),
                    &Figures::p50, "p50");
            compare(ours, named(what, small, c), &Figures::p50, "p50");
        }
    // Writes against the bare upsert, which is taken before and after them.
    add("BareSqliteUpsert/full:1/connections:1", round,
        [](benchmark::State& state) { bareSqliteUpsert(state, true); });
    for (const int c : connectionCounts()) {
        add(named("WriteScore", large, c), round, onSqlite(large, Load::Write, c));
        compare(named("WriteScore", large, c), "BareSqliteUpsert/full:1/connections:1", &Figures::rps, "rps");
    }
    add("BareSqliteUpsert/full:0/connections:1", round,
        [](benchmark::State& state) { bareSqliteUpsert(state, false); });
    for (const int c : fewConnections())
        add(named("Mixed", large, c), round, onSqlite(large, Load::Mixed, c));
    // Scale-out: the same mix over one, two and four servers on one PostgreSQL.
    constexpr int kScaleConnections = 64;
    for (const int servers : quick() ? std::vector<int>{1, 2} : std::vector<int>{1, 2, kMostServers}) {
        const std::string name = "PostgresMixed/servers:" + std::to_string(servers) +
                                 "/connections:" + std::to_string(kScaleConnections);
        add(name, round, onPostgres(servers, Load::Mixed, kScaleConnections));
        if (servers > 1)
            compare(name, "PostgresMixed/servers:1/connections:" + std::to_string(kScaleConnections),
                    &Figures::rps, "rps");
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

std::string spread(const std::vector<double>& values) {
    if (values.empty()) return "-";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3g-%.3g", *low, *high);
    return text;
}

std::vector<double> each(const std::vector<Figures>& rounds, double Figures::*figure) {
    std::vector<double> values;
    for (const Figures& f : rounds) values.push_back(f.*figure);
    return values;
}

/// The medians of every case over its rounds, with their spread (lowest-highest), then every
/// comparison's ratio, taken within each round.
void printSummary() {
    std::printf("\n| case | rounds | rps | spread | p50 us | p99 us | spread | p99.9 us | server MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [name, rounds] : measured()) {
        const auto rps = each(rounds, &Figures::rps);
        const auto p99 = each(rounds, &Figures::p99);
        std::printf("| %s | %zu | %.0f | %s | %.0f | %.0f | %s | %.0f | %.0f |\n", name.c_str(),
                    rounds.size(), median(rps), spread(rps).c_str(), median(each(rounds, &Figures::p50)),
                    median(p99), spread(p99).c_str(), median(each(rounds, &Figures::p999)),
                    median(each(rounds, &Figures::residentMiB)));
    }
    std::printf("\n| ours | yardstick | figure | ours | yardstick | ratio | spread |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Comparison& c : comparisons()) {
        const auto ours = measured().find(c.ours);
        const auto yardstick = measured().find(c.yardstick);
        if (ours == measured().end() || yardstick == measured().end()) continue;
        std::vector<double> ratios;
        const std::size_t n = std::min(ours->second.size(), yardstick->second.size());
        for (std::size_t i = 0; i < n; ++i)
            if (yardstick->second[i].*c.figure > 0)
                ratios.push_back(ours->second[i].*c.figure / (yardstick->second[i].*c.figure));
        std::printf("| %s | %s | %s | %.0f | %.0f | %.2f | %s |\n", c.ours.c_str(), c.yardstick.c_str(),
                    c.what, median(each(ours->second, c.figure)), median(each(yardstick->second, c.figure)),
                    median(ratios), spread(ratios).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int round = 1; round <= rounds(); ++round) addRound(round);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    std::fflush(stdout);
    return 0;
}

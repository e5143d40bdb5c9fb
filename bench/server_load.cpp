// What an operator needs to know of the game server under load, over loopback HTTP on this machine:
// requests per second and latency percentiles for reads (the overall leaderboard, the profile, the
// game list, /health), writes (best scores spread over many players) and a mix, with 1, 8, 64, 200
// and 1,000 keep-alive connections, on a store of 1,000,000 players (and 100,000, to show the cost
// does not grow with the players). The store is built by the benchmark itself, through the store's
// own interface, and kept for the run. Beside them, as yardsticks on the same machine: nginx
// answering a fixed body, Redis answering ZREVRANGE 0 99 + ZREVRANK (a leaderboard) and ZREVRANK (a
// profile's rank) over a sorted set of as many players, and a bare SQLite upsert of a player's row
// with the server's durability (synchronous=FULL) and with synchronous=NORMAL, the cost of FULL.
// nginx and Redis run only when installed; the benchmark starts and stops them.
//
//   bench_server_load [--benchmark_filter=...]
//   TUMBLIX_BENCH_SECONDS=N (default 3) per case; TUMBLIX_BENCH_IO_THREADS=N the server's event loops
//   TUMBLIX_BENCH_WORKERS=N the server's worker threads (default: the server's own default)
//   TUMBLIX_BENCH_POLL_US=N how long the server's idle event loops look for work before sleeping
//                           (default: the server's own, 30)
//   TUMBLIX_BENCH_RATE=N    constant-rate mode: N requests a second over all connections, each
//                           latency counted from when its request was due, not when it was sent (so a
//                           stall counts for every request it held back: coordinated omission)
//   TUMBLIX_BENCH_PLAYERS=N the large store's players (default 1,000,000)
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
// more than half a millisecond to answer. Between cases the game server is let finish what the last
// case left under way, so that no case pays for the one before it.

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

#include "server/database.h"
#include "server/server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kAnswerWait = std::chrono::seconds(5);
constexpr auto kFirstAnswerBudget = std::chrono::milliseconds(100);

std::int64_t largeStorePlayers() {
    const char* text = std::getenv("TUMBLIX_BENCH_PLAYERS");
    const long long value = text != nullptr ? std::atoll(text) : 0;
    return value > 0 ? value : 1'000'000;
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
void driveLinks(int port, std::vector<Link>& links, const MakeRequest& make, const CompleteAnswer& complete,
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
            link.fd = openLink(port);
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
        link.fd = openLink(port);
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

LoadResult drive(int port, int connections, const MakeRequest& make, const CompleteAnswer& complete) {
    const int threads = std::min(connections, driverThreads());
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
    const double rate = constantRate();
    const Clock::duration interval =
        rate > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(connections / rate))
            : Clock::duration::zero();
    std::vector<std::thread> drivers;
    for (int t = 0; t < threads; ++t)
        drivers.emplace_back(driveLinks, port, std::ref(groups[static_cast<std::size_t>(t)]), std::cref(make),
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

void setCounters(benchmark::State& state, LoadResult& result) {
    state.counters["rps"] = static_cast<double>(result.latenciesUs.size()) / result.seconds;
    state.counters["p50_us"] = percentile(result.latenciesUs, 0.50);
    state.counters["p99_us"] = percentile(result.latenciesUs, 0.99);
    state.counters["p999_us"] = percentile(result.latenciesUs, 0.999);
    state.counters["first_max_ms"] = result.firstMaxMs;
    state.counters["late_first"] = static_cast<double>(result.lateFirst);
    state.counters["connect_max_ms"] = result.connectMaxMs;
    state.counters["failures"] = static_cast<double>(result.failures);
    state.counters["starved"] = static_cast<double>(result.starved);
}

/// Drives the load with the connections given by the benchmark argument of that index.
void report(benchmark::State& state, int connectionArg, int port, const MakeRequest& make,
            const CompleteAnswer& complete = completeAnswer) {
    const int connections = static_cast<int>(state.range(connectionArg));
    LoadResult result;
    for (auto _ : state) {
        result = drive(port, connections, make, complete);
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

/// report() for the game server, which is then let finish what the case left under way. Beside the
/// client's latencies go the server's own. Only the client's include the time a request waits
/// before the server reads it (its loop busy with other connections, or waiting for a processor).
template <typename Server>
void reportServer(benchmark::State& state, int connectionArg, const Server& g, const MakeRequest& make) {
    const ServerTimes before = serverTimes(g.server->port());
    report(state, connectionArg, g.server->port(), make);
    g.settle();
    const ServerTimes after = serverTimes(g.server->port());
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

/// A SQLite store of players built in bulk through the store's interface (a few thousand rows a
/// statement, one transaction), every fifth a Facebook player, scores spread widely with ties, and
/// some games between the first thousand players for the game list; then the ranks counted.
std::string buildStore(const std::string& folder, std::int64_t players) {
    const std::string file = folder + "/players-" + std::to_string(players) + ".sqlite";
    if (std::filesystem::exists(file)) return file;
    const auto started = Clock::now();
    auto db = server::openDatabase("sqlite:" + file, 1);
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
    return file;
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

struct GameServer {
    std::int64_t players = 0;
    std::unique_ptr<server::Server> server;
    /// How far the benchmark's writes have raised each player's stored best so far (by id).
    std::unique_ptr<std::atomic<std::int64_t>[]> raised;

    explicit GameServer(std::int64_t count)
        : players(count), raised(std::make_unique<std::atomic<std::int64_t>[]>(count + 1)) {
        server::ServerOptions options;
        options.database = "sqlite:" + buildStore(benchFolder(), count);
        // The load's results carry no replays: this measures the store and the loops.
        options.acceptUnverified = true;
        // The server as it ships: more workers than cores only lengthen the tail (a worker holding a
        // store lock loses its core to another that then waits for it).
        if (const char* workers = std::getenv("TUMBLIX_BENCH_WORKERS")) options.threads = std::atoi(workers);
        if (const char* loops = std::getenv("TUMBLIX_BENCH_IO_THREADS")) options.ioThreads = std::atoi(loops);
        if (const char* poll = std::getenv("TUMBLIX_BENCH_POLL_US"))
            options.pollBeforeSleeping = std::chrono::microseconds(std::atoi(poll));
        server = std::make_unique<server::Server>(options);
        std::string error;
        if (!server->start(&error)) {
            std::fprintf(stderr, "bench_server_load: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~GameServer() { server->stop(); }

    /// Waits until the server has no store work running or queued (twice in a row, a few
    /// milliseconds apart), such as the answers to the connections a case has just closed.
    void settle() const {
        httplib::Client probe("127.0.0.1", server->port());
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

    /// A player id that spreads the requests of many connections over the whole store.
    std::int64_t player(int connection, std::int64_t n) const {
        return 1 + (static_cast<std::int64_t>(connection) * 7919 + n * 104729) % players;
    }
};

GameServer& gameServer(std::int64_t players) {
    benchFolder();
    static std::map<std::int64_t, std::unique_ptr<GameServer>> servers;
    if (servers.count(players) == 0) {
        servers.clear();  // one server at a time, so the figures of one are not shared with another
        servers[players] = std::make_unique<GameServer>(players);
    }
    return *servers[players];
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

std::int64_t playersArg(const benchmark::State& state) {
    return state.range(0) == 0 ? largeStorePlayers() : state.range(0);
}

void BM_Health(benchmark::State& state) {
    GameServer& g = gameServer(largeStorePlayers());
    reportServer(state, 0, g, [](int, std::int64_t) {
        return std::string("GET /health HTTP/1.1\r\nHost: bench\r\n\r\n");
    });
}

void BM_Leaderboard(benchmark::State& state) {
    GameServer& g = gameServer(playersArg(state));
    reportServer(state, 1, g, [&g](int c, std::int64_t n) { return leaderboardRequest(g.player(c, n)); });
}

void BM_Profile(benchmark::State& state) {
    GameServer& g = gameServer(playersArg(state));
    reportServer(state, 1, g, [&g](int c, std::int64_t n) { return profileRequest(g.player(c, n)); });
}

void BM_GameList(benchmark::State& state) {
    GameServer& g = gameServer(largeStorePlayers());
    reportServer(state, 0, g, [](int c, std::int64_t n) {
        const std::int64_t player = 1 + (c * 31 + n) % 999;
        return postRequest("/game/getAllGames", "{\"userId\":\"" + std::to_string(player) + "\"}",
                           benchToken(player));
    });
}

void BM_WriteScore(benchmark::State& state) {
    GameServer& g = gameServer(largeStorePlayers());
    const int connections = static_cast<int>(state.range(1));
    reportServer(state, 1, g,
                 [&g, connections](int c, std::int64_t n) { return scoreRequest(g, c, n, connections); });
}

// Nine reads (leaderboards and profiles) to one write.
void BM_Mixed(benchmark::State& state) {
    GameServer& g = gameServer(largeStorePlayers());
    const int connections = static_cast<int>(state.range(1));
    reportServer(state, 1, g, [&g, connections](int c, std::int64_t n) {
        if (n % 10 == 9) return scoreRequest(g, c, n / 10, connections);
        return n % 2 == 0 ? leaderboardRequest(g.player(c, n)) : profileRequest(g.player(c, n));
    });
}

// Marks the case skipped when the yardstick program is missing.
bool skippedWithout(benchmark::State& state, int port, const char* program) {
    if (port != 0) return false;
    state.SkipWithError((std::string(program) + " is not installed").c_str());
    for (auto _ : state) {
    }
    return true;
}

void BM_NginxStatic(benchmark::State& state) {
    if (skippedWithout(state, nginx().port, "nginx")) return;
    report(state, 0, nginx().port,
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
        const int chosen = freePort();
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

void BM_RedisLeaderboard(benchmark::State& state) {
    if (skippedWithout(state, redis().port, "redis-server")) return;
    const std::int64_t players = largeStorePlayers();
    report(
        state, 0, redis().port,
        [players](int c, std::int64_t n) {
            const std::string id = std::to_string(1 + (c * 7919 + n * 104729) % players);
            return respCommand({"ZREVRANGE", "board", "0", "99", "WITHSCORES"}) +
                   respCommand({"ZREVRANK", "board", id});
        },
        respAnswer(2));
}

void BM_RedisRank(benchmark::State& state) {
    if (skippedWithout(state, redis().port, "redis-server")) return;
    const std::int64_t players = largeStorePlayers();
    report(
        state, 0, redis().port,
        [players](int c, std::int64_t n) {
            return respCommand({"ZREVRANK", "board", std::to_string(1 + (c * 7919 + n * 104729) % players)});
        },
        respAnswer(1));
}

// ---- a bare SQLite write -----------------------------------------------------------------------

// The same row change a score write makes, straight on SQLite in WAL mode, one transaction per write,
// with the given synchronous setting: what the server's writes are held against.
void BM_BareSqliteUpsert(benchmark::State& state) {
    const bool full = state.range(0) == 1;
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
        for (std::int64_t n = 0; Clock::now() < until; ++n) {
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

constexpr int kLarge = 0;  // the large store (TUMBLIX_BENCH_PLAYERS)

void settings(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void connectionCounts(benchmark::internal::Benchmark* b) {
    for (const int n : {1, 8, 64, 200, 1000}) b->Arg(n);
    b->ArgName("connections");
    settings(b);
}

// Large store first at every connection count, then the small one at 1 and 64 (the cost per request
// must not grow with the players).
void storeSizes(benchmark::internal::Benchmark* b) {
    for (const int n : {1, 8, 64, 200, 1000}) b->Args({kLarge, n});
    for (const int n : {1, 64}) b->Args({100000, n});
    b->ArgNames({"players", "connections"});
    settings(b);
}

void largeStore(benchmark::internal::Benchmark* b) {
    for (const int n : {1, 8, 64, 200, 1000}) b->Args({kLarge, n});
    b->ArgNames({"players", "connections"});
    settings(b);
}

BENCHMARK(BM_NginxStatic)->Apply(connectionCounts);
BENCHMARK(BM_RedisLeaderboard)->Apply(connectionCounts);
BENCHMARK(BM_RedisRank)->Apply(connectionCounts);
BENCHMARK(BM_BareSqliteUpsert)->Arg(1)->Arg(0)->ArgName("full")->Apply(settings);
BENCHMARK(BM_Health)->Apply(connectionCounts);
BENCHMARK(BM_GameList)->Apply(connectionCounts);
BENCHMARK(BM_Leaderboard)->Apply(storeSizes);
BENCHMARK(BM_Profile)->Apply(storeSizes);
BENCHMARK(BM_WriteScore)->Apply(largeStore);
BENCHMARK(BM_Mixed)->Apply(largeStore);

}  // namespace

#pragma once
// The reference game server: the protocol service over HTTP, on loopback by default.
//
//   server::Server server({.database = "sqlite:/tmp/game.sqlite"});   // port 0: any free port
//   if (!server.start(&error)) ...;
//   ... http://127.0.0.1:<server.port()> ...
//   server.stop();
//
// Besides the protocol paths (POST only) it answers, for operators and probes, GET /health (the
// process is alive), GET /ready (the store answers; 503 when it does not), GET /metrics (Prometheus
// text), and GET /{id}/picture?type=normal&height=H&width=W with a generated profile picture.
//
// Connections are served by a few event-loop threads, one for each processor, so an idle or slow
// client costs memory, not a thread; each connection stays on one loop. Reads of a SQLite store run
// on the loop itself. Other store work runs there when the loop serves only a few connections and
// another loop stays free of store work; otherwise it goes to a pool of worker threads. A thread of
// its own accepts new connections and hands them to loops not running store work. Every request must arrive
// whole within requestTimeout, however slowly its bytes trickle in, and within the size limits below.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/service.h"

#include "server/database.h"

namespace server {

/// How the access log writes its one line per request.
enum class LogFormat { None, Text, Json };

struct ServerOptions {
    std::string host = "127.0.0.1";
    /// 0 binds any free port; port() tells which.
    int port = 0;
    /// "sqlite:FILE" or "postgresql://...". The folder of a sqlite: file is created when missing.
    std::string database;
    /// Worker threads running the requests' store work that may wait (writes, reads over the
    /// network) and pictures; requests beyond them queue. 0 picks one for each processor the server
    /// may run on, up to 16.
    int threads = 0;
    /// Store connections shared by the loops and workers. 0 opens what may run at once: on SQLite
    /// one for each event loop (reads run there) and two more (the one commit writing at a time, and
    /// a probe's); on PostgreSQL one for each worker and each event loop.
    int storeConnections = 0;
    /// Larger request bodies, however they are framed, are refused with HTTP 413.
    std::size_t bodyLimit = 64 * 1024;
    /// Seed of the random-opponent choice; random when 0.
    std::uint64_t seed = 0;
    /// Seconds since the epoch for the service and the token cache; the system clock when unset.
    std::function<std::int64_t()> clock{};
    /// How Facebook logins are checked. A Graph verifier is made at start when facebookGraph has an
    /// app token (and facebook.verifier is unset); with neither, Facebook logins are refused unless
    /// facebook.trusted.
    FacebookLogins facebook{};
    GraphVerifierOptions facebookGraph{};
    /// New guest accounts per client address.
    SignupLimit signups{};
    /// Addresses of proxies whose X-Forwarded-For names the client; any other sender's is ignored.
    std::vector<std::string> trustedProxies{};
    /// One line on standard error for each answer with an HTTP status of 400 or more (when there is
    /// no access log, which has them all).
    bool logFailures = false;

    /// The access log: one line per answered request, handed to logSink (standard output when unset).
    LogFormat accessLog = LogFormat::None;
    std::function<void(std::string_view line)> logSink{};
    /// Event-loop threads; 0 picks one for each processor the server may run on, up to 16. A loop
    /// runs the reads of a SQLite store itself; other store work it runs while it serves few
    /// connections and another loop stays free, and hands to a worker otherwise.
    int ioThreads = 0;
    /// How long an event loop that has run out of work keeps looking for more before it sleeps,
    /// giving its processor to any other thread that wants it meanwhile; 0 sleeps at once. A
    /// sleeping thread takes tens of microseconds to wake, and a keep-alive client's next request
    /// often comes sooner: one or eight busy connections were answered 1.2 to 1.8 times as fast.
    /// At most half the processors' worth of loops look at once (none on a single processor), so
    /// that threads with work still find processors when every loop is busy.
    std::chrono::microseconds pollBeforeSleeping{30};
    /// Open connections beyond this are answered 503 and closed at once. Lowered at start to what
    /// the process's descriptor limit leaves room for (maxConnections() tells the cap in force).
    int maxConnections = 10000;
    /// Limits of the request line (414 beyond it), of all header bytes and of the number of header
    /// fields (431 beyond either).
    std::size_t requestLineLimit = 8 * 1024;
    std::size_t headerLimit = 32 * 1024;
    std::size_t headerCountLimit = 100;
    /// The whole request, from its first byte to its last, must arrive within this (else 408).
    std::chrono::milliseconds requestTimeout{10000};
    /// A keep-alive connection with no request under way is closed after this.
    std::chrono::milliseconds idleTimeout{30000};
    /// The memory a SQLite store's page caches hold together, in MiB, however many connections
    /// are open; what they do not hold is read from the kernel's cache of the file.
    std::int64_t storeCacheMiB = kDefaultCacheMiB;

    /// The verifier program best scores and race results are played again in (it is run with
    /// "--verify"); empty: none, and a result is believed only with acceptUnverified.
    std::string verifier{};
    /// Verifier processes kept ready; 0 picks half the processors, at least 1.
    int verifiers = 0;
    /// The most frames a verified run may last.
    std::uint64_t verifyFrames = 54000;
    /// Believe a best score or race result sent without a replay, as sent.
    bool acceptUnverified = false;
};

class Server {
public:
    explicit Server(ServerOptions options);
    /// Stops the server if it is running.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Binds the socket, then opens and migrates the store and starts answering on threads of its own.
    /// Returns false with a one-line reason when any step fails; nothing is left running then, and a
    /// socket that cannot be bound leaves no store file behind.
    bool start(std::string* error = nullptr);
    /// Finishes the requests under way, then closes the socket and the store. Idempotent.
    void stop();
    /// The bound port (after a successful start).
    int port() const;
    /// "http://HOST:PORT".
    std::string url() const;
    /// A description of the store, safe to log.
    std::string storeDescription() const;
    /// Grants lives to a player (an operator tool); false when there is no such player.
    bool grantLives(std::int64_t userId, std::int64_t lives);
    /// The connection cap in force (after a successful start).
    int maxConnections() const;
    /// How Facebook logins are checked: "graph", "development", "trusted" or "refused".
    std::string facebookLoginCheck() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server

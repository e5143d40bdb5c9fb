#pragma once
// The reference game server: the protocol service over HTTP, on loopback by default.
//
//   server::Server server({.database = "sqlite:/tmp/game.sqlite"});   // port 0: any free port
//   if (!server.start(&error)) ...;
//   ... http://127.0.0.1:<server.port()> ...
//   server.stop();
//
// Besides the protocol paths (POST only) it answers GET /health for probes and
// GET /{id}/picture?type=normal&height=H&width=W with a generated profile picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    /// 0 binds any free port; port() tells which.
    int port = 0;
    /// "sqlite:FILE" or "postgresql://...".
    std::string database;
    /// HTTP worker threads. Each open connection holds one for as long as it is kept alive, so this
    /// bounds the clients served at once; further connections wait for a free worker.
    int threads = 64;
    /// Store connections shared by the workers.
    int storeConnections = 8;
    /// Larger request bodies are refused with HTTP 413.
    std::size_t bodyLimit = 64 * 1024;
    /// Seed of the random-opponent choice; random when 0.
    std::uint64_t seed = 0;
    /// One line on standard error for each answer with an HTTP status of 400 or more.
    bool logFailures = false;
};

class Server {
public:
    explicit Server(ServerOptions options);
    /// Stops the server if it is running.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Opens and migrates the store, binds the socket and starts answering on a thread of its own.
    /// Returns false with a one-line reason when any step fails; nothing is left running then.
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server

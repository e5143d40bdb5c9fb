// Feeds arbitrary requests to the game server: its HTTP framing over a real loopback connection, and
// the JSON body of every protocol route straight to the service.
//
// Input layout: byte 0 picks the way in. Even: the rest is sent as it is over a new connection to a
// server running in this process, which is then shut for writing, and whatever the server answers
// is read until it closes. Odd: byte 1 picks the route (Service::paths() order) and the rest is the
// body, handed to the service as the seeded player's request (with that player's login token, so
// the handlers run past the sender check). Each way has a store of its own, an SQLite file in a
// scratch folder, so requests meet the players, races and scores earlier inputs made. An input the
// server neither answers nor closes within a few seconds stops the run as a hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/database.h"
#include "server/server.h"
#include "server/service.h"

namespace {

/// How long one input's answer may take to come back before the input counts as hung (within
/// libFuzzer's own -timeout, which the run script sets to 10 s).
constexpr int kAnswerMilliseconds = 8000;

/// The scratch folder: in shared memory where there is one, so that the store's syncs cost nothing
/// and a busy disk cannot pass for a hung server.
std::filesystem::path scratchFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    return base / ("tumblix-server-fuzz-" + std::to_string(::getpid()));
}

struct Target {
    std::filesystem::path folder;
    std::unique_ptr<server::Server> http;
    std::unique_ptr<server::Database> store;
    std::unique_ptr<server::Service> service;
    std::vector<std::string> paths;
    std::string token;
    mutable std::uint32_t nextSource = 0;

    Target() {
        folder = scratchFolder();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // A store each: the server's pool and the service's would otherwise wait on each other's
        // locks, and a wait passes for a hang.
        const std::string url = "sqlite:" + (folder / "server.sqlite").string();
        // Facebook logins taken as presented and sign-ups unlimited: the fuzzer reaches every
        // handler rather than meeting the same refusal ever after.
        server::ServerOptions options;
        options.database = url;
        options.threads = 2;
        options.ioThreads = 1;
        options.seed = 1;
        options.facebook.trusted = true;
        options.signups.perMinute = 0;
        options.requestTimeout = std::chrono::milliseconds(1000);
        http = std::make_unique<server::Server>(options);
        std::string error;
        if (!http->start(&error)) {
            std::fprintf(stderr, "fuzz: the server does not start: %s\n", error.c_str());
            std::abort();
        }
        store = server::openDatabase("sqlite:" + (folder / "service.sqlite").string(), 1);
        server::migrateSchema(*store);
        service = std::make_unique<server::Service>(
            *store,
            server::ServiceOptions{.seed = 2, .facebook = {.trusted = true}, .signups = {.perMinute = 0}});
        paths = server::Service::paths();
        server::Request guest;
        guest.members = {{"username", "Fuzz"}, {"uniqueID", "fuzz-device"}};
        const server::Reply reply = service->handle("/user/guestLogin", guest);
        if (const server::Json* t = reply.body.find("loginToken")) token = t->text();
    }
    ~Target() {
        service.reset();
        store.reset();
        http.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    /// What GET /metrics answers on a new connection within a few seconds (for a hang's report).
    std::string metricsNow() const {
        const int fd = connectToServer();
        const std::string probe = "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ::send(fd, probe.data(), probe.size(), MSG_NOSIGNAL);
        std::string answer;
        char chunk[4096];
        while (readable(fd, 3000)) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            answer.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return answer.empty() ? "(no answer)" : answer;
    }

    // libFuzzer's timer signal interrupts system calls: a connect so interrupted goes on by itself.
    static bool connectedAfterSignal(int fd) {
        if (errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        while (::poll(&p, 1, kAnswerMilliseconds) < 0 && errno == EINTR) {
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        errno = error;
        return error == 0;
    }

    /// poll() for one descriptor, resumed when a signal interrupts it; false at the deadline.
    static bool readable(int fd, int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
            if (ready == 1) return true;
            if (ready == 0 || errno != EINTR) return false;
        }
    }

    // Each connection comes from the next address of 127.2.0.0/16: the tens of thousands of
    // connections a minute of fuzzing makes would use up one address's local ports.
    int connectToServer() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | (2u << 16) | (nextSource++ & 0xffffu));
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(http->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            !connectedAfterSignal(fd)) {
            std::fprintf(stderr, "fuzz: the server stopped taking connections: %s\n", std::strerror(errno));
            std::abort();
        }
        return fd;
    }

    void sendRaw(const std::uint8_t* data, std::size_t size) const {
        const int fd = connectToServer();
        for (std::size_t sent = 0; sent < size;) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the server may refuse and close before reading it all
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        // Every input ends with an answer or a close; a server that keeps silent has hung.
        char chunk[16384];
        for (;;) {
            if (!readable(fd, kAnswerMilliseconds)) {
                tcp_info info{};
                socklen_t length = sizeof info;
                ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length);
                std::fprintf(stderr,
                             "fuzz: no answer and no close within %d ms (TCP state %d, %zu bytes sent)\n",
                             kAnswerMilliseconds, info.tcpi_state, size);
                std::fprintf(stderr, "fuzz: the server's metrics now:\n%s\n", metricsNow().c_str());
                std::abort();
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
        ::close(fd);
    }

    void handle(std::uint8_t route, const std::uint8_t* data, std::size_t size) const {
        std::string error;
        auto request = server::Request::parse({reinterpret_cast<const char*>(data), size}, &error);
        if (!request) return;
        request->loginToken = token;
        request->clientAddress = "127.0.0.1";
        request->fromLoopback = true;
        const server::Reply reply = service->handle(paths[route % paths.size()], *request);
        if (reply.httpStatus == 500) {
            std::fprintf(stderr, "fuzz: a request failed in the store: %s\n", reply.body.dump().c_str());
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Target target;
    if (size == 0) return 0;
    if ((data[0] & 1) == 0) {
        target.sendRaw(data + 1, size - 1);
    } else if (size >= 2) {
        target.handle(data[1], data + 2, size - 2);
    }
    return 0;
}

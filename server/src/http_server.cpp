// HTTP front of the service: Boost.Beast's parser over Asio. A few event loops, one for each
// processor, each a thread with a context of its own, read and write the connections; a connection
// stays on the loop it was given, so nothing it does needs a lock or a hop to another thread. A read
// of a SQLite store runs on its loop, always: it waits for no lock and takes tens of microseconds,
// less than handing it to a worker and back, and a worker running it would be one more thread
// wanting the processors the loops already fill. Other store work runs on its loop when the loop
// serves only a few connections (none waits long behind it) and another loop stays free of store
// work; otherwise it runs on the worker pool and its answer comes back to the loop to be written.
// Requests on one connection are read, answered and written one after another, so pipelined
// requests are answered in order.
//
// A thread of its own takes new connections, so that no store work ever holds up a newcomer: it
// accepts everything that has arrived each time the listening socket is readable, and hands each
// connection to the next loop not running store work.
//
// A request that writes runs on its loop only when the loop serves no other connection: it waits for
// the commit's sync of the log, a fraction of a millisecond to several, in which the loop's other
// connections would wait for it too. Elsewhere it runs on the worker pool.
//
// Every answer, failures included, is one JSON object (but /metrics and the pictures); transport
// faults carry an HTTP 4xx status as well. A connection that sent a fault is answered, its sending
// side shut, and what the client still sends is read and dropped for a moment, so that the client
// gets the answer rather than a reset.

#include "server/server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "access_log.h"
#include "metrics.h"
#include "server/avatar.h"
#include "server/command_line.h"
#include "server/database.h"
#include "server/service.h"
#include "verifier_pool.h"

namespace server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr int kDefaultPictureSize = 210;
/// What a client may still send after a fault before the connection is closed anyway.
constexpr std::size_t kDrainBytes = 1 << 20;
constexpr auto kDrainTime = std::chrono::seconds(2);
/// How long stop() lets requests under way finish.
constexpr auto kStopGrace = std::chrono::seconds(10);
constexpr std::size_t kReadChunk = 16 * 1024;
/// A loop serving no more connections than this runs their store work itself (when another loop
/// stays free): a hand-over to the pool and back costs two thread wake-ups, more than the
/// connections sharing the loop lose by waiting their turn. A loop serving more hands it over, so
/// that its connections are answered side by side and one slow request holds up few others.
constexpr int kConnectionsRunningInline = 16;
/// What a request line holds besides its target: the longest method, two spaces, the version and
/// the line's end.
constexpr std::size_t kLineBesideTarget = 32;
/// The most event loops, and the most workers, chosen by default.
constexpr int kMostThreads = 16;

/// The processors this process may run on.
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

/// How many event loops may be looking for work at once instead of sleeping (the server allows
/// half the processors). A looking loop gives its processor to any thread that wants it, but only
/// between looks; with every loop of a busy server looking, threads with work waited for
/// processors, and the slowest answers took longer. A loop that finds the places taken sleeps at
/// once.
class Lookouts {
public:
    explicit Lookouts(int most) : most_(most) {}
    bool take() {
        if (taken_.fetch_add(1, std::memory_order_relaxed) < most_) return true;
        give();
        return false;
    }
    void give() { taken_.fetch_sub(1, std::memory_order_relaxed); }

private:
    const int most_;
    std::atomic<int> taken_{0};
};

/// Runs an event loop until it is stopped. Once the loop has nothing to do it may keep looking for
/// new events for a moment (yielding its processor between looks) before it sleeps in the kernel:
/// on a loop serving busy keep-alive connections the next request mostly arrives within that
/// moment, and finding it there spares the request the thread's wake-up.
void runLoop(asio::io_context& io, std::chrono::microseconds pollBeforeSleeping, Lookouts& lookouts) {
    if (pollBeforeSleeping <= std::chrono::microseconds::zero()) {
        io.run();
        return;
    }
    while (io.run_one() > 0) {
        if (!lookouts.take()) continue;
        auto until = Clock::now() + pollBeforeSleeping;
        while (Clock::now() < until) {
            if (io.poll() > 0) {
                until = Clock::now() + pollBeforeSleeping;
            } else {
                sched_yield();
            }
        }
        lookouts.give();
    }
}

/// A request that arrived whole, as the router sees it.
struct Incoming {
    http::verb method = http::verb::unknown;
    std::string path;
    std::string query;
    std::string body;
    /// The Authorization header; `authorizations` counts how many the request carried.
    std::string authorization;
    std::size_t authorizations = 0;
    /// Who sent it, as the sign-up limit counts clients, and whether the connection is local.
    std::string clientAddress;
    bool fromLoopback = false;
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = kJsonType;
    std::vector<std::pair<http::field, std::string>> headers;
};

/// Writes the status line and the header of an answer whose body has the given length.
void writeHead(std::string& out, const Answer& answer, bool keepAlive, std::size_t length) {
    out.clear();
    out.append("HTTP/1.1 ").append(std::to_string(answer.status)).append(" ");
    const auto reason = http::obsolete_reason(static_cast<http::status>(answer.status));
    out.append(reason.data(), reason.size());
    const auto field = [&out](std::string_view name, std::string_view value) {
        out.append("\r\n").append(name).append(": ").append(value);
    };
    field("Content-Type", answer.contentType);
    for (const auto& [name, value] : answer.headers) {
        const auto text = http::to_string(name);
        field(std::string_view(text.data(), text.size()), value);
    }
    if (!keepAlive) field("Connection", "close");
    field("Content-Length", std::to_string(length));
    out.append("\r\n\r\n");
}

// The body of the answer to a connection beyond the limit, made once by the JSON writer.
const std::string& busyBody() {
    static const std::string body =
        Json::object().set("status", 0).set("msg", "The server is busy, please try again later").dump();
    return body;
}

// The whole answer to a connection beyond the limit, made once: it goes straight to the socket,
// without a session, and its length is counted from the body.
const std::string& busyAnswer() {
    static const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: " + std::string(kJsonType) +
        "\r\nContent-Length: " + std::to_string(busyBody().size()) + "\r\nConnection: close\r\n\r\n" +
        busyBody();
    return answer;
}

Answer json(int status, const Json& body) {
    return Answer{status, body.dump(), kJsonType, {}};
}

Answer failure(int status, const std::string& message) {
    return json(status, Json::object().set("status", 0).set("msg", message));
}

Answer wrongMethod(const char* allowed) {
    Answer answer = failure(405, std::string("Requests are sent with ") + allowed);
    answer.headers.emplace_back(http::field::allow, allowed);
    return answer;
}

int sizeParam(std::string_view query, std::string_view name) {
    for (std::size_t at = 0; at <= query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string_view pair = query.substr(at, end - at);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            const std::string_view value = pair.substr(name.size() + 1);
            if (value.empty() || value.size() > 5 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return kDefaultPictureSize;
            return std::stoi(std::string(value));
        }
        at = end + 1;
    }
    return kDefaultPictureSize;
}

/// "ADDRESS:PORT" of the client, "-" when the connection is gone.
std::string peerOf(const tcp::socket& socket) {
    beast::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) return "-";
    const auto address = remote.address();
    return (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
           std::to_string(remote.port());
}

/// The process's limit of open descriptors (its soft limit); 0 when there is none.
std::uint64_t openFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 0;
    return files.rlim_cur;
}

/// The verifier processes the server keeps ready: none without a verifier program.
int verifiersOf(const ServerOptions& options) {
    if (options.verifier.empty()) return 0;
    return options.verifiers > 0 ? options.verifiers : VerifierPool::defaultCount();
}

/// How many client connections fit beside what else the server holds open: the standard streams
/// and the log, the listening socket and each event loop's own descriptors, the store's files
/// (SQLite opens up to three for a connection: the file, its log and its shared memory), one
/// connection to the Facebook endpoint for each worker, and the pipes of the verifier processes
/// (two for one that waits ready, four while one is replaced by the next). A limit of 0 is none.
int connectionsThatFit(std::uint64_t limit, int loops, int storeConnections, int workers, int verifiers) {
    constexpr std::uint64_t kFixed = 32, kPerLoop = 4, kPerStoreConnection = 3, kPerVerifier = 4;
    if (limit == 0) return std::numeric_limits<int>::max();
    const std::uint64_t reserved = kFixed + kPerLoop * static_cast<std::uint64_t>(loops) +
                                   kPerStoreConnection * static_cast<std::uint64_t>(storeConnections) +
                                   static_cast<std::uint64_t>(workers) +
                                   kPerVerifier * static_cast<std::uint64_t>(verifiers);
    // A connection past the cap still takes a descriptor for the moment its 503 is written.
    const std::uint64_t room = limit > reserved + 1 ? limit - reserved - 1 : 1;
    return static_cast<int>(std::min<std::uint64_t>(room, std::numeric_limits<int>::max()));
}

std::string facebookCheckName(const FacebookLogins& facebook) {
    if (facebook.verifier) return facebook.verifier->loopbackOnly() ? "development" : "graph";
    return facebook.trusted ? "trusted" : "refused";
}

/// An address as the sign-up limit counts it: an IPv4 address mapped into IPv6 is the IPv4 one.
asio::ip::address plainAddress(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

bool isTrusted(const asio::ip::address& address, const std::vector<asio::ip::address>& proxies) {
    return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
}

/// The client a request comes from: the connection's peer, or, when the peer is a proxy the
/// operator named, the nearest address in X-Forwarded-For that is not one of those proxies. An
/// entry that is no address ends the walk at the proxy that passed it on: whatever lies beyond it
/// was written by the client and cannot be believed.
asio::ip::address clientOf(const asio::ip::address& peer, std::string_view forwardedFor,
                           const std::vector<asio::ip::address>& proxies) {
    asio::ip::address client = plainAddress(peer);
    while (isTrusted(client, proxies) && !forwardedFor.empty()) {
        const std::size_t comma = forwardedFor.rfind(',');
        std::string_view entry =
            comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        beast::error_code ec;
        const auto next = asio::ip::make_address(std::string(entry), ec);
        if (ec) break;
        client = plainAddress(next);
    }
    return client;
}

/// The HTTP status a read failure is answered with; 0 when there is no one left to answer.
int statusOfReadError(const beast::error_code& ec, bool timedOut) {
    if (timedOut) return 408;
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return 431;
    if (ec == http::error::body_limit) return 413;
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
        ec.category() != beast::error_code(http::error::end_of_stream).category())
        return 0;
    return 400;
}

const char* messageOf(int status) {
    switch (status) {
        case 408:
            return "The request took too long to arrive";
        case 413:
            return "The request body is too large";
        case 414:
            return "The request line is too long";
        case 431:
            return "The request headers are too large";
        case 501:
            return "Transfer codings other than chunked are not supported";
        default:
            return "Bad request";
    }
}

/// One event-loop thread and the connections it serves.
struct Loop {
    explicit Loop(int n) : index(n) {}
    // The counts come first: connections still held by the context's handlers count themselves
    // out as the context goes.
    /// The loop's shard of the metrics.
    const int index;
    /// Running a request's store work itself now: new connections go to other loops meanwhile.
    std::atomic<bool> busy{false};
    /// Connections this loop serves.
    std::atomic<int> connections{0};
    /// Run by this loop's thread alone.
    asio::io_context io{1};
    /// Keeps the loop running while answers are still coming back from the workers.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
    std::thread thread;
};

/// The state of a running server that its connections share.
struct Core {
    ServerOptions options;
    std::unique_ptr<Database> database;
    std::unique_ptr<VerifierPool> verifiers;
    std::unique_ptr<Service> service;
    std::vector<std::unique_ptr<Loop>> loops;
    std::unique_ptr<asio::thread_pool> workers;
    /// Shared by the event loops: how many may look for work before sleeping.
    std::unique_ptr<Lookouts> lookouts;
    /// The store's reads wait for no lock and no network (SQLite), so they always run on the loop.
    bool readsRunOnLoops = false;
    /// The thread taking new connections, with the listening socket.
    std::unique_ptr<asio::io_context> acceptIo;
    std::thread acceptThread;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    /// The loop the next connection is offered to (touched by the accepting thread only).
    std::size_t nextLoop = 0;
    Metrics metrics;
    std::mutex logMutex;
    std::atomic<bool> stopping{false};
    /// Requests between their arrival and their answer being written.
    std::atomic<int> inFlight{0};
    int port = 0;
    bool running = false;
    /// The proxies whose X-Forwarded-For is believed.
    std::vector<asio::ip::address> trustedProxies;

    void accept();
    void acceptWaiting(const beast::error_code& ec);
    Loop& loopForNewConnection();
    void admit(Loop& loop, tcp::socket socket);
    /// Answers a connection past the cap 503 and closes it.
    void refuseConnection(tcp::socket& socket);
    /// Answers a request; runs on a worker when needsWorker says so, on the event loop otherwise.
    Answer answer(const Incoming& request);
    static bool needsWorker(const Incoming& request);
    /// Whether a request leaves the store as it is: such store work may run on a loop that other
    /// connections share.
    static bool onlyReads(const Incoming& request);
    Answer ready();
    /// Whether an answer of this status goes to the log.
    bool logs(int status) const;
    void log(const AccessEntry& entry);
};

/// One client connection, alive while an operation or a worker holds it.
class Session : public std::enable_shared_from_this<Session> {
public:
    /// The connection was counted open when it was accepted; it counts as closed when this goes.
    Session(Core& server, Loop& loop, tcp::socket socket)
        : server_(server),
          loop_(loop),
          socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          buffer_(server.options.headerLimit + kReadChunk) {
        beast::error_code ec;
        socket_.set_option(tcp::no_delay(true), ec);
    }
    ~Session() {
        --loop_.connections;
        --server_.metrics.connectionsOpen;
    }

    void start() { waitForRequest(); }

private:
    enum class Expiry { Close, Cancel };

    // The connection's one deadline; a later call replaces the earlier one. The timer itself is
    // set again only when the new deadline comes before the one it waits for: a deadline moved
    // later (as each request and answer does) is found when the timer fires, which then waits
    // on. So a busy keep-alive connection costs no timer work per request.
    void arm(std::chrono::milliseconds after, Expiry expiry) { armAt(Clock::now() + after, expiry); }
    void armAt(Clock::time_point deadline, Expiry expiry) {
        deadline_ = deadline;
        expiry_ = expiry;
        if (waits_ == 0 || timer_.expiry() > deadline_) waitForDeadline();
    }
    void disarm() { deadline_ = Clock::time_point::max(); }

    void waitForDeadline() {
        if (!socket_.is_open()) return;
        timer_.expires_at(deadline_);
        ++waits_;
        timer_.async_wait([self = shared_from_this()](const beast::error_code& ec) { self->onTimer(ec); });
    }
    void onTimer(const beast::error_code& ec) {
        // A wait that was replaced, or one that fired just before it was, leaves the newest in charge.
        if (--waits_ > 0 || ec || !socket_.is_open() || deadline_ == Clock::time_point::max()) return;
        if (Clock::now() < deadline_) return waitForDeadline();
        deadline_ = Clock::time_point::max();
        beast::error_code ignored;
        if (expiry_ == Expiry::Cancel) {
            timedOut_ = true;
            socket_.cancel(ignored);
        } else {
            socket_.close(ignored);
        }
    }

    void waitForRequest() {
        if (server_.stopping) return close();
        if (buffer_.size() > 0) return beginRequest();
        arm(server_.options.idleTimeout, Expiry::Close);
        socket_.async_read_some(buffer_.prepare(kReadChunk),
                                [self = shared_from_this()](const beast::error_code& ec, std::size_t n) {
                                    self->disarm();
                                    if (ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->beginRequest();
                                });
    }

    void beginRequest() {
        started_ = Clock::now();
        startedAt_ = std::chrono::system_clock::now();
        timedOut_ = false;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.options.headerLimit));
        parser_->body_limit(server_.options.bodyLimit);
        // One deadline for the whole request, however its bytes are spread out.
        armAt(started_ + server_.options.requestTimeout, Expiry::Cancel);
        headChecked_ = false;
        lineTaken_ = false;
        parse();
    }

    // Parses what has arrived and reads more only while the request is not whole. Parsing the
    // buffered bytes in place spares a trip through the event loop for each part of the request.
    void parse() {
        while (!parser_->is_done()) {
            if (parser_->is_header_done() && !headChecked_ && !acceptHead()) return;
            if (buffer_.size() == 0) break;
            if (!lineTaken_ && lineTooLong()) return refuse(414);
            beast::error_code ec;
            const std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            // The parser takes whole lines only, the request line first.
            lineTaken_ = lineTaken_ || used > 0;
            if (ec == http::error::need_more) {
                if (used == 0) break;
                continue;
            }
            if (ec) return refuseRead(ec);
        }
        if (parser_->is_done()) {
            if (!headChecked_ && !acceptHead()) return;
            disarm();
            return dispatch();
        }
        const std::size_t room = buffer_.max_size() - buffer_.size();
        if (room == 0) return refuse(431);
        socket_.async_read_some(buffer_.prepare(std::min(kReadChunk, room)),
                                [self = shared_from_this()](const beast::error_code& ec, std::size_t n) {
                                    if (ec) return self->refuseRead(ec);
                                    self->buffer_.commit(n);
                                    self->parse();
                                });
    }

    // Whether the request line under way is already longer than any line the limit lets through.
    // The parser keeps an unfinished line in the buffer, which the head's limit bounds: a line
    // longer than that limit would otherwise be refused as headers too large.
    bool lineTooLong() const {
        const std::string_view buffered(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const std::size_t longest = server_.options.requestLineLimit + kLineBesideTarget;
        const std::size_t end = buffered.find('\n');
        return (end == std::string_view::npos ? buffered.size() : end) > longest;
    }

    // Checks a request's head once it has arrived; false when the request goes no further for now
    // (refused, or parsing resumes after the client has been told to send its body).
    bool acceptHead() {
        headChecked_ = true;
        const auto& request = parser_->get();
        method_ = std::string(request.method_string());
        target_ = std::string(request.target());
        if (const int status = framingFault(request)) {
            refuse(status);
            return false;
        }
        if (!parser_->is_done() && beast::iequals(request[http::field::expect], "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](const beast::error_code& e, std::size_t) {
                                  if (e) return self->close();
                                  self->parse();
                              });
            return false;
        }
        return true;
    }

    /// The status a request's head is refused with, or 0 when its framing and size are sound.
    int framingFault(const http::request<http::string_body>& request) const {
        const ServerOptions& o = server_.options;
        if (request.target().size() > o.requestLineLimit) return 414;
        std::size_t fields = 0;
        for (auto it = request.begin(); it != request.end(); ++it) ++fields;
        if (fields > o.headerCountLimit) return 431;
        // Two lengths, or a length beside a transfer coding, let two parties read different requests
        // out of the same bytes.
        const auto lengths = request.count(http::field::content_length);
        const auto codings = request.count(http::field::transfer_encoding);
        if (lengths > 1 || codings > 1 || (lengths > 0 && codings > 0)) return 400;
        if (codings == 1 && !beast::iequals(request[http::field::transfer_encoding], "chunked")) return 501;
        return 0;
    }

    void dispatch() {
        auto& request = parser_->get();
        keepAlive_ = request.keep_alive();
        Incoming incoming;
        incoming.method = request.method();
        head_ = incoming.method == http::verb::head;
        const auto question = target_.find('?');
        incoming.path = target_.substr(0, question);
        if (question != std::string::npos) incoming.query = target_.substr(question + 1);
        incoming.body = std::move(request.body());
        incoming.authorizations = request.count(http::field::authorization);
        incoming.authorization = std::string(request[http::field::authorization]);
        identifyClient(incoming, request);
        parser_.reset();
        ++server_.inFlight;
        if (!Core::needsWorker(incoming)) return respond(server_.answer(incoming));
        // A read of a SQLite store runs on this event loop, however many connections share it. Other
        // store work runs here while another loop stays free for everything else: a hand-over to
        // the pool and back costs two thread wake-ups (a single connection's score writes went a
        // third faster without them). A write waits for a sync, so it runs here only when no other
        // connection shares the loop. Beyond that work queues for the pool, so that loops blocked
        // by a slow store never hold up probes and new clients (the loop counts as busy meanwhile,
        // and new connections go elsewhere).
        Metrics& metrics = server_.metrics;
        if (runsStoreWorkHere(incoming)) {
            loop_.busy = true;
            Answer answer = server_.answer(incoming);
            loop_.busy = false;
            --metrics.loopsBusy;
            return respond(std::move(answer));
        }
        ++metrics.workQueued;
        asio::post(*server_.workers, [self = shared_from_this(), incoming = std::move(incoming)] {
            Metrics& counts = self->server_.metrics;
            --counts.workQueued;
            ++counts.workersBusy;
            Answer answer = self->server_.answer(incoming);
            --counts.workersBusy;
            asio::post(self->socket_.get_executor(),
                       [self, answer = std::move(answer)]() mutable { self->respond(std::move(answer)); });
        });
    }

    void identifyClient(Incoming& incoming, const http::request<http::string_body>& request) {
        // The peer stays the same for the connection's life: asked of the system once.
        if (!peerAddress_) {
            beast::error_code ec;
            const auto remote = socket_.remote_endpoint(ec);
            if (ec) return;
            peerAddress_ = plainAddress(remote.address());
        }
        incoming.fromLoopback = peerAddress_->is_loopback();
        if (!isTrusted(*peerAddress_, server_.trustedProxies)) {
            incoming.clientAddress = peerAddress_->to_string();
            return;
        }
        std::string forwarded;
        const auto [first, last] = request.equal_range("X-Forwarded-For");
        for (auto it = first; it != last; ++it) {
            if (!forwarded.empty()) forwarded.push_back(',');
            forwarded.append(it->value().data(), it->value().size());
        }
        incoming.clientAddress = clientOf(*peerAddress_, forwarded, server_.trustedProxies).to_string();
    }

    /// Whether this loop runs the store work of the request at hand; counts the loop busy if so.
    bool runsStoreWorkHere(const Incoming& request) {
        const bool reads = Core::onlyReads(request);
        if (reads && server_.readsRunOnLoops && Service::knows(request.path)) {
            ++server_.metrics.loopsBusy;
            return true;
        }
        if (loop_.connections.load() > (reads ? kConnectionsRunningInline : 1)) return false;
        if (++server_.metrics.loopsBusy < static_cast<int>(server_.loops.size())) return true;
        --server_.metrics.loopsBusy;
        return false;
    }

    void refuseRead(const beast::error_code& ec) {
        const int status = statusOfReadError(ec, timedOut_);
        if (status == 0) return close();
        refuse(status);
    }

    /// Answers a fault in the request itself; the connection closes after it.
    void refuse(int status) {
        disarm();
        keepAlive_ = false;
        head_ = false;
        ++server_.inFlight;
        respond(failure(status, messageOf(status)));
    }

    void note(const Answer& answer) {
        const auto took = Clock::now() - started_;
        const std::string_view path = std::string_view(target_).substr(0, target_.find('?'));
        server_.metrics.countRequest(loop_.index, method_.empty() ? "other" : routeOf(path), answer.status,
                                     std::chrono::duration<double>(took).count());
        if (!server_.logs(answer.status)) return;
        AccessEntry entry;
        entry.time = startedAt_;
        entry.peer = peerOf(socket_);
        entry.method = method_.empty() ? "-" : method_;
        entry.path = target_.empty() ? "-" : target_;
        entry.status = answer.status;
        entry.bytes = answer.body.size();
        entry.micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        server_.log(entry);
    }

    void respond(Answer answer) {
        // Counted and logged before it is sent, so that a client that has read its answer finds it
        // in the log and the metrics.
        note(answer);
        method_.clear();
        target_.clear();
        const bool again = keepAlive_ && !server_.stopping;
        // The head and the body go out together, in one write.
        writeHead(head_text_, answer, again, answer.body.size());
        body_ = head_ ? std::string() : std::move(answer.body);
        const std::array<asio::const_buffer, 2> out = {asio::buffer(head_text_), asio::buffer(body_)};
        arm(server_.options.requestTimeout, Expiry::Close);
        asio::async_write(socket_, out,
                          [self = shared_from_this(), again](const beast::error_code& ec, std::size_t) {
                              self->disarm();
                              --self->server_.inFlight;
                              self->body_.clear();
                              if (ec) return self->close();
                              if (!again) return self->drainAndClose();
                              self->waitForRequest();
                          });
    }

    // Shuts the sending side and reads what the client still sends, for a moment, before closing.
    void drainAndClose() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        arm(std::chrono::duration_cast<std::chrono::milliseconds>(kDrainTime), Expiry::Close);
        drain(0);
    }
    void drain(std::size_t drained) {
        buffer_.clear();
        socket_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this(), drained](
                                                                 const beast::error_code& ec, std::size_t n) {
            if (ec || drained + n > kDrainBytes) return self->close();
            self->drain(drained + n);
        });
    }

    void close() {
        disarm();
        beast::error_code ignored;
        socket_.close(ignored);
        timer_.cancel();
    }

    Core& server_;
    Loop& loop_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Expiry expiry_ = Expiry::Close;
    /// Waits of the timer whose handlers have not run yet.
    int waits_ = 0;
    bool timedOut_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string head_text_;
    std::string body_;
    std::string method_;
    std::string target_;
    bool keepAlive_ = false;
    bool head_ = false;
    bool headChecked_ = false;
    /// Whether the parser has taken the request line (after which its length is known).
    bool lineTaken_ = false;
    std::optional<asio::ip::address> peerAddress_;
    Clock::time_point started_;
    std::chrono::system_clock::time_point startedAt_;
};

}  // namespace

struct Server::Impl : Core {};

namespace {

void Core::accept() {
    acceptor->async_wait(tcp::acceptor::wait_read,
                         [this](const beast::error_code& ec) { acceptWaiting(ec); });
}

// Takes every connection waiting, so that a burst of clients is not let in one per turn of the loop
// (each turn also serves this loop's own connections).
void Core::acceptWaiting(const beast::error_code& ec) {
    if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
    for (;;) {
        Loop& loop = loopForNewConnection();
        tcp::socket socket(loop.io);
        beast::error_code e;
        acceptor->accept(socket, e);
        if (e == asio::error::would_block || e == asio::error::try_again) break;
        // The client gave up before it was taken: nothing to serve.
        if (e == asio::error::connection_aborted) continue;
        if (e) {
            // Out of file descriptors, most likely: try again shortly rather than spin.
            acceptRetry->expires_after(std::chrono::milliseconds(50));
            acceptRetry->async_wait([this](const beast::error_code& again) {
                if (!again) accept();
            });
            return;
        }
        admit(loop, std::move(socket));
    }
    accept();
}

Loop& Core::loopForNewConnection() {
    for (std::size_t tried = 0; tried < loops.size(); ++tried) {
        Loop& loop = *loops[nextLoop];
        nextLoop = (nextLoop + 1) % loops.size();
        if (!loop.busy) return loop;
    }
    return *loops[nextLoop];
}

void Core::admit(Loop& loop, tcp::socket socket) {
    if (metrics.connectionsOpen.load() >= options.maxConnections) return refuseConnection(socket);
    ++metrics.connectionsOpen;
    ++loop.connections;
    asio::post(loop.io, [this, &loop, socket = std::move(socket)]() mutable {
        std::make_shared<Session>(*this, loop, std::move(socket))->start();
    });
}

// Answered on the accepting thread, without reading the request: nothing of it is known but who sent it.
void Core::refuseConnection(tcp::socket& socket) {
    // Counted and logged before it is sent, as every answer is.
    metrics.countRefusedConnection();
    if (logs(503)) {
        AccessEntry entry;
        entry.time = std::chrono::system_clock::now();
        entry.peer = peerOf(socket);
        entry.method = "-";
        entry.path = "-";
        entry.status = 503;
        entry.bytes = busyBody().size();
        log(entry);
    }
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    const std::string& busy = busyAnswer();
    socket.write_some(asio::buffer(busy.data(), busy.size()), ignored);
    socket.close(ignored);
}

bool Core::needsWorker(const Incoming& request) {
    // Refusals (a wrong method, an unknown path), /health and /metrics are answered on the spot.
    if (Service::knows(request.path)) return request.method == http::verb::post;
    const bool read = request.method == http::verb::get || request.method == http::verb::head;
    return read && (request.path == "/ready" || isPicturePath(request.path));
}

bool Core::onlyReads(const Incoming& request) {
    return !Service::knows(request.path) || Service::onlyReads(request.path);
}

Answer Core::ready() {
    std::string reason;
    // A connection the store dropped while it was away fails once and leaves the pool: try again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            database->transaction(Access::Read, [](Connection& c) { c.query("SELECT 1"); });
            return json(200,
                        Json::object()
                            .set("status", 1)
                            .set("store", database->dialect() == Dialect::Sqlite ? "sqlite" : "postgresql"));
        } catch (const std::exception& e) {
            reason = e.what();
        }
    }
    metrics.countStoreError();
    std::fprintf(stderr, "server: the store is not ready: %s\n", escapeForLog(reason).c_str());
    return failure(503, "The store cannot be reached");
}

Answer Core::answer(const Incoming& request) {
    // HEAD is answered as GET, without the body (respond() leaves it out).
    const bool get = request.method == http::verb::get || request.method == http::verb::head;
    if (Service::knows(request.path)) {
        if (request.method != http::verb::post) return wrongMethod("POST");
        // No JSON text holds a raw NUL; a parser reading up to one would ignore what follows it.
        if (request.body.find('\0') != std::string::npos) return failure(400, "the body holds a NUL byte");
        std::string error;
        auto parsed = Request::parse(request.body, &error);
        if (!parsed) return failure(400, error);
        // Two credentials would let two parties disagree about who sent the request.
        if (request.authorizations > 1) return failure(400, "the request carries two Authorization headers");
        parsed->loginToken = Request::bearerToken(request.authorization);
        parsed->clientAddress = request.clientAddress;
        parsed->fromLoopback = request.fromLoopback;
        const Reply reply = service->handle(request.path, *parsed);
        if (reply.httpStatus == 500) metrics.countStoreError();
        return json(reply.httpStatus, reply.body);
    }
    const auto store = [this] { return database->dialect() == Dialect::Sqlite ? "sqlite" : "postgresql"; };
    if (request.path == "/health") {
        if (!get) return wrongMethod("GET");
        return json(200, Json::object().set("status", 1).set("store", store()));
    }
    if (request.path == "/ready") return get ? ready() : wrongMethod("GET");
    if (request.path == "/metrics") {
        if (!get) return wrongMethod("GET");
        return Answer{200,
                      metrics.render(service->counts(), facebookCheckName(options.facebook)),
                      "text/plain; version=0.0.4; charset=utf-8",
                      {}};
    }
    std::string_view id;
    if (isPicturePath(request.path, &id)) {
        if (!get) return wrongMethod("GET");
        std::string png = renderAvatarPng(std::string(id), sizeParam(request.query, "width"),
                                          sizeParam(request.query, "height"));
        if (png.empty()) return failure(500, "The picture could not be made");
        return Answer{
            200, std::move(png), "image/png", {{http::field::cache_control, "public, max-age=86400"}}};
    }
    return failure(404, "Unknown request");
}

bool Core::logs(int status) const {
    return options.accessLog != LogFormat::None || (options.logFailures && status >= 400);
}

void Core::log(const AccessEntry& entry) {
    if (options.accessLog == LogFormat::None) {
        std::fprintf(stderr, "server: %s %s -> %d\n", escapeForLog(entry.method, true).c_str(),
                     escapeForLog(entry.path, true).c_str(), entry.status);
        return;
    }
    const std::string line = formatAccessLine(entry, options.accessLog);
    std::lock_guard lock(logMutex);
    if (options.logSink) {
        options.logSink(line);
    } else {
        // One write, line break included: the program's own lines on this stream stay whole.
        const std::string whole = line + '\n';
        std::fwrite(whole.data(), 1, whole.size(), stdout);
        std::fflush(stdout);
    }
}

/// Store connections for the threads that run store work at once. On SQLite: one for each loop (its
/// reads), one for the leader of the group of writes being committed (the writers queued behind it
/// hold none), and one for the workers' reads (a write's check of its sender, a probe), which take
/// turns on it: workers beyond the processors would only wait for one. On PostgreSQL, whose reads
/// wait for the network, every loop and every worker may be reading.
int storeConnectionsFor(const Core& s, int workers, int loops) {
    return s.readsRunOnLoops ? loops + 2 : workers + loops;
}

}  // namespace

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

Server::~Server() {
    stop();
}

bool Server::start(std::string* error) {
    Impl& s = *impl_;
    if (s.running) return true;
    const std::string where = s.options.host + ":" + std::to_string(s.options.port);
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        s.acceptor.reset();
        s.acceptRetry.reset();
        s.acceptIo.reset();
        s.loops.clear();
        s.service.reset();
        s.database.reset();
        return false;
    };

    // Threads that run requests, one for each processor: more would only wait for one. Workers wait
    // for syncs and the network mostly, but run pictures and probes too.
    const int machine = std::clamp(processors(), 1, kMostThreads);
    const int workers = s.options.threads > 0 ? s.options.threads : machine;
    const int loops = s.options.ioThreads > 0 ? s.options.ioThreads : machine;
    for (int i = 0; i < loops; ++i) s.loops.push_back(std::make_unique<Loop>(i));
    s.acceptIo = std::make_unique<asio::io_context>(1);
    asio::io_context& first = *s.acceptIo;

    // The socket first: a port that is taken must not leave a new store file behind.
    beast::error_code ec;
    tcp::resolver resolver(first);
    const auto found =
        resolver.resolve(s.options.host, std::to_string(s.options.port), tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) return fail("cannot listen on " + where + ": " + ec.message());
    s.acceptor.emplace(first);
    const tcp::endpoint endpoint = found.begin()->endpoint();
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) s.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    // The longest queue the system allows: a thousand clients arriving at once all wait their turn
    // rather than have their first attempt dropped (and retried only a second later).
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) s.acceptor->non_blocking(true, ec);
    if (ec) return fail("cannot listen on " + where + ": " + ec.message());
    s.port = s.acceptor->local_endpoint(ec).port();

    s.trustedProxies.clear();
    for (const std::string& proxy : s.options.trustedProxies) {
        const auto address = asio::ip::make_address(proxy, ec);
        if (ec) return fail("not an address: " + proxy);
        s.trustedProxies.push_back(plainAddress(address));
    }
    if (!s.options.facebook.verifier && !s.options.facebookGraph.appToken.empty()) {
        GraphVerifierOptions graph = s.options.facebookGraph;
        if (!graph.clock) graph.clock = s.options.clock;
        s.options.facebook.verifier = makeGraphTokenVerifier(std::move(graph));
    }
    s.readsRunOnLoops = s.options.database.rfind("sqlite:", 0) == 0;
    const int storeConnections =
        s.options.storeConnections > 0 ? s.options.storeConnections : storeConnectionsFor(s, workers, loops);
    s.options.maxConnections = std::min(
        s.options.maxConnections,
        connectionsThatFit(openFileLimit(), loops, storeConnections, workers, verifiersOf(s.options)));

    std::string why;
    if (!prepareDatabaseFolder(s.options.database, &why)) return fail(why);
    try {
        s.database = openDatabase(s.options.database, storeConnections, s.options.storeCacheMiB);
        migrateSchema(*s.database);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!s.options.verifier.empty()) {
        s.verifiers = std::make_unique<VerifierPool>(VerifierOptions{
            .program = s.options.verifier, .count = s.options.verifiers, .frameCap = s.options.verifyFrames});
    }
    s.service =
        std::make_unique<Service>(*s.database, ServiceOptions{.clock = s.options.clock,
                                                              .seed = s.options.seed,
                                                              .facebook = s.options.facebook,
                                                              .signups = s.options.signups,
                                                              .verifier = s.verifiers.get(),
                                                              .acceptUnverified = s.options.acceptUnverified,
                                                              .results = &s.metrics.results});

    s.metrics.workers = workers;
    s.metrics.loops = loops;
    s.metrics.setShards(loops);
    s.workers = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(workers));
    s.lookouts = std::make_unique<Lookouts>(processors() / 2);
    s.acceptRetry.emplace(first);
    s.stopping = false;
    s.accept();
    for (auto& loop : s.loops)
        loop->thread =
            std::thread([&io = loop->io, &s] { runLoop(io, s.options.pollBeforeSleeping, *s.lookouts); });
    // Runs until the listening socket closes and no retry is pending.
    s.acceptThread = std::thread([&io = *s.acceptIo] { io.run(); });
    s.running = true;
    return true;
}

void Server::stop() {
    Impl& s = *impl_;
    if (!s.running) return;
    // No new connections or requests; the requests under way get their answers.
    s.stopping = true;
    asio::post(*s.acceptIo, [&s] {
        beast::error_code ignored;
        s.acceptor->close(ignored);
        s.acceptRetry->cancel();
    });
    const auto giveUp = Clock::now() + kStopGrace;
    while (s.inFlight.load() > 0 && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loops first, so that no connection hands the pool new work; then the pool, whose queued
    // work holds connections that must go while the loops they belong to still exist.
    for (auto& loop : s.loops) {
        loop->work.reset();
        loop->io.stop();
    }
    for (auto& loop : s.loops) loop->thread.join();
    s.acceptIo->stop();
    s.acceptThread.join();
    s.workers->join();
    s.workers.reset();
    // Destroying the loops drops the waits of idle connections, and with them the connections.
    s.acceptor.reset();
    s.acceptRetry.reset();
    s.acceptIo.reset();
    s.loops.clear();
    s.service.reset();
    s.database.reset();
    s.running = false;
}

int Server::maxConnections() const {
    return impl_->options.maxConnections;
}

std::string Server::facebookLoginCheck() const {
    return facebookCheckName(impl_->options.facebook);
}

int Server::port() const {
    return impl_->port;
}

std::string Server::url() const {
    const std::string& host = impl_->options.host;
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl_->port);
}

std::string Server::storeDescription() const {
    return impl_->database ? impl_->database->description() : redactDatabaseUrl(impl_->options.database);
}

bool Server::grantLives(std::int64_t userId, std::int64_t lives) {
    return impl_->service && impl_->service->grantLives(userId, lives);
}

}  // namespace server

// HTTP front of the service: Boost.Beast over Asio. A few event-loop threads read and write every
// connection; a request is handed to the worker pool once it has arrived whole and within limits,
// and its answer comes back to the connection's strand to be written. Requests on one connection
// are read, answered and written one after another, so pipelined requests are answered in order.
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
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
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

/// A request that arrived whole, as the router sees it.
struct Incoming {
    http::verb method = http::verb::unknown;
    std::string path;
    std::string query;
    std::string body;
    /// The Authorization header; `authorizations` counts how many the request carried.
    std::string authorization;
    std::size_t authorizations = 0;
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = kJsonType;
    std::vector<std::pair<http::field, std::string>> headers;
};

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

/// The state of a running server that its connections share.
struct Core {
    ServerOptions options;
    std::unique_ptr<Database> database;
    std::unique_ptr<Service> service;
    std::unique_ptr<asio::io_context> io;
    /// Keeps the loop running while answers are still coming back from the workers.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> ioWork;
    std::unique_ptr<asio::thread_pool> workers;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::vector<std::thread> ioThreads;
    Metrics metrics;
    std::mutex logMutex;
    std::atomic<bool> stopping{false};
    /// Requests between their arrival and their answer being written.
    std::atomic<int> inFlight{0};
    /// Event-loop threads.
    int loops = 1;
    int port = 0;
    bool running = false;

    void accept();
    void onAccepted(const beast::error_code& ec, tcp::socket socket);
    /// Answers a request; runs on a worker when needsWorker says so, on the event loop otherwise.
    Answer answer(const Incoming& request);
    static bool needsWorker(const Incoming& request);
    Answer ready();
    void log(const AccessEntry& entry);
};

/// One client connection, alive while an operation or a worker holds it.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Core& server, tcp::socket socket)
        : server_(server),
          socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          buffer_(server.options.headerLimit + kReadChunk) {
        ++server_.metrics.connectionsOpen;
        beast::error_code ec;
        const auto remote = socket_.remote_endpoint(ec);
        if (!ec) {
            const auto address = remote.address();
            peer_ = (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
                    std::to_string(remote.port());
        }
        socket_.set_option(tcp::no_delay(true), ec);
    }
    ~Session() { --server_.metrics.connectionsOpen; }

    void start() { waitForRequest(); }

private:
    enum class Expiry { Close, Cancel };

    /// Starts the one timer of the connection; a later call replaces the earlier deadline.
    void arm(std::chrono::milliseconds after, Expiry expiry) {
        const unsigned generation = ++timerGeneration_;
        timer_.expires_after(after);
        timer_.async_wait([self = shared_from_this(), generation, expiry](const beast::error_code& ec) {
            if (ec || generation != self->timerGeneration_) return;
            beast::error_code ignored;
            if (expiry == Expiry::Cancel) {
                self->timedOut_ = true;
                self->socket_.cancel(ignored);
            } else {
                self->socket_.close(ignored);
            }
        });
    }
    void disarm() {
        ++timerGeneration_;
        timer_.cancel();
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
        arm(server_.options.requestTimeout, Expiry::Cancel);
        headChecked_ = false;
        parse();
    }

    // Parses what has arrived and reads more only while the request is not whole. Parsing the
    // buffered bytes in place spares a trip through the event loop for each part of the request.
    void parse() {
        while (!parser_->is_done()) {
            if (parser_->is_header_done() && !headChecked_ && !acceptHead()) return;
            if (buffer_.size() == 0) break;
            beast::error_code ec;
            const std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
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
        parser_.reset();
        ++server_.inFlight;
        if (!Core::needsWorker(incoming)) return respond(server_.answer(incoming));
        // Store work runs on this event loop while another loop stays free for everything else:
        // a hand-over to the pool and back costs two thread wake-ups. Beyond that it queues for
        // the pool, so that loops blocked by a slow store never hold up probes and other clients.
        Metrics& metrics = server_.metrics;
        if (++metrics.loopsBusy < server_.loops) {
            Answer answer = server_.answer(incoming);
            --metrics.loopsBusy;
            return respond(std::move(answer));
        }
        --metrics.loopsBusy;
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
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        const std::string path = target_.substr(0, target_.find('?'));
        server_.metrics.countRequest(method_.empty() ? "other" : routeOf(path), answer.status, seconds);
        AccessEntry entry;
        entry.time = startedAt_;
        entry.peer = peer_;
        entry.method = method_.empty() ? "-" : method_;
        entry.path = target_.empty() ? "-" : target_;
        entry.status = answer.status;
        entry.bytes = answer.body.size();
        entry.micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
        server_.log(entry);
    }

    void respond(Answer answer) {
        // Counted and logged before it is sent, so that a client that has read its answer finds it
        // in the log and the metrics.
        note(answer);
        method_.clear();
        target_.clear();
        response_.emplace(static_cast<http::status>(answer.status), 11);
        response_->set(http::field::content_type, answer.contentType);
        for (const auto& [field, value] : answer.headers) response_->set(field, value);
        response_->keep_alive(keepAlive_ && !server_.stopping);
        if (head_) {
            response_->content_length(answer.body.size());
        } else {
            response_->body() = std::move(answer.body);
            response_->prepare_payload();
        }
        arm(server_.options.requestTimeout, Expiry::Close);
        http::async_write(socket_, *response_,
                          [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                              self->disarm();
                              --self->server_.inFlight;
                              const bool again = self->response_->keep_alive();
                              self->response_.reset();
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
    }

    Core& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    unsigned timerGeneration_ = 0;
    bool timedOut_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::string peer_ = "-";
    std::string method_;
    std::string target_;
    bool keepAlive_ = false;
    bool head_ = false;
    bool headChecked_ = false;
    Clock::time_point started_;
    std::chrono::system_clock::time_point startedAt_;
};

}  // namespace

struct Server::Impl : Core {};

namespace {

void Core::accept() {
    acceptor->async_accept(asio::make_strand(*io), [this](const beast::error_code& ec, tcp::socket socket) {
        onAccepted(ec, std::move(socket));
    });
}

void Core::onAccepted(const beast::error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
    if (ec) {
        // Out of file descriptors, most likely: try again shortly rather than spin.
        acceptRetry->expires_after(std::chrono::milliseconds(50));
        acceptRetry->async_wait([this](const beast::error_code& e) {
            if (!e) accept();
        });
        return;
    }
    if (metrics.connectionsOpen.load() >= options.maxConnections) {
        metrics.countRefusedConnection();
        static constexpr std::string_view kBusy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
            "Content-Length: 61\r\nConnection: close\r\n\r\n"
            "{\"status\":0,\"msg\":\"The server is busy, please try again later\"}";
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        socket.write_some(asio::buffer(kBusy.data(), kBusy.size()), ignored);
        socket.close(ignored);
    } else {
        std::make_shared<Session>(*this, std::move(socket))->start();
    }
    accept();
}

bool Core::needsWorker(const Incoming& request) {
    // Refusals (a wrong method, an unknown path), /health and /metrics are answered on the spot.
    if (Service::knows(request.path)) return request.method == http::verb::post;
    const bool read = request.method == http::verb::get || request.method == http::verb::head;
    return read && (request.path == "/ready" || isPicturePath(request.path));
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
        return Answer{200, metrics.render(), "text/plain; version=0.0.4; charset=utf-8", {}};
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

void Core::log(const AccessEntry& entry) {
    if (options.accessLog == LogFormat::None) {
        if (!options.logFailures || entry.status < 400) return;
        std::fprintf(stderr, "server: %s %s -> %d\n", escapeForLog(entry.method, true).c_str(),
                     escapeForLog(entry.path, true).c_str(), entry.status);
        return;
    }
    const std::string line = formatAccessLine(entry, options.accessLog);
    std::lock_guard lock(logMutex);
    if (options.logSink) {
        options.logSink(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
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
        s.io.reset();
        s.service.reset();
        s.database.reset();
        return false;
    };

    // The socket first: a port that is taken must not leave a new store file behind.
    s.io = std::make_unique<asio::io_context>();
    beast::error_code ec;
    tcp::resolver resolver(*s.io);
    const auto found =
        resolver.resolve(s.options.host, std::to_string(s.options.port), tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) return fail("cannot listen on " + where + ": " + ec.message());
    s.acceptor.emplace(*s.io);
    const tcp::endpoint endpoint = found.begin()->endpoint();
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) s.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("cannot listen on " + where + ": " + ec.message());
    s.port = s.acceptor->local_endpoint(ec).port();

    std::string why;
    if (!prepareDatabaseFolder(s.options.database, &why)) return fail(why);
    const int workers = std::max(1, s.options.threads);
    const int loops = s.options.ioThreads > 0 ? s.options.ioThreads : std::clamp(workers / 4, 1, 4);
    try {
        // Every worker and every event loop may run store work at once: one connection each, so
        // none waits for another's.
        const int connections = s.options.storeConnections > 0 ? s.options.storeConnections : workers + loops;
        s.database = openDatabase(s.options.database, connections);
        migrateSchema(*s.database);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    s.service = std::make_unique<Service>(*s.database, ServiceOptions{{}, s.options.seed});

    s.metrics.workers = workers;
    s.metrics.loops = loops;
    s.loops = loops;
    s.workers = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(workers));
    s.acceptRetry.emplace(*s.io);
    s.ioWork.emplace(s.io->get_executor());
    s.stopping = false;
    s.accept();
    for (int i = 0; i < loops; ++i) s.ioThreads.emplace_back([&s] { s.io->run(); });
    s.running = true;
    return true;
}

void Server::stop() {
    Impl& s = *impl_;
    if (!s.running) return;
    // No new connections or requests; the requests under way get their answers.
    s.stopping = true;
    asio::post(*s.io, [&s] {
        beast::error_code ignored;
        s.acceptor->close(ignored);
        s.acceptRetry->cancel();
    });
    const auto giveUp = Clock::now() + kStopGrace;
    while (s.inFlight.load() > 0 && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop first, so that no connection hands the pool new work; then the pool, whose queued work
    // holds connections that must go while the loop they belong to still exists.
    s.ioWork.reset();
    s.io->stop();
    for (auto& t : s.ioThreads) t.join();
    s.ioThreads.clear();
    s.workers->join();
    s.workers.reset();
    // Destroying the loop drops the waits of idle connections, and with them the connections.
    s.acceptor.reset();
    s.acceptRetry.reset();
    s.io.reset();
    s.service.reset();
    s.database.reset();
    s.running = false;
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

// HTTP front of the service: cpp-httplib with a fixed pool of workers, keep-alive, TCP_NODELAY and
// a body limit. Every answer, failures included, is one JSON object; transport faults (unknown paths
// and methods, bodies that are too large or not JSON) carry an HTTP 4xx status as well.

#include "server/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <thread>

#include "server/avatar.h"
#include "server/database.h"
#include "server/service.h"

namespace server {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr int kDefaultPictureSize = 210;

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), kJsonType);
}

void sendFailure(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, Json::object().set("status", 0).set("msg", message));
}

int sizeParam(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return kDefaultPictureSize;
    const std::string value = req.get_param_value(name);
    if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos)
        return kDefaultPictureSize;
    return std::stoi(value);
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    std::unique_ptr<Database> database;
    std::unique_ptr<Service> service;
    httplib::Server http;
    std::thread listener;
    /// The listening socket, noted when the library creates it.
    int listeningSocket = -1;
    int port = 0;
    bool running = false;

    void routes();
    void answerProtocol(const httplib::Request& req, httplib::Response& res);
};

void Server::Impl::answerProtocol(const httplib::Request& req, httplib::Response& res) {
    if (!Service::knows(req.path)) {
        sendFailure(res, 404, "Unknown request");
        return;
    }
    std::string error;
    const auto request = Request::parse(req.body, &error);
    if (!request) {
        sendFailure(res, 400, error);
        return;
    }
    const Reply reply = service->handle(req.path, *request);
    sendJson(res, reply.httpStatus, reply.body);
}

void Server::Impl::routes() {
    const std::string protocolPaths = R"(/(user|game)/[A-Za-z]+)";
    http.Post(protocolPaths,
              [this](const httplib::Request& req, httplib::Response& res) { answerProtocol(req, res); });
    const auto wrongMethod = [](const httplib::Request& req, httplib::Response& res) {
        if (!Service::knows(req.path)) {
            sendFailure(res, 404, "Unknown request");
            return;
        }
        res.set_header("Allow", "POST");
        sendFailure(res, 405, "Requests are sent with POST");
    };
    http.Get(protocolPaths, wrongMethod);
    http.Put(protocolPaths, wrongMethod);
    http.Delete(protocolPaths, wrongMethod);
    http.Patch(protocolPaths, wrongMethod);
    http.Options(protocolPaths, wrongMethod);

    http.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        sendJson(res, 200,
                 Json::object()
                     .set("status", 1)
                     .set("store", database->dialect() == Dialect::Sqlite ? "sqlite" : "postgresql"));
    });
    // The picture endpoint's path, with ids limited to what the client may turn into a file name.
    http.Get(R"(/([A-Za-z0-9_-]{1,64})/picture)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string png =
            renderAvatarPng(req.matches[1].str(), sizeParam(req, "width"), sizeParam(req, "height"));
        if (png.empty()) {
            sendFailure(res, 500, "The picture could not be made");
            return;
        }
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(png, "image/png");
    });

    // Faults found by the HTTP layer itself (no route, body too large) get the JSON failure too.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            std::string message = "Bad request";
            if (res.status == 404) message = "Unknown request";
            if (res.status == 413) message = "The request body is too large";
            if (res.status == 405) message = "Method not allowed";
            sendFailure(res, res.status, message);
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        sendFailure(res, 500, "The server could not complete the request, please try again");
    });
    if (options.logFailures) {
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            if (res.status >= 400)
                std::fprintf(stderr, "server: %s %s -> %d\n", req.method.c_str(), req.path.c_str(),
                             res.status);
        });
    }
}

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

Server::~Server() {
    stop();
}

bool Server::start(std::string* error) {
    Impl& s = *impl_;
    if (s.running) return true;
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        s.service.reset();
        s.database.reset();
        return false;
    };
    try {
        s.database = openDatabase(s.options.database, s.options.storeConnections);
        migrateSchema(*s.database);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    s.service = std::make_unique<Service>(*s.database, ServiceOptions{{}, s.options.seed});

    const int threads = std::max(1, s.options.threads);
    s.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.http.set_tcp_nodelay(true);
    s.http.set_keep_alive_max_count(1000);
    // Short, so that idle clients give their worker back soon.
    s.http.set_keep_alive_timeout(2);
    s.http.set_read_timeout(10);
    s.http.set_write_timeout(10);
    s.http.set_payload_max_length(s.options.bodyLimit);
    s.http.set_socket_options([&s](socket_t sock) {
        int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        s.listeningSocket = sock;
    });
    s.routes();

    if (s.options.port == 0) {
        s.port = s.http.bind_to_any_port(s.options.host);
    } else {
        s.port = s.http.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1;
    }
    if (s.port <= 0) return fail("cannot listen on " + s.options.host + ":" + std::to_string(s.options.port));
    // The library listens with a backlog of a handful of connections; a burst of clients beyond it
    // would wait for their SYN to be retried a second later. Listening again widens the queue.
    if (s.listeningSocket >= 0) ::listen(s.listeningSocket, SOMAXCONN);
    auto listenerEnded = std::make_shared<std::atomic<bool>>(false);
    s.listener = std::thread([&s, listenerEnded] {
        s.http.listen_after_bind();
        *listenerEnded = true;
    });
    // stop() only reaches a server that has begun listening, so start() returns once it has, or
    // reports the failure when the listener gave up before it began.
    for (int i = 0; i < 5000 && !s.http.is_running() && !*listenerEnded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!s.http.is_running()) {
        s.http.stop();
        s.listener.join();
        return fail("the listener on " + s.options.host + ":" + std::to_string(s.port) + " did not start");
    }
    s.running = true;
    return true;
}

void Server::stop() {
    Impl& s = *impl_;
    if (!s.running) return;
    s.http.stop();
    if (s.listener.joinable()) s.listener.join();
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

#pragma once
// What the online client's tests share (unit, session scenario, end to end): a fresh engine
// context (core with a settable clock, files and a preference store in a temporary directory, a
// journal, the HTTP client), a scripted game server on a loopback port (cpp-httplib) that records
// every request and answers from a script, and a delegate that records its callbacks.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/services.hpp"
#include "engine/services/files.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/preferences.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "shell/User.h"

namespace online_test {

/// One request as the server saw it.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string query;
    std::string body;
    std::vector<std::string> contentTypes;
    std::vector<std::string> authorizations;
};

/// One scripted answer.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

/// A game server on a free loopback port answering every path from a per-path script (first in,
/// first out); an unscripted path gets the fallback answer.
class ScriptedServer {
public:
    ScriptedServer() {
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                SeenRequest seen{req.method, req.path, {}, req.body, {}, {}};
                for (const auto& [name, value] : req.params) {
                    seen.query += (seen.query.empty() ? "" : "&") + name + "=" + value;
                }
                for (const auto& [name, value] : req.headers) {
                    if (strcasecmp(name.c_str(), "Content-Type") == 0) seen.contentTypes.push_back(value);
                    if (strcasecmp(name.c_str(), "Authorization") == 0) seen.authorizations.push_back(value);
                }
                seen_.push_back(std::move(seen));
                auto& queue = script_[req.path];
                if (!queue.empty()) {
                    answer = queue.front();
                    queue.pop_front();
                } else {
                    answer = fallback_;
                }
            }
            res.status = answer.status;
            if (!answer.body.empty()) res.set_content(answer.body, answer.contentType);
        };
        server_.Post(R"(/.*)", handler);
        server_.Get(R"(/.*)", handler);
        // One request per connection: a server can stop at once while the client lives on.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ScriptedServer() {
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void script(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        script_[path].push_back(std::move(answer));
    }
    void setFallback(Answer answer) {
        std::lock_guard lock(mutex_);
        fallback_ = std::move(answer);
    }
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::deque<Answer>> script_;
    std::vector<SeenRequest> seen_;
    Answer fallback_{200, R"({"status":1})"};
};

/// Records each callback as text ("complete 9", "failure 9", "people 1 [a,b]"), with the state a
/// screen would see at that moment.
class RecordingDelegate : public ServerDelegate {
public:
    virtual ~RecordingDelegate() = default;

    void serverResponseComplete(int kind) override { calls.push_back("complete " + std::to_string(kind)); }
    void serverListenerResponseFaliure(int kind) override {
        calls.push_back("failure " + std::to_string(kind));
        flagAtFailure = ServerListener::getInstance()->hasServerMessage;
        messageAtFailure =
            engine::Services::current().get<engine::Preferences>().getString("MessageForMessageBox");
    }
    void serverResponseCompleteWithGuestName(std::string first, std::string second, int listKind,
                                             FriendsList list) override {
        std::string text = "people " + std::to_string(listKind) + " [";
        for (std::size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i]->name;
        calls.push_back(text + "]");
        stringsEmpty = first.empty() && second.empty();
        lastList = std::move(list);
    }

    std::vector<std::string> calls;
    bool flagAtFailure = false;
    std::string messageAtFailure;
    bool stringsEmpty = false;
    FriendsList lastList;
};

/// A fresh engine context with the online client pointed at a scripted server.
class OnlineTest : public ::testing::Test {
protected:
    static constexpr double kStart = 1'700'000'000.0;

    OnlineTest() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("online_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::installCore(services_, {.clockStart = kStart, .seed = 7});
        files_ = &services_.provide(std::make_unique<engine::Files>());
        files_->setWritableDir(dir_.string());
        prefs_ = &services_.provide(engine::Preferences::open((dir_ / "prefs.db").string(), ""));
        journal_ = &services_.provide(std::make_unique<engine::Journal>());
        http_ = &services_.provide(std::make_unique<engine::HttpClient>(services_.mainQueue()));
        User::purgeShared();
        CMCurrentGameData::purgeShared();
        ServerListener::purgeInstance();
        ServerListener::setServerBaseURL(server_.url());
        listener()->setServerDelegate(&delegate_);
    }

    ~OnlineTest() override {
        ServerListener::purgeInstance();
        CMCurrentGameData::purgeShared();
        User::purgeShared();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static ServerListener* listener() { return ServerListener::getInstance(); }

    /// Runs the main loop's queue until every request has been answered and delivered (bounded, so
    /// a lost answer fails the test instead of hanging it).
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            services_.mainQueue().drain();
            if (http_->inFlight() == 0 && services_.mainQueue().pending() == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "requests still in flight";
    }

    /// Sends `kind` through the entry point that serves it, with a1..a9 as given.
    void send(int kind, const online::RequestArguments& a = {}) {
        if (online::isServedByEightArguments(kind)) {
            listener()->reteriveDataFromServer(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                               static_cast<ServerRequest>(kind));
        } else {
            listener()->reteriveDataFromServerForGame(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                                      static_cast<ServerRequest>(kind));
        }
    }

    /// Scripts `body` (HTTP 200) as the answer to `kind`, sends it and waits for the outcome;
    /// returns the delegate's calls for this exchange.
    std::vector<std::string> exchange(int kind, const std::string& body, int status = 200) {
        server_.script(online::requestPath(kind), Answer{status, body});
        delegate_.calls.clear();
        send(kind);
        settle();
        return delegate_.calls;
    }

    /// The last response event of the journal.
    engine::Value lastResponse() const {
        const auto events = journal_->eventsOfType("response");
        return events.empty() ? engine::Value() : events.back();
    }

    ScriptedServer server_;
    std::filesystem::path dir_;
    engine::Services services_;
    engine::Files* files_ = nullptr;
    engine::Preferences* prefs_ = nullptr;
    engine::Journal* journal_ = nullptr;
    engine::HttpClient* http_ = nullptr;
    RecordingDelegate delegate_;
};

using Calls = std::vector<std::string>;

}  // namespace online_test

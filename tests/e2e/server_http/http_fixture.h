#pragma once
// A server started in-process on a free loopback port with a fresh SQLite file, and a client.

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/server.h"

namespace http_test {

struct Answer {
    // Stays -1 when no HTTP reply came, such as after a refused connection or a read timeout.
    int httpStatus = -1;
    std::string body;
    rapidjson::Document json;

    bool isJsonObject() const { return !json.HasParseError() && json.IsObject(); }
    // Gives -1 for a missing reply, broken JSON or a status that is no integer, so callers can
    // compare without checking the shape first.
    int status() const {
        return isJsonObject() && json.HasMember("status") && json["status"].IsInt() ? json["status"].GetInt()
                                                                                    : -1;
    }
    std::string text(const char* key) const {
        return isJsonObject() && json.HasMember(key) && json[key].IsString() ? json[key].GetString() : "";
    }
};

inline std::string freshFolder(const std::string& name) {
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("tumblix-server-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // A parameterized test's name contains a slash, so the path can have several missing levels.
    std::filesystem::create_directories(dir);
    return dir.string();
}

/// The access-log lines a server writes, kept for the test to read.
class AccessLines {
public:
    /// Sends the server's access log, in the given format, here.
    void capture(server::ServerOptions& options, server::LogFormat format) {
        options.accessLog = format;
        options.logSink = [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        };
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server::ServerOptions options;
        options.database = "sqlite:" + folder_ + "/server.sqlite";
        options.threads = threads();
        options.seed = 7;
        // Facebook logins taken as presented and sign-ups unlimited, unless a suite says otherwise.
        options.facebook.trusted = true;
        options.signups.perMinute = 0;
        options.acceptUnverified = true;
        configure(options);
        server_ = std::make_unique<server::Server>(options);
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        ASSERT_GT(server_->port(), 0);
    }

    void TearDown() override {
        if (server_) server_->stop();
        // With an error code the removal reports failure without throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    virtual int threads() const { return 8; }
    /// Changes the options of the server about to start.
    virtual void configure(server::ServerOptions&) {}

    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
        c->set_read_timeout(10);
        return c;
    }

    /// The request as the player its body names sends it: with that player's latest login token
    /// (none when the body names nobody who logged in here).
    Answer post(httplib::Client& c, const std::string& path, const std::string& body) const {
        return postWithToken(c, path, body, tokenFor(body));
    }

    /// The request with the given login token in its Authorization header ("" for no header).
    Answer postWithToken(httplib::Client& c, const std::string& path, const std::string& body,
                         const std::string& token) const {
        Answer answer;
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        const auto result = c.Post(path.c_str(), headers, body, "application/json; charset=utf-8");
        if (!result) return answer;
        answer.httpStatus = result->status;
        answer.body = result->body;
        answer.json.Parse(answer.body.c_str());
        remember(answer);
        return answer;
    }

    /// The latest login token of a player who logged in through this fixture.
    std::string tokenOf(const std::string& userId) const {
        std::lock_guard lock(tokensMutex_);
        const auto found = tokens_.find(userId);
        return found == tokens_.end() ? std::string() : found->second;
    }

    Answer post(const std::string& path, const std::string& body) const {
        return post(*client(), path, body);
    }

    std::string folder_;
    std::unique_ptr<server::Server> server_;

private:
    void remember(const Answer& answer) const {
        if (!answer.isJsonObject() || !answer.json.HasMember("loginToken") ||
            !answer.json["loginToken"].IsString() || !answer.json.HasMember("userId") ||
            !answer.json["userId"].IsInt64())
            return;
        // Replies give userId as a number while requests give it as text, so 12 is stored under
        // "12" for tokenFor to find.
        const std::string id = std::to_string(answer.json["userId"].GetInt64());
        std::lock_guard lock(tokensMutex_);
        tokens_[id] = answer.json["loginToken"].GetString();
        const std::string facebookId = answer.text("facebookId");
        if (!facebookId.empty()) facebookIds_[facebookId] = id;
    }

    std::string tokenFor(const std::string& body) const {
        rapidjson::Document request;
        request.Parse(body.c_str(), body.size());
        if (request.HasParseError() || !request.IsObject()) return {};
        std::string id;
        if (request.HasMember("userId") && request["userId"].IsString()) {
            id = request["userId"].GetString();
        } else if (request.HasMember("facebookId") && request["facebookId"].IsString()) {
            // This lock must end with the block: tokenOf locks the same mutex, which is not
            // recursive, and holding it here would deadlock.
            std::lock_guard lock(tokensMutex_);
            const auto found = facebookIds_.find(request["facebookId"].GetString());
            if (found != facebookIds_.end()) id = found->second;
        }
        // An id left empty matches no entry, since remember stores only decimal ids, so the
        // request goes out without the header.
        return tokenOf(id);
    }

    mutable std::mutex tokensMutex_;
    mutable std::map<std::string, std::string> tokens_;
    mutable std::map<std::string, std::string> facebookIds_;
};

}  // namespace http_test

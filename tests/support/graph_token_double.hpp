#pragma once
// Test support: a TEST DOUBLE of the Graph API's token-inspection endpoint (GET /debug_token), which
// cannot be reached from here. An httplib server on loopback, started by the test, speaking the
// endpoint's JSON: for a token it was told about,
//   {"data": {"app_id": "...", "type": "USER", "is_valid": true, "user_id": "...", "expires_at": N}}
// for any other {"data": {"is_valid": false, "error": {...}}}, and for a wrong app token the
// endpoint's top-level {"error": {...}} with HTTP 400. It counts the questions asked about each token.

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class GraphTokenDouble {
public:
    /// What the double says about one access token.
    struct Token {
        std::string appId;
        std::string userId;
        std::int64_t expiresAt = 0;
        bool valid = true;
    };

    explicit GraphTokenDouble(std::string appToken) : appToken_(std::move(appToken)) {
        server_.Get("/debug_token", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~GraphTokenDouble() {
        server_.stop();
        thread_.join();
    }
    GraphTokenDouble(const GraphTokenDouble&) = delete;
    GraphTokenDouble& operator=(const GraphTokenDouble&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void add(const std::string& accessToken, Token token) {
        std::lock_guard lock(mutex_);
        tokens_[accessToken] = std::move(token);
    }
    /// Questions asked about an access token so far.
    int asked(const std::string& accessToken) const {
        std::lock_guard lock(mutex_);
        const auto found = asked_.find(accessToken);
        return found == asked_.end() ? 0 : found->second;
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        const std::string input = request.get_param_value("input_token");
        std::lock_guard lock(mutex_);
        ++asked_[input];
        if (request.get_param_value("access_token") != appToken_) {
            response.status = 400;
            response.set_content(
                R"({"error":{"message":"Invalid OAuth access token.","type":"OAuthException","code":190}})",
                "application/json");
            return;
        }
        const auto found = tokens_.find(input);
        if (found == tokens_.end()) {
            response.set_content(R"({"data":{"error":{"code":190,"message":"Invalid OAuth access token."},)"
                                 R"("is_valid":false,"scopes":[]}})",
                                 "application/json");
            return;
        }
        const Token& t = found->second;
        response.set_content(R"({"data":{"app_id":")" + t.appId +
                                 R"(","type":"USER","application":"Game",)"
                                 R"("data_access_expires_at":)" +
                                 std::to_string(t.expiresAt) + R"(,"expires_at":)" +
                                 std::to_string(t.expiresAt) + R"(,"is_valid":)" +
                                 (t.valid ? "true" : "false") +
                                 R"(,"scopes":["public_profile","email"],"user_id":")" + t.userId + R"("}})",
                             "application/json");
    }

    const std::string appToken_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Token> tokens_;
    std::map<std::string, int> asked_;
};

}  // namespace testsupport

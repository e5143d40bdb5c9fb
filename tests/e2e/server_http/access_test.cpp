// Who may send what, over HTTP: the login token in the Authorization header, in each form a client
// may send it, and text that is not valid Unicode.

#include <mutex>
#include <vector>

#include "http_fixture.h"

namespace http_test {

namespace {

// Runs the server with its text access log captured in memory, so a test can check both the
// answers a client gets and the lines logged for them. Guest logins supply real tokens, a table of
// header sets is then posted with one fixed body, and the captured lines are searched at the end.
// The log sink and the test share the captured lines under one mutex.
class Access : public ServerFixture {
protected:
    void configure(server::ServerOptions& options) override {
        options.accessLog = server::LogFormat::Text;
        options.logSink = [this](std::string_view line) {
            // The sink may run on a server thread while the test reads, hence the lock; the view
            // is copied into a string so the line outlives the call.
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        };
    }

    Answer postWithHeaders(const std::string& path, const std::string& body,
                           const httplib::Headers& headers) {
        Answer answer;
        const auto result = client()->Post(path.c_str(), headers, body, "application/json; charset=utf-8");
        // Without a response there is nothing to dereference, so the Answer goes back as
        // constructed.
        if (!result) return answer;
        answer.httpStatus = result->status;
        answer.body = result->body;
        answer.json.Parse(answer.body.c_str());
        return answer;
    }

    // Returns a copy made under the lock, so the caller can iterate while the sink goes on
    // appending.
    std::vector<std::string> log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

private:
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(Access, TheTokenTravelsAsABearerCredentialAndNowhereElse) {
    const Answer ann = post("/user/guestLogin", R"({"username":"Ann","uniqueID":"d1"})");
    const Answer bob = post("/user/guestLogin", R"({"username":"Bob","uniqueID":"d2"})");
    ASSERT_EQ(ann.status(), 1) << ann.body;
    ASSERT_EQ(bob.status(), 1) << bob.body;
    const std::string token = ann.text("loginToken");
    // Also guards the log search below: an empty token would be found at position 0 of every line.
    ASSERT_EQ(token.size(), 64u);
    // The id is sent as a string, so id 7 gives {"userId":"7"}. It stays Ann's in every case; only
    // the credential varies.
    const std::string badge = R"({"userId":")" + std::to_string(ann.json["userId"].GetInt()) + R"("})";

    struct Case {
        const char* what;
        // A multimap, which lets the last case send the same field twice.
        httplib::Headers headers;
        // A refused login is still HTTP 200, with status 0 in the body; only the doubled header
        // gives 400.
        int httpStatus;
        const char* message;  // null: served
    };
    const Case cases[] = {
        {"the bearer form", {{"Authorization", "Bearer " + token}}, 200, nullptr},
        {"the scheme in lower case", {{"authorization", "bearer " + token}}, 200, nullptr},
        {"no header", {}, 200, "Please log in to continue"},
        {"another scheme", {{"Authorization", "Basic " + token}}, 200, "Please log in to continue"},
        {"the token alone", {{"Authorization", token}}, 200, "Please log in to continue"},
        {"another player's token",
         {{"Authorization", "Bearer " + bob.text("loginToken")}},
         200,
         "This login belongs to another player, please log in again"},
        {"two credentials",
         {{"Authorization", "Bearer " + token}, {"Authorization", "Bearer " + token}},
         400,
         "the request carries two Authorization headers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = postWithHeaders("/game/getBadge", badge, c.headers);
        EXPECT_EQ(answer.httpStatus, c.httpStatus) << answer.body;
        EXPECT_EQ(answer.status(), c.message ? 0 : 1) << answer.body;
        if (c.message) {
            EXPECT_EQ(answer.text("msg"), c.message);
        }
    }
    for (const std::string& line : log()) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(Access, TextThatIsNotValidUnicodeIsRefused) {
    const std::string cases[] = {
        R"({"username":"Ann\udc00","uniqueID":"d1"})",
        R"({"username":"\ud800Ann","uniqueID":"d1"})",
        "{\"username\":\"Ann\xed\xb0\x80\",\"uniqueID\":\"d1\"}",
    };
    for (const std::string& body : cases) {
        const Answer answer = post("/user/guestLogin", body);
        EXPECT_EQ(answer.httpStatus, 400) << body;
        EXPECT_EQ(answer.status(), 0) << body;
        EXPECT_FALSE(answer.text("msg").empty()) << body;
    }
    // Nothing was stored: the name is still free for a sound request.
    EXPECT_EQ(post("/user/guestLogin", R"({"username":"Ann","uniqueID":"d2"})").status(), 1);
}

}  // namespace

}  // namespace http_test

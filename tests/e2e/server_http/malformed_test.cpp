// A corpus of malformed requests, sent over a raw socket so that broken HTTP reaches the server too.
// Each is answered with an HTTP failure (a JSON one wherever the request got as far as routing) or a
// closed connection, never a crash or a hang; the server then still answers and its data are intact.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "http_fixture.h"

namespace http_test {

namespace {

// closedWithoutAnswer is also set when the connection could not be made or the bytes received do
// not begin like an HTTP/1 reply. The status is then 0.
struct RawAnswer {
    bool closedWithoutAnswer = false;
    int status = 0;
    std::string body;
};

// Sends the bytes exactly as given, then reads until the server closes or stays silent too long.
// Requests that ask for "Connection: close" end the reading as soon as the answer is complete.
RawAnswer sendRaw(int port, const std::string& bytes, bool halfClose) {
    RawAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Limits one wait for input to five seconds, so that a silent server cannot block the test
    // forever.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        answer.closedWithoutAnswer = true;
        return answer;
    }
    for (std::size_t sent = 0; sent < bytes.size();) {
        // The server may refuse a request and close while bytes are still being sent. The flag
        // turns that into an error return; without it SIGPIPE would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // Stops sending but still goes on to read, since an answer may have arrived before the
        // connection broke.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // No more input: a server waiting for a promised body sees its end instead of its read timeout.
    if (halfClose) ::shutdown(fd, SHUT_WR);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (received.rfind("HTTP/1.", 0) != 0) {
        answer.closedWithoutAnswer = true;
        return answer;
    }
    // "HTTP/1.1 " takes positions 0 to 8, so the three digits start at 9: "HTTP/1.1 400 Bad
    // Request" gives 400.
    answer.status = std::stoi(received.substr(9, 3));
    const auto bodyAt = received.find("\r\n\r\n");
    if (bodyAt != std::string::npos) answer.body = received.substr(bodyAt + 4);
    return answer;
}

// Builds the request bytes for corpus. Inside the fixture's tests the name post finds the member
// function instead, which really sends a request.
std::string post(const std::string& path, const std::string& body, const std::string& extraHeaders = "") {
    return "POST " + path +
           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Malformed {
    const char* what;
    std::string bytes;
    int status;  // expected HTTP status; 0: any 4xx, or the connection closed
    // True when the body must be a JSON object with status 0 and a text msg.
    bool jsonFailure;
    // Set for requests that may leave the server waiting for more, such as 500 announced bytes
    // with only a few sent.
    bool halfClose = false;
};

std::vector<Malformed> corpus() {
    // A parser that recurses once per bracket would go 40000 levels down. The expected 400, where
    // the 70000-digit body gets 413, shows that this text is to be refused for its content and not
    // its size.
    const std::string deep(40000, '[');
    // Each row gives the name, bytes, expected status, whether a JSON failure is due and, where
    // needed, the half close. The binary row passes its length of 11 because it contains zero
    // bytes, at which a plain C string would end.
    return {
        {"truncated JSON", post("/game/getBadge", "{\"userId\":"), 400, true},
        {"JSON array", post("/game/getBadge", "[1,2]"), 400, true},
        {"deeply nested JSON", post("/game/getBadge", deep), 400, true},
        {"nested object member",
         post("/game/getBadge", "{\"userId\":{\"a\":" + std::string(2000, '[') + "}}"), 400, true},
        {"number instead of string", post("/game/getBadge", "{\"userId\":1}"), 400, true},
        {"invalid UTF-8", post("/user/guestLogin", "{\"username\":\"\xc3\x28\",\"uniqueID\":\"d\"}"), 400,
         true},
        {"NUL inside a name", post("/user/guestLogin", "{\"username\":\"a\\u0000b\",\"uniqueID\":\"d\"}"),
         400, true},
        {"huge number text", post("/game/getBadge", "{\"userId\":\"" + std::string(500, '9') + "\"}"), 400,
         true},
        {"duplicate members", post("/game/getBadge", "{\"userId\":\"1\",\"userId\":\"2\"}"), 400, true},
        {"oversized body", post("/game/getBadge", "{\"userId\":\"" + std::string(70000, '1') + "\"}"), 413,
         true},
        {"unknown path", post("/game/dropTables", "{}"), 404, true},
        {"unknown area", post("/admin/x", "{}"), 404, true},
        {"wrong method", "GET /game/getAllGames HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405, true},
        {"DELETE", "DELETE /user/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405, true},
        {"path traversal", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 0,
         false},
        {"body shorter than announced",
         "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
         "500\r\n\r\n{\"userId\":\"1\"}",
         0, false, true},
        {"negative length",
         "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: -5\r\n\r\n{}", 0,
         false, true},
        {"enormous announced length",
         "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
         "99999999999\r\n\r\n{}",
         0, false, true},
        {"broken chunks",
         "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: "
         "chunked\r\n\r\nZZ\r\nxx\r\n0\r\n\r\n",
         0, false},
        {"header flood",
         "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX: " + std::string(100000, 'a') +
             "\r\n\r\n",
         0, false, true},
        {"not HTTP at all", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11), 0, false, true},
        {"empty request line", "\r\n\r\n", 0, false, true},
    };
}

// Adds nothing to the fixture but a suite name, distinct from the struct Malformed above.
class Malformed_ : public ServerFixture {};

// A client that asks for a large answer and resets the connection at once: the server's writes then
// fail, which must not take the process down.
void vanish(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // Lingering switched on with a time of zero makes close reset the connection at once
        // instead of ending it in the normal way.
        linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(fd);
}

TEST_F(Malformed_, ClientsVanishingMidAnswerLeaveTheServerUp) {
    for (int i = 0; i < 20; ++i) {
        // A different player in each path makes the 20 requests distinct, and the large size asks
        // for a big answer.
        vanish(server_->port(),
               "GET /p" + std::to_string(i) + "/picture?width=1024&height=1024 HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // A guest login, unlike a bare connection, shows that the server still handles a whole request
    // and stores an account.
    const Answer health = post("/user/guestLogin", R"({"username":"After","uniqueID":"a1"})");
    EXPECT_EQ(health.status(), 1) << health.body;
}

TEST_F(Malformed_, CorpusNeverCrashesHangsOrCorrupts) {
    const Answer before = post("/user/guestLogin", R"({"username":"Keeper","uniqueID":"k1"})");
    ASSERT_EQ(before.status(), 1) << before.body;
    const std::string keeper = std::to_string(before.json["userId"].GetInt());
    // Leaves a known score behind before the corpus runs. It is read back at the end, so damage to
    // stored data would show as something other than "77".
    ASSERT_EQ(post("/game/storeGameScore", R"({"userId":")" + keeper + R"(","score":"77","ballUsed":"2"})")
                  .status(),
              1);

    for (const Malformed& m : corpus()) {
        SCOPED_TRACE(m.what);
        const RawAnswer answer = sendRaw(server_->port(), m.bytes, m.halfClose);
        // A known status must match exactly. For the other rows a refusal with any 4xx or a closed
        // connection will do, but a 2xx or 5xx fails.
        if (m.status != 0) {
            EXPECT_EQ(answer.status, m.status) << answer.body;
        } else {
            EXPECT_TRUE(answer.closedWithoutAnswer || (answer.status >= 400 && answer.status < 500))
                << answer.status << " " << answer.body;
        }
        if (m.jsonFailure) {
            rapidjson::Document json;
            json.Parse(answer.body.c_str());
            // Stops the test here because the member lookups below need an object.
            ASSERT_TRUE(!json.HasParseError() && json.IsObject()) << answer.body;
            EXPECT_EQ(json["status"].GetInt(), 0);
            EXPECT_TRUE(json["msg"].IsString());
        }
        // Asked on a new connection after each row, so a failure is tied to the row that caused it
        // and not found only at the end.
        const Answer health = post("/game/getBadge", R"({"userId":")" + keeper + R"("})");
        ASSERT_EQ(health.status(), 1) << "the server stopped answering after: " << m.what;
    }

    // Text that would change a statement if it were spliced in is stored as it is.
    const std::string sneaky = R"(x'); DROP TABLE users; --)";
    const Answer odd =
        post("/user/guestLogin", R"({"username":")" + std::string("x'); DROP TABLE users; --") +
                                     R"(","uniqueID":"' OR '1'='1"})");
    ASSERT_EQ(odd.status(), 1) << odd.body;
    // The name must come back unchanged, quote and semicolon included.
    EXPECT_EQ(odd.text("name"), sneaky);
    const Answer after = post("/game/getBadge", R"({"userId":")" + keeper + R"("})");
    EXPECT_EQ(after.text("maxScore"), "77") << "the data survived the corpus";
    const Answer guests = post("/game/getAllGuestUsers", R"({"userId":")" + keeper + R"("})");
    // The keeper asks and is not listed, so only the guest just created remains. This also shows
    // that the refused guest logins of the corpus, the ones with invalid UTF-8 and with a NUL,
    // left no accounts behind.
    ASSERT_EQ(guests.json["users"].Size(), 1u);
    EXPECT_EQ(std::string(guests.json["users"][0]["username"].GetString()), sneaky);
}

}  // namespace

}  // namespace http_test

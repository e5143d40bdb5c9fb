// How the server reads requests off a connection: pipelined requests answered in order, framing that
// two readers could split differently refused, and each size limit answered with its own status.

#include <memory>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <mutex>

#include "http_fixture.h"
#include "raw_client.h"

namespace http_test {

namespace {

std::string guestLogin(const std::string& name) {
    const std::string body = R"({"username":")" + name + R"(","uniqueID":"d-)" + name + R"("})";
    return "POST /user/guestLogin HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class Framing : public ServerFixture {};

TEST_F(Framing, PipelinedRequestsAreAllAnsweredInOrder) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.connected());
    // Store work and answers made on the spot, interleaved, in one write.
    std::string burst;
    const std::vector<std::string> names = {"Pipe1", "Pipe2", "Pipe3", "Pipe4", "Pipe5"};
    for (const std::string& name : names)
        burst += guestLogin(name) + "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(c.send(burst));
    for (const std::string& name : names) {
        const auto login = c.next();
        ASSERT_TRUE(login) << "no answer for " << name;
        EXPECT_EQ(login->status, 200);
        EXPECT_NE(login->body.find("\"name\":\"" + name + "\""), std::string::npos) << login->body;
        const auto health = c.next();
        ASSERT_TRUE(health) << "no answer for the probe after " << name;
        EXPECT_NE(health->body.find("\"store\":\"sqlite\""), std::string::npos) << health->body;
    }
}

struct FramingFault {
    const char* what;
    std::string request;
    int status;
    bool framing = true;  // false: the framing is sound, only the body is refused
};

// Each fault is followed by a request of its own in the same bytes: a server that read the framing
// differently from the sender would answer it too.
std::vector<FramingFault> faults() {
    const std::string smuggled = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post = "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    const std::string body = R"({"userId":"1"})";
    return {
        {"two different lengths", post + "Content-Length: 14\r\nContent-Length: 48\r\n\r\n" + body + smuggled,
         400},
        {"one length twice", post + "Content-Length: 14\r\nContent-Length: 14\r\n\r\n" + body + smuggled,
         400},
        {"a list of lengths", post + "Content-Length: 14, 48\r\n\r\n" + body + smuggled, 400},
        {"chunked after a length",
         post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
        {"a length after chunked",
         post + "Transfer-Encoding: chunked\r\nContent-Length: 48\r\n\r\ne\r\n" + body + "\r\n0\r\n\r\n" +
             smuggled,
         400},
        {"a length beside another coding",
         post + "Transfer-Encoding: gzip\r\nContent-Length: 14\r\n\r\n" + body + smuggled, 400},
        {"chunked twice",
         post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
        {"a length that is not a number", post + "Content-Length: 14x\r\n\r\n" + body + smuggled, 400},
        {"a chunk size that is not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + body + smuggled,
         400},
        {"bytes after a NUL in the body",
         post + "Content-Length: 37\r\n\r\n" + body + std::string(1, '\0') + R"({"userId":"2","x":"1"})", 400,
         false},
        {"a NUL in a header",
         post + "X-Note: a" + std::string(1, '\0') + "b\r\nContent-Length: 14\r\n\r\n" + body, 400},
        {"a coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\n" + smuggled, 501},
    };
}

TEST_F(Framing, EachFramingFaultIsRefusedAndEndsTheConnection) {
    for (const FramingFault& fault : faults()) {
        SCOPED_TRACE(fault.what);
        RawConnection c(server_->port());
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.send(fault.request));
        auto answer = c.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, fault.status) << answer->body;
        EXPECT_NE(answer->body.find("\"status\":0"), std::string::npos) << answer->body;
        if (fault.framing) {
            EXPECT_EQ(answer->headers["connection"], "close");
        }
        EXPECT_FALSE(c.next(std::chrono::milliseconds(300))) << "nothing after the fault is answered";
    }
}

struct LimitCase {
    const char* what;
    std::string request;
    int status;
};

std::vector<LimitCase> limits() {
    std::string manyFields = "GET /health HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 120; ++i) manyFields += "X-F" + std::to_string(i) + ": 1\r\n";
    std::string chunked = "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 40; ++i) chunked += "800\r\n" + std::string(0x800, ' ') + "\r\n";
    return {
        {"a long request line", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"a target one byte over 8 KiB", "GET /" + std::string(8192, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
         414},
        // Longer than all the head may hold: still a line too long, not headers too large.
        {"a request line of 64 KiB", "GET /" + std::string(64 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
         414},
        {"64 KiB of a line that never ends", "GET /" + std::string(64 * 1024, 'a'), 414},
        {"too many header fields", manyFields + "\r\n", 431},
        {"too many header bytes",
         "GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40000, 'b') + "\r\n\r\n", 431},
        {"a long announced body",
         "POST /game/getBadge HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n" + std::string(100, ' '),
         413},
        {"a long chunked body", chunked, 413},
    };
}

TEST_F(Framing, EachLimitHasItsOwnStatus) {
    for (const LimitCase& limit : limits()) {
        SCOPED_TRACE(limit.what);
        RawConnection c(server_->port());
        ASSERT_TRUE(c.connected());
        c.send(limit.request);
        const auto answer = c.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, limit.status) << answer->body;
        EXPECT_TRUE(c.closesWithin(std::chrono::seconds(5)));
    }
    // Within every limit, the same kinds of request are served.
    RawConnection atLimit(server_->port());
    atLimit.send("GET /" + std::string(8191, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto unknown = atLimit.next();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404) << "a target of 8 KiB is read";
    RawConnection c(server_->port());
    std::string fields = "GET /health HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 90; ++i) fields += "X-F" + std::to_string(i) + ": 1\r\n";
    c.send(fields + "X-Big: " + std::string(20000, 'b') + "\r\n\r\n");
    const auto answer = c.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

TEST_F(Framing, ABodyAwaitingContinueIsReadAfterIt) {
    RawConnection c(server_->port());
    const std::string body = R"({"username":"Patient","uniqueID":"d-patient"})";
    ASSERT_TRUE(
        c.send("POST /user/guestLogin HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n"));
    const auto go = c.next();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->status, 100);
    ASSERT_TRUE(c.send(body));
    const auto answer = c.next();
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->body.find("\"name\":\"Patient\""), std::string::npos) << answer->body;
}

TEST_F(Framing, HeadIsAnsweredAsGetWithoutABody) {
    auto c = client();
    const auto head = c->Head("/health");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_GT(std::stoi(head->get_header_value("Content-Length")), 0) << "the length GET would send";
    const auto get = c->Get("/health");
    ASSERT_TRUE(get) << "the connection goes on after the answer without a body";
    EXPECT_EQ(get->body.size(),
              static_cast<std::size_t>(std::stoi(head->get_header_value("Content-Length"))));
}

class FewConnections : public ServerFixture {
protected:
    void configure(server::ServerOptions& options) override {
        options.maxConnections = 3;
        log.capture(options, server::LogFormat::Text);
    }
    AccessLines log;
};

TEST_F(FewConnections, BeyondTheLimitAConnectionIsTurnedAwayAndRoomComesBack) {
    const std::string probe = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->port()));
        held.back()->send(probe);
        ASSERT_TRUE(held.back()->next()) << "connection " << i;
    }
    {
        RawConnection extra(server_->port());
        const auto busy = extra.next();
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->status, 503);
        EXPECT_EQ(busy->body, R"({"status":0,"msg":"The server is busy, please try again later"})");
        // The refusal has its line in the access log, like every answer: no request was read.
        const auto logged = log.lines();
        ASSERT_EQ(logged.size(), 4u);
        EXPECT_THAT(logged.back(), ::testing::MatchesRegex(R"(\S+ 127\.0\.0\.1:[0-9]+ - - 503 )" +
                                                           std::to_string(busy->body.size()) + " [0-9]+"));
    }
    held.pop_back();
    std::optional<RawResponse> served;
    // The server notices the closed connection a moment later.
    for (int attempt = 0; attempt < 100 && !(served && served->status == 200); ++attempt) {
        RawConnection again(server_->port());
        again.send(probe);
        served = again.next();
        if (!served || served->status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
}

class ShortDeadline : public ServerFixture {
protected:
    void configure(server::ServerOptions& options) override {
        options.requestTimeout = std::chrono::milliseconds(800);
    }
};

struct Trickle {
    std::optional<RawResponse> answer;
    std::size_t sent = 0;
    std::size_t size = 0;
};

// Sends a request a byte every 100 ms until an answer comes back (or the request is all sent).
Trickle trickleRequest(RawConnection& c) {
    const std::string request =
        "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(40, 's') + "\r\n\r\n";
    Trickle trickle;
    trickle.size = request.size();
    for (; trickle.sent < request.size() && !trickle.answer; ++trickle.sent) {
        c.send(request.substr(trickle.sent, 1));
        trickle.answer = c.next(std::chrono::milliseconds(100));
    }
    return trickle;
}

// Sends probes one after another on the connection, a pause after each; each is answered and the
// connection kept open.
void probeInTurn(RawConnection& c, int probes, std::chrono::milliseconds pause) {
    for (int i = 0; i < probes; ++i) {
        ASSERT_TRUE(c.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
        const auto health = c.next();
        ASSERT_TRUE(health) << "probe " << i;
        EXPECT_EQ(health->status, 200);
        EXPECT_EQ(health->headers.count("connection"), 0u) << "kept alive";
        std::this_thread::sleep_for(pause);
    }
}

// A byte now and then does not keep a request alive: the deadline covers the whole request.
TEST_F(ShortDeadline, ATricklingRequestIsCutAtItsDeadline) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.connected());
    const Trickle trickle = trickleRequest(c);
    ASSERT_TRUE(trickle.answer) << "the whole request trickled through";
    EXPECT_EQ(trickle.answer->status, 408);
    EXPECT_LT(trickle.sent, trickle.size);
    EXPECT_TRUE(c.closesWithin(std::chrono::seconds(5)));
}

// The deadline of a request that follows others on a keep-alive connection comes well before the
// idle deadline the connection waited for: it still cuts the request short.
TEST_F(ShortDeadline, ATrickleAfterEarlierAnswersIsCutAtItsOwnDeadline) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.connected());
    ASSERT_NO_FATAL_FAILURE(probeInTurn(c, 3, std::chrono::milliseconds(0)));
    // Longer than a request may take, far shorter than the idle limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const Trickle trickle = trickleRequest(c);
    ASSERT_TRUE(trickle.answer) << "the whole request trickled through";
    EXPECT_EQ(trickle.answer->status, 408);
    EXPECT_LT(trickle.sent, trickle.size);
}

class ShortIdle : public ServerFixture {
protected:
    void configure(server::ServerOptions& options) override {
        options.idleTimeout = std::chrono::milliseconds(300);
    }
};

// Each request and answer moves the connection's deadline on; once the answers stop, the last
// deadline still closes the connection.
TEST_F(ShortIdle, AConnectionFallenQuietIsClosedAfterAnswersMovedItsDeadline) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.connected());
    ASSERT_NO_FATAL_FAILURE(probeInTurn(c, 5, std::chrono::milliseconds(100)));
    EXPECT_TRUE(c.closesWithin(std::chrono::seconds(5)));
}

// Clients arriving all at once are all taken in and answered, however many wait to be accepted
// each time the server looks.
TEST_F(Framing, ManyClientsArrivingAtOnceAreAllAnswered) {
    // Both ends of each connection live in this process: well inside its usual limit of open files.
    constexpr int kClients = 400;
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<RawConnection>(server_->port()));
    for (auto& c : clients) ASSERT_TRUE(c->connected() && c->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    int answered = 0;
    for (auto& c : clients) {
        const auto health = c->next();
        if (health && health->status == 200) ++answered;
    }
    EXPECT_EQ(answered, kClients);
}

}  // namespace

}  // namespace http_test

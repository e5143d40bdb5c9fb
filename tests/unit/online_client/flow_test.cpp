// The common flow every answer goes through: no delegate, the transport check with its three
// silent kinds, an empty body, a parse error, the server's refusal, and the journal entry of each.

#include "loopback.hpp"
#include "online_fixture.hpp"

namespace online_test {
namespace {

using Flow = OnlineTest;

// Checks which way an answer leaves the listener, seen from both ends: the callbacks a recording
// delegate heard, and the tail noted in the journal as success, failure or silent. A table covers
// the ordinary branches by kind, HTTP status and body; separate tests take the message text, an
// unreachable server, a missing or exchanged delegate, an unknown tag and deep nesting. Sending
// and settling are separate steps, so what is done between them still affects who is told.
struct FlowCase {
    const char* what;
    int kind;
    int status;
    const char* body;
    Calls calls;
    const char* tail;
    bool flag;  // hasServerMessage when the failure callback ran
};

TEST_F(Flow, EachBranch) {
    // The HTTP status is judged first, so a good body under 500 still fails. An empty body ends
    // silently; any other must parse, and only a parsed one can be a refusal and raise the flag. A
    // missing or textual status reads as 0, and an array is refused the same way. Kinds 16 and 29
    // stay silent even on a good answer.
    const FlowCase cases[] = {
        {"good verdict", 22, 200, R"({"status":1})", {"complete 22"}, "success", false},
        {"any non-zero status succeeds", 7, 200, R"({"status":-3})", {"complete 7"}, "success", false},
        {"refusal", 22, 200, R"({"status":0,"msg":"Score too low"})", {"failure 22"}, "failure", true},
        {"status missing reads as 0", 10, 200, R"({"msg":"no"})", {"failure 10"}, "failure", true},
        {"status as text reads as 0", 10, 200, R"({"status":"1"})", {"failure 10"}, "failure", true},
        {"body not an object", 12, 200, R"([1,2])", {"failure 12"}, "failure", true},
        {"HTTP error", 22, 500, R"({"status":1})", {"failure 22"}, "failure", false},
        {"HTTP error, kind 13 silent", 13, 500, R"({"status":1})", {}, "silent", false},
        {"HTTP error, kind 16 silent", 16, 503, R"(oops)", {}, "silent", false},
        {"HTTP error, kind 29 silent", 29, 404, "", {}, "silent", false},
        {"kind 16 never calls back", 16, 200, R"({"status":1})", {}, "silent", false},
        {"kind 13 refused is silent", 13, 200, R"({"status":0,"msg":"x"})", {}, "silent", false},
        {"kind 29 good is silent", 29, 200, R"({"status":1})", {}, "silent", false},
        {"empty body", 22, 200, "", {}, "silent", false},
        {"unparsable body", 24, 200, R"({"status":1)", {"failure 24"}, "failure", false},
        {"text that is not JSON", 27, 200, "<html>", {"failure 27"}, "failure", false},
    };
    for (const FlowCase& c : cases) {
        // A refusal leaves both flags raised, and the next case would inherit them.
        listener()->hasServerMessage = false;
        delegate_.flagAtFailure = false;
        const Calls calls = exchange(c.kind, c.body, c.status);
        EXPECT_EQ(calls, c.calls) << c.what;
        const engine::Value response = lastResponse();
        EXPECT_EQ(response["kind"].asInt(), c.kind) << c.what;
        EXPECT_EQ(response["code"].asInt(), c.status) << c.what;
        EXPECT_EQ(response["tail"].asString(), c.tail) << c.what;
        // Finding the word at position 0 means that the call begins with it. Without a failure
        // callback there is no flag to compare.
        if (!c.calls.empty() && c.calls[0].rfind("failure", 0) == 0) {
            EXPECT_EQ(delegate_.flagAtFailure, c.flag) << c.what;
        }
    }
}

TEST_F(Flow, ARefusalLeavesTheServerTextAsTheMessage) {
    // Put in place first, to show that the server's text takes over from the screen's.
    prefs_->setString("MessageForMessageBox", "screen text");
    EXPECT_EQ(exchange(23, R"({"status":0,"msg":"Game already over"})"), (Calls{"failure 23"}));
    EXPECT_TRUE(delegate_.flagAtFailure);
    EXPECT_EQ(delegate_.messageAtFailure, "Game already over");
    EXPECT_TRUE(listener()->hasServerMessage);

    // A network failure leaves both the flag and the text as they were.
    listener()->hasServerMessage = false;
    // The body says success, but the 502 decides before it counts, and the text of the earlier
    // refusal remains.
    exchange(23, R"({"status":1})", 502);
    EXPECT_FALSE(delegate_.flagAtFailure);
    EXPECT_EQ(delegate_.messageAtFailure, "Game already over");
}

TEST_F(Flow, NoAnswerAtAllIsAFailureWithCodeMinusOne) {
    ServerListener::setServerBaseURL(testsupport::refusedUrl());
    send(22);
    // Kind 16 is one of the silent kinds, so the same lost connection is journalled but not
    // reported to the delegate.
    send(16);
    settle();
    EXPECT_EQ(delegate_.calls, (Calls{"failure 22"}));
    const auto responses = journal_->eventsOfType("response");
    // Fatal, since the entries are indexed below; they are expected in the order of sending.
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0]["code"].asInt(), -1);
    EXPECT_EQ(responses[0]["tail"].asString(), "failure");
    EXPECT_EQ(responses[1]["tail"].asString(), "silent");
}

TEST_F(Flow, WithoutADelegateTheAnswerIsDropped) {
    listener()->setServerDelegate(nullptr);
    server_.script("/user/guestLogin", Answer{200, R"({"status":1,"userId":44,"lifes":"3"})"});
    send(1);
    settle();
    EXPECT_TRUE(delegate_.calls.empty());
    // If handled, the answer would log user 44 in, so the missing entry shows that it was dropped
    // before anything was stored.
    EXPECT_FALSE(prefs_->has("UserID"));
    EXPECT_EQ(lastResponse()["tail"].asString(), "silent");
}

TEST_F(Flow, TheDelegateAtArrivalHearsTheAnswer) {
    RecordingDelegate later;
    send(22);
    // Exchanged while the answer is still out: the delegate that counts is the one set on arrival,
    // not the one set at sending.
    listener()->setServerDelegate(&later);
    settle();
    EXPECT_TRUE(delegate_.calls.empty());
    EXPECT_EQ(later.calls, (Calls{"complete 22"}));
}

TEST_F(Flow, AnAnswerToAnUnknownTagEndsSilently) {
    engine::HttpResponse response;
    response.code = 200;
    response.succeeded = true;
    // The tag is the kind written as text. Transport and body are both good here, so the unknown
    // number is the only ground for silence.
    response.tag = "31";
    const std::string body = R"({"status":1})";
    response.body.assign(body.begin(), body.end());
    listener()->onHttpRetrieveRequestCompleted(http_, response);
    EXPECT_TRUE(delegate_.calls.empty());
    EXPECT_EQ(lastResponse()["tail"].asString(), "silent");
}

TEST_F(Flow, DeepNestingIsJustAnotherAnswer) {
    // 200000 arrays opened and closed again are valid JSON, and the status beside them counts as
    // usual. The 300000 that are never closed are just a parse error. A parser that recursed once
    // per bracket could run out of stack on either.
    const std::string deep =
        R"({"status":1,"x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(exchange(7, deep), (Calls{"complete 7"}));
    EXPECT_EQ(exchange(7, std::string(300000, '[')), (Calls{"failure 7"}));
}

}  // namespace
}  // namespace online_test

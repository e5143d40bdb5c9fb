// The HTTP client against a server that tries to exhaust it: every hostile answer ends in a
// failure completion, the client keeps serving, and the process never holds the flood.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "engine/core/main_queue.hpp"
#include "engine/services/http_client.hpp"
#include "hostile_http_server.hpp"

namespace {

using namespace std::chrono_literals;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::MainQueue;
using testsupport::HostileHttpServer;

// On Linux ru_maxrss is a high-water mark in KiB that does not fall when memory is released, so
// even a short-lived spike shows up in a later reading.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The error text is searched for as a part of the message, not compared whole. "imed out" leaves
// out the first letter so that both "Timed out" and "timed out" match.
struct HostileCase {
    HostileHttpServer::Behaviour behaviour;
    const char* error;  // what the failure says
};

TEST(HttpClientUnderAttack, EveryHostileAnswerFailsWithinTheLimitsAndTheClientGoesOn) {
    const std::vector<HostileCase> cases = {
        {HostileHttpServer::Behaviour::announcedGiant, "answer larger than 1048576 bytes"},
        {HostileHttpServer::Behaviour::endlessBody, "answer larger than 1048576 bytes"},
        {HostileHttpServer::Behaviour::endlessChunked, "answer larger than 1048576 bytes"},
        {HostileHttpServer::Behaviour::gzipBomb, "answer larger than 1048576 bytes"},
        {HostileHttpServer::Behaviour::neverAnswers, "imed out"},
    };
    MainQueue queue;
    HttpClient client(queue);
    // Bounds the case that gets no answer, which would otherwise last for the client's default
    // time-out. The 30 s deadline further down only keeps a broken client from hanging the test.
    client.setTotalTimeout(2s);
    const long before = peakResidentKiB();
    for (const auto& c : cases) {
        HostileHttpServer hostile(c.behaviour);
        std::vector<HttpResponse> answers;
        for (int i = 0; i < 2; ++i) {  // one queued, one beside the queue
            HttpRequest request;
            request.url = hostile.url("/game/getUserDetails");
            // Runs inside queue.drain() on the test's own thread, so the vector needs no lock. It
            // is captured by reference and has to outlive the wait below.
            request.completion = [&answers](const HttpResponse& r) { answers.push_back(r); };
            if (i == 0)
                client.send(std::move(request));
            else
                client.sendImmediate(std::move(request));
        }
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (answers.size() < 2 && std::chrono::steady_clock::now() < deadline) {
            queue.drain();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(answers.size(), 2u) << c.error;
        // A failed answer carries no partial body, even where the server had already sent data up
        // to the limit.
        for (const auto& answer : answers) {
            EXPECT_FALSE(answer.succeeded) << c.error;
            EXPECT_NE(answer.error.find(c.error), std::string::npos) << "said: " << answer.error;
            EXPECT_TRUE(answer.body.empty()) << c.error;
        }
    }
    // Nothing of the floods was kept: the peak grew by far less than one of them.
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << "KiB";
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST(HttpClientUnderAttack, RequestsQueuedBehindAHangingOneFailWhenTheirOwnTimeIsUp) {
    HostileHttpServer silent(HostileHttpServer::Behaviour::neverAnswers);
    MainQueue queue;
    HttpClient client(queue);
    // Each request's time runs from send(), not from its turn on the wire. All four therefore
    // expire about 400 ms after the start; counting from their turn would take four times 400 ms,
    // or 1.6 s.
    client.setTotalTimeout(400ms);
    std::vector<HttpResponse> answers;
    for (int i = 0; i < 4; ++i) {
        HttpRequest request;
        request.url = silent.url();
        request.tag = std::to_string(i);
        request.completion = [&answers](const HttpResponse& r) { answers.push_back(r); };
        client.send(std::move(request));
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (answers.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(answers.size(), 4u);
    // The first ran out of time on the wire; those behind it ran out while they waited, and
    // failed together with it, in queue order.
    int waitedOut = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(answers[i].tag, std::to_string(i)) << "in queue order: " << answers[i].error;
        EXPECT_NE(answers[i].error.find("imed out"), std::string::npos) << answers[i].error;
        // Only requests that expired before being sent carry this text. Two of the three behind
        // the first are enough, which leaves room for one that gets its turn just before its time
        // is up.
        waitedOut += answers[i].error.find("waiting in the queue") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(waitedOut, 2) << "not one full time-out after another";
}

TEST(HttpClientUnderAttack, AnAnswerWithinARaisedLimitIsKept) {
    HostileHttpServer flood(HostileHttpServer::Behaviour::endlessChunked);
    MainQueue queue;
    HttpClient client(queue);
    // 3 << 20 is 3145728, the number expected in the error text below, against 1048576 in the
    // cases that leave the limit alone. The body has no end, so the request still fails, only
    // later.
    client.setMaxBodyBytes(3 << 20);
    EXPECT_EQ(client.maxBodyBytes(), 3u << 20);
    std::vector<HttpResponse> answers;
    HttpRequest request;
    request.url = flood.url();
    request.completion = [&answers](const HttpResponse& r) { answers.push_back(r); };
    client.send(std::move(request));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (answers.empty() && std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].error.find("answer larger than 3145728 bytes"), std::string::npos)
        << answers[0].error;
    // Counting on the server side shows that the client went on reading past the default limit:
    // had it stopped at 1 MiB, the error text alone would not reveal how much was taken.
    EXPECT_GE(flood.bytesSent(), 3u << 20) << "the limit was the raised one";
}

}  // namespace

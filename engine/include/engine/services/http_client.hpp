#pragma once
// The HTTP client.
//
// Two ways to send:
// - send(): the queue. One request at a time, in the order given; each starts when the one before
//   it has finished, so completions also come in that order.
// - sendImmediate(): starts at once, beside the queue and beside other immediate requests, so many
//   requests can be in flight together.
// Both run on one worker thread that drives all transfers (a curl multi handle, whose connection
// cache gives connection reuse). Completions are never called on the worker: each is posted to the
// main queue and runs when the main loop drains it.
//
// The response code is the HTTP status, or -1 when no HTTP answer was received (refused connection,
// time-out, unknown host). `succeeded` is true only for an answer with a 2xx status. Redirects are
// followed (at most 5, http and https only). Default time-outs: 10 s to connect, 30 s for the whole
// exchange; both settable per client and per request. No "Expect: 100-continue" pause on POST.
//
// Answers are bounded: a body larger than the request's (or the client's) limit, counted after
// decompression, is cut off and fails with "answer larger than N bytes"; so do headers past 64 KiB.
// A queued request's total time-out runs from the moment it was queued, so requests behind one
// that hangs fail when their own time is up, not one full time-out after another.
//
// Destroying the client aborts transfers still under way and joins the worker; completions not yet
// run (including those already posted to the main queue) are dropped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class MainQueue;

enum class HttpMethod { get, post };

struct HttpResponse {
    /// HTTP status, or -1 when no HTTP answer was received.
    long code = -1;
    /// An HTTP answer with a 2xx status arrived.
    bool succeeded = false;
    std::vector<std::uint8_t> body;
    /// Why the exchange failed ("Connection refused", "HTTP status 404", ...); empty on success.
    std::string error;
    /// The request's tag, handed back unchanged.
    std::string tag;
    /// Response headers of the final answer, in arrival order, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;

    /// The first header of that name (compared without regard to case); empty when absent.
    std::string header(std::string_view name) const;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

struct HttpRequest {
    using Completion = std::function<void(const HttpResponse&)>;

    std::string url;
    HttpMethod method = HttpMethod::get;
    /// Header lines, "Name: value".
    std::vector<std::string> headers;
    /// Request body (sent with POST).
    std::string body;
    std::string tag;
    /// Runs on the main loop with the outcome; may be empty.
    Completion completion;
    /// Per-request overrides of the client's time-outs.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;
    /// Per-request override of the client's limit on the decoded body.
    std::optional<std::size_t> maxBodyBytes;
    /// Runs on the client's worker thread once the exchange is over, before the completion is
    /// posted: heavy work on the answer (decoding a picture) stays off the main loop. It may change
    /// the response (clear the body, set `error` and `succeeded`). Keep it short: transfers wait.
    std::function<void(HttpResponse&)> onWorker;
};

class HttpClient {
public:
    /// Completions are posted to `mainQueue`, which must outlive the client.
    explicit HttpClient(MainQueue& mainQueue);
    /// Posts completions to the current engine context's main queue.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Queued send: served after every request queued before it.
    void send(HttpRequest request);
    /// Immediate send: starts at once, in parallel with everything else.
    void sendImmediate(HttpRequest request);

    /// Protocol answers are small: 1 MiB unless set.
    static constexpr std::size_t kDefaultMaxBodyBytes = 1024 * 1024;
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

    void setMaxBodyBytes(std::size_t bytes);
    std::size_t maxBodyBytes() const;
    void setTotalTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds connectTimeout() const;
    std::chrono::milliseconds totalTimeout() const;

    /// Requests handed over whose completions have not been posted yet (queued, running).
    std::size_t inFlight() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine

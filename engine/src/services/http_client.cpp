#include "engine/services/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/main_queue.hpp"
#include "engine/core/services.hpp"

// One worker thread drives every transfer through a curl multi handle:
// - immediate requests are added to the multi handle as soon as the worker sees them;
// - queued requests go through one easy handle, one at a time, in order; the next starts only when
//   the one before has finished, so their completions are posted in order too.
// The multi handle's connection cache is shared by all transfers, so requests to one server reuse
// their connections. Each finished transfer posts its completion to the main queue; the posted task
// checks a liveness token so that completions outliving the client are dropped.

namespace engine {
namespace {

constexpr const char* kTag = "http";
constexpr long kMaxRedirects = 5;

// libcurl's global setup has to come before its other calls. The static flag covers the whole
// process, and a second client built at the same moment waits until the setup is done.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter since std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns a view into the caller's text, without copying. Header lines arrive with their line
// ending, so " text/html\r\n" becomes "text/html"; text of spaces alone becomes empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

using SteadyClock = std::chrono::steady_clock;

/// A request waiting for its turn, with the moment it was handed over.
struct Waiting {
    HttpRequest request;
    SteadyClock::time_point since;
};

// libcurl keeps raw pointers to this object, its error buffer, its header list and its request
// body while the transfer runs. It therefore lives behind a unique_ptr, whose moves leave its
// address unchanged, and must outlast the handle's stay in the multi handle.
struct Transfer {
    HttpRequest request;
    HttpResponse response;
    // Owned by an immediate transfer, borrowed from queueEasy by a queued one; null before the
    // start and after the release.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // True while this transfer holds the queue's single slot; decides whether finishing clears
    // queueBusy and whether the easy handle is kept.
    bool queued = false;
    std::size_t maxBody = 0;
    std::size_t headerBytes = 0;
    std::string cutOff;  // why the transfer was stopped by us, when it was
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() { curl_slist_free_all(headers); }
};

// Appends one piece of the body. The limit itself is still allowed: with maxBody 10 and 8 bytes
// stored, a piece of 2 is kept and a piece of 3 stops the transfer. Returning a count other than
// the one received is how libcurl is told to abort.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // libcurl hands over decoded bytes, so a compressed bomb is counted at its real size.
    if (transfer->response.body.size() + bytes > transfer->maxBody) {
        transfer->cutOff = "answer larger than " + std::to_string(transfer->maxBody) + " bytes";
        // The part already received is dropped and its memory given back, so a cut-off answer
        // reaches its callbacks without a partial body.
        transfer->response.body.clear();
        transfer->response.body.shrink_to_fit();
        return 0;  // stops the transfer
    }
    transfer->response.body.insert(transfer->response.body.end(), data, data + bytes);
    return bytes;
}

// Called by libcurl once per header line, status lines and the closing blank line included.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The count is not reset at a new status line, so the limit covers the headers of all
    // redirects and interim answers together.
    transfer->headerBytes += bytes;
    if (transfer->headerBytes > HttpClient::kMaxHeaderBytes) {
        transfer->cutOff =
            "answer headers larger than " + std::to_string(HttpClient::kMaxHeaderBytes) + " bytes";
        transfer->response.headers.clear();
        return 0;
    }
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer or a redirect came before; keep only the final headers.
        transfer->response.headers.clear();
        return bytes;
    }
    // The first colon splits the line, so "Host: a:80" gives "Host" and "a:80". The closing blank
    // line has no colon and is passed over.
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        transfer->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                                std::string(trim(line.substr(colon + 1))));
    }
    return bytes;
}

}  // namespace

// Letter case is ignored and the first match wins when a header is repeated. A missing header and
// one with an empty value both give an empty string.
std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return {};
}

struct HttpClient::Impl {
    MainQueue* mainQueue = nullptr;
    // Shared with the posted tasks apart from the Impl, so a task can still read it after the
    // client and its Impl are gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<long> connectMs{10'000};
    std::atomic<long> totalMs{30'000};
    std::atomic<std::size_t> maxBodyBytes{HttpClient::kDefaultMaxBodyBytes};
    // Raised when a request is handed over, lowered once its completion has been posted; it does
    // not wait for the completion to run.
    std::atomic<std::size_t> inFlight{0};

    std::mutex mutex;
    std::deque<Waiting> waitingQueued;
    std::deque<Waiting> waitingImmediate;
    bool stopping = false;

    CURLM* multi = nullptr;
    CURL* queueEasy = nullptr;                     // reused by every queued request
    bool queueBusy = false;                        // worker only
    std::list<std::unique_ptr<Transfer>> running;  // worker only
    std::thread worker;

    Impl() {
        initCurlOnce();
        multi = curl_multi_init();
        queueEasy = curl_easy_init();
    }

    // Runs after the worker has been joined. Running transfers are taken out of the multi handle
    // before any handle is cleaned up. They, and requests still waiting, end here without a
    // completion.
    ~Impl() {
        for (auto& transfer : running) release(*transfer);
        running.clear();
        curl_easy_cleanup(queueEasy);
        curl_multi_cleanup(multi);
    }

    // Can be called from any thread. A wake-up that arrives while the worker is not polling makes
    // its next poll return at once, so it is not lost.
    void wake() {
        if (multi != nullptr) curl_multi_wakeup(multi);
    }

    std::chrono::milliseconds totalFor(const HttpRequest& r) const {
        return r.totalTimeout ? *r.totalTimeout : std::chrono::milliseconds(totalMs.load());
    }

    // `total` is the time still left, not the request's full allowance. start passes at least 1
    // ms, which matters because libcurl takes 0 as no time limit.
    void configure(Transfer& t, std::chrono::milliseconds total) {
        CURL* e = t.easy;
        const HttpRequest& r = t.request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // collectFinished reads this pointer back to find the Transfer that belongs to a finished
        // handle.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // Keeps libcurl from using signals for its time-outs, which does not mix with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        // Connecting may not take longer than the time left: with 30000 ms in total and 25000
        // already waited, a connect limit of 10000 becomes 5000.
        const auto connect = r.connectTimeout ? r.connectTimeout->count() : connectMs.load();
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::min<long long>(connect, total.count())));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
        // An announced length over the limit is refused before any of the body is read.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBody));
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Names the schemes for the first address and for redirects separately, so a redirect
        // cannot lead to another kind such as a local file.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        for (const auto& line : r.headers) t.headers = curl_slist_append(t.headers, line.c_str());
        // Without this, libcurl waits for a "100 Continue" before sending larger POST bodies.
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        if (r.method == HttpMethod::post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // libcurl does not copy the body, it reads it from the request held in the Transfer.
            // The explicit size lets the body contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
    }

    // Worker only, and called without the mutex. On success the transfer joins `running`; on each
    // failure path it goes to finishWithError instead, so its callbacks still hear of it.
    void start(Waiting waiting, bool queued) {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(waiting.request);
        transfer->response.tag = transfer->request.tag;
        transfer->queued = queued;
        transfer->maxBody = transfer->request.maxBodyBytes.value_or(maxBodyBytes.load());
        // The time-out counts from when the request was handed over, waiting included.
        const auto total = totalFor(transfer->request);
        // A request with 30000 ms that waited 12000 gets 18000 ms for the transfer itself; one
        // that waited the full 30000 fails without touching the network.
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - waiting.since);
        if (waited >= total) {
            // The queue's slot has not been taken yet, so finishWithError must not give it back.
            transfer->queued = false;
            finishWithError(std::move(transfer), timedOutInQueue(total).c_str());
            return;
        }
        if (queued) {
            curl_easy_reset(queueEasy);  // keeps the connection and DNS caches
            transfer->easy = queueEasy;
            // Held until complete or finishWithError clears it; run starts no other queued request
            // meanwhile, as they share one easy handle.
            queueBusy = true;
        } else {
            transfer->easy = curl_easy_init();
        }
        if (transfer->easy == nullptr) {
            finishWithError(std::move(transfer), "cannot create a transfer");
            return;
        }
        configure(*transfer, total - waited);
        const CURLMcode rc = curl_multi_add_handle(multi, transfer->easy);
        if (rc != CURLM_OK) {
            finishWithError(std::move(transfer), curl_multi_strerror(rc));
            return;
        }
        running.push_back(std::move(transfer));
    }

    // Takes the handle out of the multi handle before cleaning it up, the order libcurl asks for.
    // The queue's handle is kept for the next request. A second call finds a null handle and does
    // nothing.
    void release(Transfer& t) {
        if (t.easy == nullptr) return;
        curl_multi_remove_handle(multi, t.easy);
        if (!t.queued) curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    static std::string timedOutInQueue(std::chrono::milliseconds total) {
        return "timed out after " + std::to_string(total.count()) + " ms waiting in the queue";
    }

    // Queued requests whose whole time ran out while they waited fail now, in queue order. Only
    // between two queued transfers, so that completions keep the queue's order.
    void expireWaiting() {
        if (queueBusy) return;
        // Expired requests are gathered under the lock but finished outside it: onWorker may call
        // send, which takes the same mutex.
        std::vector<Waiting> expired;
        {
            std::lock_guard lock(mutex);
            const auto now = SteadyClock::now();
            // Stops at the first request that still has time. If the front one waited 5000 of
            // 30000 ms, one behind it with a limit of 1000 ms stays until it reaches the front.
            while (!waitingQueued.empty() &&
                   now - waitingQueued.front().since >= totalFor(waitingQueued.front().request)) {
                expired.push_back(std::move(waitingQueued.front()));
                waitingQueued.pop_front();
            }
        }
        for (auto& waiting : expired) {
            auto transfer = std::make_unique<Transfer>();
            const auto total = totalFor(waiting.request);
            transfer->request = std::move(waiting.request);
            transfer->response.tag = transfer->request.tag;
            finishWithError(std::move(transfer), timedOutInQueue(total).c_str());
        }
    }

    // For transfers that are not in the multi handle: there is nothing to remove from it, and an
    // immediate transfer's handle can be cleaned up directly.
    void finishWithError(std::unique_ptr<Transfer> t, const char* error) {
        if (t->queued) queueBusy = false;
        if (!t->queued && t->easy != nullptr) curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        t->response.error = error;
        deliver(*t);
    }

    void complete(Transfer& t, CURLcode result) {
        long code = 0;
        // Has to be read before release, which may destroy the handle. The code stays 0 when no
        // answer came and is then reported as -1.
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        HttpResponse& response = t.response;
        response.code = code > 0 ? code : -1;
        // Both the transfer and the status must be good: 204 succeeds, 404 fails though libcurl
        // reports no error, and a 200 whose body broke off fails while keeping its code.
        response.succeeded = result == CURLE_OK && code >= 200 && code < 300;
        // Checked first because libcurl reports a stop made by our callbacks as a plain write
        // error, which would hide the reason.
        if (!t.cutOff.empty()) {
            response.succeeded = false;
            response.error = t.cutOff;
        } else if (result == CURLE_FILESIZE_EXCEEDED) {
            // Setting cutOff as well makes deliver log this as a warning, like a body that outgrew
            // the limit while arriving.
            t.cutOff = "answer larger than " + std::to_string(t.maxBody) + " bytes";
            response.error = t.cutOff;
        } else if (result != CURLE_OK) {
            // libcurl may leave the buffer empty; its general text for the result code stands in
            // then.
            response.error = t.errorBuffer[0] != '\0' ? t.errorBuffer : curl_easy_strerror(result);
        } else if (!response.succeeded) {
            response.error = "HTTP status " + std::to_string(code);
        }
        if (t.queued) queueBusy = false;
        release(t);
        deliver(t);
    }

    void deliver(Transfer& t) {
        // Runs on the worker thread before the response is moved away below. No transfer makes
        // progress until it returns, so it should be short.
        if (t.request.onWorker) t.request.onWorker(t.response);
        if (!t.response.succeeded) {
            // An answer cut off for its size is a server misbehaving, worth a warning; other
            // failures (down, refused, a 404) are the callers' to report.
            log(t.cutOff.empty() ? LogLevel::debug : LogLevel::warning, kTag,
                "request %s (tag %s) failed: %s", t.request.url.c_str(), t.request.tag.c_str(),
                t.response.error.c_str());
        }
        if (t.request.completion) {
            // Moves the completion and response out of the transfer, so the logging above has to
            // come first.
            mainQueue->post([token = alive, completion = std::move(t.request.completion),
                             response = std::move(t.response)] {
                if (token->load()) completion(response);
            });
        }
        --inFlight;
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* done = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
            // Copied now because `message` does not survive the removal of its handle, which
            // happens inside complete.
            const CURLcode result = message->data.result;
            auto it = std::find_if(running.begin(), running.end(),
                                   [done](const auto& t) { return t.get() == done; });
            if (it == running.end()) continue;
            complete(**it, result);
            running.erase(it);
        }
    }

    // The worker's loop: take new requests, start them, let libcurl work, collect what finished,
    // then sleep. The mutex is held just to move requests out of the lists, never while a transfer
    // starts or a callback runs.
    void run() {
        for (;;) {
            expireWaiting();
            std::deque<Waiting> immediate;
            std::optional<Waiting> next;
            {
                std::lock_guard lock(mutex);
                // Leaves at once, without finishing what is waiting or running; the Impl's
                // destructor frees those.
                if (stopping) break;
                immediate.swap(waitingImmediate);
                if (!queueBusy && !waitingQueued.empty()) {
                    next = std::move(waitingQueued.front());
                    waitingQueued.pop_front();
                }
            }
            for (auto& request : immediate) start(std::move(request), false);
            if (next) start(std::move(*next), true);
            int active = 0;
            curl_multi_perform(multi, &active);
            collectFinished();
            {
                // A queued request finished just now: start the next one without waiting for a poll.
                std::lock_guard lock(mutex);
                if (!queueBusy && !waitingQueued.empty()) continue;
            }
            // Sleeps until there is network activity, a libcurl timer or a wake-up, and at most
            // 1000 ms. A request added since the lists were read has already called wake, so this
            // returns at once for it.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
};

HttpClient::HttpClient(MainQueue& mainQueue) : impl_(std::make_shared<Impl>()) {
    impl_->mainQueue = &mainQueue;
    // Started last, when mainQueue is set, since the worker uses it. A raw pointer is enough
    // because the destructor joins the thread before the Impl can go.
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpClient::HttpClient() : HttpClient(Services::current().mainQueue()) {}

// The order matters: set the flag, wake the worker so it sees the flag, join it, then mark the
// client dead so completions already posted do nothing. The client must not be destroyed from
// onWorker, as a thread cannot join itself.
HttpClient::~HttpClient() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake();
    if (impl_->worker.joinable()) impl_->worker.join();
    impl_->alive->store(false);
}

void HttpClient::send(HttpRequest request) {
    // Counted before the request becomes visible to the worker; otherwise a quick finish could
    // lower the unsigned count below zero.
    ++impl_->inFlight;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->waitingQueued.push_back({std::move(request), SteadyClock::now()});
    }
    impl_->wake();
}

// Same hand-over as send but into the other list, so it neither waits for queued requests nor
// keeps any order with them.
void HttpClient::sendImmediate(HttpRequest request) {
    ++impl_->inFlight;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->waitingImmediate.push_back({std::move(request), SteadyClock::now()});
    }
    impl_->wake();
}

// Applies to requests not yet started that carry no limit of their own; a running transfer keeps
// the limit it began with.
void HttpClient::setMaxBodyBytes(std::size_t bytes) {
    impl_->maxBodyBytes = bytes;
}
std::size_t HttpClient::maxBodyBytes() const {
    return impl_->maxBodyBytes.load();
}

void HttpClient::setTotalTimeout(std::chrono::milliseconds timeout) {
    impl_->totalMs = static_cast<long>(timeout.count());
}
std::chrono::milliseconds HttpClient::connectTimeout() const {
    return std::chrono::milliseconds(impl_->connectMs.load());
}
std::chrono::milliseconds HttpClient::totalTimeout() const {
    return std::chrono::milliseconds(impl_->totalMs.load());
}

std::size_t HttpClient::inFlight() const {
    return impl_->inFlight.load();
}

}  // namespace engine

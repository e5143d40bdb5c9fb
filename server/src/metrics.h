#pragma once
// The server's counters, rendered in the Prometheus text format for GET /metrics: requests and their
// latency by route and status, store errors, connections, and the worker pool's use.
//
// Routes are the protocol paths and the server's own endpoints; anything else counts as "other", so
// the number of series stays bounded whatever clients send.
//
// Each event loop counts its requests in a shard of its own, so that loops answering at once never
// wait for one another; rendering adds the shards up.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/service.h"

namespace server {

/// The route label of a request path (the target without its query); the text lives as long as the
/// program.
std::string_view routeOf(std::string_view path);

/// Whether path is "/ID/picture" with an id the client may turn into a file name.
bool isPicturePath(std::string_view path, std::string_view* id = nullptr);

/// Best scores and race results by what their check found, and the time spent playing replays.
struct ResultCounts {
    std::atomic<std::uint64_t> verified{0};  // accepted: the replay's run ends with the result
    std::atomic<std::uint64_t> refused{0};   // no replay, a refused replay, or another result
    std::atomic<std::uint64_t> failed{0};    // no verifier answered
    std::atomic<std::uint64_t> verifications{0};
    std::atomic<std::uint64_t> verifyMicroseconds{0};
};

class Metrics {
public:
    /// Upper bounds of the latency histogram's buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    5};

    /// Sets the number of shards (one per event loop); before any request is counted.
    void setShards(int shards);
    /// Counts a request in the given shard; route as routeOf gives it.
    void countRequest(int shard, std::string_view route, int status, double seconds);
    void countStoreError() { ++storeErrors_; }
    void countRefusedConnection() { ++refusedConnections_; }

    std::atomic<int> connectionsOpen{0};
    std::atomic<int> workersBusy{0};
    std::atomic<int> workQueued{0};
    /// Event loops running a request's store work themselves now.
    std::atomic<int> loopsBusy{0};
    int workers = 0;
    int loops = 0;
    ResultCounts results;

    /// The text of /metrics, with the service's refusals and how Facebook logins are checked.
    std::string render(const ServiceCounts& service, std::string_view facebookCheck) const;

private:
    struct Series {
        std::array<std::uint64_t, kBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    using SeriesMap = std::map<std::pair<std::string_view, int>, Series>;
    // Apart from the other shards' cache lines: each is written by its own loop.
    struct alignas(64) Shard {
        std::mutex mutex;
        SeriesMap series;
    };
    std::vector<std::unique_ptr<Shard>> shards_;
    std::atomic<std::uint64_t> storeErrors_{0};
    std::atomic<std::uint64_t> refusedConnections_{0};
};

}  // namespace server

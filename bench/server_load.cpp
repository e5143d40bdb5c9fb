// Requests per second and latency percentiles of the game server over loopback HTTP, for a read
// (the overall leaderboard of 200 players) and a write (storing a best score), with 1 to 8 clients.
//
//   bench_server_load [--benchmark_filter=...] [--benchmark_min_time=...]
//
// items_per_second is requests per second over all clients; p50_us, p90_us, p99_us are latency
// percentiles in microseconds, measured per client and averaged over the clients.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/server.h"

namespace {

constexpr int kPlayers = 200;

struct Bench {
    std::string folder;
    std::unique_ptr<server::Server> server;
    std::vector<std::string> ids;

    Bench() {
        folder = (std::filesystem::temp_directory_path() / ("tumblix-bench-" + std::to_string(::getpid())))
                     .string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        server::ServerOptions options;
        options.database = "sqlite:" + folder + "/bench.sqlite";
        options.threads = 32;
        server = std::make_unique<server::Server>(options);
        std::string error;
        if (!server->start(&error)) {
            std::fprintf(stderr, "bench_server_load: %s\n", error.c_str());
            std::exit(1);
        }
        httplib::Client c("127.0.0.1", server->port());
        c.set_tcp_nodelay(true);
        c.set_keep_alive(true);
        for (int i = 0; i < kPlayers; ++i) {
            const std::string name = "Bench" + std::to_string(i);
            auto login =
                c.Post("/user/guestLogin", "{\"username\":\"" + name + "\",\"uniqueID\":\"d" + name + "\"}",
                       "application/json");
            const auto at = login->body.find("\"userId\":") + 9;
            ids.push_back(std::to_string(std::stoll(login->body.substr(at))));
            c.Post("/game/storeGameScore",
                   "{\"userId\":\"" + ids.back() + "\",\"score\":\"" +
                       std::to_string(100 + (i * 7919) % 5000) + "\",\"ballUsed\":\"1\"}",
                   "application/json");
        }
    }
    ~Bench() {
        server->stop();
        std::filesystem::remove_all(folder);
    }
};

Bench& bench() {
    static Bench instance;
    return instance;
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

template <typename MakeBody>
void run(benchmark::State& state, const char* path, MakeBody makeBody) {
    Bench& b = bench();
    httplib::Client c("127.0.0.1", b.server->port());
    c.set_tcp_nodelay(true);
    c.set_keep_alive(true);
    std::vector<double> latencies;
    std::int64_t failures = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::string body = makeBody(state.thread_index(), n++);
        const auto start = std::chrono::steady_clock::now();
        const auto result = c.Post(path, body, "application/json");
        const auto end = std::chrono::steady_clock::now();
        if (!result || result->status != 200) ++failures;
        latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations());
    const auto avg = benchmark::Counter::kAvgThreads;
    state.counters["p50_us"] = benchmark::Counter(percentile(latencies, 0.50), avg);
    state.counters["p90_us"] = benchmark::Counter(percentile(latencies, 0.90), avg);
    state.counters["p99_us"] = benchmark::Counter(percentile(latencies, 0.99), avg);
    state.counters["failures"] = benchmark::Counter(static_cast<double>(failures));
}

void BM_ReadOverallLeaderboard(benchmark::State& state) {
    run(state, "/game/getOverallLeaderboard", [](int thread, std::int64_t n) {
        const auto& ids = bench().ids;
        return "{\"userId\":\"" + ids[static_cast<std::size_t>(thread * 31 + n) % ids.size()] +
               "\",\"ball\":\"\"}";
    });
}

void BM_WriteGameScore(benchmark::State& state) {
    run(state, "/game/storeGameScore", [](int thread, std::int64_t n) {
        // Ever higher scores, so every request really writes.
        const auto& ids = bench().ids;
        return "{\"userId\":\"" + ids[static_cast<std::size_t>(thread)] + "\",\"score\":\"" +
               std::to_string(10000 + n) + "\",\"ballUsed\":\"2\"}";
    });
}

BENCHMARK(BM_ReadOverallLeaderboard)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_WriteGameScore)->ThreadRange(1, 8)->UseRealTime();

}  // namespace

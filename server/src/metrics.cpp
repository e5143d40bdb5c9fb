/*
 * Turns request paths into a fixed set of route labels, tallies requests under them, and writes
 * the tallies out as Prometheus text. The shards have to exist before the first request is
 * counted. A caller then passes the label from routeOf to countRequest, which updates one shard
 * under that shard's lock. Rendering takes the same locks in turn, merges the shards into a local
 * map, and appends the atomic counters and the service's own counts.
 */
#include "metrics.h"

#include <cstdio>
#include <set>

#include "server/service.h"

namespace server {

// The minimum size leaves room for an id of at least one character: "/ab1/picture" has 12
// characters, so the name is the 12 - 1 - 8 = 3 after the slash. On a false return, id is left
// untouched.
bool isPicturePath(std::string_view path, std::string_view* id) {
    constexpr std::string_view kTail = "/picture";
    if (path.size() < kTail.size() + 2 || path.front() != '/' || !path.ends_with(kTail)) return false;
    const std::string_view name = path.substr(1, path.size() - 1 - kTail.size());
    if (name.size() > 64) return false;
    for (const char c : name) {
        // Dots and slashes are not in this set, so "/../picture" and "/a/b/picture" are both
        // turned down and the id cannot name another directory.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    if (id) *id = name;
    return true;
}

std::string_view routeOf(std::string_view path) {
    // Built once, on the first call, and never changed afterwards, so threads can search it
    // without a lock. The transparent comparator lets find take a string_view without building a
    // string.
    static const std::set<std::string, std::less<>> kNamed = [] {
        std::set<std::string, std::less<>> named;
        for (std::string& p : Service::paths()) named.insert(std::move(p));
        named.insert({"/health", "/ready", "/metrics"});
        return named;
    }();
    // Returns the set's own string rather than path, whose characters may go away with the request
    // while the label stays on as a map key.
    if (const auto found = kNamed.find(path); found != kNamed.end()) return *found;
    if (isPicturePath(path)) return "/{id}/picture";
    return "other";
}

// Only ever adds shards; a smaller number changes nothing. The vector itself has no lock, so it
// must not grow while another thread counts or renders.
void Metrics::setShards(int shards) {
    while (static_cast<int>(shards_.size()) < shards) shards_.push_back(std::make_unique<Shard>());
}

void Metrics::countRequest(int shard, std::string_view route, int status, double seconds) {
    // A shard number outside the range, negative ones included, throws std::out_of_range.
    Shard& own = *shards_.at(static_cast<std::size_t>(shard));
    std::lock_guard lock(own.mutex);
    // The key keeps a view of route, not a copy, so the text must outlive the metrics. A new pair
    // starts from zeros.
    Series& s = own.series[{route, status}];
    ++s.count;
    s.sum += seconds;
    // Buckets are cumulative: 0.03 s raises the six from 0.05 up to 5, while 7 s raises none and
    // shows only in the count.
    for (std::size_t b = 0; b < kBuckets.size(); ++b)
        if (seconds <= kBuckets[b]) ++s.buckets[b];
}

namespace {

// Nine significant digits without trailing zeros: 0.0005 stays "0.0005" and 5 becomes "5". The
// longest such text fits well within the buffer.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void family(std::string& out, const char* name, const char* type, const char* help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

}  // namespace

std::string Metrics::render(const ServiceCounts& service, std::string_view facebookCheck) const {
    std::string out;
    SeriesMap series;
    // Shards are locked one after another, so the totals are not from a single instant, but a
    // request's count, sum and buckets are always seen together.
    for (const auto& shard : shards_) {
        std::lock_guard lock(shard->mutex);
        for (const auto& [key, s] : shard->series) {
            Series& sum = series[key];
            sum.count += s.count;
            sum.sum += s.sum;
            for (std::size_t b = 0; b < kBuckets.size(); ++b) sum.buckets[b] += s.buckets[b];
        }
    }
    // Routes are known paths or fixed names: none needs escaping inside a label value.
    const auto labels = [](const std::pair<std::string_view, int>& key) {
        return "path=\"" + std::string(key.first) + "\",status=\"" + std::to_string(key.second) + "\"";
    };
    family(out, "tumblix_http_requests_total", "counter", "Requests answered, by route and HTTP status.");
    for (const auto& [key, s] : series)
        out += "tumblix_http_requests_total{" + labels(key) + "} " + std::to_string(s.count) + "\n";
    family(out, "tumblix_http_request_duration_seconds", "histogram",
           "Time from a request's first byte to its answer being ready.");
    // A second pass over the series, because the format wants all samples of one family kept
    // together.
    for (const auto& [key, s] : series) {
        const std::string l = labels(key);
        for (std::size_t b = 0; b < kBuckets.size(); ++b) {
            out += "tumblix_http_request_duration_seconds_bucket{" + l + ",le=\"" + number(kBuckets[b]) +
                   "\"} " + std::to_string(s.buckets[b]) + "\n";
        }
        // The count serves as the +Inf bucket, as it includes requests slower than the last bound.
        out += "tumblix_http_request_duration_seconds_bucket{" + l + ",le=\"+Inf\"} " +
               std::to_string(s.count) + "\n";
        out += "tumblix_http_request_duration_seconds_sum{" + l + "} " + number(s.sum) + "\n";
        out += "tumblix_http_request_duration_seconds_count{" + l + "} " + std::to_string(s.count) + "\n";
    }
    family(out, "tumblix_store_errors_total", "counter", "Requests the store failed to serve.");
    out += "tumblix_store_errors_total " + std::to_string(storeErrors_.load()) + "\n";
    family(out, "tumblix_http_connections_open", "gauge", "Client connections open now.");
    out += "tumblix_http_connections_open " + std::to_string(connectionsOpen.load()) + "\n";
    family(out, "tumblix_http_connections_refused_total", "counter",
           "Connections refused because the connection limit was reached.");
    out += "tumblix_http_connections_refused_total " + std::to_string(refusedConnections_.load()) + "\n";
    family(out, "tumblix_workers", "gauge", "Worker threads in the pool.");
    // Unlike the gauges around it, this is a plain int, as is loops: both must be set before
    // another thread can render.
    out += "tumblix_workers " + std::to_string(workers) + "\n";
    family(out, "tumblix_workers_busy", "gauge", "Worker threads running a request now.");
    out += "tumblix_workers_busy " + std::to_string(workersBusy.load()) + "\n";
    family(out, "tumblix_worker_queue_length", "gauge", "Requests waiting for a worker.");
    out += "tumblix_worker_queue_length " + std::to_string(workQueued.load()) + "\n";
    family(out, "tumblix_event_loops", "gauge", "Event-loop threads serving the connections.");
    out += "tumblix_event_loops " + std::to_string(loops) + "\n";
    family(out, "tumblix_event_loops_busy", "gauge", "Event loops running a request's store work now.");
    out += "tumblix_event_loops_busy " + std::to_string(loopsBusy.load()) + "\n";
    family(out, "tumblix_signups_refused_total", "counter",
           "Guest sign-ups refused because their address signed up too many players lately.");
    out += "tumblix_signups_refused_total " + std::to_string(service.signupsRefused) + "\n";
    family(out, "tumblix_facebook_logins_refused_total", "counter",
           "Facebook logins refused: the token did not check out, or no check was possible.");
    out += "tumblix_facebook_logins_refused_total " + std::to_string(service.facebookLoginsRefused) + "\n";
    family(out, "tumblix_facebook_login_check", "gauge",
           "How Facebook logins are checked: graph (the token-inspection endpoint), development (the "
           "desktop's own identity, loopback only), trusted (taken unchecked) or refused.");
    // Writes a sample for each mode, with 1 on the current one: "graph" gives 1, 0, 0, 0. A text
    // outside the list gives four zeros.
    for (const std::string_view mode : {"graph", "development", "trusted", "refused"}) {
        out += "tumblix_facebook_login_check{mode=\"" + std::string(mode) + "\"} " +
               (mode == facebookCheck ? "1" : "0") + "\n";
    }
    family(out, "tumblix_results_total", "counter",
           "Best scores and race results, by their check: verified, refused or failed.");
    out += "tumblix_results_total{verdict=\"verified\"} " + std::to_string(results.verified.load()) + "\n";
    out += "tumblix_results_total{verdict=\"refused\"} " + std::to_string(results.refused.load()) + "\n";
    out += "tumblix_results_total{verdict=\"failed\"} " + std::to_string(results.failed.load()) + "\n";
    family(out, "tumblix_verification_seconds", "summary", "Time spent playing results' replays again.");
    // Time is added up in whole microseconds and divided here: 2500000 becomes 2.5.
    out += "tumblix_verification_seconds_sum " +
           number(static_cast<double>(results.verifyMicroseconds.load()) / 1e6) + "\n";
    out += "tumblix_verification_seconds_count " + std::to_string(results.verifications.load()) + "\n";
    return out;
}

}  // namespace server

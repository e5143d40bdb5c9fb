#include "metrics.h"

#include <cstdio>

#include "server/service.h"

namespace server {

bool isPicturePath(std::string_view path, std::string_view* id) {
    constexpr std::string_view kTail = "/picture";
    if (path.size() < kTail.size() + 2 || path.front() != '/' || !path.ends_with(kTail)) return false;
    const std::string_view name = path.substr(1, path.size() - 1 - kTail.size());
    if (name.size() > 64) return false;
    for (const char c : name) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    if (id) *id = name;
    return true;
}

std::string routeOf(std::string_view path) {
    if (Service::knows(path) || path == "/health" || path == "/ready" || path == "/metrics")
        return std::string(path);
    if (isPicturePath(path)) return "/{id}/picture";
    return "other";
}

void Metrics::countRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    Series& s = series_[{route, status}];
    ++s.count;
    s.sum += seconds;
    for (std::size_t b = 0; b < kBuckets.size(); ++b)
        if (seconds <= kBuckets[b]) ++s.buckets[b];
}

namespace {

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

std::string Metrics::render() const {
    std::string out;
    std::map<std::pair<std::string, int>, Series> series;
    {
        std::lock_guard lock(mutex_);
        series = series_;
    }
    // Routes are known paths or fixed names: none needs escaping inside a label value.
    const auto labels = [](const std::pair<std::string, int>& key) {
        return "path=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"";
    };
    family(out, "tumblix_http_requests_total", "counter", "Requests answered, by route and HTTP status.");
    for (const auto& [key, s] : series)
        out += "tumblix_http_requests_total{" + labels(key) + "} " + std::to_string(s.count) + "\n";
    family(out, "tumblix_http_request_duration_seconds", "histogram",
           "Time from a request's first byte to its answer being ready.");
    for (const auto& [key, s] : series) {
        const std::string l = labels(key);
        for (std::size_t b = 0; b < kBuckets.size(); ++b) {
            out += "tumblix_http_request_duration_seconds_bucket{" + l + ",le=\"" + number(kBuckets[b]) +
                   "\"} " + std::to_string(s.buckets[b]) + "\n";
        }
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
    out += "tumblix_workers " + std::to_string(workers) + "\n";
    family(out, "tumblix_workers_busy", "gauge", "Worker threads running a request now.");
    out += "tumblix_workers_busy " + std::to_string(workersBusy.load()) + "\n";
    family(out, "tumblix_worker_queue_length", "gauge", "Requests waiting for a worker.");
    out += "tumblix_worker_queue_length " + std::to_string(workQueued.load()) + "\n";
    family(out, "tumblix_event_loops", "gauge", "Event-loop threads serving the connections.");
    out += "tumblix_event_loops " + std::to_string(loops) + "\n";
    family(out, "tumblix_event_loops_busy", "gauge", "Event loops running a request's store work now.");
    out += "tumblix_event_loops_busy " + std::to_string(loopsBusy.load()) + "\n";
    return out;
}

}  // namespace server

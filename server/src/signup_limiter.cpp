#include "signup_limiter.h"

#include <algorithm>

namespace server {

namespace {

constexpr std::int64_t kUnitsPerSignup = 60;
/// Buckets beyond this many are swept of those full again (which then behave as new ones), so that
/// a client cycling through addresses cannot grow the map without end.
constexpr std::size_t kSweepAt = 100000;

}  // namespace

std::int64_t SignupLimiter::fill(const Bucket& bucket, std::int64_t now) const {
    const std::int64_t full = std::int64_t{burst_} * kUnitsPerSignup;
    // A clock set back adds nothing, and a long quiet time cannot overflow the product.
    const std::int64_t elapsed = std::clamp<std::int64_t>(now - bucket.at, 0, full);
    return std::min(full, bucket.units + elapsed * perMinute_);
}

bool SignupLimiter::take(std::string_view address, std::int64_t now) {
    if (perMinute_ <= 0) return true;
    std::lock_guard lock(mutex_);
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        if (buckets_.size() >= kSweepAt) {
            const std::int64_t full = std::int64_t{burst_} * kUnitsPerSignup;
            std::erase_if(buckets_, [&](const auto& entry) { return fill(entry.second, now) >= full; });
        }
        found =
            buckets_.emplace(std::string(address), Bucket{std::int64_t{burst_} * kUnitsPerSignup, now}).first;
    }
    Bucket& bucket = found->second;
    bucket.units = fill(bucket, now);
    bucket.at = std::max(bucket.at, now);
    if (bucket.units < kUnitsPerSignup) return false;
    bucket.units -= kUnitsPerSignup;
    return true;
}

}  // namespace server

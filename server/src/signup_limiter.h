#pragma once
// New guest accounts per client address, a token bucket each: an address may sign up `burst` players
// at once, and one more each 60/perMinute seconds after that. Counted in whole seconds of the
// service's clock, in units of 1/60 of a sign-up, so that no rounding drifts: each second adds
// perMinute units, a sign-up takes 60.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class SignupLimiter {
public:
    /// perMinute 0 lets every sign-up through.
    SignupLimiter(int perMinute, int burst) : perMinute_(perMinute), burst_(burst) {}

    /// Takes one sign-up from the address's bucket; false when it is empty.
    bool take(std::string_view address, std::int64_t now);

private:
    struct Bucket {
        std::int64_t units = 0;
        std::int64_t at = 0;
    };
    std::int64_t fill(const Bucket& bucket, std::int64_t now) const;

    const int perMinute_;
    const int burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket, std::less<>> buckets_;
};

}  // namespace server

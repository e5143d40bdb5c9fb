// The Graph API's token inspection: GET BASE/debug_token?input_token=TOKEN&access_token=APP_TOKEN
// answers {"data": {"app_id": "...", "is_valid": true, "user_id": "...", "expires_at": UNIX}} for a
// token it knows, {"data": {"is_valid": false, "error": {...}}} for one it does not, and a top-level
// {"error": {...}} when the question itself is refused (a wrong app token, say).
//
// A token is ours when the endpoint calls it valid, names our app and the claimed user, and has not
// expired. Valid answers are cached by a hash of the token (the cache holds no token a memory dump
// could replay) until the token's expiry, an hour at most.

#include <curl/curl.h>
#include <rapidjson/document.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

#include "server/facebook_verifier.h"

namespace server {

namespace {

constexpr std::int64_t kLongestCachedSeconds = 3600;
/// The cache drops expired answers once it holds this many.
constexpr std::size_t kCacheSweepSize = 100000;
/// An answer larger than this is no answer of the inspection endpoint.
constexpr std::size_t kLongestAnswer = 64 * 1024;

std::int64_t systemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

using Digest = std::array<unsigned char, crypto_hash_sha256_BYTES>;

Digest digestOf(std::string_view facebookId, std::string_view token) {
    std::string keyed(facebookId);
    keyed.push_back('\0');
    keyed.append(token);
    Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(keyed.data()), keyed.size());
    sodium_memzero(keyed.data(), keyed.size());
    return digest;
}

/// A member holding an id, which the endpoint writes as a string (a number is taken too).
std::string idMember(const rapidjson::Value& object, const char* name) {
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd()) return {};
    if (found->value.IsString()) return {found->value.GetString(), found->value.GetStringLength()};
    if (found->value.IsUint64()) return std::to_string(found->value.GetUint64());
    return {};
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    auto& body = *static_cast<std::string*>(out);
    if (body.size() + size * count > kLongestAnswer) return 0;  // ends the transfer
    body.append(data, size * count);
    return size * count;
}

struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(char* text) const { curl_free(text); }
};

class GraphTokenVerifier : public FacebookVerifier {
public:
    explicit GraphTokenVerifier(GraphVerifierOptions options) : options_(std::move(options)) {
        static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && sodium_init() >= 0;
        (void)ready;
        if (!options_.clock) options_.clock = systemSeconds;
        while (!options_.graphUrl.empty() && options_.graphUrl.back() == '/') options_.graphUrl.pop_back();
    }

    TokenVerdict verify(std::string_view facebookId, std::string_view accessToken) override {
        if (facebookId.empty() || accessToken.empty()) return TokenVerdict::Invalid;
        const Digest key = digestOf(facebookId, accessToken);
        const std::int64_t now = options_.clock();
        {
            std::lock_guard lock(mutex_);
            const auto found = cache_.find(key);
            if (found != cache_.end() && found->second > now) return TokenVerdict::Valid;
            if (found != cache_.end()) cache_.erase(found);
        }
        std::int64_t validUntil = 0;
        const TokenVerdict verdict = ask(facebookId, accessToken, now, validUntil);
        if (verdict == TokenVerdict::Valid) remember(key, validUntil, now);
        return verdict;
    }

private:
    TokenVerdict ask(std::string_view facebookId, std::string_view accessToken, std::int64_t now,
                     std::int64_t& validUntil) {
        std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
        if (!curl) return TokenVerdict::Unavailable;
        const auto escaped = [&](std::string_view text) {
            std::unique_ptr<char, CurlFree> out(
                curl_easy_escape(curl.get(), text.data(), static_cast<int>(text.size())));
            return out ? std::string(out.get()) : std::string();
        };
        std::string url = options_.graphUrl + "/debug_token?input_token=" + escaped(accessToken) +
                          "&access_token=" + escaped(options_.appToken);
        std::string body;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        const CURLcode code = curl_easy_perform(curl.get());
        // The address carries both tokens: wiped here, and never part of a message.
        sodium_memzero(url.data(), url.size());
        if (code != CURLE_OK) {
            std::fprintf(stderr, "server: the Facebook token check failed: %s\n", curl_easy_strerror(code));
            return TokenVerdict::Unavailable;
        }
        return judge(body, facebookId, now, validUntil);
    }

    TokenVerdict judge(const std::string& body, std::string_view facebookId, std::int64_t now,
                       std::int64_t& validUntil) const {
        rapidjson::Document answer;
        answer.Parse(body.data(), body.size());
        if (answer.HasParseError() || !answer.IsObject()) {
            std::fprintf(stderr, "server: the Facebook token check answered something other than JSON\n");
            return TokenVerdict::Unavailable;
        }
        const auto data = answer.FindMember("data");
        if (data == answer.MemberEnd() || !data->value.IsObject()) {
            // A refused question says nothing about the player's token; the operator must look.
            std::fprintf(stderr, "server: the Facebook token check was refused (is the app token right?)\n");
            return TokenVerdict::Unavailable;
        }
        const rapidjson::Value& d = data->value;
        const auto valid = d.FindMember("is_valid");
        if (valid == d.MemberEnd() || !valid->value.IsBool() || !valid->value.GetBool())
            return TokenVerdict::Invalid;
        if (idMember(d, "app_id") != options_.appId || idMember(d, "user_id") != facebookId)
            return TokenVerdict::Invalid;
        std::int64_t expires = 0;
        if (const auto e = d.FindMember("expires_at"); e != d.MemberEnd() && e->value.IsInt64())
            expires = e->value.GetInt64();
        // 0 is a token that does not expire by itself.
        if (expires != 0 && expires <= now) return TokenVerdict::Invalid;
        validUntil =
            expires == 0 ? now + kLongestCachedSeconds : std::min(expires, now + kLongestCachedSeconds);
        return TokenVerdict::Valid;
    }

    void remember(const Digest& key, std::int64_t validUntil, std::int64_t now) {
        std::lock_guard lock(mutex_);
        if (cache_.size() >= kCacheSweepSize)
            std::erase_if(cache_, [now](const auto& e) { return e.second <= now; });
        if (cache_.size() >= kCacheSweepSize) cache_.clear();
        cache_[key] = validUntil;
    }

    GraphVerifierOptions options_;
    std::mutex mutex_;
    /// The hash of an id and a token found valid, with the time its answer stops serving.
    std::map<Digest, std::int64_t> cache_;
};

}  // namespace

std::unique_ptr<FacebookVerifier> makeGraphTokenVerifier(GraphVerifierOptions options) {
    return std::make_unique<GraphTokenVerifier>(std::move(options));
}

}  // namespace server

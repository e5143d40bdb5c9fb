// Believing a best score or a race result only after playing its replay again.

#include <chrono>

#include "metrics.h"
#include "service_support.h"
#include "verifier_pool.h"

namespace server {
namespace {

constexpr const char* kUnverified = "This result could not be verified";
/// The base64 text of the largest replay file the verifier takes (1 MiB).
constexpr std::size_t kMaxReplayChars = 1398104;

void count(const Context& ctx, std::atomic<std::uint64_t> ResultCounts::*counter) {
    if (ctx.checks.results != nullptr) ++(ctx.checks.results->*counter);
}

[[noreturn]] void refuse(const Context& ctx) {
    count(ctx, &ResultCounts::refused);
    throw Refusal(kUnverified);
}

bool matches(const Verdict& verdict, const ClaimedResult& claim) {
    const bool race = claim.raceType != 0;
    return verdict.player == claim.player && verdict.ball == claim.ball &&
           verdict.raceType == claim.raceType && (!race || verdict.gameId == claim.gameId) &&
           (race ? verdict.raceSeconds : verdict.score) == claim.result;
}

Verdict play(Context& ctx, const std::string& replay) {
    const auto began = std::chrono::steady_clock::now();
    Verdict verdict = ctx.checks.verifier->verify(replay);
    if (ctx.checks.results != nullptr) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        ctx.checks.results->verifyMicroseconds += static_cast<std::uint64_t>(spent.count());
        ++ctx.checks.results->verifications;
    }
    return verdict;
}

}  // namespace

void checkResult(Context& ctx, const Request& request, const ClaimedResult& claim) {
    const std::string replay = optionalText(request, "replay");
    // A result that cannot be played again here is believed as sent only when the operator chose so.
    if (replay.empty() || ctx.checks.verifier == nullptr) {
        if (!ctx.checks.acceptUnverified) refuse(ctx);
        return;
    }
    if (replay.size() > kMaxReplayChars) refuse(ctx);
    const Verdict verdict = play(ctx, replay);
    if (verdict.outcome == Verdict::Outcome::failed) {
        count(ctx, &ResultCounts::failed);
        throw Refusal(kUnverified);
    }
    if (verdict.outcome == Verdict::Outcome::refused || !matches(verdict, claim)) refuse(ctx);
    count(ctx, &ResultCounts::verified);
}

}  // namespace server

#pragma once
// Whether replays play back exactly, measured: autoplayed runs are recorded (--record) and played
// back (--replay) in this process, one after the other, and a run agrees when its playback checks
// out (its own recording equals the replay) and gives the same report: the same frames, the same
// `game` section and the same events (the harness's reports of scripted taps aside, which a
// playback makes none of). Runs after the first play in a process that has played others, so the
// property holds whatever came before a run.
//
// The plan covers every ball in single play and every race type, a new seed every round of the
// thirteen kinds, and every fourth run paused by a script and sent to the background:
//
//   for (const RunPlan& plan : replayPlans(0, 300)) if (!checkReplay(plan, dir).agreed) ...

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace harness {

struct RunPlan {
    std::string scene;         // "game:B" or "race:B:T"
    std::uint64_t seed = 0;    // the harness's --seed
    bool interrupted = false;  // paused at frame 300, in the background from frame 900 to 960
};

struct ReplayCheck {
    bool agreed = false;
    std::string why;  // what differed, when it did not agree
};

/// Plans number `first` to `first + count - 1` of the endless plan.
std::vector<RunPlan> replayPlans(std::size_t first, std::size_t count);
/// A name for the plan ("game:3 seed 4 paused").
std::string nameOf(const RunPlan& plan);
/// Records the plan's run (at most `frames` frames) and plays it back, in folders under `dir`.
ReplayCheck checkReplay(const RunPlan& plan, const std::filesystem::path& dir, std::uint64_t frames = 12'000);

}  // namespace harness

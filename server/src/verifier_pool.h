#pragma once
// The verifier processes results are played in: a few copies of the verifier program, each
// started ahead and waiting for one replay on its standard input, answering one JSON line on its
// standard output, then replaced by a fresh one. Each runs under a memory limit (RLIMIT_AS) and a
// CPU-time limit (RLIMIT_CPU) and is told the most frames a run may last; one that crashes, is
// killed or runs out fails its own request only, and the next request is played by a new one.
//
//   VerifierPool pool({.program = "/usr/bin/tumblix", .count = 4});
//   Verdict verdict = pool.verify(base64Replay);
//   if (verdict.outcome == Verdict::Outcome::verified && verdict.score == claimed) ...

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct VerifierOptions {
    /// The verifier program; it is run with "--verify --verify-frames N".
    std::string program;
    /// Processes kept ready; 0 picks half the processors, at least 1.
    int count = 0;
    std::uint64_t frameCap = 54000;
    /// The address space each process may use.
    std::uint64_t memoryBytes = std::uint64_t{2} << 30;
    /// The CPU seconds each process may use.
    int cpuSeconds = 20;
    /// How long a request waits for a free verifier, and then for its answer.
    std::chrono::milliseconds waitLimit{15000};
};

/// What a verifier made of a replay.
struct Verdict {
    enum class Outcome {
        verified,  // the run was played to its end: the members below hold what it reached
        refused,   // the replay is damaged, over a limit, or its run did not end within the cap
        failed,    // no verifier answered: none free in time, or it crashed, was killed or ran out
    };
    Outcome outcome = Outcome::failed;
    /// Refused or failed: one line saying why.
    std::string why;
    std::int64_t player = 0;
    std::int64_t ball = 0;
    std::int64_t raceType = 0;
    std::int64_t gameId = 0;
    std::int64_t score = 0;
    std::int64_t raceSeconds = 0;
    /// The ball's path as the verifier wrote it (JSON text), for the race ghosts.
    std::string path;
};

class VerifierPool {
public:
    explicit VerifierPool(VerifierOptions options);
    /// Ends the waiting processes.
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    /// Plays one replay (base64 text, or a replay file's bytes). Blocks the calling thread.
    Verdict verify(std::string_view replay);

    int size() const { return static_cast<int>(slots_.size()); }
    /// The pid of the process a slot holds ready (for tests that kill one); 0 when none is.
    int readyPid(int slot) const;

    /// The default count: half the processors, at least 1.
    static int defaultCount();

private:
    struct Process;
    struct Slot {
        std::unique_ptr<Process> process;
        bool busy = false;
    };

    std::unique_ptr<Process> start() const;
    Verdict play(Process& process, std::string_view replay) const;

    VerifierOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Slot> slots_;
};

/// Reads a verifier's line; a line that is not one of its two forms is a failure.
Verdict verdictOfLine(std::string_view line);

}  // namespace server

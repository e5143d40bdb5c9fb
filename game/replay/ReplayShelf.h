#pragma once
// ReplayShelf: the replays of the player's last runs, kept in a folder so a run can be watched
// again.
//
// Each finished run's replay is written as one file named by the date and time its run ended (on
// the engine's clock, UTC), its ball and its score:
//
//   replays/2027-01-05_02-19-04_ball4_score123.tvrp
//
// (a second run ending in the same second with the same ball and score gets "_2", "_3", ...
// before the extension; '.' sorts before '_', so the first of them sorts first). The names sort
// in the order the runs ended, so when more than kKept replays are on the shelf the first names
// in that order, the oldest, are removed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "replay/Replay.h"

class ReplayShelf {
public:
    /// The replays kept: those of the player's last 20 runs.
    static constexpr std::size_t kKept = 20;
    static constexpr const char* kFolder = "replays";
    static constexpr const char* kExtension = ".tvrp";

    /// `folder` holds the replays; it is made when the first one is kept.
    explicit ReplayShelf(std::string folder) : folder_(std::move(folder)) {}

    /// Writes the replay of a run that ended at `unixSeconds` and removes the oldest beyond kKept.
    /// The file's path, or nullopt (logged) when it could not be written.
    std::optional<std::string> keep(const Replay& replay, std::int64_t unixSeconds) const;
    /// The file names on the shelf, oldest first.
    std::vector<std::string> names() const;
    /// The name a replay of a run that ended at `unixSeconds` gets, without the "_n" of a repeat.
    static std::string nameOf(const Replay& replay, std::int64_t unixSeconds);

private:
    std::string folder_;
};

#pragma once
// Players counted per score range, kept in the store beside the players, so that a rank costs a few
// index lookups however many players there are.
//
// Each board keeps a tree of counts in the table score_counts: at level 0, node k counts the players
// whose best score is k; at level 1 it counts those in [k * 256, (k + 1) * 256), and each level up
// takes sixteen nodes of the one below together. A score write moves its player from one leaf to
// another in its own transaction (only the nodes that differ change), so every server process on
// one store reads the same counts. The players above a score are the higher siblings along the path
// from its leaf to the root: up to 255 nodes at the bottom, up to 15 on each of six levels above. The
// root of the all-players board is the player total. Ties inside one score are counted from the
// players themselves (there are few), except among the players without a score, who are ordered by
// id through a second tree.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "server/database.h"

namespace server {

/// A statement, or a subquery to embed in one, with its parameters in the order of its placeholders.
struct Statement {
    std::string sql;
    std::vector<Param> params;

    /// Appends text, then other's text and parameters.
    Statement& append(std::string_view text, const Statement& other = {});
    Statement& append(std::string_view text, const Statement& other, std::string_view after) {
        return append(text, other).append(after);
    }
};

}  // namespace server

namespace server::ranks {

/// What places a player on the boards: the kind (0 Facebook, 1 guest), the id and the best score
/// with the ball that made it.
struct Standing {
    int kind = 1;
    std::int64_t id = 0;
    std::int64_t score = 0;
    std::int64_t ball = 0;
};

/// The board of every player, of Facebook players only, and of either by the ball of the best score.
int board(bool facebookOnly, bool byBall, std::int64_t ball);

/// Counts a new player (no score yet).
void addPlayer(Connection& c, const Standing& player);
/// Moves a player whose best score changed from one standing to the other.
void moveScore(Connection& c, const Standing& from, const Standing& to);

/// No bound known on the scores of a board.
inline constexpr std::int64_t kAnyScore = std::numeric_limits<std::int64_t>::max();

/// The players on the board whose best score is higher than score. highest, when known, is the
/// highest score on the board in the caller's transaction: the counts of the ranges wholly above it
/// are all zero and are not read.
std::int64_t playersAbove(Connection& c, int board, std::int64_t score, std::int64_t highest = kAnyScore);
/// Whether fewer than limit players on the board have a higher score (reading fewer counts when there
/// are many more).
bool fewerAbove(Connection& c, int board, std::int64_t score, std::int64_t limit);
/// The players without a score whose id is lower than id.
std::int64_t unscoredBefore(Connection& c, std::int64_t id);
/// Every player of the store.
std::int64_t playerTotal(Connection& c);

/// The same counts as statements to embed in a larger one (as subqueries), the score or id given
/// as an SQL expression over a row of the enclosing query; the store computes each node range from
/// it. PostgreSQL's bit operators only.
Statement playersAboveSql(int board, std::string_view score);
Statement unscoredBeforeSql(std::string_view id);
Statement playerTotalSql();
Statement topVersionSql(int board);

/// Raises the version of the top of each of these boards (the writer's transaction has changed them).
void raiseTopVersions(Connection& c, const std::vector<int>& boards);
/// The version of the top of a board: it changes whenever the top may have changed.
std::int64_t topVersion(Connection& c, int board);

/// Recounts every tree from the players (the schema migration that adds the counts runs it).
void rebuild(Connection& c);

}  // namespace server::ranks

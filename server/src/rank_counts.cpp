#include "rank_counts.h"

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace server::ranks {

namespace {

// The score trees: level 0 counts each score, a node of level 1 the 256 scores under it, and each
// level above sixteen nodes of the one below, up to a root (level 7) wider than any score (31 bits).
// A score write moves its player by some hundreds of points at most as a rule; the nodes it leaves
// and enters differ at the bottom and, mostly, at level 1, and each level's counts lie on pages of
// their own. With 16 scores a node at level 1 such a move also changed level 2, a page more on each
// of the player's boards; a rank now sums up to 255 counts at the bottom, which lie together.
constexpr int kScoreLevels = 8;
constexpr int kRootLevel = kScoreLevels - 1;
constexpr std::array<int, kScoreLevels> kScoreShift = {0, 8, 12, 16, 20, 24, 28, 32};
// The levels of nodes at least 2^16 scores wide.
constexpr int kUpperLevels = 3;
// The tree of the players without a score, by id (63 bits): sixteen levels of 16.
constexpr int kIdBits = 4;
constexpr std::int64_t kIdDigits = std::int64_t{1} << kIdBits;
constexpr int kIdLevels = 16;
constexpr int kFacebookBoards = 16;
constexpr int kUnscoredBoard = 32;

/// How many low bits of a key the nodes of a level leave out, in the score trees and the id tree.
int scoreShift(int level) {
    return kScoreShift[level];
}
int idShift(int level) {
    return kIdBits * level;
}

std::int64_t scoreNode(std::int64_t score, int level) {
    return score >> scoreShift(level);
}
/// The last node of the same level under the same parent.
std::int64_t lastSibling(std::int64_t node, int level) {
    return node | ((std::int64_t{1} << (scoreShift(level + 1) - scoreShift(level))) - 1);
}
std::int64_t idNode(std::int64_t id, int level) {
    return id >> idShift(level);
}

using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // board, level, node
using Deltas = std::map<Key, std::int64_t>;

void count(Deltas& deltas, const Standing& player, std::int64_t delta) {
    std::vector<int> boards = {board(false, false, 0), board(false, true, player.ball)};
    if (player.kind == 0) {
        boards.push_back(board(true, false, 0));
        boards.push_back(board(true, true, player.ball));
    }
    for (const int b : boards)
        for (int level = 0; level < kScoreLevels; ++level)
            deltas[{b, level, scoreNode(player.score, level)}] += delta;
    if (player.score == 0)
        for (int level = 0; level < kIdLevels; ++level)
            deltas[{kUnscoredBoard, level, idNode(player.id, level)}] += delta;
}

// One statement for the whole change; the nodes a move leaves and enters alike cancel out and are
// not written, so most score writes touch only the lower levels of the trees.
//
// Every write changes the nodes near the root, which on PostgreSQL would make concurrent writers
// collide on those rows and retry: there each node is split over rows, one for each connection
// (Connection::counterShard), and the counts are their sums.
void writeDeltas(Connection& c, const Deltas& deltas) {
    const std::int64_t shard = c.counterShard();
    std::string sql = "INSERT INTO score_counts (board, level, node, shard, n) VALUES ";
    std::vector<Param> params;
    for (const auto& [key, delta] : deltas) {
        if (delta == 0) continue;
        if (!params.empty()) sql += ", ";
        sql += "(?, ?, ?, ?, ?)";
        const auto& [b, level, k] = key;
        params.insert(params.end(), {b, level, k, shard, delta});
    }
    if (params.empty()) return;
    sql += " ON CONFLICT (board, level, node, shard) DO UPDATE SET n = score_counts.n + excluded.n";
    c.queryList(sql, params);
}

// The sum of the counts in one node range for each of levels [first, last), in one statement.
std::string rangeSumSql(int first, int last) {
    std::string sql = "SELECT ";
    for (int level = first; level < last; ++level) {
        if (level > first) sql += " + ";
        sql +=
            "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = ? AND level = ? AND node BETWEEN ? "
            "AND ?)";
    }
    return sql;
}

// One row of a list of levels: the level, how many low bits of a key its nodes leave out, and the
// mask that finds the ends of a node's range among its siblings.
std::string levelRow(int level, int shift, std::int64_t mask) {
    // The first row gives the list's columns their types.
    const char* wide = level == 0 ? "::bigint" : "";
    std::string row = "(";
    row.append(std::to_string(level)).append(wide).append(", ").append(std::to_string(shift)).append(", ");
    row.append(std::to_string(mask)).append(wide).append(")");
    return row;
}

// The rows of levels [0, levels).
std::string levelRows(int levels, int (*shift)(int), std::int64_t (*mask)(int)) {
    std::string rows;
    for (int level = 0; level < levels; ++level) {
        if (level > 0) rows.append(", ");
        rows.append(levelRow(level, shift(level), mask(level)));
    }
    return rows;
}

// The sum over the levels of a list of the counts of a board in one node range per level, the range
// written as SQL over the level's row (ranges.shift, ranges.mask). The store runs one index scan
// again for each level, where a subquery per level would each be set up anew on every run of the
// statement; the board comes from the code and is written into the statement.
std::string countsInRangesSql(int board, const std::string& levels, const std::string& low,
                              const std::string& high) {
    return "SELECT COALESCE(SUM(n), 0) FROM (VALUES " + levels +
           ") AS ranges (level, shift, mask) JOIN score_counts ON board = " + std::to_string(board) +
           " AND score_counts.level = ranges.level AND node BETWEEN " + low + " AND " + high;
}

// A level's node of the SQL expression key, as SQL.
std::string nodeSql(std::string_view key) {
    std::string sql = "(";
    sql.append(key).append(" >> ranges.shift)");
    return sql;
}

// The statement summing levels [first, last): those from the bottom up to any level, and the upper
// levels. Built once and never destroyed, as a request may still be running while the process exits.
const std::string& levelsSumSql(int first, int last) {
    static const auto& fromBottom = *new std::array<std::string, kRootLevel + 1>([] {
        std::array<std::string, kRootLevel + 1> all;
        for (int top = 1; top <= kRootLevel; ++top) all[top] = rangeSumSql(0, top);
        return all;
    }());
    static const std::string& upper = *new std::string(rangeSumSql(kUpperLevels, kRootLevel));
    return first == 0 ? fromBottom[last] : upper;
}

// The lowest levels whose ranges above score's own may hold a player when nobody on the board scores
// more than highest. The range of a level begins where the next node of that level's width above
// score's own begins; those beginnings only grow with the level, so once one lies above highest,
// every range from that level up is empty.
int levelsBelow(std::int64_t score, std::int64_t highest) {
    int levels = 0;
    while (levels < kRootLevel && ((scoreNode(score, levels) + 1) << scoreShift(levels)) <= highest) ++levels;
    return levels;
}

// The players on the board in the ranges above score's own at levels [first, last): those whose
// score is higher and shares no node with score's above those levels.
std::int64_t higherInLevels(Connection& c, int board, std::int64_t score, int first, int last) {
    if (first >= last) return 0;
    const std::string& sql = levelsSumSql(first, last);
    std::vector<Param> params;
    for (int level = first; level < last; ++level) {
        const std::int64_t own = scoreNode(score, level);
        params.insert(params.end(),
                      {std::int64_t{board}, std::int64_t{level}, own + 1, lastSibling(own, level)});
    }
    return c.queryList(sql, params).front().integer(0);
}

}  // namespace

}  // namespace server::ranks

namespace server {

Statement& Statement::append(std::string_view text, const Statement& other) {
    sql += text;
    sql += other.sql;
    params.insert(params.end(), other.params.begin(), other.params.end());
    return *this;
}

}  // namespace server

namespace server::ranks {

int board(bool facebookOnly, bool byBall, std::int64_t ball) {
    return (facebookOnly ? kFacebookBoards : 0) + (byBall ? static_cast<int>(ball) + 1 : 0);
}

void addPlayer(Connection& c, const Standing& player) {
    Deltas deltas;
    count(deltas, player, 1);
    writeDeltas(c, deltas);
}

void moveScore(Connection& c, const Standing& from, const Standing& to) {
    Deltas deltas;
    count(deltas, from, -1);
    count(deltas, to, 1);
    writeDeltas(c, deltas);
}

std::int64_t playersAbove(Connection& c, int board, std::int64_t score, std::int64_t highest) {
    return higherInLevels(c, board, score, 0, levelsBelow(score, highest));
}

bool fewerAbove(Connection& c, int board, std::int64_t score, std::int64_t limit) {
    // The upper levels alone already hold more than a board's top for all but the highest scores.
    const std::int64_t upper = higherInLevels(c, board, score, kUpperLevels, kRootLevel);
    return upper < limit && upper + higherInLevels(c, board, score, 0, kUpperLevels) < limit;
}

std::int64_t unscoredBefore(Connection& c, std::int64_t id) {
    static const std::string& sql = *new std::string(rangeSumSql(0, kIdLevels));
    std::vector<Param> params;
    for (int level = 0; level < kIdLevels; ++level) {
        const std::int64_t own = idNode(id, level);
        params.insert(params.end(),
                      {std::int64_t{kUnscoredBoard}, std::int64_t{level}, own & ~(kIdDigits - 1), own - 1});
    }
    return c.queryList(sql, params).front().integer(0);
}

std::int64_t playerTotal(Connection& c) {
    const Statement total = playerTotalSql();
    return c.queryList(total.sql, total.params).front().integer(0);
}

Statement playersAboveSql(int board, std::string_view score) {
    // Every level below the root: the store has no highest score to stop at.
    const std::string levels =
        levelRows(kRootLevel, scoreShift, [](int level) { return lastSibling(0, level); });
    const std::string own = nodeSql(score);
    return {countsInRangesSql(board, levels, own + " + 1", own + " | ranges.mask"), {}};
}

Statement unscoredBeforeSql(std::string_view id) {
    const std::string levels = levelRows(kIdLevels, idShift, [](int) { return ~(kIdDigits - 1); });
    const std::string own = nodeSql(id);
    return {countsInRangesSql(kUnscoredBoard, levels, own + " & ranges.mask", own + " - 1"), {}};
}

Statement playerTotalSql() {
    return {"SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = ? AND level = ? AND node = 0",
            {std::int64_t{board(false, false, 0)}, std::int64_t{kRootLevel}}};
}

Statement topVersionSql(int board) {
    return {"SELECT COALESCE(SUM(version), 0) FROM board_tops WHERE board = ?", {std::int64_t{board}}};
}

void raiseTopVersions(Connection& c, const std::vector<int>& boards) {
    if (boards.empty()) return;
    const std::int64_t shard = c.counterShard();
    std::string sql = "INSERT INTO board_tops (board, shard, version) VALUES ";
    std::vector<Param> params;
    for (const int b : boards) {
        if (!params.empty()) sql += ", ";
        sql += "(?, ?, 1)";
        params.insert(params.end(), {std::int64_t{b}, shard});
    }
    c.queryList(sql + " ON CONFLICT (board, shard) DO UPDATE SET version = board_tops.version + 1", params);
}

std::int64_t topVersion(Connection& c, int board) {
    const Statement version = topVersionSql(board);
    return c.queryList(version.sql, version.params).front().integer(0);
}

void rebuild(Connection& c) {
    c.query("DELETE FROM score_counts");
    const auto insert = [&c](const std::string& boardColumn, const char* where, const char* keyColumn,
                             int levels, int (*shift)(int)) {
        for (int level = 0; level < levels; ++level) {
            c.query(
                "INSERT INTO score_counts (board, level, node, shard, n)"
                " SELECT b, ?, k, 0, COUNT(*) FROM (SELECT " +
                    boardColumn + " AS b, " + keyColumn + " / ? AS k FROM users WHERE " + where +
                    ") counted GROUP BY b, k",
                {std::int64_t{level}, std::int64_t{1} << shift(level)});
        }
    };
    const std::string facebook = std::to_string(kFacebookBoards);
    insert("0", "1 = 1", "max_score", kScoreLevels, scoreShift);
    insert("max_score_ball + 1", "1 = 1", "max_score", kScoreLevels, scoreShift);
    insert(facebook, "kind = 0", "max_score", kScoreLevels, scoreShift);
    insert(facebook + " + max_score_ball + 1", "kind = 0", "max_score", kScoreLevels, scoreShift);
    insert(std::to_string(kUnscoredBoard), "max_score = 0", "id", kIdLevels, idShift);
}

}  // namespace server::ranks

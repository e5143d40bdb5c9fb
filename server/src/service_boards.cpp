// Leaderboards of best single-play scores, and player profiles.
//
// Players are ranked by best score, ties going to whoever reached it first (then to the older
// account), so every rank is unique and the same order serves the boards and the profiles. A board
// lists players with a score; a profile ranks every player, those without a score after the rest.

#include <charconv>

#include "handlers.h"

namespace server::handlers {

namespace {

constexpr const char* kRankOrder = "ORDER BY max_score DESC, max_score_at, id";
constexpr std::int64_t kBoardLimit = 100;

// Which players a board or a rank counts: a SQL condition on users and its parameters, and the
// board whose counts hold them.
struct Filter {
    std::string sql = "1 = 1";
    std::vector<Param> params;
    int board = ranks::board(false, false, 0);
    bool friendsOnly = false;
    bool byBall = false;
    std::int64_t ball = 0;

    /// Whether the player is among those the board lists.
    bool lists(const Player& p) const {
        return p.maxScore > 0 && (!friendsOnly || p.kind == 0) && (!byBall || p.maxScoreBall == ball);
    }
};

// The players of the filter with the score of a player (score, reachedAt and id are SQL expressions)
// who reached it before them.
std::string tiedAheadSql(const Filter& filter, std::string_view score, std::string_view reachedAt,
                         std::string_view id) {
    const std::string at(reachedAt);
    return "SELECT COUNT(*) FROM users WHERE " + filter.sql + " AND max_score = " + std::string(score) +
           " AND (max_score_at < " + at + " OR (max_score_at = " + at + " AND id < " + std::string(id) + "))";
}

// The player's place in the order of the given players: one more than those ahead of them, who are
// the players with a higher score (from the counts) and those who reached the same score earlier.
// Players without a score all reached it at 0 and follow one another by id. highest is the highest
// score among the given players, when known.
std::int64_t rankOf(Connection& c, const Player& p, const Filter& filter,
                    std::int64_t highest = ranks::kAnyScore) {
    const std::int64_t above = ranks::playersAbove(c, filter.board, p.maxScore, highest);
    if (p.maxScore == 0) return 1 + above + ranks::unscoredBefore(c, p.id);
    std::vector<Param> params = filter.params;
    for (const Param& v : {Param{p.maxScore}, Param{p.maxScoreAt}, Param{p.maxScoreAt}, Param{p.id}})
        params.push_back(v);
    const std::int64_t tiedAhead =
        c.queryList(tiedAheadSql(filter, "?", "?", "?"), params).front().integer(0);
    return 1 + above + tiedAhead;
}

// rankOf's sums as one column of a statement over the sender's row "me", added up by the store.
// A board ranks only players with a score, so its statement leaves out the count of those without.
Statement rankColumn(const Filter& filter, bool scoredOnly) {
    const Statement tied{tiedAheadSql(filter, "me.max_score", "me.max_score_at", "me.id"), filter.params};
    Statement rank;
    rank.append("1 + (", ranks::playersAboveSql(filter.board, "me.max_score"), ") + ");
    if (scoredOnly) return rank.append("(", tied, ")");
    return rank.append("CASE WHEN me.max_score = 0 THEN (", ranks::unscoredBeforeSql("me.id"), ")")
        .append(" ELSE (", tied, ") END");
}

// One statement for the sender of a request, read as "me", and what is computed from their row:
// each column, then the columns of joined (a subquery of one row) when given. On PostgreSQL, where
// each statement is a round trip, it answers a read at once.
Statement withSender(const Request& request, const std::vector<Statement>& columns,
                     const Statement& joined = {}) {
    Statement all;
    all.append("WITH me AS (", senderLookup(request), ") SELECT me.*");
    for (const Statement& column : columns) all.append(", (", column, ")");
    if (joined.sql.empty()) return all.append(" FROM me");
    return all.append(", joined.* FROM me CROSS JOIN (", joined, ") joined");
}

Filter boardFilter(bool friendsOnly, bool byBall, std::int64_t ball) {
    Filter filter;
    filter.sql = "max_score > 0";
    if (friendsOnly) filter.sql += " AND kind = 0";
    if (byBall) {
        filter.sql += " AND max_score_ball = ?";
        filter.params.emplace_back(ball);
    }
    filter.board = ranks::board(friendsOnly, byBall, ball);
    filter.friendsOnly = friendsOnly;
    filter.byBall = byBall;
    filter.ball = ball;
    return filter;
}

// The board a request asks for; BadRequest when its ball is none.
Filter requestedBoard(const Request& request, bool friendsOnly) {
    const bool byBall = !optionalText(request, "ball").empty();
    const std::int64_t ball = byBall ? requireNumber(request, "ball", 0, kBallCount) : 0;
    return boardFilter(friendsOnly, byBall, ball);
}

// Friends are the other Facebook players of this server (development identities).
void refuseFriendsToGuests(const Player& self, const Filter& filter) {
    if (filter.friendsOnly && self.kind != 0)
        throw Refusal("Kindly login with Facebook to see your friends' scores");
}

Json readTopRows(Connection& c, const Filter& filter) {
    std::vector<Param> params = filter.params;
    params.emplace_back(kBoardLimit);
    Json rows = Json::array();
    std::int64_t rank = 0;
    for (const Row& r :
         c.queryList("SELECT id, name, max_score, max_score_ball, facebook_id, country_code, kind"
                     " FROM users WHERE " +
                         filter.sql + " " + kRankOrder + " LIMIT ?",
                     params)) {
        rows.push(Json::object()
                      .set("name", r.text(1))
                      .set("ballUsed", r.text(3))
                      .set("userId", r.text(0))
                      .set("score", r.text(2))
                      .set("facebookId", r.integer(6) == 1 ? std::string() : r.text(4))
                      .set("countryCode", boardCountry(r.text(5)))
                      .set("rank", decimal(++rank)));
    }
    return rows;
}

// The top rows of a board, read again only when a write has raised the top's version since they
// were last read; the version comes from the same snapshot as the rows, so the rows kept are
// exactly what the snapshot holds.
std::shared_ptr<const Json::Frozen> topRows(Context& ctx, Connection& c, const Filter& filter,
                                            std::int64_t version) {
    {
        std::lock_guard lock(ctx.topsMutex);
        const BoardTop& kept = ctx.tops[filter.board];
        if (kept.rows && kept.version == version) return kept.rows;
    }
    auto rows = Json::freeze(readTopRows(c, filter));
    std::lock_guard lock(ctx.topsMutex);
    BoardTop& kept = ctx.tops[filter.board];
    if (version > kept.version) kept = BoardTop{version, rows};
    return rows;
}

// The highest score on a board, from the first of its top rows (any score when it has none).
std::int64_t highestScore(const Json::Frozen& rows) {
    const Json* score = rows.value.at(0).find("score");
    std::int64_t value = 0;
    if (score == nullptr) return ranks::kAnyScore;
    const std::string& text = score->text();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : ranks::kAnyScore;
}

Json boardEntry(const Player& self, std::int64_t rank) {
    return Json::object()
        .set("ballUsed", decimal(self.maxScoreBall))
        .set("myrank", decimal(rank))
        .set("score", decimal(self.maxScore))
        .set("name", self.name)
        .set("userId", decimal(self.id))
        .set("facebookId", self.kind == 1 ? std::string() : self.facebookId)
        .set("countryCode", boardCountry(self.countryCode));
}

struct BoardAnswer {
    std::shared_ptr<const Json::Frozen> rows;
    Json mine = Json::array();
};

// A statement at a time (SQLite, where a statement costs no round trip). The sender is checked
// before anything else of the request is looked at. The top stands for this transaction's snapshot
// (its version was read in it), so its first score bounds every score on the board, and the rank
// reads no counts above it.
BoardAnswer boardByStatements(Context& ctx, Connection& c, const Request& request, bool friendsOnly) {
    const Player self = authorizedPlayer(c, Caller::Named, request);
    const Filter filter = requestedBoard(request, friendsOnly);
    refuseFriendsToGuests(self, filter);
    BoardAnswer answer{topRows(ctx, c, filter, ranks::topVersion(c, filter.board))};
    if (filter.lists(self))
        answer.mine.push(boardEntry(self, rankOf(c, self, filter, highestScore(*answer.rows))));
    return answer;
}

// The sender, the top's version and the sender's rank in one statement, and the top's rows in a
// second only when a write has changed them since they were kept (PostgreSQL). The statement is
// built for the board asked for before the sender is checked; a malformed ball is refused after
// the check, as on the other path, and the statement counts the overall board meanwhile.
BoardAnswer boardInOneStatement(Context& ctx, Connection& c, const Request& request, bool friendsOnly) {
    Filter asked;
    try {
        asked = requestedBoard(request, friendsOnly);
    } catch (const BadRequest&) {
        asked = boardFilter(friendsOnly, false, 0);
    }
    const Statement read = withSender(request, {ranks::topVersionSql(asked.board), rankColumn(asked, true)});
    const std::vector<Row> found = c.queryList(read.sql, read.params);
    const Player self = authorizedPlayer(Caller::Named, request, found);
    const Filter filter = requestedBoard(request, friendsOnly);
    refuseFriendsToGuests(self, filter);
    const Row& row = found.front();
    BoardAnswer answer{topRows(ctx, c, filter, row.integer(kPlayerWithTokenColumns))};
    if (filter.lists(self)) answer.mine.push(boardEntry(self, row.integer(kPlayerWithTokenColumns + 1)));
    return answer;
}

// A board reads the players' rows and counts, which every score write changes together in its own
// transaction, so one snapshot ranks exactly as the serializable order would.
Json board(Context& ctx, const Request& request, bool friendsOnly) {
    BoardAnswer answer;
    ctx.db.transaction(Access::Snapshot, [&](Connection& c) {
        answer = c.dialect() == Dialect::Postgres ? boardInOneStatement(ctx, c, request, friendsOnly)
                                                  : boardByStatements(ctx, c, request, friendsOnly);
    });
    return Json::object()
        .set("leaderboard", Json::frozen(std::move(answer.rows)))
        .set("myranks", std::move(answer.mine));
}

// Decided games only: finished (ties included) or forfeited; a game withdrawn before the challenge
// went out is no game. A game won has a winner, so it is among them.
Statement decidedGames(std::int64_t userId) {
    return {
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN (player1 = ? AND winner = 1) OR"
        " (player2 = ? AND winner = 2) THEN 1 ELSE 0 END), 0) FROM games"
        " WHERE (player1 = ? OR player2 = ?) AND (status = 1 OR winner <> 0)",
        {userId, userId, userId, userId}};
}

// What a profile shows besides the player's own columns.
struct ProfileCounts {
    std::int64_t rank = 0, players = 0, games = 0, won = 0;
};

Json profileAnswer(const Player& p, const ProfileCounts& counts) {
    return Json::object()
        .set("userId", p.id)
        .set("totalGames", counts.games)
        .set("gameWon", counts.won)
        .set("name", p.name)
        .set("facebookId", p.kind == 1 ? std::string() : p.facebookId)
        .set("countryCode", boardCountry(p.countryCode))
        .set("maxScore", decimal(p.maxScore))
        .set("totalUsers", decimal(counts.players))
        .set("userRank", decimal(counts.rank));
}

Json profileByStatements(Connection& c, const Request& request, std::int64_t userId) {
    const Player p = authorizedPlayer(c, Caller::AnyPlayer, request);
    const Statement games = decidedGames(userId);
    const Row decided = c.queryList(games.sql, games.params).front();
    return profileAnswer(
        p, {rankOf(c, p, Filter{}), ranks::playerTotal(c), decided.integer(0), decided.integer(1)});
}

Json profileInOneStatement(Connection& c, const Request& request, std::int64_t userId) {
    const Statement read =
        withSender(request, {rankColumn(Filter{}, false), ranks::playerTotalSql()}, decidedGames(userId));
    const std::vector<Row> found = c.lastQueryList(read.sql, read.params);
    const Player p = authorizedPlayer(Caller::AnyPlayer, request, found);
    const Row& row = found.front();
    const std::size_t first = kPlayerWithTokenColumns;
    return profileAnswer(
        p, {row.integer(first), row.integer(first + 1), row.integer(first + 2), row.integer(first + 3)});
}

}  // namespace

void recordBestScore(Connection& c, const Player& before, const ranks::Standing& after) {
    ranks::moveScore(c, standing(before), after);
    // A board's top changes when the player enters it or moves within it, or leaves it for the
    // board of another ball; only players with fewer than a board's length ahead can be in its top.
    // On PostgreSQL every board the player is on is marked instead: reading the counts here would
    // make concurrent score writes conflict as serializable transactions and retry.
    std::vector<int> changed;
    const bool exact = c.dialect() == Dialect::Sqlite;
    const auto mark = [&](bool friendsOnly, bool byBall, std::int64_t ball, std::int64_t score) {
        const int b = ranks::board(friendsOnly, byBall, ball);
        if (!exact || ranks::fewerAbove(c, b, score, kBoardLimit)) changed.push_back(b);
    };
    for (const bool friendsOnly : {false, true}) {
        if (friendsOnly && before.kind != 0) continue;
        mark(friendsOnly, false, 0, after.score);
        mark(friendsOnly, true, after.ball, after.score);
        if (before.maxScore > 0 && before.maxScoreBall != after.ball)
            mark(friendsOnly, true, before.maxScoreBall, before.maxScore);
    }
    ranks::raiseTopVersions(c, changed);
}

Json overallLeaderboard(Context& ctx, const Request& request) {
    return board(ctx, request, false);
}

Json friendsLeaderboard(Context& ctx, const Request& request) {
    return board(ctx, request, true);
}

Json userGameStatus(Context& ctx, const Request& request) {
    const std::int64_t userId = requireId(request, "userId");
    Json answer;
    // Serializable: the games counted are written by races, which read the rows of players whose
    // scores change meanwhile, so a snapshot could count a state no order of the writers passed.
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        answer = c.dialect() == Dialect::Postgres ? profileInOneStatement(c, request, userId)
                                                  : profileByStatements(c, request, userId);
    });
    return answer;
}

}  // namespace server::handlers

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
};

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
        c.queryList("SELECT COUNT(*) FROM users WHERE " + filter.sql +
                        " AND max_score = ? AND (max_score_at < ? OR (max_score_at = ? AND id < ?))",
                    params)
            .front()
            .integer(0);
    return 1 + above + tiedAhead;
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
    return filter;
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
std::shared_ptr<const Json::Frozen> topRows(Context& ctx, Connection& c, const Filter& filter) {
    const std::int64_t version = ranks::topVersion(c, filter.board);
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

Json board(Context& ctx, const Request& request, bool friendsOnly) {
    std::shared_ptr<const Json::Frozen> rows;
    Json mine = Json::array();
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        mine = Json::array();
        // The sender is checked before anything else of the request is looked at.
        const Player self = authorizedPlayer(c, Caller::Named, request);
        const bool byBall = !optionalText(request, "ball").empty();
        const std::int64_t ball = byBall ? requireNumber(request, "ball", 0, kBallCount) : 0;
        const Filter filter = boardFilter(friendsOnly, byBall, ball);
        // Friends are the other Facebook players of this server (development identities).
        if (friendsOnly && self.kind != 0)
            throw Refusal("Kindly login with Facebook to see your friends' scores");
        rows = topRows(ctx, c, filter);
        const bool onBoard =
            self.maxScore > 0 && (!friendsOnly || self.kind == 0) && (!byBall || self.maxScoreBall == ball);
        // The top stands for this transaction's snapshot (its version was read in it), so its first
        // score bounds every score on the board, and the rank reads no counts above it.
        if (onBoard) {
            mine.push(Json::object()
                          .set("ballUsed", decimal(self.maxScoreBall))
                          .set("myrank", decimal(rankOf(c, self, filter, highestScore(*rows))))
                          .set("score", decimal(self.maxScore))
                          .set("name", self.name)
                          .set("userId", decimal(self.id))
                          .set("facebookId", self.kind == 1 ? std::string() : self.facebookId)
                          .set("countryCode", boardCountry(self.countryCode)));
        }
    });
    return Json::object().set("leaderboard", Json::frozen(std::move(rows))).set("myranks", std::move(mine));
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
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        const Player p = authorizedPlayer(c, Caller::AnyPlayer, request);
        // Decided games only: finished (ties included) or forfeited; a game withdrawn before the
        // challenge went out is no game. A game won has a winner, so it is among them.
        const Row games = c.query(
                               "SELECT COUNT(*), COALESCE(SUM(CASE WHEN (player1 = ? AND winner = 1) OR"
                               " (player2 = ? AND winner = 2) THEN 1 ELSE 0 END), 0) FROM games"
                               " WHERE (player1 = ? OR player2 = ?) AND (status = 1 OR winner <> 0)",
                               {userId, userId, userId, userId})
                              .front();
        const std::int64_t total = games.integer(0);
        const std::int64_t won = games.integer(1);
        const std::int64_t rank = rankOf(c, p, Filter{});
        const std::int64_t players = ranks::playerTotal(c);
        answer = Json::object()
                     .set("userId", p.id)
                     .set("totalGames", total)
                     .set("gameWon", won)
                     .set("name", p.name)
                     .set("facebookId", p.kind == 1 ? std::string() : p.facebookId)
                     .set("countryCode", boardCountry(p.countryCode))
                     .set("maxScore", decimal(p.maxScore))
                     .set("totalUsers", decimal(players))
                     .set("userRank", decimal(rank));
    });
    return answer;
}

}  // namespace server::handlers

// Leaderboards of best single-play scores, and player profiles.
//
// Players are ranked by best score, ties going to whoever reached it first (then to the older
// account), so every rank is unique and the same order serves the boards and the profiles. A board
// lists players with a score; a profile ranks every player, those without a score after the rest.

#include "handlers.h"

namespace server::handlers {

namespace {

constexpr std::int64_t kBoardLimit = 100;
constexpr const char* kRankOrder = "ORDER BY max_score DESC, max_score_at, id";

std::string countryOf(const std::string& code) { return code.empty() ? std::string("blank") : code; }

Json board(Context& ctx, const Request& request, bool friendsOnly) {
    const std::int64_t userId = requireId(request, "userId");
    const std::string ballText = optionalText(request, "ball");
    const bool byBall = !ballText.empty();
    const std::int64_t ball = byBall ? requireNumber(request, "ball", 0, kBallCount) : 0;

    std::string ranked = std::string("SELECT id, name, max_score, max_score_ball, facebook_id, country_code, kind,"
                                     " ROW_NUMBER() OVER (") +
                         kRankOrder + ") AS board_rank FROM users WHERE max_score > 0";
    if (friendsOnly) ranked += " AND kind = 0";
    if (byBall) ranked += " AND max_score_ball = ?";
    std::vector<Param> filter;
    if (byBall) filter.emplace_back(ball);

    Json rows = Json::array();
    Json mine = Json::array();
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        rows = Json::array();
        mine = Json::array();
        const Player self = loadPlayer(c, userId);
        // Friends are the other Facebook players of this server (development identities).
        if (friendsOnly && self.kind != 0) throw Refusal("Kindly login with Facebook to see your friends' scores");
        auto params = filter;
        params.emplace_back(kBoardLimit);
        for (const Row& r : c.queryList("SELECT * FROM (" + ranked + ") ranked ORDER BY board_rank LIMIT ?", params)) {
            rows.push(Json::object()
                          .set("name", r.text(1))
                          .set("ballUsed", r.text(3))
                          .set("userId", r.text(0))
                          .set("score", r.text(2))
                          .set("facebookId", r.integer(6) == 1 ? std::string() : r.text(4))
                          .set("countryCode", countryOf(r.text(5)))
                          .set("rank", r.text(7)));
        }
        params = filter;
        params.emplace_back(userId);
        for (const Row& r : c.queryList("SELECT * FROM (" + ranked + ") ranked WHERE id = ?", params)) {
            mine.push(Json::object()
                          .set("ballUsed", r.text(3))
                          .set("myrank", r.text(7))
                          .set("score", r.text(2))
                          .set("name", r.text(1))
                          .set("userId", r.text(0))
                          .set("facebookId", r.integer(6) == 1 ? std::string() : r.text(4))
                          .set("countryCode", countryOf(r.text(5))));
        }
    });
    return Json::object().set("leaderboard", std::move(rows)).set("myranks", std::move(mine));
}

}  // namespace

Json overallLeaderboard(Context& ctx, const Request& request) { return board(ctx, request, false); }

Json friendsLeaderboard(Context& ctx, const Request& request) { return board(ctx, request, true); }

Json userGameStatus(Context& ctx, const Request& request) {
    const std::int64_t userId = requireId(request, "userId");
    Json answer;
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        const Player p = loadPlayer(c, userId);
        // Decided games only: finished (ties included) or forfeited; a game withdrawn before the
        // challenge went out is no game.
        const std::int64_t total = *c.scalar(
            "SELECT COUNT(*) FROM games WHERE (player1 = ? OR player2 = ?) AND (status = 1 OR winner <> 0)",
            {userId, userId});
        const std::int64_t won = *c.scalar(
            "SELECT COUNT(*) FROM games WHERE (player1 = ? AND winner = 1) OR (player2 = ? AND winner = 2)",
            {userId, userId});
        const std::int64_t reachedAt = *c.scalar("SELECT max_score_at FROM users WHERE id = ?", {userId});
        const std::int64_t ahead = *c.scalar(
            "SELECT COUNT(*) FROM users WHERE max_score > ? OR (max_score = ? AND max_score_at < ?)"
            " OR (max_score = ? AND max_score_at = ? AND id < ?)",
            {p.maxScore, p.maxScore, reachedAt, p.maxScore, reachedAt, userId});
        const std::int64_t players = *c.scalar("SELECT COUNT(*) FROM users");
        answer = Json::object()
                     .set("userId", p.id)
                     .set("totalGames", total)
                     .set("gameWon", won)
                     .set("name", p.name)
                     .set("facebookId", p.kind == 1 ? std::string() : p.facebookId)
                     .set("countryCode", countryOf(p.countryCode))
                     .set("maxScore", decimal(p.maxScore))
                     .set("totalUsers", decimal(players))
                     .set("userRank", decimal(ahead + 1));
    });
    return answer;
}

}  // namespace server::handlers

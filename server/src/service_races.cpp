// Races between two players.
//
// A game's life: the challenger (player one) creates it against a chosen or random opponent and races
// first; sending that time issues the challenge, which then shows in the opponent's list as theirs to
// race. The opponent accepts (or declines, which forfeits), races and sends the time; the lower time
// wins and the game is finished. Quitting a race cancels the game and makes the other player the
// winner. Each side can delete the game from its own list, mark its result as seen ("bit") and ask
// for a rematch. "notify" flags the games that wait for a player's attention; the player's badge
// counts each such flag as it is raised. Lists and turns are always answered from the asking
// player's side.

#include "handlers.h"

namespace server::handlers {

namespace {

// Caps one answer of getAllGames. The limit is applied in the query, before the rows are split, so
// pending and completed games share it: with 150 finished games changed more recently than the
// rest, at most 50 pending ones fit. The games changed longest ago drop out first.
constexpr std::int64_t kGameListLimit = 200;

/// The other player's side: 2 for 1 and 1 for 2.
int otherSide(int side) {
    return side == 1 ? 2 : 1;
}

// A copy of a game's row as it was when loaded. The updates made later in the same transaction do
// not change it, so a handler that needs a new value must keep it itself.
struct Game {
    // player1 and player2 hold user ids, while turn holds a side: 1 or 2 for whoever is to race, 0
    // once the game has ended.
    std::int64_t id = 0, player1 = 0, player2 = 0, raceType = 0, status = 0, sent = 0, turn = 0;
    std::int64_t p1Score = 0, p2Score = 0, cancelled = 0;

    /// 1 or 2 for the players of the game, 0 for anybody else.
    int side(std::int64_t userId) const { return userId == player1 ? 1 : userId == player2 ? 2 : 0; }
    // Any value but 1 gives player two, so a side of 0 must be ruled out first; loadOwnGame does
    // that.
    std::int64_t player(int s) const { return s == 1 ? player1 : player2; }
    // Both columns are needed: a forfeit sets cancelled and leaves status at 0, and a game raced
    // to the end sets status and leaves cancelled at 0.
    bool open() const { return status == 0 && cancelled == 0; }
};

// Column names by side; only these fixed names are ever spliced into statements.
const char* col(int side, const char* one, const char* two) {
    return side == 1 ? one : two;
}

// Reads the game whoever asks for it. Handlers go through loadOwnGame, which adds the check that
// the asker takes part.
Game loadGame(Connection& c, std::int64_t gameId) {
    const auto rows = c.query(R"(
        SELECT id, player1, player2, race_type, status, challenge_sent, turn, p1_score, p2_score, cancelled
        FROM games WHERE id = ?)",
                              {gameId});
    if (rows.empty()) throw Refusal("This race no longer exists");
    // The values count up from 0 in the order of the SELECT above, so a column added to one must
    // be added at the same place in the other. The enum is local because GameListColumn uses some
    // of the same names for other positions.
    enum Column : std::size_t {
        kId,
        kPlayer1,
        kPlayer2,
        kRaceType,
        kStatus,
        kSent,
        kTurn,
        kP1Score,
        kP2Score,
        kCancelled
    };
    const Row& r = rows.front();
    Game game;
    game.id = r.integer(kId);
    game.player1 = r.integer(kPlayer1);
    game.player2 = r.integer(kPlayer2);
    game.raceType = r.integer(kRaceType);
    game.status = r.integer(kStatus);
    game.sent = r.integer(kSent);
    game.turn = r.integer(kTurn);
    game.p1Score = r.integer(kP1Score);
    game.p2Score = r.integer(kP2Score);
    game.cancelled = r.integer(kCancelled);
    return game;
}

// The game and the asking player's side in it; Refusal when the player does not take part.
std::pair<Game, int> loadOwnGame(Connection& c, std::int64_t gameId, std::int64_t userId) {
    loadPlayer(c, userId);
    Game game = loadGame(c, gameId);
    const int side = game.side(userId);
    // Refusing side 0 here lets callers pass the side straight to col, player and otherSide, which
    // take everything but 1 as the second side or its opposite.
    if (side == 0) throw Refusal("This race belongs to other players");
    return {game, side};
}

// Raises the "notify" flag of one side and counts it on that player's badge.
void notify(Connection& c, const Game& game, int side) {
    // The condition on the flag makes the update return an id only when it really went from 0 to
    // 1. Raising a flag that is already up changes no row, and the badge is left alone.
    const auto raised =
        c.scalar(std::string("UPDATE games SET ") + col(side, "p1_notify", "p2_notify") +
                     " = 1 WHERE id = ? AND " + col(side, "p1_notify", "p2_notify") + " = 0 RETURNING id",
                 {game.id});
    // A badge of 3 becomes 4 on the first raise and stays 4 if the flag is raised again while up.
    // clearNotify does not lower the badge, so a flag cleared and then raised again counts twice.
    if (raised) c.query("UPDATE users SET badge = badge + 1 WHERE id = ?", {game.player(side)});
}

// Lowering a flag that is already down is harmless. updated_at is left as it is, so the game keeps
// its place in the list.
void clearNotify(Connection& c, const Game& game, int side) {
    c.query(std::string("UPDATE games SET ") + col(side, "p1_notify", "p2_notify") + " = 0 WHERE id = ?",
            {game.id});
}

// Ends an open game as quit by one side: the other side wins and is told.
void forfeit(Connection& c, const Game& game, int quitter, std::int64_t now) {
    // The update below has no condition of its own, so callers must have checked that the game is
    // open; otherwise a decided result would be overwritten.
    const int other = otherSide(quitter);
    // cancelled_by takes a user id but winner takes a side: if player 7 on side 1 quits against
    // player 9, they become 7 and 2. Setting cancelled also makes a game appear in the other
    // player's list when its challenge never went out.
    c.query(
        "UPDATE games SET cancelled = 1, cancelled_by = ?, winner = ?, turn = 0, updated_at = ? WHERE id = ?",
        {game.player(quitter), std::int64_t{other}, now, game.id});
    clearNotify(c, game, quitter);
    notify(c, game, other);
}

// A player as the game list shows them: kind, id, name, e-mail and Facebook id, five columns from
// `first`. The e-mail is shown to that player alone: other players' addresses never leave the server.
enum DetailColumn : std::size_t {
    // Offsets within one player's block of columns, added to the block's first column.
    kDetailKind,
    kDetailId,
    kDetailName,
    kDetailEmail,
    kDetailFacebookId,
    // The number of columns in a block, 5, which places the second player's block after the first;
    // it must stay last.
    kDetailColumns
};

// Blanks what the asker may not see instead of leaving the member out. If player 7 asks about a
// game against 9, only the block of 7 can carry an e-mail, and only when 7 is no guest.
Json detail(const Row& r, std::size_t first, std::int64_t asker) {
    const bool guest = r.integer(first + kDetailKind) == 1;
    const bool self = r.integer(first + kDetailId) == asker;
    Json d = Json::object();
    d.set("name", r.text(first + kDetailName))
        .set("email", guest || !self ? std::string() : r.text(first + kDetailEmail))
        .set("facebookId", guest ? std::string() : r.text(first + kDetailFacebookId));
    // Guests get their name a second time as "username"; for other players the member is absent,
    // not empty.
    if (guest) d.set("username", r.text(first + kDetailName));
    return d;
}

// The answer that sets up the race the asker is about to play (create and rematch).
Json raceAnswer(std::int64_t gameId, const Player& self, const Player& opponent) {
    // The flag describes the opponent, not the asker, and is sent both inside "opponent" and
    // beside it.
    const std::string guest = opponent.kind == 1 ? "1" : "0";
    return Json::object()
        .set("opponent", Json::object()
                             .set("name", opponent.name)
                             .set("email", std::string())  // another player's: never sent
                             .set("facebookId", opponent.kind == 1 ? std::string() : opponent.facebookId)
                             .set("guestLogin", guest))
        .set("guestLogin", guest)
        .set("gameId", gameId)
        .set("gameStatus", 0)
        .set("turnStatus", 0)
        .set("userId", decimal(self.id))
        .set("opponentId", decimal(opponent.id))
        .set("player1UnlockedBalls", decimal(self.ballsUnlocked))
        .set("player2UnlockedBalls", decimal(opponent.ballsUnlocked))
        .set("opponentMaxScore", decimal(opponent.maxScore));
}

// The new game starts with turn 1, so the challenger races first. Creation and update times are
// equal, and updated_at is what the list sorts by. A race type of 0 means that none has been
// settled yet.
std::int64_t insertGame(Connection& c, std::int64_t challenger, std::int64_t opponent, std::int64_t raceType,
                        std::optional<std::int64_t> rematchOf, std::int64_t now) {
    return *c.scalar(
        "INSERT INTO games (player1, player2, race_type, turn, rematch_of, created_at, updated_at)"
        " VALUES (?, ?, ?, 1, ?, ?, ?) RETURNING id",
        {challenger, opponent, raceType, rematchOf ? Param{*rematchOf} : Param{}, now, now});
}

// Keeps one row per player and folded name. Searching again under a spelling that folds to the
// same key replaces the spelling and the time instead of adding a row, so the history holds no
// repeats.
void rememberSearch(Connection& c, std::int64_t userId, const std::string& term, std::int64_t now) {
    c.query(
        "INSERT INTO searches (user_id, term, term_key, searched_at) VALUES (?, ?, ?, ?)"
        " ON CONFLICT (user_id, term_key) DO UPDATE SET term = excluded.term, searched_at = "
        "excluded.searched_at",
        {userId, term, foldName(term), now});
}

// Type 0 picks at random, 1 looks for a Facebook player and anything else for a guest; createGame
// lets only 0 to 2 through. The lookups by Facebook id, by player id and by guest name can find
// the asker, so the caller must compare the ids.
Player chooseOpponent(Context& ctx, Connection& c, const Request& request, const Player& self, int type) {
    if (type == 0) {
        // Counts the candidates, then takes the one at a random offset. Both statements must
        // exclude the same player, and the pick must lie from 0 to count - 1, or the second finds
        // no row to dereference. With ids 1, 2 and 5 and player 2 asking, the count is 2 and
        // offset 1 gives player 5.
        const std::int64_t count = *c.scalar("SELECT COUNT(*) FROM users WHERE id <> ?", {self.id});
        if (count == 0) throw Refusal("No opponent is available right now, please try again later");
        const std::int64_t id = *c.scalar("SELECT id FROM users WHERE id <> ? ORDER BY id LIMIT 1 OFFSET ?",
                                          {self.id, ctx.pick(count)});
        return loadPlayer(c, id);
    }
    const std::string typed = optionalText(request, "userName");
    if (type == 1) {
        const std::string facebookId = optionalText(request, "opponentFbId");
        // An id of "0" counts as not given, like an empty one, and the search goes on by name.
        if (!facebookId.empty() && facebookId != "0") {
            auto found = findPlayer(c, "facebook_id = ?", {facebookId});
            if (!found) throw Refusal("This friend does not play Tumblix yet");
            return *found;
        }
        const std::string name = cleanName(typed, "friend's name", 64);
        // Several Facebook players may share a name. The one seen last is taken, and the higher id
        // on a tie, so the choice is definite; leaving out the asker lets them find a namesake.
        auto found =
            findPlayer(c, "kind = 0 AND name_key = ? AND id <> ? ORDER BY seen_at DESC, id DESC LIMIT 1",
                       {foldName(name), self.id});
        if (!found) throw Refusal("No Facebook friend called \"" + name + "\" plays Tumblix");
        return *found;
    }
    // The text is looked at before requireId so that a missing or zero id leads to the search by
    // name instead of an error. An id given finds a player of either kind.
    const std::string id = optionalText(request, "opponentId");
    if (!id.empty() && id != "0") {
        auto found = findPlayer(c, "id = ?", {requireId(request, "opponentId")});
        if (!found) throw Refusal("This player no longer exists");
        return *found;
    }
    const std::string name = cleanName(typed, "user name", 64);
    auto found = findPlayer(c, "username_key = ?", {foldName(name)});
    if (!found) throw Refusal("No guest player is called \"" + name + "\"");
    return *found;
}

// A game shows once the challenge is out (or it ended early); a side that deleted it no longer
// sees it. GameListColumn names the columns in their order.
constexpr const char* kGameListQuery = R"(
    SELECT g.id, g.race_type, g.status, g.challenge_sent, g.turn, g.player1, g.player2,
           g.p1_score, g.p1_time, g.p2_score, g.p2_time, g.p1_deleted, g.p2_deleted, g.p1_notify, g.p2_notify,
           g.p1_bit, g.p2_bit, g.winner, g.cancelled, g.cancelled_by,
           u1.kind, u1.id, u1.name, u1.email, u1.facebook_id, u2.kind, u2.id, u2.name, u2.email, u2.facebook_id
    FROM games g JOIN users u1 ON u1.id = g.player1 JOIN users u2 ON u2.id = g.player2
    WHERE ((g.player1 = ? AND g.p1_deleted = 0) OR (g.player2 = ? AND g.p2_deleted = 0))
      AND (g.challenge_sent = 1 OR g.cancelled = 1)
    ORDER BY g.updated_at DESC, g.id DESC LIMIT ?)";

// These positions must follow the SELECT list of kGameListQuery exactly; a column put in the
// middle of one shifts everything after it in the other.
enum GameListColumn : std::size_t {
    kId,
    kRaceType,
    kStatus,
    kChallengeSent,
    kTurn,
    kPlayer1,
    kPlayer2,
    kP1Score,
    kP1Time,
    kP2Score,
    kP2Time,
    kP1Deleted,
    kP2Deleted,
    kP1Notify,
    kP2Notify,
    kP1Bit,
    kP2Bit,
    kWinner,
    kCancelled,
    kCancelledBy,
    // The first player's block starts at 20 and, being five columns long, puts the second player's
    // at 25. detail reads either one from its start.
    kPlayer1Detail,
    kPlayer2Detail = kPlayer1Detail + kDetailColumns,
};

}  // namespace

// The game made here stays out of both lists and raises no flag until the challenger sends a
// result, or the game is cancelled.
Json createGame(Context& ctx, const Request& request) {
    const std::int64_t userId = requireId(request, "userId");
    const int type = static_cast<int>(requireNumber(request, "opponentType", 0, 2));
    Json answer;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const std::int64_t now = ctx.now();
        const Player self = loadPlayer(c, userId);
        const Player opponent = chooseOpponent(ctx, c, request, self, type);
        // Needed because an id or a guest name typed by the asker may be their own.
        if (opponent.id == self.id) throw Refusal("You cannot race against yourself");
        const std::int64_t gameId = insertGame(c, self.id, opponent.id, 0, std::nullopt, now);
        // Random opponents are not remembered, since nobody searched for them. What is stored is
        // the name of the player found, not the text that was typed.
        if (type != 0) rememberSearch(c, self.id, opponent.name, now);
        answer = raceAnswer(gameId, self, opponent);
    });
    return answer;
}

// Either player may ask, and the asker becomes player one of the new game whatever side they had.
// The old game is not changed.
Json rematch(Context& ctx, const Request& request) {
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t userId = requireId(request, "userId");
    Json answer;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        // A cancelled game counts as over too, so a forfeited race can be raced again.
        if (game.open()) throw Refusal("This race is not over yet");
        const Player self = loadPlayer(c, userId);
        const Player opponent = loadPlayer(c, game.player(otherSide(side)));
        // If player 9 asks for a rematch of game 40, which 7 had started against them, the new
        // game has 9 as player one, 7 as player two and 40 as rematch_of. It inherits the race
        // type, which the challenger's result then overwrites.
        const std::int64_t newId = insertGame(c, self.id, opponent.id, game.raceType, game.id, ctx.now());
        answer = raceAnswer(newId, self, opponent);
    });
    return answer;
}

// Takes the result of either side. The side found in the game decides whether this issues the
// challenge or settles the race.
Json sendChallenge(Context& ctx, const Request& request) {
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t userId = requireId(request, "userId");
    const std::int64_t score = requireNumber(request, "score", 0, kMaxScore);
    const std::int64_t time = requireNumber(request, "timeTaken", 0, kMaxScore);
    const std::int64_t raceType = requireNumber(request, "typeOfRace", 0, 99);
    const std::int64_t ball = requireNumber(request, "ballUsed", 0, kBallCount);
    // Runs before the transaction, so it is given the race type the client sent, not the one
    // stored with the game.
    checkResult(ctx, request,
                {.player = userId, .ball = ball, .raceType = raceType, .gameId = gameId, .result = score});
    std::int64_t status = 0;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const std::int64_t now = ctx.now();
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        if (!game.open()) throw Refusal("This race is already over");
        // Each branch below moves the turn on, so the same player cannot send a second result for
        // a game.
        if (game.turn != side) throw Refusal("It is not your turn in this race");
        if (side == 1) {
            // The type was first read with the wide range 0 to 99 because the second player's
            // value is ignored. Only here is it stored, so only here must it be a real race type.
            if (raceType < kShortRace || raceType > kLongRace)
                throw BadRequest("member \"typeOfRace\" is out of range");
            // One update stores the result, lets the game into the lists and passes the turn, so
            // the opponent never sees a challenge without a time to beat.
            c.query(
                "UPDATE games SET p1_score = ?, p1_time = ?, p1_ball = ?, race_type = ?, challenge_sent = 1,"
                " turn = 2, updated_at = ? WHERE id = ?",
                {score, time, ball, raceType, now, gameId});
            notify(c, game, 2);
            status = 0;
        } else {
            // The opponent races the challenger's race type, whatever the client sends.
            const std::int64_t winner = score < game.p1Score ? 2 : score > game.p1Score ? 1 : 0;
            // The winner comes from the score alone; timeTaken is merely stored. Against a first
            // score of 4200, 4100 gives winner 2, 4300 gives 1 and 4200 gives 0. A tie thus has no
            // winner, and status 1 is what marks it as decided. accepted is set as well, for an
            // opponent who raced without accepting first.
            c.query(
                "UPDATE games SET p2_score = ?, p2_time = ?, p2_ball = ?, accepted = 1, status = 1, turn = 0,"
                " winner = ?, updated_at = ? WHERE id = ?",
                {score, time, ball, winner, now, gameId});
            // The opponent's flag is still up if they never called acceptChallenge.
            clearNotify(c, game, 2);
            notify(c, game, 1);
            status = 1;
        }
    });
    // Here gameStatus is 0 when the challenge has just gone out and 1 when the race is decided.
    return Json::object()
        .set("score", decimal(score))
        .set("gameId", decimal(gameId))
        .set("gameStatus", status);
}

// Accepting leaves the turn with the opponent and only records the answer, so it can be repeated
// while the game is open.
Json acceptChallenge(Context& ctx, const Request& request) {
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t userId = requireId(request, "userId");
    Json answer;
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        // Until the challenge is sent, player two gets the same refusal as a player who asks on
        // the wrong side.
        if (side != 2 || game.sent == 0) throw Refusal("This challenge is not yours to accept");
        if (!game.open()) throw Refusal("This race is already over");
        c.query("UPDATE games SET accepted = 1, p2_notify = 0, updated_at = ? WHERE id = ?",
                {ctx.now(), gameId});
        // The asker is player two here, so the "opponent" in the answer is the challenger, and
        // opponentScore is the result to beat.
        const Player challenger = loadPlayer(c, game.player1);
        answer = Json::object()
                     .set("opponentMaxScore", decimal(challenger.maxScore))
                     .set("opponentId", decimal(challenger.id))
                     .set("opponentScore", decimal(game.p1Score))
                     .set("raceType", decimal(game.raceType));
    });
    return answer;
}

Json declineChallenge(Context& ctx, const Request& request) {
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t userId = requireId(request, "userId");
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        if (side != 2) throw Refusal("This challenge is not yours to decline");
        // accepted is not looked at: an accepted challenge can still be declined until the
        // opponent's result is in.
        if (!game.open() || game.sent == 0 || game.turn != 2)
            throw Refusal("This challenge can no longer be declined");
        // Declining forfeits the race to the challenger and takes it off the decliner's list.
        forfeit(c, game, 2, ctx.now());
        // Only the decliner's side is hidden; the challenger keeps the game in their list as one
        // they won. forfeit has already lowered the decliner's flag, so none stays up on a game
        // they can no longer see.
        c.query("UPDATE games SET p2_deleted = 1 WHERE id = ?", {gameId});
    });
    return Json::object();
}

Json cancelGame(Context& ctx, const Request& request) {
    const std::int64_t userId = requireId(request, "userId");
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t raceType = requireNumber(request, "raceType", 0, 99);
    const std::int64_t ball = requireNumber(request, "ballUsed", 0, kBallCount);
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        if (!game.open()) throw Refusal("This race is already over");
        // The type is filled in only while none is settled, as when a challenger quits a new game
        // before sending a result. A value that is no race type is passed over without an error,
        // and the quit still goes through.
        if (game.raceType == 0 && raceType >= kShortRace && raceType <= kLongRace)
            c.query("UPDATE games SET race_type = ? WHERE id = ?", {raceType, gameId});
        // Records the ball on the quitter's side only; the other player's stays as it was.
        c.query(std::string("UPDATE games SET ") + col(side, "p1_ball", "p2_ball") + " = ? WHERE id = ?",
                {ball, gameId});
        forfeit(c, game, side, ctx.now());
    });
    return Json::object();
}

// An open game is withdrawn or forfeited depending on whether the challenge went out and who asks;
// a game that is over is merely hidden from the asker.
Json deleteGame(Context& ctx, const Request& request) {
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t userId = requireId(request, "userId");
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        if (game.open()) {
            // No winner is set, so decidedGames leaves the withdrawn game out of both profiles.
            // Both sides are marked deleted because the list also admits cancelled games and would
            // otherwise show this one to the opponent.
            if (game.sent == 0 && side == 1) {
                // Nobody else has seen it yet: it simply goes.
                c.query(
                    "UPDATE games SET cancelled = 1, cancelled_by = ?, turn = 0, p1_deleted = 1, p2_deleted "
                    "= 1,"
                    " updated_at = ? WHERE id = ?",
                    {userId, ctx.now(), gameId});
                // Leaves only the transaction's body; the handler still answers with an empty
                // object.
                return;
            }
            // Walking away from a running race forfeits it, as quitting does.
            forfeit(c, game, side, ctx.now());
        }
        // Reached by games that were already over and by those forfeited just above. The row stays
        // for the other player, and the asker's flag goes down so that a hidden game does not go
        // on waiting for them.
        c.query(std::string("UPDATE games SET ") + col(side, "p1_deleted", "p2_deleted") + " = 1, " +
                    col(side, "p1_notify", "p2_notify") + " = 0 WHERE id = ?",
                {gameId});
    });
    return Json::object();
}

Json setBit(Context& ctx, const Request& request) {
    const std::int64_t bit = requireNumber(request, "bit", 0, 1);
    const std::int64_t gameId = requireId(request, "gameId");
    const std::int64_t userId = requireId(request, "userId");
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        const auto [game, side] = loadOwnGame(c, gameId, userId);
        c.query(std::string("UPDATE games SET ") + col(side, "p1_bit", "p2_bit") + " = ? WHERE id = ?",
                {bit, gameId});
        // Marking the result as seen also settles the flag; setting the bit back to 0 does not
        // raise it again.
        if (bit == 1) clearNotify(c, game, side);
    });
    return Json::object();
}

Json getAllGames(Context& ctx, const Request& request) {
    const std::int64_t userId = requireId(request, "userId");
    Json pending = Json::array();
    Json completed = Json::array();
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        // The body may run again when a transaction is retried. As it appends to lists declared
        // outside, they are emptied first, or games from the abandoned run would appear twice.
        pending = Json::array();
        completed = Json::array();
        loadPlayer(c, userId);
        const auto rows = c.query(kGameListQuery, {userId, userId, kGameListLimit});
        for (const Row& r : rows) {
            // The query returns only games the asker plays in, so whoever is not player one must
            // be player two.
            const int side = r.integer(kPlayer1) == userId ? 1 : 2;
            // A forfeited game still has status 0, so cancelled has to be checked too, or it would
            // be listed as pending.
            const bool finished = r.integer(kStatus) != 0 || r.integer(kCancelled) != 0;
            Json entry = Json::object();
            // The "user" members describe player one and the "opponent" members player two,
            // whoever asks; turnStatus, notify and bit follow the asker. isAccepted carries
            // challenge_sent, not the accepted column. turnStatus is "0" only when the asker is to
            // race, so a game that has ended gives "1" to both.
            entry.set("id", r.text(kId))
                .set("raceType", r.text(kRaceType))
                .set("gameStatus", r.text(kStatus))
                .set("isAccepted", r.text(kChallengeSent))
                .set("turnStatus", r.integer(kTurn) == side ? "0" : "1")
                .set("userId", r.text(kPlayer1))
                .set("opponentId", r.text(kPlayer2))
                .set("userDetail", detail(r, kPlayer1Detail, userId))
                .set("opponentDetail", detail(r, kPlayer2Detail, userId))
                .set("notify", r.text(side == 1 ? kP1Notify : kP2Notify))
                .set("userScore", r.text(kP1Score))
                .set("userTime", r.text(kP1Time))
                .set("opponentScore", r.text(kP2Score))
                .set("opponentTime", r.text(kP2Time))
                .set("player1deleted", r.text(kP1Deleted))
                .set("player2deleted", r.text(kP2Deleted));
            // Pending games lack these two members altogether. A tie has both at "0".
            if (finished) {
                entry.set("player1Wins", r.integer(kWinner) == 1 ? "1" : "0")
                    .set("player2Wins", r.integer(kWinner) == 2 ? "1" : "0");
            }
            entry.set("isCancelled", r.text(kCancelled))
                .set("cancelledBy", r.text(kCancelledBy))
                .set("bit", r.text(side == 1 ? kP1Bit : kP2Bit));
            (finished ? completed : pending).push(std::move(entry));
        }
    });
    // With no games at all, "games" is an empty array instead of an object; with at least one, it
    // is an object holding both lists, either of which may be empty.
    if (pending.size() == 0 && completed.size() == 0) return Json::object().set("games", Json::array());
    return Json::object().set(
        "games", Json::object().set("pending", std::move(pending)).set("completed", std::move(completed)));
}

}  // namespace server::handlers

// Every refusal of the race state machine, one game in each stage a refusal depends on, run against
// every store. A refused request answers with its own words and leaves both players' lists as they
// were.

#include "harness.h"

namespace store_test {

namespace {

/// Where the game stands when the request arrives.
enum class Stage {
    created,    ///< created by Ann against Bob, her time not sent yet
    sent,       ///< Ann's time is out: Bob's turn
    finished,   ///< both raced
    cancelled,  ///< Bob quit after the challenge came
    none,       ///< no such game
};

// Ann challenges and Bob is the opponent in every staged game. Cy plays in none of them, so a
// request of hers is a stranger's.
enum class Who { ann, bob, cy };

// One row of the table: a new game is brought to the stage, then this player posts to the path,
// and the reply must carry exactly this HTTP status and message.
struct RefusalCase {
    const char* what;
    Stage stage;
    const char* path;
    Who who;
    // A refusal by the rules of the race comes with 200 and status 0 in the body; a member outside
    // its range comes with 400.
    int httpStatus;
    const char* message;
    // The race type reaches /game/sendChallenge alone, and the ball that path and
    // /game/cancelGame. The defaults are valid, so a row that is about something else can leave
    // both out.
    const char* raceType = "11";
    const char* ball = "1";
};

// These texts are compared whole with the msg of the reply, so a reworded answer has to be changed
// here as well.
constexpr const char* kNotYoursToAccept = "This challenge is not yours to accept";
constexpr const char* kOver = "This race is already over";
constexpr const char* kNotYourTurn = "It is not your turn in this race";
constexpr const char* kOthers = "This race belongs to other players";
constexpr const char* kGone = "This race no longer exists";
// Declining gives this one answer for a race not sent, finished or quit, where accepting tells
// those stages apart: not yours for the first, already over for the other two.
constexpr const char* kNoLongerDeclined = "This challenge can no longer be declined";
constexpr const char* kTypeOutOfRange = "member \"typeOfRace\" is out of range";

// The rows run in this order on one store with the same three players. Each row gets a game of its
// own, but the earlier games stay in the players' lists, so a row may not count on an empty list.
const RefusalCase kRefusals[] = {
    {"the opponent accepts a challenge never sent", Stage::created, "/game/acceptChallenge", Who::bob, 200,
     kNotYoursToAccept},
    {"the challenger accepts her own challenge", Stage::sent, "/game/acceptChallenge", Who::ann, 200,
     kNotYoursToAccept},
    {"a stranger accepts", Stage::sent, "/game/acceptChallenge", Who::cy, 200, kOthers},
    {"accepting a finished race", Stage::finished, "/game/acceptChallenge", Who::bob, 200, kOver},
    {"accepting a quit race", Stage::cancelled, "/game/acceptChallenge", Who::bob, 200, kOver},
    {"accepting a race that is gone", Stage::none, "/game/acceptChallenge", Who::bob, 200, kGone},

    {"the opponent declines a challenge never sent", Stage::created, "/game/declineChallenge", Who::bob, 200,
     kNoLongerDeclined},
    {"the challenger declines", Stage::sent, "/game/declineChallenge", Who::ann, 200,
     "This challenge is not yours to decline"},
    {"declining a finished race", Stage::finished, "/game/declineChallenge", Who::bob, 200,
     kNoLongerDeclined},
    {"declining a quit race", Stage::cancelled, "/game/declineChallenge", Who::bob, 200, kNoLongerDeclined},

    {"the opponent sends before the challenger", Stage::created, "/game/sendChallenge", Who::bob, 200,
     kNotYourTurn},
    {"the challenger sends twice", Stage::sent, "/game/sendChallenge", Who::ann, 200, kNotYourTurn},
    {"a stranger sends", Stage::sent, "/game/sendChallenge", Who::cy, 200, kOthers},
    {"sending to a finished race", Stage::finished, "/game/sendChallenge", Who::bob, 200, kOver},
    {"sending to a quit race", Stage::cancelled, "/game/sendChallenge", Who::ann, 200, kOver},
    {"sending to a race that is gone", Stage::none, "/game/sendChallenge", Who::ann, 200, kGone},
    // The challenger's race type must be one of the three races: 11 to 13.
    {"race type just below Short", Stage::created, "/game/sendChallenge", Who::ann, 400, kTypeOutOfRange,
     "10"},
    {"race type just above Long", Stage::created, "/game/sendChallenge", Who::ann, 400, kTypeOutOfRange,
     "14"},
    // Balls are numbered 1 to 10; 0 stands for none.
    {"ball 11", Stage::created, "/game/sendChallenge", Who::ann, 400, "member \"ballUsed\" is out of range",
     "11", "11"},
    {"ball -1", Stage::created, "/game/sendChallenge", Who::ann, 400, "member \"ballUsed\" is out of range",
     "11", "-1"},

    {"quitting a finished race", Stage::finished, "/game/cancelGame", Who::ann, 200, kOver},
    {"quitting a quit race", Stage::cancelled, "/game/cancelGame", Who::ann, 200, kOver},
    {"a stranger quits", Stage::sent, "/game/cancelGame", Who::cy, 200, kOthers},

    {"a rematch of a race not yet sent", Stage::created, "/game/rematch", Who::ann, 200,
     "This race is not over yet"},
    {"a rematch of a running race", Stage::sent, "/game/rematch", Who::bob, 200, "This race is not over yet"},
    {"a stranger asks for a rematch", Stage::finished, "/game/rematch", Who::cy, 200, kOthers},

    {"a stranger reveals the result", Stage::finished, "/game/setBit", Who::cy, 200, kOthers},
    {"a stranger deletes", Stage::finished, "/game/deleteGame", Who::cy, 200, kOthers},
    {"deleting a race that is gone", Stage::none, "/game/deleteGame", Who::ann, 200, kGone},
};

// The ids the store gave at sign-up. They differ from store to store, so the table names players
// by Who and id() turns that into a number.
struct Players {
    std::int64_t ann, bob, cy;
    std::int64_t id(Who who) const { return who == Who::ann ? ann : who == Who::bob ? bob : cy; }
};

std::string str(std::int64_t value) {
    return std::to_string(value);
}

// Brings a new race to the stage and returns its id. It goes through the service's own requests
// and writes nothing to the database directly, so each stage is one that players can really reach.
std::int64_t gameAt(Harness& h, const Players& p, Stage stage) {
    // Nothing is created for this stage; the number only has to be one that no game of the run
    // has.
    if (stage == Stage::none) return 999999;
    if (stage == Stage::created) {
        return h
            .ok("/game/createGame",
                {{"userId", str(p.ann)}, {"opponentType", "2"}, {"opponentId", str(p.bob)}})
            .find("gameId")
            ->number();
    }
    // The later stages build on this one. Ann's 50 is out and it is Bob's turn; his 60 then
    // finishes the race, or his quitting cancels it.
    const std::int64_t game = h.challenge(p.ann, p.bob, 50);
    if (stage == Stage::finished) h.send(game, p.bob, 60);
    if (stage == Stage::cancelled) {
        h.ok("/game/cancelGame",
             {{"userId", str(p.bob)}, {"gameId", str(game)}, {"raceType", "11"}, {"ballUsed", "1"}});
    }
    return game;
}

// Every request names the game and the player; the rest depends on the path. Accepting, declining,
// a rematch and deleting need nothing more and fall through with the two members.
Members membersFor(const RefusalCase& c, std::int64_t game, std::int64_t player) {
    Members members{{"gameId", str(game)}, {"userId", str(player)}};
    const std::string path = c.path;
    if (path == "/game/sendChallenge") {
        // Score and time are ordinary values, so a refusal can come only from the stage, the
        // sender, or the race type or ball that the row sets.
        members.insert(
            members.end(),
            {{"score", "40"}, {"timeTaken", "40"}, {"typeOfRace", c.raceType}, {"ballUsed", c.ball}});
    } else if (path == "/game/cancelGame") {
        // The race type is fixed here: a raceType set in a row has no effect on a quit request.
        members.insert(members.end(), {{"raceType", "11"}, {"ballUsed", c.ball}});
    } else if (path == "/game/setBit") {
        members.emplace_back("bit", "1");
    }
    return members;
}

/// Both players' lists and badges, as one text to compare.
std::string lists(Harness& h, const Players& p) {
    // Cy is included, so a refused request of a stranger that left a trace in her own list or
    // badge shows up too.
    std::string all;
    for (const std::int64_t player : {p.ann, p.bob, p.cy}) {
        // The entries are joined in the order the store answers them, so a changed order counts as
        // a change just like a changed member.
        for (const server::Json& entry : h.games(player)) all += entry.dump() + "\n";
        all += h.ok("/game/getBadge", {{"userId", str(player)}}).dump() + "\n";
    }
    return all;
}

/// The request is refused with this HTTP status and message, and leaves every list as it was.
void expectRefused(Harness& h, const Players& p, const std::string& path, const Members& members,
                   int httpStatus, const std::string& message) {
    // Taken after the game was staged, since staging changes the lists itself, and before the
    // request under test.
    const std::string before = lists(h, p);
    const server::Reply reply = h.call(path, members);
    EXPECT_EQ(reply.httpStatus, httpStatus) << reply.body.dump();
    const server::Json* status = reply.body.find("status");
    // A reply without a status counts as -1, so it fails here instead of passing as a refusal.
    EXPECT_EQ(status ? status->number() : -1, 0) << reply.body.dump();
    const server::Json* said = reply.body.find("msg");
    EXPECT_EQ(said ? said->text() : std::string(), message);
    EXPECT_EQ(lists(h, p), before) << "the refusal changed a list";
}

/// A race created against an opponent named in a way the store cannot follow.
struct CreateCase {
    // The opponent holds just the members that name the other player; the asking userId is added
    // when the case runs.
    const char* what;
    Members opponent;
    int httpStatus;
    std::string message;
};

// Ann asks in each case. The table is local because some members and messages hold values known
// only here, such as Ann's id and the two long names.
void createRefusals(Harness& h, const Players& p) {
    // The two sides of the length limit: 64 bytes pass the length check and reach the search,
    // which answers that nobody has that name, while 65 are refused for their length before any
    // search.
    const std::string longest(64, 'x'), tooLong(65, 'x');
    const CreateCase cases[] = {
        {"against oneself",
         {{"opponentType", "2"}, {"opponentId", str(p.ann)}},
         200,
         "You cannot race against yourself"},
        {"a player who is gone",
         {{"opponentType", "2"}, {"opponentId", "999999"}},
         200,
         "This player no longer exists"},
        {"a guest nobody is called",
         {{"opponentType", "2"}, {"userName", "Nobody"}},
         200,
         "No guest player is called \"Nobody\""},
        {"a guest name of 64 bytes",
         {{"opponentType", "2"}, {"userName", longest}},
         200,
         "No guest player is called \"" + longest + "\""},
        {"a guest name of 65 bytes",
         {{"opponentType", "2"}, {"userName", tooLong}},
         200,
         "The user name is too long (at most 64 characters)"},
        {"no guest name at all", {{"opponentType", "2"}, {"userName", " "}}, 200, "Please enter a user name"},
        {"a Facebook id nobody has",
         {{"opponentType", "1"}, {"opponentFbId", "9999"}},
         200,
         "This friend does not play Tumblix yet"},
        {"a Facebook friend nobody is called",
         {{"opponentType", "1"}, {"userName", "Nobody"}},
         200,
         "No Facebook friend called \"Nobody\" plays Tumblix"},
        {"an opponent type past 2", {{"opponentType", "3"}}, 400, "member \"opponentType\" is out of range"},
        {"an opponent type below 0",
         {{"opponentType", "-1"}},
         400,
         "member \"opponentType\" is out of range"},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Members members{{"userId", str(p.ann)}};
        members.insert(members.end(), c.opponent.begin(), c.opponent.end());
        expectRefused(h, p, "/game/createGame", members, c.httpStatus, c.message);
    }
}

}  // namespace

// First the table, then the refused opponents, and last the values just inside the ranges. Without
// that last part, a server that refused every send would pass the range rows.
void raceRefusals(Harness& h) {
    const Players p{h.guest("Ann"), h.guest("Bob"), h.guest("Cy")};
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.what);
        // A new game per row keeps the rows independent: what one request did to its game cannot
        // decide the next one.
        const std::int64_t game = gameAt(h, p, c.stage);
        expectRefused(h, p, c.path, membersFor(c, game, p.id(c.who)), c.httpStatus, c.message);
    }

    createRefusals(h, p);

    // Just inside the race types, the same sends go through.
    for (const char* type : {"11", "13"}) {
        // 11 and 13 are the ends of the range; their outer neighbours 10 and 14 are refused in the
        // table.
        const std::int64_t game = gameAt(h, p, Stage::created);
        h.send(game, p.ann, 40, std::stoi(type));
        const std::vector<server::Json> bobs = h.games(p.bob);
        // The list has to hold something before front() is called on it, hence ASSERT and not
        // EXPECT.
        ASSERT_FALSE(bobs.empty()) << "race type " << type << " sent";
        // This relies on the race just sent being first in Bob's list, which also holds races left
        // over from the table.
        EXPECT_EQ(bobs.front().find("raceType")->text(), type);
    }
    // And so do balls 0 and 10.
    for (const char* ball : {"0", "10"}) {
        const std::int64_t game = gameAt(h, p, Stage::created);
        h.ok("/game/sendChallenge", {{"gameId", str(game)},
                                     {"userId", str(p.ann)},
                                     {"score", "40"},
                                     {"timeTaken", "40"},
                                     {"typeOfRace", "11"},
                                     {"ballUsed", ball}});
    }
    // A challenge never sent stays the challenger's to send, and once sent it is the opponent's to
    // accept.
    const std::int64_t game = gameAt(h, p, Stage::created);
    // The same members are posted before and after Ann's send, so the stage alone makes the
    // difference between the refusal and the success.
    const Members accept{{"gameId", str(game)}, {"userId", str(p.bob)}};
    EXPECT_EQ(h.refused("/game/acceptChallenge", accept), kNotYoursToAccept);
    h.send(game, p.ann, 45);
    const server::Json accepted = h.ok("/game/acceptChallenge", accept);
    // Seen from Bob, who accepts, the opponent is Ann, so opponentScore is the 45 she has just
    // sent.
    const server::Json* score = accepted.find("opponentScore");
    ASSERT_NE(score, nullptr) << accepted.dump();
    EXPECT_EQ(score->text(), "45");
}

}  // namespace store_test

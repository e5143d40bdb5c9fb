// Behaviours of the game service, run against every store (SQLite here, PostgreSQL in its own test).

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "harness.h"
#include "rank_model.h"

namespace store_test {

namespace {

using server::Json;

// Returns a member that must be a JSON string. Many numbers travel as text in these answers
// ("lifes" is "10"), so the type is checked along with the value. A missing member is recorded as
// a failure and read as "", which lets the check go on without touching a null pointer.
std::string text(const Json& json, const char* key) {
    const Json* member = json.find(key);
    EXPECT_TRUE(member != nullptr) << "no member " << key << " in " << json.dump();
    EXPECT_TRUE(member == nullptr || member->isString()) << key << " is not a string in " << json.dump();
    return member ? member->text() : std::string();
}

// The counterpart for members that must be JSON numbers, such as gameId or gameStatus in the
// answer to a send. A missing one is recorded and read as -1.
std::int64_t number(const Json& json, const char* key) {
    const Json* member = json.find(key);
    EXPECT_TRUE(member != nullptr && member->isNumber()) << key << " is not a number in " << json.dump();
    return member ? member->number() : -1;
}

// Request members are text, and so are most ids in the answers, so this serves both for sending an
// id and for comparing one.
std::string id(std::int64_t value) {
    return std::to_string(value);
}

// A guest name belongs to the device that first used it. That device gets the same player back on
// each login, and any other device is refused the name.
void guestLogin(Harness& h) {
    const std::int64_t ann = h.guest("Ann", "phone-1");
    EXPECT_GT(ann, 0);
    EXPECT_EQ(h.guest("Ann", "phone-1"), ann) << "the same device logs in to the same player";
    EXPECT_EQ(h.guest(" ANN ", "phone-1"), ann) << "names compare trimmed and without case";
    const std::string msg = h.refused("/user/guestLogin", {{"username", "ann"}, {"uniqueID", "phone-2"}});
    EXPECT_NE(msg.find("already taken"), std::string::npos) << msg;
    // One refusal each for a name of spaces only, for no device id and for a name of 31
    // characters. The sign-up limit is tighter than that of the opponent search, which takes names
    // of up to 64.
    h.refused("/user/guestLogin", {{"username", "  "}, {"uniqueID", "phone-2"}});
    h.refused("/user/guestLogin", {{"username", "Zed"}, {"uniqueID", ""}});
    h.refused("/user/guestLogin", {{"username", std::string(31, 'x')}, {"uniqueID", "phone-2"}});

    // No country is sent this time, so a countryFlagBit of 1 can come only from what an earlier
    // login stored.
    const Json answer = h.ok("/user/guestLogin",
                             {{"username", "Ann"}, {"deviceToken", "123456789"}, {"uniqueID", "phone-1"}});
    EXPECT_EQ(text(answer, "username"), "Ann");
    EXPECT_EQ(text(answer, "facebookId"), "");
    EXPECT_EQ(text(answer, "lifes"), "10");
    EXPECT_EQ(number(answer, "deviceTokenBit"), 0) << "the placeholder token is no registered token";
    EXPECT_EQ(number(answer, "countryFlagBit"), 1) << "the country stored earlier is kept";
}

// The Facebook id alone decides who the player is: a later login under another name reaches the
// same player and brings the name, country and device token up to date.
void facebookLogin(Harness& h) {
    const std::int64_t bob = h.facebook("Bob", "1001");
    const Json again = h.ok("/user/login", {{"firstName", "Robert"},
                                            {"lastName", "Smith"},
                                            {"facebookId", "1001"},
                                            {"facebookAccessToken", "t"},
                                            {"deviceToken", "push-1"},
                                            {"countryCode", "gb"}});
    EXPECT_EQ(number(again, "userId"), bob);
    EXPECT_EQ(text(again, "name"), "Robert Smith");
    // The country was sent as "gb"; the store keeps it in capitals.
    EXPECT_EQ(text(again, "countryCode"), "GB");
    EXPECT_EQ(number(again, "deviceTokenBit"), 1);
    // The id becomes a file name on every client that shows this player.
    h.refused("/user/login",
              {{"firstName", "Eve"}, {"facebookId", "../../etc/x"}, {"facebookAccessToken", "t"}});
    // The id 1002 is well formed, so the empty first name is what gets this refused.
    h.refused("/user/login", {{"firstName", ""}, {"facebookId", "1002"}, {"facebookAccessToken", "t"}});

    // Two things are followed across the logout: the lives, which must survive it, and the device
    // token, which must not. The login afterwards sends no token, so a deviceTokenBit of 1 would
    // mean that the old one was still stored.
    h.ok("/game/setLife", {{"userId", id(bob)}, {"lifes", "4"}});
    h.ok("/user/logout", {{"userId", id(bob)}, {"deviceToken", "push-1"}});
    const Json back =
        h.ok("/user/login", {{"firstName", "Robert"}, {"facebookId", "1001"}, {"facebookAccessToken", "t"}});
    EXPECT_EQ(text(back, "lifes"), "4") << "lives are kept on the server across a logout";
    EXPECT_EQ(number(back, "deviceTokenBit"), 0) << "logging out forgets the device's token";
}

// One race from creation to deletion, looked at from both sides after each step. Ann, the creator,
// is player one throughout and races 95; Bob is player two and races 80. The steps build on each
// other and cannot be reordered.
void wholeRace(Harness& h) {
    const std::int64_t ann = h.facebook("Ann", "2001");
    const std::int64_t bob = h.facebook("Bob", "2002");
    const Json created =
        h.ok("/game/createGame",
             {{"userId", id(ann)}, {"opponentType", "1"}, {"opponentFbId", "2002"}, {"userName", "Bob"}});
    const std::int64_t game = number(created, "gameId");
    EXPECT_EQ(text(created, "opponentId"), id(bob));
    EXPECT_EQ(text(*created.find("opponent"), "facebookId"), "2002");
    EXPECT_EQ(text(created, "guestLogin"), "0");
    EXPECT_TRUE(h.games(bob).empty()) << "a challenge shows only once the challenger has raced";

    // Ann's time is 95 on race type 12. From here on the challenge is in Bob's list.
    h.send(game, ann, 95, 12);
    auto bobs = h.games(bob);
    ASSERT_EQ(bobs.size(), 1u);
    // turnStatus and notify depend on who asks: Bob reads 0 and 1 here, Ann reads 1 and 0 for the
    // same race. userId and userScore stay those of the creator in both lists.
    EXPECT_EQ(text(bobs[0], "turnStatus"), "0") << "the challenge is Bob's to race";
    EXPECT_EQ(text(bobs[0], "isAccepted"), "1");
    EXPECT_EQ(text(bobs[0], "notify"), "1");
    EXPECT_EQ(text(bobs[0], "raceType"), "12");
    EXPECT_EQ(text(bobs[0], "userId"), id(ann)) << "userId stays the creator whoever asks";
    EXPECT_EQ(text(bobs[0], "userScore"), "95");
    auto anns = h.games(ann);
    ASSERT_EQ(anns.size(), 1u);
    EXPECT_EQ(text(anns[0], "turnStatus"), "1") << "Ann waits for Bob";
    EXPECT_EQ(text(anns[0], "notify"), "0");
    EXPECT_EQ(text(h.ok("/game/getBadge", {{"userId", id(bob)}}), "badge"), "1");

    const Json accepted = h.ok("/game/acceptChallenge", {{"gameId", id(game)}, {"userId", id(bob)}});
    // The answer to accepting is told from Bob's side, so the opponent is Ann here, while the
    // answer to creating the same race named Bob.
    EXPECT_EQ(text(accepted, "opponentId"), id(ann));
    // Bob sends race type 11 on purpose, though the race is of type 12; the lists below must still
    // say 12.
    const Json finished = h.send(game, bob, 80, 11);
    EXPECT_EQ(text(finished, "score"), "80");
    EXPECT_EQ(number(finished, "gameStatus"), 1);

    // Both lists must tell the same result, since wins and scores go by player one and two and not
    // by who asks. Only notify differs: Bob has just raced and knows the result, Ann has yet to
    // see it.
    for (const std::int64_t player : {ann, bob}) {
        auto list = h.games(player);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(text(list[0], "gameStatus"), "1");
        EXPECT_EQ(text(list[0], "raceType"), "12") << "the opponent races the challenger's race type";
        EXPECT_EQ(text(list[0], "player1Wins"), "0");
        EXPECT_EQ(text(list[0], "player2Wins"), "1") << "the lower time wins";
        EXPECT_EQ(text(list[0], "opponentScore"), "80");
        EXPECT_EQ(text(list[0], "notify"), player == ann ? "1" : "0") << "the result waits for Ann";
    }

    // Only Ann reveals the result, so Bob's bit has to stay 0.
    h.ok("/game/setBit", {{"bit", "1"}, {"gameId", id(game)}, {"userId", id(ann)}});
    EXPECT_EQ(text(h.games(ann)[0], "bit"), "1");
    EXPECT_EQ(text(h.games(ann)[0], "notify"), "0") << "revealing the result clears its notification";
    EXPECT_EQ(text(h.games(bob)[0], "bit"), "0") << "each side reveals on its own";

    // Bob asks, so he becomes player one of a new race with an id of its own; the finished race
    // stays in the store.
    const Json again = h.ok("/game/rematch", {{"gameId", id(game)}, {"userId", id(bob)}});
    EXPECT_NE(number(again, "gameId"), game);
    EXPECT_EQ(text(again, "userId"), id(bob)) << "the asker challenges the rematch";
    EXPECT_EQ(text(*again.find("opponent"), "guestLogin"), "0");

    // After this Ann's list is empty and Bob's holds one race, so the check also shows that the
    // rematch, which Bob has not raced yet, is in neither list.
    h.ok("/game/deleteGame", {{"gameId", id(game)}, {"userId", id(ann)}});
    EXPECT_TRUE(h.games(ann).empty());
    EXPECT_EQ(h.games(bob).size(), 1u) << "deleting hides the game on one side only";

    // Bob's totals still count the race that Ann deleted, and do not count the rematch that has
    // not been raced.
    const Json profile = h.ok("/game/getUserGameStatus", {{"userId", id(bob)}});
    EXPECT_EQ(number(profile, "totalGames"), 1);
    EXPECT_EQ(number(profile, "gameWon"), 1);
    EXPECT_EQ(number(profile, "userId"), bob);
}

// Goes through the ways a race can end other than by two different times: quitting, declining,
// deleting before the send, and a tie. The exact words of the refusals are checked in
// raceRefusals; here it matters that they are refused.
void raceRules(Harness& h) {
    const std::int64_t ann = h.guest("Ann");
    const std::int64_t bob = h.guest("Bob");
    const std::int64_t cy = h.guest("Cy");
    const std::int64_t game = h.challenge(ann, bob, 50);
    // Sends a time of 1 for the player and expects a refusal. It uses the first race throughout,
    // so what it tests depends on the stage that race has reached at the call.
    const auto sendBy = [&](std::int64_t player) {
        return h.refused("/game/sendChallenge", {{"gameId", id(game)},
                                                 {"userId", id(player)},
                                                 {"score", "1"},
                                                 {"timeTaken", "1"},
                                                 {"typeOfRace", "11"},
                                                 {"ballUsed", "1"}});
    };
    sendBy(ann);  // already sent: Bob's turn now
    sendBy(cy);   // not a player
    h.refused("/game/acceptChallenge", {{"gameId", id(game)}, {"userId", id(ann)}});
    h.refused("/game/rematch", {{"gameId", id(game)}, {"userId", id(ann)}});
    h.refused("/game/setBit", {{"bit", "1"}, {"gameId", id(game)}, {"userId", id(cy)}});
    h.refused("/game/deleteGame", {{"gameId", "999"}, {"userId", id(ann)}});

    // Quitting makes the other player the winner.
    h.ok("/game/cancelGame",
         {{"userId", id(bob)}, {"gameId", id(game)}, {"raceType", "11"}, {"ballUsed", "2"}});
    // Ann is player one, so Bob's quitting shows as player1Wins, although he never sent a time.
    auto anns = h.games(ann);
    ASSERT_EQ(anns.size(), 1u);
    EXPECT_EQ(text(anns[0], "isCancelled"), "1");
    EXPECT_EQ(text(anns[0], "cancelledBy"), id(bob));
    EXPECT_EQ(text(anns[0], "player1Wins"), "1");
    EXPECT_EQ(text(anns[0], "gameStatus"), "0") << "a cancelled game is decided by who quit, not by times";
    // Neither player can go on with a quit race: Bob may not send a time after all, and Ann may
    // not quit it a second time.
    sendBy(bob);
    h.refused("/game/cancelGame",
              {{"userId", id(ann)}, {"gameId", id(game)}, {"raceType", "11"}, {"ballUsed", "2"}});

    // Declining forfeits too, and leaves the decliner's list.
    const std::int64_t second = h.challenge(cy, ann, 40);
    // Cy created this race and Ann is the opponent, so Ann may decline it and the win goes to Cy
    // as player one.
    h.ok("/game/declineChallenge", {{"gameId", id(second)}, {"userId", id(ann)}});
    // A second decline is refused, so a forfeit cannot be counted twice.
    h.refused("/game/declineChallenge", {{"gameId", id(second)}, {"userId", id(ann)}});
    // Ann's list still holds the race Bob quit, so the test looks for the declined id and does not
    // expect an empty list.
    for (const Json& entry : h.games(ann)) EXPECT_NE(text(entry, "id"), id(second));
    auto cys = h.games(cy);
    ASSERT_EQ(cys.size(), 1u);
    EXPECT_EQ(text(cys[0], "player1Wins"), "1");
    EXPECT_EQ(number(h.ok("/game/getUserGameStatus", {{"userId", id(cy)}}), "gameWon"), 1);

    // A game nobody else has seen yet simply goes when its creator deletes it.
    const std::int64_t fresh =
        number(h.ok("/game/createGame", {{"userId", id(ann)}, {"opponentType", "2"}, {"opponentId", id(cy)}}),
               "gameId");
    // Ann has not raced yet, so Cy never saw this race. It leaves no trace with her: her total
    // stays at 1, for the race Ann declined.
    h.ok("/game/deleteGame", {{"gameId", id(fresh)}, {"userId", id(ann)}});
    for (const Json& entry : h.games(cy)) EXPECT_NE(text(entry, "id"), id(fresh));
    EXPECT_EQ(number(h.ok("/game/getUserGameStatus", {{"userId", id(cy)}}), "totalGames"), 1);

    // Equal times tie: nobody wins.
    const std::int64_t tie = h.challenge(bob, cy, 33);
    // 33 against 33: neither time is lower, so both win counts stay 0.
    h.send(tie, cy, 33);
    for (const Json& entry : h.games(bob)) {
        if (text(entry, "id") != id(tie)) continue;
        EXPECT_EQ(text(entry, "player1Wins"), "0");
        EXPECT_EQ(text(entry, "player2Wins"), "0");
    }
}

// The opponentType picks the way of choosing: 0 draws a random player, 1 takes a Facebook player
// by id or name, 2 a guest by id or name. An id of "0" counts as none given, and the typed name is
// looked up instead.
void choosingOpponents(Harness& h) {
    const std::int64_t ann = h.facebook("Ann Lee", "3001");
    const std::int64_t dan = h.facebook("Dan", "3002");
    const std::int64_t gus = h.guest("Gus");
    // Adds Ann as the asker and returns the raw reply, because the calls that use it expect a
    // refusal or a 400 and not a success.
    const auto create = [&](const Members& extra) {
        Members members = {{"userId", id(ann)}};
        members.insert(members.end(), extra.begin(), extra.end());
        return h.call("/game/createGame", members);
    };
    EXPECT_EQ(
        text(h.ok("/game/createGame",
                  {{"userId", id(ann)}, {"opponentType", "1"}, {"opponentFbId", "0"}, {"userName", "dan"}}),
             "opponentId"),
        id(dan))
        << "a typed friend's name is looked up";
    // The search for Gus has to be a second later than the one for Dan, otherwise the time could
    // not put it first among the recent searches below.
    ++h.clock;
    EXPECT_EQ(
        text(h.ok("/game/createGame",
                  {{"userId", id(ann)}, {"opponentType", "2"}, {"opponentId", "0"}, {"userName", "GUS"}}),
             "opponentId"),
        id(gus));
    // The opponent is a guest, so guestLogin is 1 and the Facebook id is empty.
    const Json guestRace =
        h.ok("/game/createGame", {{"userId", id(ann)}, {"opponentType", "2"}, {"opponentId", id(gus)}});
    EXPECT_EQ(text(guestRace, "guestLogin"), "1");
    EXPECT_EQ(text(*guestRace.find("opponent"), "facebookId"), "");
    // Three refusals answered with status 0: a Facebook id nobody has, a guest name nobody has,
    // and Ann herself. A type outside 0 to 2 is a malformed request and gets HTTP 400.
    EXPECT_EQ(create({{"opponentType", "1"}, {"opponentFbId", "9999"}}).body.find("status")->number(), 0);
    EXPECT_EQ(create({{"opponentType", "2"}, {"userName", "nobody"}}).body.find("status")->number(), 0);
    EXPECT_EQ(create({{"opponentType", "2"}, {"opponentId", id(ann)}}).body.find("status")->number(), 0)
        << "nobody races themselves";
    EXPECT_EQ(create({{"opponentType", "3"}}).httpStatus, 400);

    // Two entries, Gus and Dan: the second race with Gus adds no repeat, and the refused search
    // for "nobody" is not kept. The terms are the players' own names, not "GUS" and "dan" as
    // typed.
    const Json searches = h.ok("/game/getRecentSearches", {{"userId", id(ann)}});
    ASSERT_EQ(searches.find("searches")->size(), 2u) << searches.dump();
    EXPECT_EQ(text(searches.find("searches")->at(0), "searchTerm"), "Gus") << "most recent first, no repeats";
    EXPECT_EQ(text(searches.find("searches")->at(1), "searchTerm"), "Dan");

    // The opponent is drawn at random, so one draw would prove little. If Gus could be drawn
    // evenly among the three players, 20 draws would miss him with a chance of about (2/3)^20, or
    // 0.0003.
    for (int i = 0; i < 20; ++i) {
        const Json random =
            h.ok("/game/createGame", {{"userId", id(gus)}, {"opponentType", "0"}, {"userName", ""}});
        EXPECT_NE(text(random, "opponentId"), id(gus));
    }
    // Ann asks by her Facebook id 3001. Dan is the only other Facebook player; Gus is a guest and
    // must not be listed.
    const Json friends = h.ok("/user/getFbFriends", {{"facebookId", "3001"}, {"fb_access_token", "t"}});
    ASSERT_EQ(friends.find("friends")->size(), 1u) << "friends are the other Facebook players";
    EXPECT_EQ(text(friends.find("friends")->at(0), "id"), "3002");
    h.refused("/user/getFbFriends", {{"facebookId", "404"}, {"fb_access_token", "t"}});
    // The reverse of the friends list: only guests are in it, so Ann and Dan are left out.
    const Json guests = h.ok("/game/getAllGuestUsers", {{"userId", id(ann)}});
    ASSERT_EQ(guests.find("users")->size(), 1u);
    EXPECT_EQ(text(guests.find("users")->at(0), "username"), "Gus");
    EXPECT_EQ(text(guests.find("users")->at(0), "id"), id(gus));
}

// There is nobody to draw, so a random race must be refused and not set up against the asker. This
// holds only in a store with no other player, so the check cannot share one with another check.
void loneRandomOpponent(Harness& h) {
    const std::int64_t solo = h.guest("Solo");
    h.refused("/game/createGame", {{"userId", id(solo)}, {"opponentType", "0"}});
}

// Five players, of whom Ann, Bob and Cy have a score. Ann and Cy tie at 300, Bob is a guest and so
// not on the friends board, and Dee and NoScore count as users without being listed.
void leaderboards(Harness& h) {
    const std::int64_t ann = h.facebook("Ann", "4001");
    const std::int64_t bob = h.guest("Bob");
    const std::int64_t cy = h.facebook("Cy", "4003");
    const std::int64_t dee = h.facebook("Dee", "4004");
    h.guest("NoScore");
    // The clock moves on after each score, so no two are reached in the same second and a tie is
    // settled by time.
    const auto score = [&](std::int64_t player, int value, int ball) {
        h.ok("/game/storeGameScore",
             {{"userId", id(player)}, {"score", std::to_string(value)}, {"ballUsed", std::to_string(ball)}});
        ++h.clock;
    };
    // The order of these calls is part of the test: Ann has to reach 300 before Cy does, or the
    // two would change places on the board.
    score(ann, 300, 2);
    score(bob, 500, 1);
    score(cy, 300, 3);   // ties with Ann, reached later
    score(ann, 100, 1);  // lower: ignored

    const Json overall = h.ok("/game/getOverallLeaderboard", {{"userId", id(cy)}, {"ball", ""}});
    const Json& rows = *overall.find("leaderboard");
    ASSERT_EQ(rows.size(), 3u) << "players without a score are not listed";
    // Bob leads with 500, then come the two scores of 300. Equal scores do not share a rank: Ann
    // was first there and is 2, Cy is 3.
    const std::vector<std::pair<std::int64_t, std::string>> expected = {{bob, "1"}, {ann, "2"}, {cy, "3"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text(rows.at(i), "userId"), id(expected[i].first));
        EXPECT_EQ(text(rows.at(i), "rank"), expected[i].second);
    }
    EXPECT_EQ(text(rows.at(1), "score"), "300");
    // Still ball 2: the ignored score of 100 was made with ball 1 and must not replace the ball of
    // the best score.
    EXPECT_EQ(text(rows.at(1), "ballUsed"), "2");
    EXPECT_EQ(text(rows.at(0), "facebookId"), "");
    EXPECT_EQ(text(rows.at(1), "countryCode"), "US");
    // The row of the player who asks comes apart from the board, in a list that holds one row or
    // none.
    const Json& mine = *overall.find("myranks");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(text(mine.at(0), "myrank"), "3");
    EXPECT_EQ(text(mine.at(0), "name"), "Cy");

    // Ann is second overall but first here, because Bob, a guest, does not count on this board.
    const Json friends = h.ok("/game/getFriendsLeaderboard", {{"userId", id(ann)}, {"ball", ""}});
    ASSERT_EQ(friends.find("leaderboard")->size(), 2u) << "the friends board holds Facebook players only";
    EXPECT_EQ(text(friends.find("leaderboard")->at(0), "userId"), id(ann));
    EXPECT_EQ(text(friends.find("myranks")->at(0), "myrank"), "1");
    // Bob has the highest score of all, yet as a guest he may not ask for the friends board.
    h.refused("/game/getFriendsLeaderboard", {{"userId", id(bob)}, {"ball", ""}});

    // Cy's best score is the only one made with ball 3. Dee asks and has no score.
    const Json byBall = h.ok("/game/getOverallLeaderboard", {{"userId", id(dee)}, {"ball", "3"}});
    ASSERT_EQ(byBall.find("leaderboard")->size(), 1u);
    EXPECT_EQ(byBall.find("myranks")->size(), 0u) << "a player without a score has no own row";

    // The rank is the one on the overall board, but totalUsers is 5 because it counts Dee and
    // NoScore too.
    const Json profile = h.ok("/game/getUserGameStatus", {{"userId", id(cy)}});
    EXPECT_EQ(text(profile, "userRank"), "3");
    EXPECT_EQ(text(profile, "totalUsers"), "5");
    EXPECT_EQ(text(profile, "maxScore"), "300");
    EXPECT_EQ(number(profile, "totalGames"), 0);
    EXPECT_EQ(text(h.ok("/game/getUserGameStatus", {{"userId", id(dee)}}), "countryCode"), "US");
    h.refused("/game/getUserGameStatus", {{"userId", "777"}});
}

// Ranks come from counts kept per score range; they must equal the ranks of the players sorted,
// both as score writes keep the counts and as the migrations count a store again: one that had no
// counts, and one whose counts an older build kept in ranges of other widths (here: every count
// above the exact scores wrong), which the version that changed the widths counts anew.
void ranksOfManyPlayers(Harness& h) {
    RankModel model;
    // 2,000 players and 3,000 score writes. The seed is fixed, so the random sequence is the same
    // in each run.
    fillRandomStore(h, model, 2000, 19);
    expectRanksMatch(h, model, 5);
    // Each entry takes the migrated store back to an earlier state. The rows deleted from
    // schema_version make migrateSchema run those versions again, and the other statement removes
    // or spoils the counts those versions have to build.
    const struct {
        const char* store;
        std::vector<const char*> statements;
    } olderStores[] = {
        {"without counts", {"DROP TABLE score_counts", "DELETE FROM schema_version WHERE version >= 4"}},
        {"counted in other ranges",
         {"UPDATE score_counts SET n = n * 3 WHERE level > 0",
          "DELETE FROM schema_version WHERE version = 7"}},
    };
    // The second entry works on the store the first one left, so the counts have to be right again
    // after each migration before the next statements run.
    for (const auto& older : olderStores) {
        SCOPED_TRACE(older.store);
        h.db->transaction(server::Access::Write, [&](server::Connection& c) {
            for (const char* statement : older.statements) c.query(statement);
        });
        // Nothing is signed up or scored in between, so the same model serves again: the ranks
        // must come out as they were before.
        server::migrateSchema(*h.db);
        // The stride of 23 asks the boards for 87 of the 2,000 players, where the stride of 5
        // above asked for 400. The profile rank is still checked for everyone.
        expectRanksMatch(h, model, 23);
    }
}

// A rank on a board reads the counts only up to the board's highest score. Each case is one ball's
// board holding two players, the higher one just at or just past the edge of a range of scores the
// counts keep together (256, 4,096, 65,536, ... scores wide), where a bound read one range short loses
// the player above.
void ranksBelowTheHighestScore(Harness& h) {
    struct Edge {
        std::int64_t low, high;
        const char* where;
    };
    // Take 255 and 256: divided by 256 they fall in ranges 0 and 1, so the higher score is the
    // first of a new range. If the counts were read only to the end of range 0, the player with
    // 255 would be ranked first instead of second.
    const Edge edges[] = {
        {1, 2, "adjacent scores"},
        {17, 200, "within one 256"},
        {255, 256, "the first score of the next 256"},
        {4095, 4096, "the first score of the next 4,096"},
        {4097, 65536, "the first score of the next 65,536"},
        {1048575, 1048576, "the first score of the next 2^20"},
        {16777215, 16777216, "the first score of the next 2^24"},
        {268435455, 268435456, "the first score of the next 2^28"},
        {300, 2147483647, "the highest score there can be"},
        {0x10001, 0x10001 + 0x1000, "one node of 4,096 up, unaligned"},
        {50, 50 + 0x10000, "one node of 65,536 up, unaligned"},
    };
    // Every score differs, so the overall ranks follow from the scores alone.
    std::vector<std::pair<std::int64_t, std::int64_t>> everyone;  // score, player
    // The index of an edge is also its ball, which gives each pair a board to itself. Balls run
    // from 0 to 10, so the eleven edges use them all and there is no ball left for a twelfth.
    for (std::size_t ball = 0; ball < std::size(edges); ++ball) {
        for (const std::int64_t score : {edges[ball].low, edges[ball].high}) {
            const std::int64_t player = h.guest("Edge" + std::to_string(ball) + "_" + std::to_string(score));
            h.ok("/game/storeGameScore", {{"userId", id(player)},
                                          {"score", std::to_string(score)},
                                          {"ballUsed", std::to_string(ball)}});
            // Low then high for each ball: the players of ball 3 are at 6 and 7. The loop over the
            // boards below relies on this order.
            everyone.emplace_back(score, player);
        }
    }
    // The player's own rank on a board; an empty ball asks for the overall one. "none" stands for
    // an answer without an own row, so a missing rank fails the comparison with a readable text.
    const auto myrank = [&](std::int64_t player, const std::string& ball) {
        const Json board = h.ok("/game/getOverallLeaderboard", {{"userId", id(player)}, {"ball", ball}});
        const Json& mine = *board.find("myranks");
        return mine.size() == 1 ? text(mine.at(0), "myrank") : std::string("none");
    };
    for (std::size_t ball = 0; ball < std::size(edges); ++ball) {
        const std::int64_t low = everyone[2 * ball].second, high = everyone[2 * ball + 1].second;
        // Exactly one player is above the lower one. Losing the higher one would give rank 1.
        EXPECT_EQ(myrank(low, std::to_string(ball)), "2") << edges[ball].where;
        EXPECT_EQ(myrank(high, std::to_string(ball)), "1") << edges[ball].where;
    }
    for (const auto& [score, player] : everyone) {
        // With no ties, the rank is the number of strictly higher scores plus one. For 4,096 there
        // are twelve higher scores, from 4,097 up to 2,147,483,647, so its rank is 13.
        const auto above = std::count_if(everyone.begin(), everyone.end(),
                                         [score = score](const auto& other) { return other.first > score; });
        EXPECT_EQ(myrank(player, ""), std::to_string(above + 1)) << "overall, score " << score;
    }
}

// Each board's top is kept between requests: after every score write, whether it reaches a top, moves
// a player within one or takes them to another ball's board, every board shows the new order.
void boardTopsFollowWrites(Harness& h) {
    RankModel model;
    // A board shows at most 100 rows, so with 160 players the overall one can have players below
    // its top for a later write to lift into it.
    fillRandomStore(h, model, 160, 7);
    std::mt19937 random(11);
    std::vector<std::int64_t> ids;
    for (const auto& [player, p] : model.players()) ids.push_back(player);
    // Guests are refused the friends board, so a Facebook player has to ask for it. The first by
    // id will do, as the rows do not depend on who asks.
    const std::int64_t facebookViewer =
        std::find_if(model.players().begin(), model.players().end(), [](const auto& p) {
            return p.second.facebook;
        })->first;
    for (int write = 0; write < 120; ++write) {
        const std::int64_t player = ids[random() % ids.size()];
        // A copy and not a reference: the model changes this player below, and the old ball is
        // still needed afterwards to check the board the player left.
        const ModelPlayer before = model.players().at(player);
        // The new score is at least one above the old best, so no write is ignored. Even steps add
        // 1 to 30 and move a player among close neighbours; odd ones add up to 30,000 and can
        // carry a player from far below into a top.
        const std::int64_t score = before.score + 1 + random() % (write % 2 == 0 ? 30 : 30000);
        // About a third of the writes keep the ball; the others draw one from 0 to 10, which
        // mostly moves the player to another ball's board.
        const std::int64_t ball = random() % 3 == 0 ? before.ball : random() % 11;
        h.ok("/game/storeGameScore",
             {{"userId", id(player)}, {"score", std::to_string(score)}, {"ballUsed", std::to_string(ball)}});
        // The model gets the same time as the store. The clock may move only after both have the
        // score, or ties would be settled differently on the two sides.
        model.store(player, score, ball, h.clock);
        ++h.clock;
        // The boards a write can touch: the overall one, that of the new ball, and that of the
        // ball the player had before, where the player must be gone if the ball changed.
        for (const std::optional<std::int64_t> board :
             {std::optional<std::int64_t>{}, std::optional{ball}, std::optional{before.ball}})
            for (const bool friendsOnly : {false, true})
                expectBoardMatches(h, model, friendsOnly ? facebookViewer : player, friendsOnly, board);
    }
}

// Follows three kinds of progress the server keeps for a player: lives, unlocked balls and the
// best score.
void livesAndProgress(Harness& h) {
    const std::int64_t ann = h.guest("Ann");
    // The request carries the lives the client has, and the answer carries the lives granted
    // since, for the client to add. Nothing is granted yet, hence 0.
    EXPECT_EQ(number(h.ok("/game/getLifeUpdates", {{"userId", id(ann)}, {"lifes", "3"}}), "lifes"), 0);
    // A grant waits in the store until the player's next update; for an unknown player it reports
    // false.
    EXPECT_TRUE(h.service->grantLives(ann, 4));
    EXPECT_FALSE(h.service->grantLives(999, 4));
    EXPECT_EQ(number(h.ok("/game/getLifeUpdates", {{"userId", id(ann)}, {"lifes", "3"}}), "lifes"), 4);
    // The client had 3, was handed 4 and now reports 7. The same grant must not come again, and
    // the 7 is what the next login returns.
    EXPECT_EQ(number(h.ok("/game/getLifeUpdates", {{"userId", id(ann)}, {"lifes", "7"}}), "lifes"), 0)
        << "a grant is handed over once";
    EXPECT_EQ(text(h.ok("/user/guestLogin", {{"username", "Ann"}, {"uniqueID", "device-Ann"}}), "lifes"),
              "7");
    EXPECT_EQ(h.call("/game/getLifeUpdates", {{"userId", id(ann)}, {"lifes", "-1"}}).httpStatus, 400);

    EXPECT_EQ(text(h.ok("/game/checkUnlockedBalls", {{"userId", id(ann)}}), "ballsUnlocked"), "2")
        << "a new player owns the first two balls";
    // The stored value is the highest ball unlocked: 2 becomes 4, and the later request for 2
    // leaves it at 4. Ball 11 is past the last one and is refused as malformed.
    h.ok("/game/unlockBall", {{"userId", id(ann)}, {"ballUnlock", "4"}});
    EXPECT_EQ(text(h.ok("/game/unlockBall", {{"userId", id(ann)}, {"ballUnlock", "2"}}), "ballsUnlocked"),
              "4")
        << "unlocks are never lowered";
    EXPECT_EQ(h.call("/game/unlockBall", {{"userId", id(ann)}, {"ballUnlock", "11"}}).httpStatus, 400);
    EXPECT_EQ(text(h.ok("/game/storeGameScore", {{"userId", id(ann)}, {"score", "250"}, {"ballUsed", "4"}}),
                   "maxScore"),
              "250")
        << "a higher score is the new best";
    EXPECT_EQ(text(h.ok("/game/storeGameScore", {{"userId", id(ann)}, {"score", "90"}, {"ballUsed", "1"}}),
                   "maxScore"),
              "250")
        << "a lower one leaves the best as it was";
    // The badge request also returns the best score and the unlocked balls, and must agree with
    // the answers above.
    const Json badge = h.ok("/game/getBadge", {{"userId", id(ann)}});
    EXPECT_EQ(text(badge, "maxScore"), "250");
    EXPECT_EQ(text(badge, "ballsUnlocked"), "4");
    EXPECT_EQ(text(badge, "userId"), id(ann));
}

// Two things are kept apart here: the badge, one number per player, and the notify flag of each
// race. Clearing the badge leaves the flags, and resetting the notifications clears them.
void badgeAndNotifications(Harness& h) {
    const std::int64_t ann = h.guest("Ann");
    const std::int64_t bob = h.guest("Bob");
    // Each sent challenge adds one to Bob's badge, so two of them make 2.
    h.challenge(ann, bob, 10);
    h.challenge(ann, bob, 20);
    EXPECT_EQ(text(h.ok("/game/getBadge", {{"userId", id(bob)}}), "badge"), "2");
    h.ok("/game/setBadge", {{"userId", id(bob)}, {"badge", "0"}, {"getNotifications", "0"}});
    EXPECT_EQ(text(h.ok("/game/getBadge", {{"userId", id(bob)}}), "badge"), "0");
    EXPECT_EQ(text(h.games(bob)[0], "notify"), "1")
        << "opening the races clears the badge, not the games' flags";
    h.ok("/game/resetNotificationCount", {{"userId", id(bob)}});
    for (const Json& entry : h.games(bob)) EXPECT_EQ(text(entry, "notify"), "0");
    // Despite its name this request also stores the setting: setBadge left it at 0, and the answer
    // is the 1 sent here.
    EXPECT_EQ(text(h.ok("/user/getNotifications", {{"userId", id(bob)}, {"getNotifications", "1"}}),
                   "getNotifications"),
              "1");
    // "x" cannot be a country code. The token in the same request is still taken, so one unusable
    // member does not spoil the rest.
    const Json token =
        h.ok("/user/updateDeviceToken", {{"userId", id(bob)}, {"deviceToken", "push"}, {"countryCode", "x"}});
    EXPECT_EQ(number(token, "deviceTokenBit"), 1);
    EXPECT_EQ(number(token, "countryFlagBit"), 1) << "an unusable country code keeps the stored one";
}

void unknownPlayers(Harness& h) {
    // Every request that names a player refuses one the store does not know.
    const std::vector<std::pair<std::string, Members>> requests = {
        {"/user/logout", {{"deviceToken", ""}}},
        {"/user/updateDeviceToken", {{"deviceToken", "t"}, {"countryCode", "IN"}}},
        {"/user/getNotifications", {{"getNotifications", "1"}}},
        {"/game/setBadge", {{"badge", "0"}, {"getNotifications", "1"}}},
        {"/game/getBadge", {}},
        {"/game/resetNotificationCount", {}},
        {"/game/getLifeUpdates", {{"lifes", "3"}}},
        {"/game/setLife", {{"lifes", "3"}}},
        {"/game/checkUnlockedBalls", {}},
        {"/game/unlockBall", {{"ballUnlock", "2"}}},
        {"/game/storeGameScore", {{"score", "2"}, {"ballUsed", "1"}}},
        {"/game/getAllGuestUsers", {}},
        {"/game/getRecentSearches", {}},
        {"/game/createGame", {{"opponentType", "0"}}},
        {"/game/getAllGames", {}},
        {"/game/getOverallLeaderboard", {{"ball", ""}}},
        {"/game/getUserGameStatus", {}},
    };
    // Path and members are copied, because the userId is added to the members and the list itself
    // is const. The other members are valid, so the unknown player is the reason for the refusal.
    for (auto [path, members] : requests) {
        members.emplace_back("userId", "4242");
        SCOPED_TRACE(path);
        h.refused(path, members);
    }
}

void concurrentGuestNames(Harness& h) {
    // Devices racing for one name: exactly one gets it.
    std::atomic<int> won{0};
    // Each thread has a device id of its own. With a shared one, several logins could rightly
    // succeed as the same player.
    std::vector<std::thread> devices;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value, because the loop changes it while the threads run. The
        // harness and the counter are captured by reference, which holds because all threads are
        // joined before the function ends.
        devices.emplace_back([&h, &won, i] {
            const server::Reply reply = h.call(
                "/user/guestLogin", {{"username", "Taken"}, {"uniqueID", "device-" + std::to_string(i)}});
            if (reply.body.find("status")->number() == 1) ++won;
            // The losers must get an ordinary refusal with HTTP 200. A clash between the
            // transactions may not reach the client as a server error.
            EXPECT_EQ(reply.httpStatus, 200) << reply.body.dump();
        });
    }
    for (auto& t : devices) t.join();
    EXPECT_EQ(won.load(), 1);
}

void concurrentSends(Harness& h) {
    // Both tabs of one player sending the same result: one of them finishes the race, once.
    const std::int64_t ann = h.guest("Ann");
    const std::int64_t bob = h.guest("Bob");
    // Ann's 30 is out, so it is Bob's turn. All values sent below, 20 to 25 and a timeTaken of 1,
    // are under 30, so Bob wins whichever request comes first.
    const std::int64_t game = h.challenge(ann, bob, 30);
    std::atomic<int> accepted{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 6; ++i) {
        senders.emplace_back([&, i] {
            const server::Reply reply = h.call("/game/sendChallenge", {{"gameId", id(game)},
                                                                       {"userId", id(bob)},
                                                                       {"score", std::to_string(20 + i)},
                                                                       {"timeTaken", "1"},
                                                                       {"typeOfRace", "11"},
                                                                       {"ballUsed", "1"}});
            // Which of the six requests gets through is left open; only their number is checked.
            if (reply.body.find("status")->number() == 1) ++accepted;
        });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(accepted.load(), 1);
    // Ann's badge and Bob's wins would both be too high if a second send had been carried out,
    // even if it had been answered with a refusal.
    EXPECT_EQ(text(h.ok("/game/getBadge", {{"userId", id(ann)}}), "badge"), "1")
        << "the result is notified once";
    EXPECT_EQ(number(h.ok("/game/getUserGameStatus", {{"userId", id(bob)}}), "gameWon"), 1);
}

// The four ways a login can fail: no token, a token the store does not know (or no longer knows),
// one that has been logged out, and a valid one of another player. Clients get different words for
// each, so they are compared whole.
const char* const kNotLoggedIn = "Please log in to continue";
const char* const kLoginEnded = "Your login is no longer valid, please log in again";
const char* const kLoggedOut = "You have logged out, please log in again";
const char* const kOtherPlayer = "This login belongs to another player, please log in again";

/// The message of a request sent with this token that must be refused.
std::string refusedWith(Harness& h, const std::string& path, const Members& members,
                        const std::string& token) {
    // The request goes out with exactly this token, which may be empty, unknown or another
    // player's. A failed login is answered with HTTP 200 and status 0, like any other refusal.
    const server::Reply reply = h.callWithToken(path, members, token);
    EXPECT_EQ(reply.httpStatus, 200) << path << " " << reply.body.dump();
    EXPECT_EQ(reply.body.find("status")->number(), 0) << path << " " << reply.body.dump();
    const Json* msg = reply.body.find("msg");
    return msg ? msg->text() : std::string();
}

// Returns the outcome and records no failure itself, so the caller has to wrap it in an
// expectation.
bool succeedsWith(Harness& h, const std::string& path, const Members& members, const std::string& token) {
    const server::Reply reply = h.callWithToken(path, members, token);
    return reply.httpStatus == 200 && reply.body.find("status")->number() == 1;
}

// The steps build on each other: two logins of Ann, requests with wrong tokens, the logout of one
// device after the other, and last the limit on tokens per player. Moving a step changes what the
// later ones find.
void loginTokens(Harness& h) {
    const std::int64_t ann = h.guest("Ann", "phone-1");
    const std::int64_t bob = h.facebook("Bob", "3001");
    h.facebook("Cid", "3002");
    // Kept before the second login, because h.token gives the token of the latest login. A token
    // is 64 lower-case hexadecimal digits.
    const std::string annPhone = h.token(ann);
    ASSERT_EQ(annPhone.size(), 64u);
    EXPECT_EQ(annPhone.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A second device of Ann's logs in too: each login has a token of its own, and both serve.
    h.guest("Ann", "phone-1");
    const std::string annTablet = h.token(ann);
    EXPECT_NE(annTablet, annPhone);
    for (const std::string& token : {annPhone, annTablet})
        EXPECT_TRUE(succeedsWith(h, "/game/getBadge", {{"userId", id(ann)}}, token));

    // The store holds hashes only.
    h.db->transaction(server::Access::Read, [&](server::Connection& c) {
        // Reads the table itself and compares what is stored with the two tokens just handed out.
        // Storing a token as it is would make one of the rows equal.
        for (const auto& row : c.query("SELECT token_hash FROM login_tokens")) {
            EXPECT_NE(row.text(0), annPhone);
            EXPECT_NE(row.text(0), annTablet);
        }
    });

    struct Case {
        const char* what;
        std::string path;
        Members members;
        std::string token;
        std::string message;  // empty: the request is served
    };
    // Some rows also fix the order of the checks: an unknown player is reported before the token
    // is judged, and a missing token before the malformed ball "x". A profile may be read by any
    // player who is logged in, while a leaderboard needs the token of the player it names.
    const Case cases[] = {
        {"no token", "/game/getBadge", {{"userId", id(ann)}}, "", kNotLoggedIn},
        {"a token nobody was given",
         "/game/getBadge",
         {{"userId", id(ann)}},
         std::string(64, 'a'),
         kLoginEnded},
        {"another player's token",
         "/game/setLife",
         {{"userId", id(ann)}, {"lifes", "0"}},
         h.token(bob),
         kOtherPlayer},
        {"another Facebook player's token",
         "/user/getFbFriends",
         {{"facebookId", "3002"}},
         h.token(bob),
         kOtherPlayer},
        {"the Facebook player's own", "/user/getFbFriends", {{"facebookId", "3001"}}, h.token(bob), ""},
        {"an unknown player, whatever the token",
         "/game/getBadge",
         {{"userId", "999"}},
         annPhone,
         "Unknown player, please log in again"},
        {"another player's profile, seen by a logged-in player",
         "/game/getUserGameStatus",
         {{"userId", id(bob)}},
         annPhone,
         ""},
        {"a profile, seen by nobody logged in",
         "/game/getUserGameStatus",
         {{"userId", id(bob)}},
         "",
         kNotLoggedIn},
        {"another player's token, for a leaderboard",
         "/game/getOverallLeaderboard",
         {{"userId", id(ann)}, {"ball", ""}},
         h.token(bob),
         kOtherPlayer},
        {"a leaderboard, asked by nobody logged in",
         "/game/getFriendsLeaderboard",
         {{"userId", id(bob)}, {"ball", ""}},
         "",
         kNotLoggedIn},
        {"a malformed board, asked by nobody logged in",
         "/game/getOverallLeaderboard",
         {{"userId", id(ann)}, {"ball", "x"}},
         "",
         kNotLoggedIn},
        {"a token nobody was given, for a profile",
         "/game/getUserGameStatus",
         {{"userId", id(bob)}},
         std::string(64, 'b'),
         kLoginEnded},
        {"an unknown player's leaderboard",
         "/game/getOverallLeaderboard",
         {{"userId", "999"}, {"ball", ""}},
         annPhone,
         "Unknown player, please log in again"},
        {"the player's own leaderboard",
         "/game/getOverallLeaderboard",
         {{"userId", id(ann)}, {"ball", ""}},
         annPhone,
         ""},
        {"a race created in another's name",
         "/game/createGame",
         {{"userId", id(ann)}, {"opponentType", "2"}, {"opponentId", id(bob)}},
         h.token(bob),
         kOtherPlayer},
    };
    // The rows leave the tokens as they are, so the phone and the tablet are both still logged in
    // afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.message.empty()) {
            EXPECT_TRUE(succeedsWith(h, c.path, c.members, c.token));
        } else {
            EXPECT_EQ(refusedWith(h, c.path, c.members, c.token), c.message);
        }
    }
    EXPECT_EQ(text(h.ok("/game/getBadge", {{"userId", id(ann)}}), "badge"), "0")
        << "no refusal changed a thing";

    // Logging out on the phone ends the phone's token only; the lives update the settings send
    // right after it is served once, within its minute.
    EXPECT_TRUE(succeedsWith(h, "/user/logout", {{"userId", id(ann)}, {"deviceToken", ""}}, annPhone));
    // The store still knows the token as logged out, so the answer is kLoggedOut and not
    // kLoginEnded, the one for a token it does not know.
    EXPECT_EQ(refusedWith(h, "/game/getBadge", {{"userId", id(ann)}}, annPhone), kLoggedOut);
    // Leaderboards and profiles check the token within their own reads: a logout ends them as well.
    EXPECT_EQ(refusedWith(h, "/game/getOverallLeaderboard", {{"userId", id(ann)}, {"ball", ""}}, annPhone),
              kLoggedOut);
    EXPECT_EQ(refusedWith(h, "/game/getUserGameStatus", {{"userId", id(bob)}}, annPhone), kLoggedOut);
    // The tablet's token is untouched by the phone's logout.
    EXPECT_TRUE(succeedsWith(h, "/game/getUserGameStatus", {{"userId", id(bob)}}, annTablet));
    EXPECT_TRUE(succeedsWith(h, "/game/getBadge", {{"userId", id(ann)}}, annTablet));
    // The one request still served after a logout. It uses the token up: the second setLife is
    // refused, and the logout after it gets kLoginEnded, as for a token that was never given out.
    EXPECT_TRUE(succeedsWith(h, "/game/setLife", {{"userId", id(ann)}, {"lifes", "7"}}, annPhone));
    EXPECT_NE(refusedWith(h, "/game/setLife", {{"userId", id(ann)}, {"lifes", "9"}}, annPhone), "");
    EXPECT_EQ(refusedWith(h, "/user/logout", {{"userId", id(ann)}, {"deviceToken", ""}}, annPhone),
              kLoginEnded);
    EXPECT_TRUE(succeedsWith(h, "/user/logout", {{"userId", id(ann)}, {"deviceToken", ""}}, annTablet));
    // 61 seconds is just past the minute. The tablet's token has not been used since its logout,
    // so the time alone makes this setLife fail, and the answer is still kLoggedOut.
    h.clock += 61;
    EXPECT_EQ(refusedWith(h, "/game/setLife", {{"userId", id(ann)}, {"lifes", "9"}}, annTablet), kLoggedOut);
    // Bob's login has come through all of Ann's logouts unharmed.
    EXPECT_EQ(text(h.ok("/game/checkUnlockedBalls", {{"userId", id(bob)}}), "ballsUnlocked"), "2");

    // A player keeps the tokens of their ten latest logins.
    const std::int64_t cy = h.guest("Cy", "phone-3");
    // The first of Cy's tokens. Nine more logins make ten tokens, and this one still works; the
    // eleventh login pushes it out, and the store then answers as for an unknown token.
    const std::string oldest = h.token(cy);
    for (int i = 0; i < 9; ++i) h.guest("Cy", "phone-3");
    EXPECT_TRUE(succeedsWith(h, "/game/getBadge", {{"userId", id(cy)}}, oldest));
    h.guest("Cy", "phone-3");
    EXPECT_EQ(refusedWith(h, "/game/getBadge", {{"userId", id(cy)}}, oldest), kLoginEnded);
}

// Three players who may not decline, each refused for a reason of their own, and then the one who
// may.
void decliningNeedsTheOpponent(Harness& h) {
    const std::int64_t ann = h.guest("Ann");
    const std::int64_t bob = h.guest("Bob");
    const std::int64_t cy = h.guest("Cy");
    const std::int64_t game = h.challenge(ann, bob, 40);
    const auto decline = [&](std::int64_t who) { return Members{{"gameId", id(game)}, {"userId", id(who)}}; };
    EXPECT_EQ(h.refused("/game/declineChallenge", decline(ann)), "This challenge is not yours to decline");
    EXPECT_EQ(h.refused("/game/declineChallenge", decline(cy)), "This race belongs to other players");
    // The request names Bob, who may decline, but carries Cy's token. The login check has to stop
    // it, since the rules of the race would let it through.
    EXPECT_EQ(refusedWith(h, "/game/declineChallenge", decline(bob), h.token(cy)), kOtherPlayer);
    // The next line reads the first entry, so the list must not be empty.
    ASSERT_EQ(h.games(bob).size(), 1u);
    EXPECT_EQ(text(h.games(bob)[0], "gameStatus"), "0") << "the refused declines left the race open";
    h.ok("/game/declineChallenge", decline(bob));
    EXPECT_TRUE(h.games(bob).empty());
}

void emailsStayWithTheirPlayers(Harness& h) {
    // Signs up a Facebook player with an email address and returns the id.
    const auto login = [&h](const char* name, const char* facebookId, const char* email) {
        return number(h.ok("/user/login", {{"firstName", name},
                                           {"facebookId", facebookId},
                                           {"facebookAccessToken", "t"},
                                           {"email", email}}),
                      "userId");
    };
    const std::int64_t ann = login("Ann", "4001", "ann@example.org");
    const std::int64_t bob = login("Bob", "4002", "bob@example.org");
    // This login sends no address, so the one in the answer comes from the store: a login without
    // it does not erase it.
    EXPECT_EQ(text(h.ok("/user/login",
                        {{"firstName", "Ann"}, {"facebookId", "4001"}, {"facebookAccessToken", "t"}}),
                   "email"),
              "ann@example.org")
        << "a player's own address comes back with their login";
    const Json created =
        h.ok("/game/createGame",
             {{"userId", id(ann)}, {"opponentType", "1"}, {"opponentFbId", "4002"}, {"userName", ""}});
    // The member is there but empty, so a client can rely on finding it.
    EXPECT_EQ(text(*created.find("opponent"), "email"), "");
    EXPECT_EQ(text(*created.find("opponent"), "facebookId"), "4002");
    const std::int64_t game = number(created, "gameId");
    // Bob sees the race only after Ann's send, and both lists must hold two races below.
    h.send(game, ann, 50);
    h.challenge(bob, ann, 60);  // and the other way round: each is player one of a race
    // Each viewer is player one in one race and player two in the other. In Ann's list her address
    // stands in userDetail of the first race and in opponentDetail of the second; the two other
    // places must be empty.
    for (const std::int64_t viewer : {ann, bob}) {
        const auto list = h.games(viewer);
        ASSERT_EQ(list.size(), 2u);
        for (const Json& entry : list) {
            const std::string one = text(*entry.find("userDetail"), "email");
            const std::string two = text(*entry.find("opponentDetail"), "email");
            const std::string own = viewer == ann ? "ann@example.org" : "bob@example.org";
            EXPECT_EQ(one, text(entry, "userId") == id(viewer) ? own : "")
                << "player one, seen by " << viewer;
            EXPECT_EQ(two, text(entry, "opponentId") == id(viewer) ? own : "")
                << "player two, seen by " << viewer;
        }
    }
}

// Names as players type them: trimmed of every kind of space, something visible required, nothing
// that turns the text around the name.
void textRules(Harness& h) {
    const std::string bidi = "The user name may not hold characters that change the direction of the text";
    const std::string empty = "Please enter a user name";
    struct Case {
        const char* what;
        // The escapes take exactly four hexadecimal digits, so in the name with a no-break space
        // inside, the E after it is a letter of the name and not part of the code.
        std::string typed;
        std::string stored;   // the name the server keeps, or "" when it refuses
        std::string message;  // the refusal
    };
    // Spaces and invisible characters are trimmed at the ends but kept inside a name, and a name
    // with nothing visible left counts as empty. Characters that set the direction are refused
    // wherever they stand: the isolates around Quin are not trimmed away but get the name refused.
    const Case cases[] = {
        {"plain", "Zoe", "Zoe", ""},
        {"spaces around", "  Yan  ", "Yan", ""},
        {"no-break and ideographic spaces around", "\u00a0Xia\u3000", "Xia", ""},
        {"zero-width space and byte order mark around", "\u200bWes\ufeff", "Wes", ""},
        {"a no-break space inside is kept", "Van\u00a0Ek", "Van\u00a0Ek", ""},
        {"letters beyond ASCII", "Ulla-Zo\u00eb \u674e", "Ulla-Zo\u00eb \u674e", ""},
        {"no-break spaces only", "\u00a0\u00a0", "", empty},
        {"ideographic space only", "\u3000", "", empty},
        {"zero-width characters only", "\u200b\u200c\u200d\u2060", "", empty},
        {"a Hangul filler only", "\u3164", "", empty},
        {"right-to-left override", "Tom\u202egnp.exe", "", bidi},
        {"left-to-right embedding", "\u202aSam", "", bidi},
        {"pop directional formatting", "Rob\u202c", "", bidi},
        {"isolates, even at the ends", "\u2066Quin\u2069", "", bidi},
        {"first strong isolate", "Pat\u2068", "", bidi},
    };
    int device = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case comes from a new device, numbered from text-1 in the order of the table, so no
        // case logs in as the player of another.
        const Members login = {{"username", c.typed}, {"uniqueID", "text-" + std::to_string(++device)}};
        if (c.stored.empty()) {
            EXPECT_EQ(h.refused("/user/guestLogin", login), c.message);
        } else {
            EXPECT_EQ(text(h.ok("/user/guestLogin", login), "name"), c.stored);
        }
    }
    // The same rules hold for a Facebook name and for a name searched for.
    EXPECT_EQ(h.refused("/user/login",
                        {{"firstName", "\u00a0"}, {"facebookId", "5001"}, {"facebookAccessToken", "t"}}),
              "Please enter a name");
    // Logs in as the player made by the first case, which had the device text-1. If another case
    // were put before it, the name would belong to a different device and this login would be
    // refused.
    const std::int64_t zoe =
        number(h.ok("/user/guestLogin", {{"username", "Zoe"}, {"uniqueID", "text-1"}}), "userId");
    // Shown from right to left this would read Zoe. The refusal names the direction characters and
    // not an unknown guest, so the text is checked before anyone is searched for.
    EXPECT_EQ(
        h.refused(
            "/game/createGame",
            {{"userId", id(zoe)}, {"opponentType", "2"}, {"opponentId", "0"}, {"userName", "\u202eeoZ"}}),
        "The user name may not hold characters that change the direction of the text");
}

// Everything the store holds, one sorted list of rows per table, to see whether a request wrote.
std::vector<std::vector<std::string>> storeContents(server::Database& db) {
    std::vector<std::vector<std::string>> tables;
    db.transaction(server::Access::Read, [&](server::Connection& c) {
        // The rows go into a variable outside the transaction, so it is emptied first: if the body
        // runs again, it does not add the tables a second time.
        tables.clear();
        // Only the tables named here are compared. A new table has to be added, or writes to it go
        // unnoticed.
        for (const char* table :
             {"users", "games", "searches", "login_tokens", "score_counts", "board_tops"}) {
            std::vector<std::string> rows;
            for (const server::Row& row : c.query(std::string("SELECT * FROM ") + table, {})) {
                std::string line;
                // Values are quoted and NULL is not, so a NULL differs from both an empty text and
                // the text NULL.
                for (std::size_t i = 0; i < row.size(); ++i)
                    line += (row.isNull(i) ? std::string("NULL") : "'" + row.text(i) + "'") + "|";
                rows.push_back(line);
            }
            // The query asks for no order and the database may return any, so the rows are sorted
            // to make equal contents compare equal.
            std::sort(rows.begin(), rows.end());
            tables.push_back(std::move(rows));
        }
    });
    return tables;
}

// Requests said to only read may run on an event loop, where one that waits for a commit would hold
// up the loop's other connections: each of them, answered in full, leaves the store as it was.
void readsLeaveTheStoreAsItWas(Harness& h) {
    // Fills the store with a race, two scores and both kinds of player, so the reads below have
    // something to answer. The board requests are the first ones after the scores, so a board that
    // wrote its kept top when first asked for would fail.
    const std::int64_t ann = h.facebook("Ann", "5001");
    const std::int64_t bob = h.guest("Bob");
    h.facebook("Cy", "5003");
    h.challenge(ann, bob, 12);
    h.ok("/game/storeGameScore", {{"userId", id(ann)}, {"score", "400"}, {"ballUsed", "2"}});
    h.ok("/game/storeGameScore", {{"userId", id(bob)}, {"score", "300"}, {"ballUsed", "1"}});
    const std::vector<std::pair<std::string, Members>> reads = {
        {"/game/getAllGuestUsers", {{"userId", id(ann)}}},
        {"/game/getAllGames", {{"userId", id(bob)}}},
        {"/game/checkUnlockedBalls", {{"userId", id(ann)}}},
        {"/user/getFbFriends", {{"facebookId", "5001"}, {"fb_access_token", "t"}}},
        {"/game/getBadge", {{"userId", id(bob)}}},
        {"/game/getOverallLeaderboard", {{"userId", id(ann)}, {"ball", ""}}},
        {"/game/getOverallLeaderboard", {{"userId", id(bob)}, {"ball", "1"}}},
        {"/game/getFriendsLeaderboard", {{"userId", id(ann)}, {"ball", ""}}},
        {"/game/getUserGameStatus", {{"userId", id(bob)}}},
        {"/game/getRecentSearches", {{"userId", id(ann)}}},
    };
    std::set<std::string> covered;
    for (const auto& [path, members] : reads) {
        // A path listed here that is not marked as reading only is a mistake in the list or in the
        // service, and the check stops there.
        ASSERT_TRUE(server::Service::onlyReads(path)) << path;
        covered.insert(path);
        const auto before = storeContents(*h.db);
        // The clock moves between the snapshot and the request, so even a request that only stored
        // the present time would change a row.
        ++h.clock;
        h.ok(path, members);
        EXPECT_EQ(storeContents(*h.db), before) << path << " wrote to the store";
    }
    // Every path said to only read is among those run above; the writing ones are not said to.
    for (const std::string& path : server::Service::paths())
        if (server::Service::onlyReads(path)) {
            // Keeps the list above complete: a path newly marked as reading only fails here until
            // it is added there with its members.
            EXPECT_TRUE(covered.count(path)) << path << " was not run";
        }
    // getNotifications and getLifeUpdates sound like reads but store what they are sent. An
    // unknown path must not count as a read either.
    for (const char* path : {"/game/storeGameScore", "/user/getNotifications", "/game/getLifeUpdates",
                             "/game/setLife", "/user/logout", "/user/guestLogin", "/nowhere"})
        EXPECT_FALSE(server::Service::onlyReads(path)) << path;
}

}  // namespace

// The checks above are hidden in an unnamed namespace, so this table is the only way to reach
// them: a new check does not run until it is listed here. The table is built on the first call and
// lives until the program ends, so the reference stays valid.
const std::vector<StoreCheck>& storeChecks() {
    static const std::vector<StoreCheck> checks = {
        {"GuestLogin", guestLogin},
        {"FacebookLogin", facebookLogin},
        {"WholeRace", wholeRace},
        {"RaceRules", raceRules},
        {"RaceRefusals", raceRefusals},
        {"ChoosingOpponents", choosingOpponents},
        {"LoneRandomOpponent", loneRandomOpponent},
        {"Leaderboards", leaderboards},
        {"RanksOfManyPlayers", ranksOfManyPlayers},
        {"RanksBelowTheHighestScore", ranksBelowTheHighestScore},
        {"BoardTopsFollowWrites", boardTopsFollowWrites},
        {"LivesAndProgress", livesAndProgress},
        {"BadgeAndNotifications", badgeAndNotifications},
        {"UnknownPlayers", unknownPlayers},
        {"ConcurrentGuestNames", concurrentGuestNames},
        {"ConcurrentSends", concurrentSends},
        {"LoginTokens", loginTokens},
        {"DecliningNeedsTheOpponent", decliningNeedsTheOpponent},
        {"EmailsStayWithTheirPlayers", emailsStayWithTheirPlayers},
        {"TextRules", textRules},
        {"ReadsLeaveTheStoreAsItWas", readsLeaveTheStoreAsItWas},
    };
    return checks;
}

}  // namespace store_test

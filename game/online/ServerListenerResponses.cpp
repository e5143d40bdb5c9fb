// ServerListener, the answer side: the common flow every answer goes through, and the handler of
// each kind. A handler reads the answer, stores what it carries and says how the exchange ends
// (its "tail"); the flow then writes the journal entry and makes the delegate callbacks, so the
// data are in place before any screen hears of them.
//
// Answers come from outside: members are read leniently (ResponseFields.h), the document is parsed
// without recursion so that no nesting depth can exhaust the stack, and a body that is not an
// object reads as one with no members.

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/preferences.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ResponseFields.h"
#include "online/ServerListener.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

// The request side logs under the same tag, so both halves of an exchange appear together.
constexpr const char* kTag = "ServerListener";
/// The server's user id from a login answer; written and never read by the game.
constexpr const char* kLoginUserIdKey = "UserID";

using online::hasMember;
using online::memberArray;
using online::memberElements;
using online::memberInt;
using online::memberObject;
using online::memberString;
using online::memberStringInt;
using JsonValue = rapidjson::Value;

/// How an exchange ends.
enum class Tail { silent, success, failure };

// Gives the journal's word for a tail. The silent case leaves the switch and shares the final
// return, so every path yields a string.
const char* tailName(Tail tail) {
    switch (tail) {
        case Tail::success:
            return "success";
        case Tail::failure:
            return "failure";
        case Tail::silent:
            break;
    }
    return "silent";
}

/// What a handler decided; delivered by the flow after the journal entry.
struct Outcome {
    // An Outcome with nothing set makes no callback, so a path that reports something has to say
    // so.
    Tail tail = Tail::silent;
    /// A failure the server explained: the flag is set and "msg" becomes the message-box text.
    bool serverMessage = false;
    // Read by deliver only when serverMessage is set; empty when the refusal carried no string
    // "msg".
    std::string message;
    /// A list of people follows: it replaces the success callback, and comes after a failure's.
    bool hasList = false;
    // Handed to the delegate unchanged, and meaningful only together with hasList.
    int listKind = 0;
    FriendsList list;
};

// Base of the four endings below: it sets the tail and leaves the server message and the list off.
Outcome ending(Tail tail) {
    Outcome o;
    o.tail = tail;
    return o;
}
Outcome success() {
    return ending(Tail::success);
}
Outcome silent() {
    return ending(Tail::silent);
}
// A failure without server text: deliver then leaves hasServerMessage and the stored message as
// they are, which is how a delegate tells it from a refusal.
Outcome transportFailure() {
    return ending(Tail::failure);
}
// The flag is set even when "msg" is missing or not a string; the stored message-box text is then
// "".
Outcome refusal(const JsonValue& answer) {
    Outcome o = ending(Tail::failure);
    o.serverMessage = true;
    o.message = memberString(answer, "msg");
    return o;
}
/// `o` followed by the list callback with a copy of `list`.
Outcome withList(Outcome o, int listKind, FriendsList list) {
    // `list` is a by-value parameter, so the move below empties this copy and not the listener's
    // own list.
    o.hasList = true;
    o.listKind = listKind;
    o.list = std::move(list);
    return o;
}

// A missing or non-numeric "status" reads as 0 and so counts as refused. The two leaderboards
// accept exactly 1, the other kinds any non-zero value: a status of 2 passes for a login but is
// refused for a leaderboard.
bool statusSucceeds(int kind, const JsonValue& answer) {
    const int status = memberInt(answer, "status");
    if (kind == kRequestGetOverallLeaderboard || kind == kRequestGetFriendsLeaderboard) return status == 1;
    return status != 0;
}

/// Kinds whose answers are never reported, whatever happens to them.
bool neverCallsBack(int kind) {
    // Tested in three places: before reporting a transport failure, after a parse error, and at
    // the top of handle. A kind added here is silenced in all of them.
    return kind == kRequestResetNotificationCount || kind == kRequestSetBadge ||
           kind == kRequestUpdateDeviceToken;
}

// Takes the current engine context without asking hasCurrent() first, so it may be called only
// while a context exists.
engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

// Builds one entry of a people list. Guest users, Facebook friends and search terms all become
// this record, which lets them share one list type and one delegate callback.
engine::RefPtr<CMFacebookFriendsData> person(std::string id, std::string name, std::string profileID) {
    auto data = engine::RefPtr<CMFacebookFriendsData>::adopt(new CMFacebookFriendsData());
    data->initWithFacebookData(engine::Value(engine::Value::Object{
        {"id", std::move(id)}, {"name", std::move(name)}, {"profileID", std::move(profileID)}}));
    return data;
}

/// A player's name, e-mail and Facebook id from a detail object; a guest's (it has "username")
/// gives its name alone.
struct PlayerDetail {
    // All three start empty, so whatever readDetail does not fill reads as "".
    std::string name, email, facebookId;
};

// The test is on the presence of "username", whatever its type or value, so even a null one marks
// a guest. An empty detail object gives three empty strings.
PlayerDetail readDetail(const JsonValue& detail) {
    PlayerDetail d;
    d.name = memberString(detail, "name");
    if (!hasMember(detail, "username")) {
        d.email = memberString(detail, "email");
        d.facebookId = memberString(detail, "facebookId");
    }
    return d;
}

}  // namespace

// Holds no state: the functions are static and get the listener passed in where they fill its
// lists. The class header only names this struct, which keeps the RapidJSON types in the
// signatures out of the screens' view.
struct ServerListener::Handlers {
    static Outcome handle(ServerListener& listener, int kind, const JsonValue& answer);

    // Apart from guestUsers and leaderboard, the handlers below rely on handle having checked
    // "status" before it calls them.
    static Outcome login(int kind, const JsonValue& answer);
    static Outcome getBadge(const JsonValue& answer);
    static Outcome lifeUpdates(const JsonValue& answer);
    static Outcome race(int kind, const JsonValue& answer);
    static Outcome gameList(ServerListener& listener, const JsonValue& answer);
    static void addGame(ServerListener& listener, const JsonValue& entry, bool completed);
    static Outcome guestUsers(ServerListener& listener, const JsonValue& answer);
    static Outcome facebookFriends(ServerListener& listener, const JsonValue& answer);
    static Outcome recentSearches(ServerListener& listener, const JsonValue& answer);
    static Outcome leaderboard(ServerListener& listener, int kind, const JsonValue& answer);
    static Outcome profile(ServerListener& listener, const JsonValue& answer);

    // Makes the delegate callbacks an Outcome asks for; called once per answer, after the journal
    // entry.
    static void deliver(ServerListener& listener, int kind, Outcome outcome);
};

// Works in three steps: decide an Outcome from the transport result and the body, write it to the
// journal, then deliver it. The branches run from the cheapest test to the parse, and the first
// that applies settles the ending.
void ServerListener::onHttpRetrieveRequestCompleted(engine::HttpClient* /*client*/,
                                                    const engine::HttpResponse& response) {
    engine::log(engine::LogLevel::info, kTag, "HTTP Status Code: %ld, tag = %s", response.code,
                response.tag.c_str());
    // The tag is the only link back to the request. One without digits reads as 0, which is itself
    // a request kind, so whoever builds a response must set the tag.
    const int kind = online::toInt(response.tag);
    Outcome outcome;
    // With no delegate the body is not even parsed: no list, preference or login token changes,
    // and only the log and the journal show that an answer came.
    if (getServerDelegate() == nullptr) {
        outcome = silent();
    } else if ((response.code == -1 || !response.succeeded) && !neverCallsBack(kind)) {
        // The kinds that never call back skip this branch on a failed exchange. They fall through
        // to the ones below, each of which ends silently for them.
        outcome = transportFailure();
    } else if (response.body.empty()) {
        // An exchange that succeeded but brought no body makes no callback, neither success nor
        // failure.
        outcome = silent();
    } else {
        rapidjson::Document answer;
        // The length is passed because the body need not end in a NUL. The parsed values live in
        // `answer` and die with this block, so handlers must copy what they keep; memberString
        // does so by returning a std::string.
        answer.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(response.body.data()),
                                                     response.body.size());
        if (answer.HasParseError()) {
            engine::log(engine::LogLevel::warning, kTag, "answer to request %d is not JSON: %s at %zu", kind,
                        rapidjson::GetParseError_En(answer.GetParseError()), answer.GetErrorOffset());
            // The kinds that never call back stay silent here too: no screen waits for them.
            outcome = neverCallsBack(kind) ? silent() : transportFailure();
        } else {
            outcome = Handlers::handle(*this, kind, answer);
        }
    }
    // Written before any callback: a screen that sends its next request from inside the callback
    // then has that request journalled after this response.
    if (engine::Services::hasCurrent()) {
        if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
            journal->record("response",
                            {{"kind", kind}, {"code", response.code}, {"tail", tailName(outcome.tail)}});
        }
    }
    // Keep this object alive through the callbacks, which may purge or replace the singleton.
    engine::RefPtr<ServerListener> self(this);
    Handlers::deliver(*this, kind, std::move(outcome));
}

// Plain success makes one callback, and success with a list makes the list callback instead.
// Failure makes the failure callback, plus the list callback if a list is attached: a refused
// guest search (kind 8) gives serverListenerResponseFaliure(8), then an empty list with listKind
// 0.
void ServerListener::Handlers::deliver(ServerListener& listener, int kind, Outcome outcome) {
    if (outcome.tail == Tail::failure) {
        if (outcome.serverMessage) {
            // Flag and text are both in place before the failure callback, because that is where
            // the delegate looks at them. The flag is not reset here, so it stays set until the
            // delegate clears it.
            listener.hasServerMessage = true;
            CMUtility::addMessageForMessageScreen(outcome.message);
        }
        if (ServerDelegate* d = listener.getServerDelegate()) d->serverListenerResponseFaliure(kind);
    } else if (outcome.tail == Tail::success && !outcome.hasList) {
        if (ServerDelegate* d = listener.getServerDelegate()) d->serverResponseComplete(kind);
    }
    // The delegate is read again: the failure callback may have changed it.
    if (outcome.hasList) {
        if (ServerDelegate* d = listener.getServerDelegate()) {
            d->serverResponseCompleteWithGuestName("", "", outcome.listKind, std::move(outcome.list));
        }
    }
}

// Routes in two passes. Guest users and leaderboards go first because they judge "status"
// themselves; every other kind must pass the shared status test before its own case runs.
Outcome ServerListener::Handlers::handle(ServerListener& listener, int kind, const JsonValue& answer) {
    // A tag that names no known kind ends silently, whatever its body says.
    if (neverCallsBack(kind) || !online::isRequestKind(kind)) return silent();
    switch (kind) {
        case kRequestGetAllGuestUsers:
            return guestUsers(listener, answer);
        case kRequestGetOverallLeaderboard:
        case kRequestGetFriendsLeaderboard:
            return leaderboard(listener, kind, answer);
        default:
            break;
    }
    // Refused answers stop here, before any handler runs, so the lists and preferences from
    // earlier answers stay as they were.
    if (!statusSucceeds(kind, answer)) return refusal(answer);
    switch (kind) {
        case kRequestLogin:
        case kRequestGuestLogin:
            return login(kind, answer);
        case kRequestCreateGameWithFriend:
        case kRequestCreateGameWithGuest:
        case kRequestCreateGameWithRandom:
        case kRequestRematch:
            return race(kind, answer);
        case kRequestSendChallenge:
            // memberStringInt expects digits inside a JSON string: "120" gives 120, while a bare
            // 120 is not a string and gives 0. The same holds wherever it is used below; memberInt
            // is the reverse.
            CMUtility::setUserScore(memberStringInt(answer, "score"));
            return success();
        case kRequestAcceptChallenge:
            // The score goes in together with the id of the opponent it belongs to.
            CMUtility::setOpponentMaxScore(memberStringInt(answer, "opponentMaxScore"),
                                           memberStringInt(answer, "opponentId"));
            return success();
        case kRequestGetAllGames:
            return gameList(listener, answer);
        case kRequestCheckUnlockedBalls: {
            const int balls = memberStringInt(answer, "ballsUnlocked");
            // Both places take the server's count as it is, even if lower than before; getBadge,
            // by contrast, only raises it.
            CMUtility::ballsCountUnlockedByUser = balls;
            CMUtility::setBallUnlocked(balls, true);
            return success();
        }
        case kRequestGetFbFriends:
            return facebookFriends(listener, answer);
        case kRequestGetBadge:
            return getBadge(answer);
        case kRequestGetNotifications:
            CMUtility::setNotificationValue(static_cast<float>(memberStringInt(answer, "getNotifications")));
            return success();
        case kRequestGetLifeUpdates:
            return lifeUpdates(answer);
        case kRequestGetUserGameStatus:
            return profile(listener, answer);
        case kRequestGetRecentSearches:
            return recentSearches(listener, answer);
        default:
            return success();  // verdict-only kinds: 7, 10, 12, 22, 23, 24, 27, 28
    }
}

// Stores the session from a login answer: token, user details, lives and registration bits.
// Facebook and guest logins share it and differ only in the login type and in the two fields a
// guest leaves empty.
Outcome ServerListener::Handlers::login(int kind, const JsonValue& answer) {
    const int userId = memberInt(answer, "userId");
    prefs().setInt(kLoginUserIdKey, userId);
    // This also discards a token kept from an earlier logout, so a later lives update cannot go
    // out with it. A missing "loginToken" stores "", and requests then carry no Authorization
    // header.
    storeLoginToken(memberString(answer, "loginToken"));
    const bool guest = kind == kRequestGuestLogin;
    // For a guest the e-mail and Facebook id are blanked even if the answer contains them.
    User::shared()->setUserDetails(
        LoginStatus::LoggedIn, userId, guest ? UserLogin::Guest : UserLogin::Facebook,
        memberString(answer, "name"), guest ? std::string() : memberString(answer, "email"),
        memberString(answer, "deviceToken"), guest ? std::string() : memberString(answer, "facebookId"),
        memberString(answer, "countryCode"));
    CMUtility::setNumberOflives(memberStringInt(answer, "lifes"));
    // These bits are JSON numbers, unlike "lifes" above, which must be a string here. They are
    // filed under the id just received.
    CMUtility::setDeviceTokenRegistered(userId, memberInt(answer, "deviceTokenBit"));
    CMUtility::setCountryFlagRegistered(userId, memberInt(answer, "countryFlagBit"));
    return success();
}

// Refreshes the stored score, balls, registration bits and badge count. The high score is filed
// under the user now logged in, but the bits go under the "userId" the answer names, read here
// from a string.
Outcome ServerListener::Handlers::getBadge(const JsonValue& answer) {
    const std::string badge = memberString(answer, "badge");
    CMUtility::setHighScoreScore(memberStringInt(answer, "maxScore"), User::shared()->getUserID());
    const int balls = memberStringInt(answer, "ballsUnlocked");
    // The ball count only moves up: with 5 stored, an answer of "3" changes nothing and "7" is
    // written. A missing member reads as 0 and cannot lower it.
    if (CMUtility::getLastBallUnlocked() < balls) CMUtility::setBallUnlocked(balls, true);
    const int userId = memberStringInt(answer, "userId");
    CMUtility::setDeviceTokenRegistered(userId, memberInt(answer, "deviceTokenBit"));
    CMUtility::setCountryFlagRegistered(userId, memberInt(answer, "countryFlagBit"));
    // The badge arrives as text: "4" stores 4, and a missing one stores 0.
    CMUtility::setBatchCount(online::toInt(badge));
    return success();
}

Outcome ServerListener::Handlers::lifeUpdates(const JsonValue& answer) {
    // Here "lifes" has to be a JSON number, whereas the login answer carries the same name as a
    // string. A missing one passes 0.
    LivesClock::addServerLives(memberInt(answer, "lifes"));
    return success();
}

// Brings the four ways of starting a race to one form: a login type, "0" with Facebook details or
// "1" for a guest, and the opponent's details. The kind decides where these come from; the game
// fields after the switch are read alike for all.
Outcome ServerListener::Handlers::race(int kind, const JsonValue& answer) {
    const JsonValue& opponent = memberObject(answer, "opponent");
    const std::string name = memberString(opponent, "name");
    std::string loginType;
    PlayerDetail detail;
    // Becomes false only for a random opponent whose login type is neither "0" nor "1".
    bool known = true;
    switch (kind) {
        case kRequestCreateGameWithFriend:
            loginType = "0";
            detail = {name, memberString(opponent, "email"), memberString(opponent, "facebookId")};
            break;
        case kRequestCreateGameWithGuest:
            loginType = "1";
            detail = {name, "", ""};
            break;
        case kRequestCreateGameWithRandom:
            // For a random opponent the type sits at the top level of the answer; a rematch has it
            // inside "opponent". The comparison is on exact text, so a missing type, or one sent
            // as a number, counts as unknown.
            loginType = memberString(answer, "guestLogin");
            if (loginType == "0") {
                detail = {name, memberString(opponent, "email"), memberString(opponent, "facebookId")};
            } else if (loginType == "1") {
                detail = {name, "", ""};
            } else {
                known = false;
            }
            break;
        default:  // rematch
            loginType = memberString(opponent, "guestLogin");
            // A rematch passes no e-mail. Its type is compared as a number, so a missing one reads
            // as 0 and the Facebook id is kept, while "1" drops it.
            detail = {name, "", online::toInt(loginType) == 0 ? memberString(opponent, "facebookId") : ""};
            break;
    }
    const std::string opponentId = memberString(answer, "opponentId");
    const std::string opponentMaxScore = memberString(answer, "opponentMaxScore");
    CMCurrentGameData* game = CMCurrentGameData::shared();
    if (known) {
        game->setCurrentGameDetails(loginType, detail.name, detail.email, detail.facebookId,
                                    memberInt(answer, "gameId"), memberInt(answer, "gameStatus"),
                                    memberInt(answer, "turnStatus"), memberString(answer, "userId"),
                                    opponentId, memberString(answer, "player1UnlockedBalls"),
                                    memberString(answer, "player2UnlockedBalls"), opponentMaxScore);
    }
    // Outside the `known` test on purpose of order: the opponent's best score is stored for that
    // id even when the current game is left alone.
    CMUtility::setOpponentMaxScore(online::toInt(opponentMaxScore), online::toInt(opponentId));
    // The user created this race; a rematch's pop-up sets the status itself. A random opponent of
    // unknown login type leaves the current game untouched, its status included.
    if (known && kind != kRequestRematch) game->setchallengeAcceptanceStatus(2);
    return success();
}

// Appends to the listener's lists without emptying them, so removeAllGames must have run before
// the request or old entries remain beside the new. A missing "games" object or part adds nothing
// and still succeeds.
Outcome ServerListener::Handlers::gameList(ServerListener& listener, const JsonValue& answer) {
    const JsonValue& games = memberObject(answer, "games");
    for (const char* part : {"pending", "completed"}) {
        for (const JsonValue& entry : memberElements(games, part).GetArray()) {
            // The first letter is enough to tell the two part names apart.
            addGame(listener, entry, part[0] == 'c');
        }
    }
    return success();
}

// Turns one entry, stored by the server as player one against player two, into the user's own
// view, then files it in at most one list. With me = 7, userId "3", opponentId "7", userScore "40"
// and opponentScore "55", the user is player two: own score 55, opponent's 40.
void ServerListener::Handlers::addGame(ServerListener& listener, const JsonValue& entry, bool completed) {
    const int userId = memberStringInt(entry, "userId");
    const int opponentId = memberStringInt(entry, "opponentId");
    // If both ids are the user's, a pending entry is read from player one's side and a completed
    // one from player two's.
    const int me = User::shared()->getUserID();
    // An entry in which the user is neither player is read from player one's side.
    const bool playerTwo = completed ? me == opponentId : (me != userId && me == opponentId);

    const PlayerDetail one = readDetail(memberObject(entry, "userDetail"));
    const PlayerDetail two = readDetail(memberObject(entry, "opponentDetail"));
    const PlayerDetail& mine = playerTwo ? two : one;
    const PlayerDetail& theirs = playerTwo ? one : two;
    // Reads the member named for the side the user is on. Passing the two names in reverse order
    // gives the opponent's value.
    const auto side = [&](const char* forOne, const char* forTwo) {
        return memberStringInt(entry, playerTwo ? forTwo : forOne);
    };

    auto game = engine::RefPtr<CMFetchAllGames>::adopt(new CMFetchAllGames());
    // Own values come before the opponent's in each pair. The wins, turn status and "cancelledBy"
    // are not swapped but go in as sent, so they keep the server's player order; wins are read
    // only for completed games and are 0 otherwise.
    game->setAllGamesDetails(memberStringInt(entry, "id"), playerTwo ? opponentId : userId,
                             playerTwo ? userId : opponentId, mine.name, mine.email, mine.facebookId,
                             theirs.name, theirs.email, theirs.facebookId, side("userScore", "opponentScore"),
                             side("userTime", "opponentTime"), side("opponentScore", "userScore"),
                             side("opponentTime", "userTime"), memberStringInt(entry, "raceType"),
                             memberStringInt(entry, "gameStatus"), memberStringInt(entry, "turnStatus"),
                             memberStringInt(entry, "isAccepted"), side("player1deleted", "player2deleted"),
                             side("player2deleted", "player1deleted"), memberStringInt(entry, "isCancelled"),
                             completed ? memberStringInt(entry, "player1Wins") : 0,
                             completed ? memberStringInt(entry, "player2Wins") : 0,
                             memberStringInt(entry, "cancelledBy"), memberStringInt(entry, "bit"));
    // Not stored in the record: it only chooses between the notified and the open list.
    const bool notify = memberStringInt(entry, "notify") == 1;

    // Staying null means the game belongs in no list, and the record is let go when the function
    // returns.
    GameList* target = nullptr;
    if (!completed) {
        // A pending game is dropped unless its game status is 0 and its acceptance status is not
        // 0.
        if (game->getgameStatus() != 0 || game->getchallengeAcceptanceStatus() == 0) return;
        // Cancellation is tested before the turn, so a cancelled game with turn status 1 goes to
        // the open or notified list, not to the waiting one. An uncancelled game with a turn
        // status other than 0 or 1 is listed nowhere.
        if (game->getgameCancelled() != 0 || game->getturnStatus() == 0) {
            target = notify ? &listener.notifiedGames : &listener.openGames;
        } else if (game->getturnStatus() == 1) {
            target = &listener.waitingGames;
        }
    } else if (game->getgameDeletedByPlayer1() == 0 &&
               (game->getgameStatus() == 1 || game->getgameCancelled() != 0)) {
        // A completed game gets here only if the user has not deleted it and it was either
        // finished (status 1) or cancelled.
        target = notify ? &listener.notifiedGames : &listener.openGames;
    }
    if (target != nullptr) target->push_back(std::move(game));
}

// Reads "status" itself because the value is needed twice: 0 means refused, and any other value is
// passed on as the list kind. The old list is emptied first, so a refusal leaves no earlier
// results behind.
Outcome ServerListener::Handlers::guestUsers(ServerListener& listener, const JsonValue& answer) {
    const int status = memberInt(answer, "status");
    listener.friendsList.clear();
    // Attaching an empty list to the refusal makes deliver call the delegate twice, first with the
    // failure and then with the list.
    if (status == 0) return withList(refusal(answer), 0, {});
    const JsonValue* users = memberArray(answer, "users");
    // An accepted answer without a "users" array ends with no callback, though the list has
    // already been emptied.
    if (users == nullptr) return silent();
    for (const JsonValue& user : users->GetArray()) {
        listener.friendsList.push_back(person(memberString(user, "id"), memberString(user, "username"),
                                              memberString(user, "profileId")));
    }
    return withList(success(), status, listener.friendsList);
}

// Presence and type are treated differently: without "friends" the exchange ends silently, while a
// "friends" that is not an array counts as an empty list and reports success. In both cases the
// previous friends are gone.
Outcome ServerListener::Handlers::facebookFriends(ServerListener& listener, const JsonValue& answer) {
    listener.friendsList.clear();
    if (!hasMember(answer, "friends")) return silent();
    for (const JsonValue& f : memberElements(answer, "friends").GetArray()) {
        // The friend's id serves as the profile id as well.
        listener.friendsList.push_back(
            person(memberString(f, "id"), memberString(f, "name"), memberString(f, "id")));
    }
    return success();
}

// Each search term travels as the name of a person record with id "0" and no profile id. As with
// friends, a missing member ends silently and one of another type gives an empty list.
Outcome ServerListener::Handlers::recentSearches(ServerListener& listener, const JsonValue& answer) {
    listener.recentSearches.clear();
    if (!hasMember(answer, "searches")) return silent();
    for (const JsonValue& s : memberElements(answer, "searches").GetArray()) {
        listener.recentSearches.push_back(person("0", memberString(s, "searchTerm"), ""));
    }
    return withList(success(), 2, listener.recentSearches);
}

// The status is tested before the lists are cleared, so a refused request keeps the previous
// leaderboard, unlike guestUsers, which clears first. Both leaderboard kinds fill the same two
// lists, and the later answer replaces the earlier.
Outcome ServerListener::Handlers::leaderboard(ServerListener& listener, int kind, const JsonValue& answer) {
    if (!statusSucceeds(kind, answer)) return refusal(answer);
    listener.rankList.clear();
    listener.leaderBoardList.clear();
    // By now both lists are empty, and no callback tells the delegate so.
    if (!hasMember(answer, "leaderboard")) return silent();
    for (const JsonValue& row : memberElements(answer, "leaderboard").GetArray()) {
        auto entry = engine::RefPtr<CMLeaderBoard>::adopt(new CMLeaderBoard());
        // Scores and ranks stay text: a row that sends them as JSON numbers yields "". The seventh
        // value has no counterpart in the answer and is passed empty.
        entry->setAllGameData(memberString(row, "userId"), memberString(row, "name"),
                              memberString(row, "score"), memberString(row, "facebookId"),
                              memberString(row, "rank"), memberString(row, "ballUsed"), "",
                              memberString(row, "countryCode"));
        listener.leaderBoardList.push_back(std::move(entry));
    }
    // "myranks" is optional: without it rankList stays empty and the answer still succeeds.
    for (const JsonValue& row : memberElements(answer, "myranks").GetArray()) {
        auto rank = engine::RefPtr<CMRank>::adopt(new CMRank());
        // The argument order differs from the leaderboard row above: the rank comes first and the
        // user id last.
        rank->setAllGameData(memberString(row, "myrank"), memberString(row, "name"),
                             memberString(row, "score"), memberString(row, "facebookId"),
                             memberString(row, "ballUsed"), memberString(row, "countryCode"),
                             memberString(row, "userId"));
        listener.rankList.push_back(std::move(rank));
    }
    return success();
}

// Adds one record at the end of profileList. If two answers arrive before a screen takes one,
// takeFirstProfile returns the earlier and discards the later.
Outcome ServerListener::Handlers::profile(ServerListener& listener, const JsonValue& answer) {
    auto data = engine::RefPtr<CMProfileData>::adopt(new CMProfileData());
    // The member types are mixed: the id and the two game counts must be JSON numbers, "maxScore"
    // is digits in a string, and "totalUsers" and "userRank" are kept as text.
    data->setProfileData(memberInt(answer, "userId"), memberInt(answer, "totalGames"),
                         memberInt(answer, "gameWon"), memberString(answer, "name"),
                         memberString(answer, "facebookId"), memberString(answer, "countryCode"),
                         memberStringInt(answer, "maxScore"), memberString(answer, "totalUsers"),
                         memberString(answer, "userRank"));
    listener.profileList.push_back(std::move(data));
    return success();
}

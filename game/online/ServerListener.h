#pragma once
// ServerListener: the game's one client of the game server.
//
// A screen makes itself the delegate, then calls one of the two entry points with a request kind
// and its string arguments. The listener turns the kind into a path and a JSON body and queues one
// POST on the engine's HTTP client; the answer comes back on the main loop to
// onHttpRetrieveRequestCompleted, which parses it, fills the lists and records below, writes
// preferences and calls the delegate that is current at that moment (not necessarily the sender).
//
// The listener keeps no record of requests in flight: several may be out at once and their answers
// arrive in whatever order the client delivers them, each matched to its kind by its tag alone.
//
// Every request and every answer is also written to the run journal when the engine context has
// one ({"type": "request", "kind", "path", "body"} and {"type": "response", "kind", "code", "tail"}),
// with credentials in the body shown as "<secret>".
//
// A login answer's "loginToken" is kept as a secret preference and sent with every later request
// in an "Authorization: Bearer" header (never in the journal); a logout drops it.
//
// Main loop only: requests are sent and completions run there, so nothing here takes a lock.

#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/ref.hpp"
#include "online/CMFacebookFriendsData.h"
#include "online/CMFetchAllGames.h"
#include "online/CMLeaderBoard.h"
#include "online/CMProfileData.h"
#include "online/CMRank.h"
#include "online/ServerDelegate.h"
#include "online/ServerRequest.h"

namespace engine {
class HttpClient;
struct HttpResponse;
}  // namespace engine

class ServerListener : public engine::Node {
public:
    using GameList = std::vector<engine::RefPtr<CMFetchAllGames>>;

    /// The preference holding the game server's base URL (the harness's --server sets it).
    static constexpr const char* kServerBaseURLKey = "ServerBaseURL";
    static constexpr const char* kDefaultServerBaseURL = "http://127.0.0.1:8080";

    /// The singleton, made on first use with every list empty, no delegate and the flag cleared.
    static ServerListener* getInstance();
    /// Drops the singleton (tests start each case from a fresh one). An answer still to come goes to
    /// the listener that exists when it arrives, and is dropped when there is none.
    static void purgeInstance();

    /// The game server's base URL from the preference store, without a trailing '/'.
    static std::string getServerBaseURL();
    static void setServerBaseURL(const std::string& url);
    /// A base URL for this run only, winning over the stored one and never written to the store
    /// (the harness's --server, whose embedded server listens on a different port every run).
    /// An empty URL removes the override.
    static void overrideServerBaseURL(const std::string& url);

    /// While held, requests are noted as sent but go nowhere and no answer comes on its own: a
    /// run played again with no server to ask (the verifier) is handed the answers it once got
    /// through answerHeldRequest, on the frames it got them.
    static void holdRequests(bool held);
    /// Answers a held request of `kind` on the main loop: the delegate hears of its success or
    /// failure as it would of the server's answer.
    static void answerHeldRequest(int kind, bool succeeded);

    std::string typeName() const override { return "ServerListener"; }

    /// The one current delegate (not owned); none when null.
    virtual ServerDelegate* getServerDelegate() { return serverDelegate_; }
    virtual void setServerDelegate(ServerDelegate* delegate) { serverDelegate_ = delegate; }

    /// Kinds 0, 1 and 15: eight string arguments, each kind reading the ones its body names.
    void reteriveDataFromServer(std::string a1, std::string a2, std::string a3, std::string a4,
                                std::string a5, std::string a6, std::string a7, std::string a8,
                                ServerRequest kind);
    /// Every other kind: nine string arguments.
    void reteriveDataFromServerForGame(std::string a1, std::string a2, std::string a3, std::string a4,
                                       std::string a5, std::string a6, std::string a7, std::string a8,
                                       std::string a9, ServerRequest kind);

    /// The completion of every request: the common flow, the kind's handler, then one callback.
    void onHttpRetrieveRequestCompleted(engine::HttpClient* client, const engine::HttpResponse& response);

    /// Keeps the token of a new login for the requests that follow it.
    static void storeLoginToken(const std::string& token);

    /// Empties the four game lists; every sender of kind 9 does so before sending.
    void removeAllGames();
    /// The profile a consumer shows (the first of the list), emptying the list; null when there is none.
    engine::RefPtr<CMProfileData> takeFirstProfile();

    // Filled by the answers; screens read them after their callback.
    GameList openGames;       ///< kind 9: the user's turn, cancelled, or finished and not deleted by the user
    GameList waitingGames;    ///< kind 9: accepted games waiting for the opponent's turn
    GameList notifiedGames;   ///< kind 9: games of openGames' kind that carry a notification
    GameList extraGames;      ///< no answer fills it; screens clear it with the others
    FriendsList friendsList;  ///< kind 15 (Facebook friends) or kind 8 (guest users)
    FriendsList recentSearches;                                  ///< kind 26
    std::vector<engine::RefPtr<CMLeaderBoard>> leaderBoardList;  ///< kinds 20 and 21
    std::vector<engine::RefPtr<CMRank>> rankList;                ///< kinds 20 and 21 ("myranks")
    /// Kind 25 appends one profile per answer and never empties it: the consumer does, after showing
    /// the first record (takeFirstProfile). The list owns its records; never release them by hand.
    std::vector<engine::RefPtr<CMProfileData>> profileList;
    /// Set when a failure carried the server's "msg", stored as the message-box text; the delegate
    /// that reports the failure clears it.
    bool hasServerMessage = false;

private:
    struct Handlers;
    friend struct Handlers;

    ServerListener() = default;
    void sendRequest(int kind, const online::RequestArguments& args);
    /// Reports a request that could not be handed to any HTTP client as a transport failure, later
    /// on the main loop like every other outcome.
    void failLater(int kind);

    ServerDelegate* serverDelegate_ = nullptr;
};

#pragma once
// The game's own server client against the reference game server, in one process: a fresh engine
// context (the online client's fixture), a real server on a free loopback port with its own SQLite
// file, and players who log in the way the login screen does.
//
// One process is one device at a time: switching to another player is a fresh login of that player
// (the login answer is what stores the user's record, id and lives on the device), exactly as the
// login screen would do after a logout.

#include <memory>
#include <string>

#include "online/CMCurrentGameData.h"
#include "online_fixture.hpp"
#include "run_process.hpp"
#include "server/server.h"
#include "shell/CMUtility.h"

namespace online_e2e {

using online_test::Calls;

/// A player known to the test: how they log in and, once logged in, the id the server gave them.
struct Player {
    std::string name;
    /// The guest's device id, or the Facebook id of a development Facebook login.
    std::string key;
    bool facebook = false;
    int id = 0;

    std::string idText() const { return std::to_string(id); }
};

/// The server and its store, outliving the engine context: the client's kept-alive connections
/// close with the context, so the server stops at once instead of waiting them out.
struct ReferenceServerHolder {
    testsupport::TempDir storeDir;
    std::unique_ptr<server::Server> reference_;
};

class ReferenceServerTest : private ReferenceServerHolder, public online_test::OnlineTest {
protected:
    ReferenceServerTest() {
        reference_ = std::make_unique<server::Server>(
            server::ServerOptions{.database = "sqlite:" + storeDir.file("server.sqlite"),
                                  .threads = 4,
                                  .seed = 11,
                                  .facebook = {.trusted = true},
                                  .signups = {.perMinute = 0},
                                  .acceptUnverified = true});
        std::string error;
        started_ = reference_->start(&error);
        startError_ = error;
        ServerListener::setServerBaseURL(reference_->url());
    }

    void SetUp() override { ASSERT_TRUE(started_) << startError_; }

    /// Sends `kind` with a1..a9, waits for every answer and returns the delegate's calls for it.
    /// A failure is handled as a screen handles it: the server's flag is cleared after it was seen.
    Calls call(int kind, const online::RequestArguments& args = {}) {
        delegate_.calls.clear();
        delegate_.flagAtFailure = false;
        delegate_.messageAtFailure.clear();
        send(kind, args);
        settle();
        listener()->hasServerMessage = false;
        return delegate_.calls;
    }

    /// The guest login of the login screen: a1 the guest name, a2 the device id, a6 to a8 the device.
    Calls guestLogin(const std::string& name, const std::string& device) {
        return call(kRequestGuestLogin, {name, device, "", "", "", "1", "push-" + device, "DE"});
    }

    /// The Facebook login of the login screen, with the desktop host's development identity.
    Calls facebookLogin(const std::string& name, const std::string& facebookId) {
        CMUtility::setFacebookToken("dev-token-" + facebookId);
        return call(kRequestLogin,
                    {name, "", "", facebookId, "dev-token-" + facebookId, "1", "push-" + facebookId, "GB"});
    }

    /// Logs `player` in on this device (registering them on first use) and records their id.
    void become(Player& player) {
        const Calls calls =
            player.facebook ? facebookLogin(player.name, player.key) : guestLogin(player.name, player.key);
        ASSERT_EQ(calls, Calls{player.facebook ? "complete 0" : "complete 1"}) << player.name;
        player.id = User::shared()->getUserID();
        ASSERT_GT(player.id, 0);
    }

    /// Kind 9 as every sender sends it: the four lists emptied first.
    Calls fetchGames(const Player& me) {
        listener()->removeAllGames();
        return call(kRequestGetAllGames, {me.idText()});
    }

    /// Every game the last kind 9 listed, with the list it went into.
    struct Listed {
        engine::RefPtr<CMFetchAllGames> game;
        std::string list;
    };
    std::vector<Listed> listed() {
        std::vector<Listed> all;
        const auto add = [&all](const ServerListener::GameList& games, const char* name) {
            for (const auto& g : games) all.push_back({g, name});
        };
        add(listener()->openGames, "open");
        add(listener()->waitingGames, "waiting");
        add(listener()->notifiedGames, "notified");
        add(listener()->extraGames, "extra");
        return all;
    }
    /// The listed game with that id, or null.
    Listed find(int gameId) {
        for (Listed& l : listed())
            if (l.game->getidNo() == gameId) return l;
        return {};
    }

    server::Server& reference() { return *reference_; }

private:
    bool started_ = false;
    std::string startError_;
};

}  // namespace online_e2e

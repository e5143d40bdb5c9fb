#pragma once
// Drives the protocol service directly (no HTTP) over a given store, with a settable clock.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/database.h"
#include "server/service.h"

namespace store_test {

using Members = std::vector<std::pair<std::string, std::string>>;

/// A TEST DOUBLE of a Facebook verifier: every token is a valid one of the id it is presented with.
class EveryTokenChecksOut : public server::FacebookVerifier {
public:
    server::TokenVerdict verify(std::string_view, std::string_view) override {
        return server::TokenVerdict::Valid;
    }
};

class Harness {
public:
    explicit Harness(std::unique_ptr<server::Database> database) : db(std::move(database)) {
        server::migrateSchema(*db);
        // Every Facebook login checks out and sign-ups are unlimited: these suites test the store.
        service = std::make_unique<server::Service>(
            *db, server::ServiceOptions{.clock = [this] { return clock; },
                                        .seed = 42,
                                        .facebook = {.verifier = std::make_shared<EveryTokenChecksOut>()},
                                        .signups = {.perMinute = 0},
                                        .acceptUnverified = true});
    }

    /// The request sent as the player it names would send it: with that player's latest login token.
    server::Reply call(const std::string& path, const Members& members) const {
        return callWithToken(path, members, tokenOf(members));
    }

    /// The request with the given login token ("" for none).
    server::Reply callWithToken(const std::string& path, const Members& members,
                                const std::string& token) const {
        server::Request request;
        for (const auto& [name, value] : members) request.members[name] = value;
        request.loginToken = token;
        server::Reply reply = service->handle(path, request);
        remember(reply.body);
        return reply;
    }

    /// A token the player got from a login made elsewhere (another server on the same store).
    void adoptToken(std::int64_t userId, const std::string& token) {
        std::lock_guard lock(tokensMutex_);
        tokens_[std::to_string(userId)] = token;
    }

    /// The latest login token of a player ("" when they never logged in).
    std::string token(std::int64_t userId) const {
        std::lock_guard lock(tokensMutex_);
        const auto found = tokens_.find(std::to_string(userId));
        return found == tokens_.end() ? std::string() : found->second;
    }

    /// The answer of a request that must succeed.
    server::Json ok(const std::string& path, const Members& members) const {
        const server::Reply reply = call(path, members);
        EXPECT_EQ(reply.httpStatus, 200) << path << " " << reply.body.dump();
        EXPECT_EQ(reply.body.find("status") ? reply.body.find("status")->number() : -1, 1)
            << path << " " << reply.body.dump();
        return reply.body;
    }

    /// The id an answer carries under `member`; 0 when a refused answer has none (ok() has already
    /// failed the test, and the checks that follow fail instead of reading through a null member).
    static std::int64_t idIn(const server::Json& answer, const char* member) {
        const server::Json* id = answer.find(member);
        return id != nullptr && id->isNumber() ? id->number() : 0;
    }

    /// The message of a request that must be refused (HTTP 200, status 0).
    std::string refused(const std::string& path, const Members& members) const {
        const server::Reply reply = call(path, members);
        EXPECT_EQ(reply.httpStatus, 200) << path << " " << reply.body.dump();
        EXPECT_EQ(reply.body.find("status") ? reply.body.find("status")->number() : -1, 0)
            << path << " " << reply.body.dump();
        const server::Json* msg = reply.body.find("msg");
        EXPECT_TRUE(msg && !msg->text().empty()) << reply.body.dump();
        return msg ? msg->text() : std::string();
    }

    std::int64_t guest(const std::string& name, const std::string& device = "") const {
        return idIn(ok("/user/guestLogin", {{"username", name},
                                            {"deviceType", "1"},
                                            {"deviceToken", "token-" + name},
                                            {"countryCode", "IN"},
                                            {"uniqueID", device.empty() ? "device-" + name : device}}),
                    "userId");
    }

    std::int64_t facebook(const std::string& name, const std::string& facebookId) const {
        return idIn(ok("/user/login", {{"firstName", name},
                                       {"lastName", ""},
                                       {"email", ""},
                                       {"facebookId", facebookId},
                                       {"facebookAccessToken", "dev"},
                                       {"deviceType", "1"},
                                       {"deviceToken", ""},
                                       {"countryCode", "US"}}),
                    "userId");
    }

    /// A game created by challenger against opponent (by id) whose challenge is out with that time.
    std::int64_t challenge(std::int64_t challenger, std::int64_t opponent, int time,
                           int raceType = 11) const {
        const std::int64_t game = idIn(ok("/game/createGame", {{"userId", std::to_string(challenger)},
                                                               {"opponentType", "2"},
                                                               {"opponentId", std::to_string(opponent)},
                                                               {"userName", ""}}),
                                       "gameId");
        send(game, challenger, time, raceType);
        return game;
    }

    server::Json send(std::int64_t game, std::int64_t player, int time, int raceType = 11) const {
        return ok("/game/sendChallenge", {{"gameId", std::to_string(game)},
                                          {"userId", std::to_string(player)},
                                          {"score", std::to_string(time)},
                                          {"timeTaken", std::to_string(time)},
                                          {"typeOfRace", std::to_string(raceType)},
                                          {"ballUsed", "1"}});
    }

    /// The entries of the player's game list, pending then completed.
    std::vector<server::Json> games(std::int64_t player) const {
        const server::Json answer = ok("/game/getAllGames", {{"userId", std::to_string(player)}});
        std::vector<server::Json> all;
        const server::Json* games = answer.find("games");
        if (games == nullptr || games->isArray()) return all;
        for (const char* part : {"pending", "completed"})
            for (std::size_t i = 0; i < games->find(part)->size(); ++i)
                all.push_back(games->find(part)->at(i));
        return all;
    }

    std::unique_ptr<server::Database> db;
    std::int64_t clock = 1700000000;
    std::unique_ptr<server::Service> service;

private:
    // A login answer's token, kept for the player's later requests (by id and by Facebook id).
    void remember(const server::Json& answer) const {
        const server::Json* token = answer.find("loginToken");
        const server::Json* id = answer.find("userId");
        if (token == nullptr || id == nullptr || !token->isString() || !id->isNumber()) return;
        std::lock_guard lock(tokensMutex_);
        tokens_[std::to_string(id->number())] = token->text();
        const server::Json* facebookId = answer.find("facebookId");
        if (facebookId && facebookId->isString() && !facebookId->text().empty())
            facebookIds_[facebookId->text()] = std::to_string(id->number());
    }

    std::string tokenOf(const Members& members) const {
        std::lock_guard lock(tokensMutex_);
        for (const auto& [name, value] : members) {
            std::string id = value;
            if (name == "facebookId") {
                const auto found = facebookIds_.find(value);
                if (found == facebookIds_.end()) continue;
                id = found->second;
            } else if (name != "userId") {
                continue;
            }
            const auto found = tokens_.find(id);
            if (found != tokens_.end()) return found->second;
        }
        return {};
    }

    mutable std::mutex tokensMutex_;
    mutable std::map<std::string, std::string> tokens_;
    mutable std::map<std::string, std::string> facebookIds_;
};

/// One behaviour checked against a store.
struct StoreCheck {
    const char* name;
    void (*run)(Harness&);
};

const std::vector<StoreCheck>& storeChecks();

/// Every refusal of the race state machine (race_refusals.cpp).
void raceRefusals(Harness& h);

}  // namespace store_test

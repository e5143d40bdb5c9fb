#pragma once
// Ranks worked out the slow, obvious way from a record of every player, to hold the store's answers
// against: players sorted by best score, then by when they reached it, then by id.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace store_test {

struct ModelPlayer {
    std::int64_t id = 0;
    bool facebook = false;
    std::int64_t score = 0, ball = 0, at = 0;
};

class RankModel {
public:
    void add(std::int64_t id, bool facebook) { players_[id] = ModelPlayer{id, facebook}; }

    /// A score as the store keeps it: only a better one replaces the best.
    void store(std::int64_t id, std::int64_t score, std::int64_t ball, std::int64_t at) {
        ModelPlayer& p = players_.at(id);
        if (score <= p.score) return;
        p.score = score;
        p.ball = ball;
        p.at = at;
    }

    /// The players of a board in order (a profile ranks everyone, the boards only scored players).
    std::vector<ModelPlayer> order(bool everyone, bool friendsOnly, std::optional<std::int64_t> ball) const {
        std::vector<ModelPlayer> listed;
        for (const auto& [id, p] : players_) {
            if (!everyone && p.score == 0) continue;
            if (friendsOnly && !p.facebook) continue;
            if (ball && p.ball != *ball) continue;
            listed.push_back(p);
        }
        std::sort(listed.begin(), listed.end(), [](const ModelPlayer& a, const ModelPlayer& b) {
            if (a.score != b.score) return a.score > b.score;
            if (a.at != b.at) return a.at < b.at;
            return a.id < b.id;
        });
        return listed;
    }

    const std::map<std::int64_t, ModelPlayer>& players() const { return players_; }

private:
    std::map<std::int64_t, ModelPlayer> players_;
};

/// Signs up count players (about a third on Facebook) and stores random scores from a narrow range,
/// so that many tie, some reached at the same second; a few players never score.
inline void fillRandomStore(Harness& h, RankModel& model, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) {
        const bool facebook = random() % 3 == 0;
        const std::string number = std::to_string(seed * 100000 + static_cast<unsigned>(i));
        const std::int64_t id = facebook ? h.facebook("f" + number, number) : h.guest("g" + number);
        model.add(id, facebook);
        ids.push_back(id);
    }
    for (int write = 0; write < count + count / 2; ++write) {
        const std::int64_t id = ids[random() % ids.size()];
        // Scores up to 70,000 cross several count ranges; a narrow band holds most of the ties.
        const std::int64_t score = random() % 4 == 0 ? 1 + random() % 70000 : 500 + random() % 40;
        const std::int64_t ball = random() % 11;
        h.ok("/game/storeGameScore", {{"userId", std::to_string(id)},
                                      {"score", std::to_string(score)},
                                      {"ballUsed", std::to_string(ball)}});
        model.store(id, score, ball, h.clock);
        if (random() % 3 == 0) ++h.clock;
    }
}

/// The board as the store answers it to player id: its top rows and the player's own rank.
inline void expectBoardMatches(const Harness& h, const RankModel& model, std::int64_t id, bool friendsOnly,
                               std::optional<std::int64_t> ball) {
    const std::vector<ModelPlayer> listed = model.order(false, friendsOnly, ball);
    const server::Json answer =
        h.ok(friendsOnly ? "/game/getFriendsLeaderboard" : "/game/getOverallLeaderboard",
             {{"userId", std::to_string(id)}, {"ball", ball ? std::to_string(*ball) : ""}});
    const std::string board = std::string(friendsOnly ? "friends" : "overall") + " ball " +
                              (ball ? std::to_string(*ball) : "any") + " seen by " + std::to_string(id);
    const server::Json& rows = *answer.find("leaderboard");
    ASSERT_EQ(rows.size(), std::min<std::size_t>(listed.size(), 100)) << board;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows.at(r).find("userId")->text(), std::to_string(listed[r].id)) << board << " row " << r;
        ASSERT_EQ(rows.at(r).find("score")->text(), std::to_string(listed[r].score)) << board << " row " << r;
    }
    const server::Json& mine = *answer.find("myranks");
    const auto at =
        std::find_if(listed.begin(), listed.end(), [id](const ModelPlayer& q) { return q.id == id; });
    if (at == listed.end()) {
        EXPECT_EQ(mine.size(), 0u) << board;
        return;
    }
    ASSERT_EQ(mine.size(), 1u) << board;
    EXPECT_EQ(mine.at(0).find("myrank")->text(), std::to_string(at - listed.begin() + 1)) << board;
}

/// Every profile rank and the player total, every board's top rows, and the own rank on every board
/// of every stride-th player, as the store answers them, against the model.
inline void expectRanksMatch(const Harness& h, const RankModel& model, std::size_t stride) {
    const auto& players = model.players();
    const std::vector<ModelPlayer> everyone = model.order(true, false, std::nullopt);
    std::map<std::int64_t, std::size_t> profileRank;
    for (std::size_t i = 0; i < everyone.size(); ++i) profileRank[everyone[i].id] = i + 1;
    for (const auto& [id, p] : players) {
        const server::Json profile = h.ok("/game/getUserGameStatus", {{"userId", std::to_string(id)}});
        ASSERT_EQ(profile.find("userRank")->text(), std::to_string(profileRank[id])) << "profile of " << id;
        ASSERT_EQ(profile.find("totalUsers")->text(), std::to_string(players.size()));
    }

    std::size_t index = 0;
    for (const auto& [id, p] : players) {
        if (index++ % stride != 0) continue;
        for (const bool friendsOnly : {false, true}) {
            if (friendsOnly && !p.facebook) continue;
            for (const std::optional<std::int64_t> ball :
                 {std::optional<std::int64_t>{}, std::optional{p.ball}}) {
                expectBoardMatches(h, model, id, friendsOnly, ball);
            }
        }
    }
}

}  // namespace store_test

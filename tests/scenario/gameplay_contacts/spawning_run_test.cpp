// Spawning through the real tick: a run at a high score (the ball disabled and carried along, so
// nothing can touch it) meets every hazard kind and every pack kind, while the hazard table never
// holds more than six entries and the field never more than one pack.

#include <algorithm>
#include <map>
#include <set>

#include "contact_world.hpp"
#include "gameplay/CMHealthPack.h"
#include "gameplay/SpawnSchedule.h"

namespace {

using contacts::ContactWorld;

class SpawningRunTest : public ContactWorld {
protected:
    /// Puts the run at `score`, the ball out of reach of every contact and moved only by the test.
    void holdAt(float score) {
        game->runState().distance = score;
        game->runState().score = static_cast<int>(score);
        game->runState().ballDisabled = true;
        CMGameLayer::previousX = ballBody()->GetPosition().x;
        ballBody()->SetType(b2_staticBody);
    }
};

TEST_F(SpawningRunTest, AHighScoreMeetsEveryKindWithinTheTableLimits) {
    // This run's "GenerateLife" steps down from 1 to 0, which allows the life pack.
    prefs().setInt("GenerateLife", 1);
    startRun();
    ASSERT_EQ(prefs().getInt("GenerateLife", 3), 0);
    holdAt(600);
    game->initilatizeGameComponents();

    std::set<int> packKinds;
    std::size_t mostHazards = 0;
    std::size_t mostPacks = 0;
    // The ball is carried to the right at 18 m/s, as fast as it rolls, so that hazards fall
    // behind it and go, and the score moves on (three units every 100 frames).
    for (int frame = 0; frame < 4000; ++frame) {
        const b2Vec2 at = ballBody()->GetPosition();
        ballBody()->SetTransform({at.x + 0.3f, at.y}, 0);
        runFrames(1);
        mostHazards = std::max(mostHazards, game->hazardTable().size());
        std::size_t live = 0;
        for (const auto& [key, pack] : game->packTable()) {
            if (!pack->getSprite()->isReadyForDeletion()) ++live;
            packKinds.insert(pack->getSprite()->getKind());
        }
        mostPacks = std::max(mostPacks, live);
    }
    EXPECT_GE(game->runState().score, 700);

    std::map<int, int> born;
    int lastTag = 0;
    for (const engine::Value& event : journal().eventsOfType("hazard")) {
        born[static_cast<int>(event["kind"].asInt())] += 1;
        const int tag = static_cast<int>(event["tag"].asInt());
        EXPECT_GT(tag, lastTag) << "tags keep rising";
        lastTag = tag;
    }
    for (int kind :
         {BodyKind::kBomb, BodyKind::kRocket, BodyKind::kWind, BodyKind::kBoomerang, BodyKind::kAsteroid}) {
        EXPECT_GT(born[kind], 0) << "kind " << kind;
    }
    EXPECT_EQ(born[BodyKind::kAsteroid] % 3, 0) << "asteroids come in threes";
    EXPECT_LE(mostHazards, 6u);
    EXPECT_EQ(packKinds, (std::set<int>{PackKind::kHealth, PackKind::kLife, PackKind::kShield}));
    EXPECT_EQ(mostPacks, 1u) << "a new pack replaces the one before";
    EXPECT_EQ(deaths(), 0u);
}

TEST_F(SpawningRunTest, NoWaveAtScoreTenOrLess) {
    startRun();
    holdAt(10.5f);
    game->initilatizeGameComponents();
    runFrames(600);
    EXPECT_TRUE(journal().eventsOfType("hazard").empty());
    EXPECT_TRUE(game->packTable().empty());
}

}  // namespace

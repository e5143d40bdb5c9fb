// A run's own random stream: its seed from who plays which run, and the scope that makes the
// game's random helpers draw from it, out of reach of particles and menus.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/graphics/particle_system.hpp"
#include "replay/RunRandom.h"
#include "replay/RunSeed.h"
#include "shell/CMUtility.h"
#include "shell_context.hpp"

namespace {

TEST(RunSeed, IsAFixedHashOfItsFourFields) {
    // Worked out apart from this code, from the documented hash; a change to the derivation
    // fails here, on every build and platform alike.
    struct Case {
        RunSeed fields;
        std::uint64_t seed;
    };
    const Case cases[] = {
        {{}, 0xA866B3C0F14EFDD5ull},
        {{.playerId = 5, .gameId = 812, .raceType = 11, .randomPart = 0x1234567890ABCDEFull},
         0xA1EB132C86659CCBull},
        {{.playerId = 5, .gameId = 3, .raceType = 0, .randomPart = 99}, 0x9837E63A1C665725ull},
        {{.playerId = -1,
          .gameId = std::numeric_limits<std::int64_t>::min(),
          .raceType = 13,
          .randomPart = ~0ull},
         0x4781CDC4B23BF8EDull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fields.value(), c.seed) << std::hex << "got 0x" << c.fields.value() << " for player "
                                            << std::dec << c.fields.playerId << " game " << c.fields.gameId;
    }
}

TEST(RunSeed, AnyOneFieldChangedGivesAnotherSeed) {
    const RunSeed base{.playerId = 5, .gameId = 812, .raceType = 11, .randomPart = 77};
    RunSeed otherPlayer = base;
    otherPlayer.playerId = 6;
    RunSeed otherGame = base;
    otherGame.gameId = 813;
    RunSeed otherRace = base;
    otherRace.raceType = 12;
    RunSeed singlePlay = base;
    singlePlay.raceType = 0;
    RunSeed otherPart = base;
    otherPart.randomPart = 78;
    // Two fields traded for each other: the order of the fields counts.
    RunSeed swapped = base;
    swapped.playerId = base.gameId;
    swapped.gameId = base.playerId;
    for (const RunSeed& relabelled : {otherPlayer, otherGame, otherRace, singlePlay, otherPart, swapped})
        EXPECT_NE(relabelled.value(), base.value());
    EXPECT_EQ(RunSeed(base).value(), base.value());
}

// Draws a run makes: the spawning helpers, as the camera layer calls them.
std::vector<double> runDraws(int count) {
    std::vector<double> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(CMUtility::randomIntBetween(100, 280));
        draws.push_back(CMUtility::randomFloatBetween(0.0f, 1136.0f));
    }
    return draws;
}

TEST(RunRandom, ParticlesAndMenuDrawsDoNotMoveTheRunsDraws) {
    ShellContext quiet;
    const RunSeed seed{.playerId = 5, .gameId = 3, .randomPart = 0xC0FFEE};
    std::vector<double> expected;
    {
        RunRandom run(seed);
        expected = runDraws(50);
    }

    ShellContext busy;
    engine::Random& shared = engine::Random::current();
    auto* sparks = engine::ParticleSystem::createWithTotalParticles(200);
    sparks->retain();
    sparks->settings().life = 1.0f;
    sparks->settings().angleVar = 180;
    sparks->settings().speed = 40;
    sparks->setEmissionRate(600);
    RunRandom run(seed);
    std::vector<double> drawn;
    for (int i = 0; i < 50; ++i) {
        const std::uint64_t before = shared.state();
        sparks->update(1.0f / 60.0f);  // particles emit and draw from the engine's source
        shared.intBetween(0, 9);       // as a menu's effect would
        EXPECT_NE(shared.state(), before) << "the particles and the menu must really draw";
        const std::vector<double> one = runDraws(1);
        drawn.insert(drawn.end(), one.begin(), one.end());
    }
    sparks->release();
    EXPECT_EQ(drawn, expected);
}

TEST(RunRandom, HelpersDrawFromTheNewestLiveStreamElseFromTheEngine) {
    ShellContext context;
    EXPECT_EQ(RunRandom::active(), nullptr);
    engine::Random& shared = engine::Random::current();
    const std::uint64_t before = shared.state();
    CMUtility::randomIntBetween(1, 4);
    EXPECT_NE(shared.state(), before) << "with no run on, the engine's source draws";

    const RunSeed firstRun{.playerId = 5, .gameId = 1, .randomPart = 42};
    const RunSeed secondRun{.playerId = 5, .gameId = 2, .randomPart = 42};
    engine::Random first;
    first.setState(firstRun.value());
    engine::Random second;
    second.setState(secondRun.value());
    const std::uint64_t sharedBefore = shared.state();
    {
        auto old = std::make_unique<RunRandom>(firstRun);
        EXPECT_EQ(RunRandom::active(), old.get());
        EXPECT_EQ(CMUtility::randomIntBetween(1, 1000), first.intBetween(1, 1000));
        // Play Again: the next run's stream is made while the old layer lives, and the old one
        // goes first. The new stream stays in force through it.
        RunRandom next(secondRun);
        EXPECT_EQ(RunRandom::active(), &next);
        EXPECT_EQ(CMUtility::randomIntBetween(1, 1000), second.intBetween(1, 1000));
        old.reset();
        EXPECT_EQ(RunRandom::active(), &next);
        EXPECT_EQ(CMUtility::randomFloatBetween(0.0f, 1.0f), second.floatBetween(0.0f, 1.0f));
        {
            RunRandom inner(firstRun);
            CMUtility::randomIntBetween(1, 1000);
        }
        EXPECT_EQ(RunRandom::active(), &next);
        EXPECT_EQ(CMUtility::randomFloatBetween(0.0f, 1.0f), second.floatBetween(0.0f, 1.0f))
            << "a newer stream's draws leave the older one where it was";
    }
    EXPECT_EQ(shared.state(), sharedBefore) << "a run's draws never touch the engine's source";
    EXPECT_EQ(RunRandom::active(), nullptr);
}

TEST(RunRandom, TheStreamStartsAtTheSeedsLow48Bits) {
    const RunSeed fields{.playerId = 5, .gameId = 812, .raceType = 11, .randomPart = 0x1234567890ABCDEFull};
    const RunRandom run(fields);
    EXPECT_EQ(run.seed(), 0xA1EB132C86659CCBull);
    EXPECT_EQ(RunRandom::active()->stream().state(), 0x132C86659CCBull);
    EXPECT_EQ(run.fields().gameId, 812);
}

}  // namespace

// The spawn schedule's rules on plain values: the interval, single-play and race waves, the table
// limits, the pack slots with the life pack and the shield plan, and where each kind is placed.
// Rules that draw random numbers are checked over many seeds of the engine's source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/core/random.hpp"
#include "engine/core/services.hpp"
#include "gameplay/SpawnSchedule.h"

namespace {

// Exercises the SpawnSchedule functions, most of which take a SpawnState, advance it and return
// what to spawn or where. Tests set the state's fields by hand to reach a given wave or pack slot,
// make the call, then check both the answer and the changed state. The random draws come from the
// engine's Random service, which the fixture installs and seed() restarts, so a seed must be set
// before the call whose draws it is to fix. Rules with chance in them are run over many seeds,
// either holding each draw to its bounds or collecting the outcomes in a set.
class SpawnScheduleTest : public ::testing::Test {
protected:
    SpawnScheduleTest() { engine::installCore(services, {.clockStart = 0.0, .seed = 1}); }
    // Restarts the shared random source, so two calls made after the same seed see the same draws.
    // Several tests compare a moved and an unmoved result this way.
    void seed(std::uint64_t value) { services.get<engine::Random>().seed(value); }

    engine::Services services;
};

// Large enough for the sets below to fill with every expected value. The seeds are fixed numbers,
// so a result repeats from run to run.
constexpr int kSeeds = 300;

TEST_F(SpawnScheduleTest, SpawningIsDueFromTheIntervalPlusTheExtraDelayUntilAWaveResetsTheCount) {
    struct Case {
        int extraDelay;
        int firstDueFrame;
    };
    for (const Case c : {Case{0, 90}, Case{180, 270}, Case{420, 510}}) {
        SCOPED_TRACE(c.extraDelay);
        SpawnState state;
        // Counts the calls that answer false, so the first due call is frame + 1: with no extra
        // delay 89 calls say no and the 90th says yes.
        int frame = 0;
        while (!SpawnSchedule::countFrame(state, c.extraDelay)) ++frame;
        EXPECT_EQ(frame + 1, c.firstDueFrame);
        EXPECT_TRUE(SpawnSchedule::countFrame(state, c.extraDelay)) << "stays due";
        // Done by hand here because countFrame does not reset the count itself; due() does so when
        // it gives a wave.
        state.framesSinceWave = 0;
        EXPECT_FALSE(SpawnSchedule::countFrame(state, c.extraDelay));
    }
}

TEST_F(SpawnScheduleTest, SinglePlayWavesNeedScoreElevenAndThreeUnitsSinceTheLast) {
    struct Case {
        int score;
        int scoreAtLastWave;
        bool wave;
    };
    // The cases sit on both sides of each limit: 12 after 10 is two units and gives nothing, 13
    // after 10 is three and gives a wave.
    const Case cases[] = {{0, 0, false},   {10, 0, false}, {11, 0, true},    {12, 10, false},  {13, 10, true},
                          {40, 38, false}, {41, 38, true}, {500, 497, true}, {500, 498, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score << " last wave " << c.scoreAtLastWave);
        SpawnState state;
        // Past the 90-frame interval and different from zero, so a reset shows. A refused wave
        // must leave it at 95, which keeps spawning due until the score allows a wave.
        state.framesSinceWave = 95;
        state.scoreAtLastWave = c.scoreAtLastWave;
        const SpawnDecision decision = SpawnSchedule::due(state, {.score = c.score});
        EXPECT_EQ(decision.wave, c.wave);
        EXPECT_EQ(decision.hazards.empty(), !c.wave);
        EXPECT_EQ(state.scoreAtLastWave, c.wave ? c.score : c.scoreAtLastWave);
        EXPECT_EQ(state.framesSinceWave, c.wave ? 0 : 95);
    }
}

TEST_F(SpawnScheduleTest, RaceWavesComeFromScoreElevenAndStopFiveUnitsBeforeTheFinish) {
    struct Case {
        int score;
        int distance;
        bool wave;
    };
    // The last wave score is the distance less six: 94 of 100 passes and 95 does not. With a
    // distance of 16, score 11 meets the lower limit but is already five units from the finish.
    const Case cases[] = {{10, 100, false}, {11, 100, true},   {12, 100, true}, {94, 100, true},
                          {95, 100, false}, {120, 100, false}, {11, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score << " of " << c.distance);
        SpawnState state;
        state.scoreAtLastWave = c.score;  // the three-unit rule is single play's
        const SpawnDecision decision =
            SpawnSchedule::due(state, {.score = c.score, .race = true, .raceDistance = c.distance});
        EXPECT_EQ(decision.wave, c.wave);
        EXPECT_EQ(decision.hazards.empty(), !c.wave);
    }
}

TEST_F(SpawnScheduleTest, WaveSizesAreUniformUpToTheBoundWhichGrowsByOneAtMostToSix) {
    // Indexed by wave size directly, so entry 0 stays unused.
    std::vector<int> seen(7, 0);  // sizes 0 to 6
    for (int s = 0; s < kSeeds; ++s) {
        seed(s);
        SpawnState state;
        for (int score = 11; score < 900; score += 3) {
            // Has to be read before singleWave overwrites it, because the bound follows from the
            // previous wave's size. After a wave of 3, score 350 is above 300 and allows 4; after
            // a wave of 1, even score 899 allows no more than 2.
            const int before = state.waveSize;
            const int bound = score > 100 * before && before < 6 ? before + 1 : before;
            const std::vector<HazardType> wave = SpawnSchedule::singleWave(state, score);
            ASSERT_GE(state.waveSize, 1);
            ASSERT_LE(state.waveSize, bound) << "score " << score;
            ASSERT_LE(bound, before + 1);
            ASSERT_EQ(static_cast<int>(wave.size()), state.waveSize);
            // Counts sizes only where the bound is at its full 6, since smaller bounds would tilt
            // the tally towards small waves.
            if (bound == 6) ++seen[state.waveSize];
        }
    }
    // Every size is drawn at the full bound, none starved.
    const int total = std::accumulate(seen.begin(), seen.end(), 0);
    // A fair share is a sixth of the draws, so a twelfth asks for at least half of that and leaves
    // room for chance.
    for (int size = 1; size <= 6; ++size) EXPECT_GT(seen[size], total / 12) << "size " << size;
}

TEST_F(SpawnScheduleTest, AtTheStartOfACounterCycleAWaveNeverRepeatsThePreviousSizeAboveOne) {
    std::set<int> sizes;
    for (int s = 0; s < kSeeds; ++s) {
        seed(s);
        SpawnState state;
        state.waveCounter = 0;  // becomes 1, and every draw divides by 1
        state.waveSize = 3;
        state.previousWaveSize = 3;
        // Score 350 is above 100 times the size of 3, so sizes 1 to 4 are open; with the previous
        // size 3 barred, 1, 2 and 4 remain.
        SpawnSchedule::singleWave(state, 350);  // the bound grows to 4
        ASSERT_NE(state.waveSize, 3);
        sizes.insert(state.waveSize);
        EXPECT_EQ(state.previousWaveSize, state.waveSize);
    }
    EXPECT_EQ(sizes, (std::set<int>{1, 2, 4}));
}

TEST_F(SpawnScheduleTest, TheWaveCounterReturnsToZeroOnAMultipleOfThreeUnlessTheDrawDividesByIt) {
    struct Case {
        int counterBefore;
        std::set<int> after;
    };
    // The draw e is 1..4: counter 3 stays only for e = 3, 4 never resets (not a multiple of three),
    // 6 always does (no e divides by 6).
    const Case cases[] = {{0, {1}}, {1, {2}}, {2, {0, 3}}, {3, {4}}, {4, {5}}, {5, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counterBefore);
        std::set<int> after;
        for (int s = 0; s < kSeeds; ++s) {
            seed(s);
            SpawnState state;
            state.waveCounter = c.counterBefore;
            // Called directly, so the counter takes one step per call. Starting from 2 it becomes
            // 3, then stays there if the draw is 3 and returns to 0 for the other draws.
            SpawnSchedule::singleWave(state, 50);
            after.insert(state.waveCounter);
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(SpawnScheduleTest, TheTypeRangeGrowsWithTheScore) {
    struct Case {
        int score;
        int range;
        int highestType;
    };
    // Scores come in pairs around each step, such as 70 and 71. The highest type is the range
    // divided by ten without its remainder: 19 gives 1 and 59 gives 5.
    const Case cases[] = {{11, 19, 1},  {70, 19, 1},  {71, 29, 2},  {250, 29, 2}, {251, 39, 3},
                          {370, 39, 3}, {371, 49, 4}, {510, 49, 4}, {511, 59, 5}, {5000, 59, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(SpawnSchedule::typeRange(c.score), c.range);
        std::set<int> types;
        for (int s = 0; s < kSeeds; ++s) {
            seed(s);
            SpawnState state;
            for (HazardType t : SpawnSchedule::singleWave(state, c.score)) types.insert(static_cast<int>(t));
        }
        // Type 1 stays possible at every score; a higher score adds types without taking the low
        // ones away.
        EXPECT_EQ(*types.begin(), 1);
        EXPECT_EQ(*types.rbegin(), c.highestType);
        // With the lowest at 1 and the highest at n, having n distinct values means that there is
        // no gap between them.
        EXPECT_EQ(static_cast<int>(types.size()), c.highestType) << "every type up to the highest";
    }
}

TEST_F(SpawnScheduleTest, RaceWavesHoldOneToFourAndNeverDrawTheSameTypeTwiceInARow) {
    std::set<std::size_t> counts;
    std::set<int> types;
    for (int s = 0; s < kSeeds; ++s) {
        seed(s);
        SpawnState state;
        // Zero is none of the types 1 to 6, so the first draw has nothing to clash with. The value
        // then carries over from wave to wave, since the rule also holds across their border.
        int last = 0;
        for (int wave = 0; wave < 10; ++wave) {
            for (HazardType t : SpawnSchedule::raceWave(state)) {
                const int type = static_cast<int>(t);
                ASSERT_NE(type, last);
                last = type;
                types.insert(type);
            }
            // The state has to remember the final type of a wave, as that is what the next wave's
            // first draw must avoid.
            EXPECT_EQ(state.lastRaceHazard, last);
        }
        // Starts over with a new state, so the size check looks at the first wave of each seed.
        seed(s);
        SpawnState fresh;
        const std::size_t size = SpawnSchedule::raceWave(fresh).size();
        ASSERT_GE(size, 1u);
        ASSERT_LE(size, 4u);
        counts.insert(size);
    }
    // Races draw type 6 as well, which the single-play scores tested above do not reach.
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 6}));
    // Sizes 1 to 3 must each turn up. Size 4 is within the bound checked above but is not required
    // to appear.
    EXPECT_TRUE(counts.count(1) && counts.count(2) && counts.count(3));
}

TEST_F(SpawnScheduleTest, TableLimitsPerKind) {
    struct Case {
        HazardType type;
        int lastEntriesWithRoom;
        int entries;
    };
    // Room plus added entries gives the fullest table a kind can leave: 5 + 1 for bombs and
    // rockets, 4 + 1 for boomerangs, 3 + 1 for wind and 3 + 3 for asteroids.
    const Case cases[] = {{HazardType::Bomb, 5, 1},
                          {HazardType::Rocket, 5, 1},
                          {HazardType::Boomerang, 4, 1},
                          {HazardType::Wind, 3, 1},
                          {HazardType::Asteroids, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        for (int entries = 0; entries <= 8; ++entries) {
            EXPECT_EQ(SpawnSchedule::hasRoom(c.type, entries), entries <= c.lastEntriesWithRoom) << entries;
        }
        EXPECT_EQ(SpawnSchedule::entriesAdded(c.type), c.entries);
        // Filling the table with this kind alone never passes six entries.
        int table = 0;
        while (SpawnSchedule::hasRoom(c.type, table)) table += SpawnSchedule::entriesAdded(c.type);
        // Asteroids go from 0 to 3 to 6 and then find no room, while wind stops at 4.
        EXPECT_LE(table, 6);
    }
    // Nothing is refused even by an empty table. As it adds no entries, a filling loop like the
    // one above would not end if it had room.
    EXPECT_FALSE(SpawnSchedule::hasRoom(HazardType::Nothing, 0));
    EXPECT_EQ(SpawnSchedule::entriesAdded(HazardType::Nothing), 0);
}

// A run's pack slots: due() called at every score from 0 to `last`, "ShieldTiming" kept as the
// camera layer keeps it.
struct PackRun {
    std::vector<std::pair<int, int>> packs;  // (score, kind)
    std::vector<int> thresholds;             // shield threshold drawn at each slot while planned
};

// Plays one single-play run score by score, feeding each returned shield timing into the following
// calls. It does not call replacePack, so a shield pack is never reported as left untaken.
PackRun runPacks(int last, int generateLife, int nextUnlockDistance = 300) {
    SpawnState state;
    PackRun run;
    int shieldTiming = 70;
    for (int score = 0; score <= last; ++score) {
        // Read before the call, because due() clears the flag in the same step that gives the
        // shield, and that slot's threshold still has to be recorded.
        const bool planned = state.shieldMayBePlanned;
        const SpawnDecision d = SpawnSchedule::due(state, {.score = score,
                                                           .generateLife = generateLife,
                                                           .shieldTiming = shieldTiming,
                                                           .nextUnlockDistance = nextUnlockDistance});
        // Set only when a shield was given; otherwise the earlier timing stays in force.
        if (d.shieldTiming) shieldTiming = *d.shieldTiming;
        if (d.pack) {
            run.packs.emplace_back(score, *d.pack);
            if (planned) run.thresholds.push_back(state.shieldThreshold);
        }
    }
    return run;
}

TEST_F(SpawnScheduleTest, PacksComeEveryFortyUnitsAndTheFirstShieldAtTheFirstSlotPastItsThreshold) {
    std::set<int> thresholds;
    for (int s = 0; s < kSeeds; ++s) {
        seed(s);
        // Slots open when the score passes 40 and then 80, so a run to 99 has two, at 41 and 81. A
        // generateLife of 1 does not divide by three and keeps life packs out.
        const PackRun run = runPacks(99, 1);
        ASSERT_EQ(run.packs.size(), 2u);
        EXPECT_EQ(run.packs[0], (std::pair{41, PackKind::kHealth})) << "41 is below every threshold";
        // The threshold is at most 80, the starting timing of 70 plus a spread of 10, so 81 is
        // past it whatever the draw.
        EXPECT_EQ(run.packs[1], (std::pair{81, PackKind::kShield}));
        for (int t : run.thresholds) {
            ASSERT_GE(t, 70);
            ASSERT_LE(t, 80);
            thresholds.insert(t);
        }
    }
    EXPECT_EQ(thresholds.size(), 11u) << "every value of [70, 80]";

    // Once planned, the shield waits for "ShieldTiming" (here the next unlock distance) again:
    // every slot up to it stays a health pack.
    seed(5);
    // The run goes to 259, so the slots at 201 and 241 lie past the new timing of 200. They are
    // health packs too, because the first shield cleared shieldMayBePlanned and nothing here sets
    // it again.
    const PackRun run = runPacks(99 + 40 * 4, 1, 200);
    for (const auto& [score, kind] : run.packs) {
        if (score == 81) continue;
        EXPECT_EQ(kind, PackKind::kHealth) << score;
    }
}

TEST_F(SpawnScheduleTest, AtMostOneLifePackPerRunOnlyWhenGenerateLifeDividesByThreeAndPastTheRoll) {
    struct Case {
        int generateLife;
        bool lifePack;
    };
    // Zero counts as divisible by three, so it allows a life pack just as 3 does.
    for (const Case c : {Case{3, true}, Case{2, false}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.generateLife);
        for (int s = 0; s < 50; ++s) {
            seed(s);
            SpawnState state;
            int lifePacks = 0;
            for (int score = 0; score <= 2000; ++score) {
                // A shield timing of 100000 is out of reach for scores up to 2000, so no shield
                // competes for the slots.
                const SpawnDecision d = SpawnSchedule::due(
                    state, {.score = score, .generateLife = c.generateLife, .shieldTiming = 100000});
                if (d.pack == PackKind::kLife) {
                    ++lifePacks;
                    // The pack waits for the first slot whose score is above the roll kept in the
                    // state, and that slot lies beyond 100 as well.
                    EXPECT_GT(score, state.lifeRoll);
                    EXPECT_GT(score, 100);
                }
            }
            EXPECT_EQ(lifePacks, c.lifePack ? 1 : 0);
            // The pending flag is what limits a run to one life pack: giving it clears the flag,
            // and a run that does not qualify keeps it set.
            EXPECT_EQ(state.lifePackPending, !c.lifePack);
        }
    }
}

TEST_F(SpawnScheduleTest, ALifePackIsNeverTurnedIntoAShield) {
    SpawnState state;
    state.packCounter = 7;  // the slot after score 280: every life roll is below
    state.shieldMayBePlanned = true;
    // Both packs qualify here, since 290 is past the slot at 280, the life roll and any shield
    // threshold up to 80. The life pack wins, and the shield plan stays untouched for a later
    // slot.
    const SpawnDecision d = SpawnSchedule::due(state, {.score = 290, .generateLife = 3, .shieldTiming = 70});
    EXPECT_EQ(d.pack, PackKind::kLife);
    EXPECT_FALSE(d.shieldTiming);
    EXPECT_TRUE(state.shieldMayBePlanned);
}

TEST_F(SpawnScheduleTest, AShieldPackSetsTheNextTimingToTheUnlockDistance) {
    SpawnState state;
    state.packCounter = 2;
    // Score 81 opens the second slot and is past the highest threshold of 80, while a generateLife
    // of 1 rules out the life pack. The new timing comes back in the decision, and the caller has
    // to store it.
    const SpawnDecision d = SpawnSchedule::due(
        state, {.score = 81, .generateLife = 1, .shieldTiming = 70, .nextUnlockDistance = 450});
    EXPECT_EQ(d.pack, PackKind::kShield);
    EXPECT_EQ(d.shieldTiming, 450);
    EXPECT_FALSE(state.shieldMayBePlanned);
}

TEST_F(SpawnScheduleTest, AnUntakenShieldPackReplacedPlansTheShieldAgainFromScorePlusSixty) {
    SpawnState state;
    state.shieldMayBePlanned = false;
    // With false, the replaced pack is not an untaken shield: no timing is returned, and neither
    // the plan nor the spread changes.
    EXPECT_FALSE(SpawnSchedule::replacePack(state, false, 121));
    EXPECT_FALSE(state.shieldMayBePlanned);
    EXPECT_EQ(state.shieldSpread, 10);

    // The new timing is 121 + 60 = 181. The spread grows from 10 to 30, which widens the range for
    // the next threshold.
    EXPECT_EQ(SpawnSchedule::replacePack(state, true, 121), 181);
    EXPECT_TRUE(state.shieldMayBePlanned);
    EXPECT_EQ(state.shieldSpread, 30);
}

TEST_F(SpawnScheduleTest, RacePacksAreHealthPacksAndStopNineUnitsBeforeTheFinish) {
    struct Case {
        int score;
        int packCounter;
        std::optional<int> pack;
    };
    // With a distance of 100 the last score for a pack is 90. Score 40 gives none because a slot
    // opens above 40 times the counter, not at it.
    const Case cases[] = {{40, 1, std::nullopt},
                          {41, 1, PackKind::kHealth},
                          {90, 2, PackKind::kHealth},
                          {91, 2, std::nullopt},
                          {150, 3, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        SpawnState state;
        state.packCounter = c.packCounter;
        // A shield timing of 0 would let single play offer a shield at 41, so getting health there
        // shows that races leave the shield plan aside.
        const SpawnDecision d = SpawnSchedule::due(
            state,
            {.score = c.score, .race = true, .raceDistance = 100, .generateLife = 3, .shieldTiming = 0});
        EXPECT_EQ(d.pack, c.pack);
        // At 91 the counter goes from 2 to 3 although no pack comes, so the lost slot is not made
        // up later.
        EXPECT_EQ(state.packCounter, c.score > 40 * c.packCounter ? c.packCounter + 1 : c.packCounter)
            << "a slot near the finish is used up all the same";
    }
}

// The two views differ only in the ball's height, 100 against 500 in a view 640 high, which puts
// it below or above the middle. The placing rules choose their vertical range by that.
const PlacementView kLow{
    .ball = {400, 100}, .ballSize = {40, 40}, .objectSize = {60, 50}, .visible = {960, 640}};
const PlacementView kHigh{
    .ball = {400, 500}, .ballSize = {40, 40}, .objectSize = {60, 50}, .visible = {960, 640}};

TEST_F(SpawnScheduleTest, BombsRocketsAndPacksAppearAheadOfTheBallInTheirRanges) {
    struct Case {
        const char* what;
        engine::Vec2 (*place)(SpawnState&, const PlacementView&);
        const PlacementView& view;
        float xFrom, xTo, yFrom, yTo;
    };
    // Bombs and packs lie from 0.77 to 1 view width ahead of the ball, drawn in at both ends by
    // 30, half the object's width; a rocket's x is fixed. Heights are shares of 640 from the ball:
    // a high bomb spans 500 - 64 to 500 + 192.
    const Case cases[] = {
        {"bomb low", &SpawnSchedule::placeBomb, kLow, 400 + 0.77f * 960 + 30, 400 + 960 - 30, 100, 164},
        {"bomb high", &SpawnSchedule::placeBomb, kHigh, 400 + 0.77f * 960 + 30, 400 + 960 - 30, 436, 692},
        {"rocket low", &SpawnSchedule::placeRocket, kLow, 400 + 0.77f * 960, 400 + 0.77f * 960, 100, 164},
        {"rocket high", &SpawnSchedule::placeRocket, kHigh, 400 + 0.77f * 960, 400 + 0.77f * 960, 532, 724},
        {"pack low", &SpawnSchedule::placePack, kLow, 400 + 0.77f * 960 + 30, 400 + 960 - 30, 100, 420},
        {"pack high", &SpawnSchedule::placePack, kHigh, 400 + 0.77f * 960 + 30, 400 + 960 - 30, 436, 756},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int s = 0; s < 100; ++s) {
            seed(s);
            SpawnState state;
            state.lastSpawnX = -10000;  // far from any earlier spawn: no spacing moves
            state.lastSpawnY = -10000;
            const engine::Vec2 p = c.place(state, c.view);
            EXPECT_GE(p.x, c.xFrom - 0.01f);
            EXPECT_LE(p.x, c.xTo + 0.01f);
            EXPECT_GE(p.y, c.yFrom - 0.01f);
            EXPECT_LE(p.y, c.yTo + 0.01f);
            // The state keeps the height as a whole number but x as placed, so the height is cut
            // before comparing.
            EXPECT_EQ(state.lastSpawnY, static_cast<int>(p.y));
            EXPECT_EQ(state.lastSpawnX, p.x);
        }
    }
}

TEST_F(SpawnScheduleTest, ASpawnCloseToTheLastOneIsMovedAway) {
    // The rocket's x is fixed (ball x + 0.77w = 1139.2) and, with the ball low, its y lies in
    // [100, 164]: the last spawn decides which moves apply.
    struct Case {
        const char* what;
        float lastX;
        int lastY;
        float dx;       // expected shift of x
        bool yMovedUp;  // y moved by +0.2h
    };
    // Sideways the limit is 2.5 times the ball's width of 40, so 100.5 apart is left alone. A last
    // height of 130 is at most 34 from anything in [100, 164], so that case holds for any draw.
    // The shifts are 192 across and 128 up.
    const Case cases[] = {{"far", 0, -1000, 0, false},
                          {"same x", 1139.2f, -1000, 0.2f * 960, false},
                          {"x just beyond 2.5 ball widths", 1139.2f + 100.5f, -1000, 0, false},
                          {"same height", 0, 130, 0, true},
                          {"both", 1139.2f, 130, 0.2f * 960, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seed(11);
        SpawnState free;
        free.lastSpawnY = -1000;
        const engine::Vec2 unmoved = SpawnSchedule::placeRocket(free, kLow);
        // The same seed again gives the rocket the same drawn height, so the two results differ by
        // the spacing move alone.
        seed(11);
        SpawnState state;
        state.lastSpawnX = c.lastX;
        state.lastSpawnY = c.lastY;
        const engine::Vec2 p = SpawnSchedule::placeRocket(state, kLow);
        EXPECT_FLOAT_EQ(p.x, unmoved.x + c.dx);
        EXPECT_FLOAT_EQ(p.y, unmoved.y + (c.yMovedUp ? 0.2f * 640 : 0));
    }

    // A pack high above the ball at the same height is moved 0.4h down instead.
    int moved = 0;
    for (int s = 0; s < 40; ++s) {
        seed(s);
        SpawnState free;
        free.lastSpawnY = -1000;
        const engine::Vec2 unmoved = SpawnSchedule::placePack(free, kHigh);
        // Only packs more than 0.3 of the view height above the ball, over 692 here, are moved
        // down, so other draws are skipped.
        if (unmoved.y <= 500 + 0.3f * 640) continue;
        seed(s);
        SpawnState state;
        state.lastSpawnY = static_cast<int>(unmoved.y);
        EXPECT_FLOAT_EQ(SpawnSchedule::placePack(state, kHigh).y, unmoved.y - 0.4f * 640);
        ++moved;
    }
    // Makes sure that the loop did not skip every seed and pass without checking anything.
    EXPECT_GT(moved, 0);
    // Packs move 0.25w sideways.
    seed(4);
    SpawnState pack;
    pack.lastSpawnY = -1000;
    const engine::Vec2 first = SpawnSchedule::placePack(pack, kLow);
    seed(4);
    // The first placement stored its own height in the state, so it is set far away again;
    // otherwise the vertical move would apply too.
    pack.lastSpawnY = -1000;
    pack.lastSpawnX = first.x;
    EXPECT_FLOAT_EQ(SpawnSchedule::placePack(pack, kLow).x, first.x + 0.25f * 960);
}

TEST_F(SpawnScheduleTest, WindBoomerangAndAsteroidGroupsStartAtTheRightEdge) {
    // Wind starts a full object width of 60 past 0.77 of the view, at x 1199.2 and level with the
    // ball. These placements take no state, so they neither look at nor record the last spawn.
    EXPECT_EQ(SpawnSchedule::placeWind(kLow), (engine::Vec2{400 + 0.77f * 960 + 60, 100}));
    EXPECT_EQ(SpawnSchedule::placeBoomerang(kLow), (engine::Vec2{400 + 0.85f * 960 + 30, 100}));
    // With the ball high, the boomerang's height is drawn from 0.1 to 0.2 of the view height above
    // it, 564 to 628, hence the seeds; with the ball low it is simply the ball's height.
    for (int s = 0; s < 50; ++s) {
        seed(s);
        const engine::Vec2 p = SpawnSchedule::placeBoomerang(kHigh);
        EXPECT_FLOAT_EQ(p.x, 400 + 0.85f * 960 + 30);
        EXPECT_GE(p.y, 500 + 64 - 0.01f);
        EXPECT_LE(p.y, 500 + 128 + 0.01f);
    }
    struct Case {
        const PlacementView& view;
        float firstY;
    };
    // The first asteroid stands half its height above a line: the view's top for the low ball,
    // giving 665, or half a view above the high ball, giving 845. Each following one is a full
    // width to the left and half a height lower, so the low group has heights 665, 640 and 615.
    for (const Case c : {Case{kLow, 640 + 25}, Case{kHigh, 500 + 320 + 25}}) {
        const auto group = SpawnSchedule::placeAsteroids(c.view);
        const float x0 = 400 + 0.77f * 960 + 30;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(group[i].x, x0 - 60.0f * static_cast<float>(i)) << i;
            EXPECT_FLOAT_EQ(group[i].y, c.firstY - 25.0f * static_cast<float>(i)) << i;
        }
    }
    EXPECT_EQ(SpawnSchedule::asteroidPrefixes(),
              (std::array<std::string, 3>{"asteroid_1_", "asteroid_2_", "asteroid_1_"}));
}

TEST_F(SpawnScheduleTest, TheSameSeedGivesTheSameRun) {
    // Seeds inside the lambda, so each run starts from the same point whatever was drawn before
    // it.
    auto run = [this](std::uint64_t value) {
        seed(value);
        SpawnState state;
        std::vector<int> trace;
        for (int score = 0; score < 800; score += 1) {
            const SpawnDecision d = SpawnSchedule::due(state, {.score = score, .generateLife = 3});
            for (HazardType t : d.hazards) trace.push_back(static_cast<int>(t));
            // The offset of 100 keeps pack kinds apart from hazard types in the one list.
            if (d.pack) trace.push_back(100 + *d.pack);
            // Placing a bomb takes draws from the same source as the waves, so the trace also
            // covers how the two interleave.
            if (d.wave) trace.push_back(static_cast<int>(SpawnSchedule::placeBomb(state, kLow).x));
        }
        return trace;
    };
    EXPECT_EQ(run(42), run(42));
    // Without this, a schedule that ignored its seed would pass the check above.
    EXPECT_NE(run(42), run(43));
}

}  // namespace

#pragma once
// The spawn schedule: when hazards and packs appear during a run, which ones, and where.
//
// Everything is counted in frames and score units. After every wave the camera layer waits a
// fixed interval (plus the game layer's extra delay after a level change or a race respawn); from
// then on it asks every frame whether a wave is due. In single play a wave needs a score of 11 and
// three score units since the last wave, its size grows with the score (one more every hundred
// units, six at most) and so does the range of kinds it draws from. In a race every due frame
// brings a wave of one to four hazards, never the same kind twice in a row, and none close to
// the finish. Packs come one at a time, every 40 score units; a run gets at most one life pack,
// and a shield pack is planned from the stored "ShieldTiming" distance with a random spread.
//
// Each rule is a pure function of a SpawnState and plain values; randomness comes only from
// CMUtility::randomIntBetween and randomFloatBetween (the engine's seedable source), so a run is
// reproducible from its seed. The camera layer keeps one SpawnState per run and does the building.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/types.hpp"
#include "gameplay/CMUserData.h"

/// What a wave draws; the numbers are the draw's values (6 is a race's empty draw).
enum class HazardType { Bomb = 1, Rocket = 2, Wind = 3, Boomerang = 4, Asteroids = 5, Nothing = 6 };

/// Pack kinds, as carried by the pack's user data.
namespace PackKind {
inline constexpr int kHealth = BodyKind::kHealthPack;
inline constexpr int kLife = BodyKind::kLifePack;
inline constexpr int kShield = BodyKind::kShieldPack;
}  // namespace PackKind

/// The camera layer's spawning state for one run (values when the layer enters the stage).
struct SpawnState {
    int lastSpawnY = 0;    ///< y of the last bomb, rocket or pack, whole points
    float lastSpawnX = 0;  ///< x of the last bomb, rocket or pack
    int previousWaveSize = 0;
    int waveCounter = 0;
    int waveSize = 1;         ///< also the upper bound of the next wave
    int lastRaceHazard = 0;   ///< type number (1 to 6) of the last race hazard drawn
    int packCounter = 1;      ///< a pack is due when score > 40 × packCounter
    int hazardInterval = 90;  ///< frames between waves, before the extra delay
    int framesSinceWave = 0;
    int scoreAtLastWave = 0;
    int lifeRoll = 0;         ///< last random value of the life-pack test
    int shieldThreshold = 0;  ///< last random shield threshold
    bool lifePackPending = true;
    bool shieldMayBePlanned = true;
    int shieldSpread = 10;  ///< width of the random shield threshold range

    friend bool operator==(const SpawnState&, const SpawnState&) = default;
};

/// What the run looks like on a frame that may spawn.
struct SpawnView {
    int score = 0;
    bool race = false;
    int raceDistance = 0;   ///< race length in score units
    int generateLife = 3;   ///< the "GenerateLife" preference of this run
    int shieldTiming = 70;  ///< the "ShieldTiming" preference
    int nextUnlockDistance = 70;
};

/// What one call of the schedule decided.
struct SpawnDecision {
    bool wave = false;                ///< a wave was drawn (the game layer's extra delay returns to 0)
    std::vector<HazardType> hazards;  ///< in drawing order; Nothing entries add nothing
    std::optional<int> pack;          ///< kind of the pack to add
    std::optional<int> shieldTiming;  ///< the new "ShieldTiming" value, when it changes
};

/// The geometry a placement reads: the ball sprite and the new object's picture, in points.
struct PlacementView {
    engine::Vec2 ball;
    engine::Size ballSize;
    engine::Size objectSize;
    engine::Size visible;
};

class SpawnSchedule {
public:
    static constexpr int kFirstWaveScore = 11;
    static constexpr int kScoreBetweenWaves = 3;
    static constexpr int kMaxWaveSize = 6;
    static constexpr int kScorePerPack = 40;
    static constexpr int kRaceHazardMargin = 5;
    static constexpr int kRacePackMargin = 9;
    static constexpr int kMaxHazardEntries = 6;
    static constexpr int kPackBaseTag = 6000;
    static constexpr int kShieldReplanDistance = 60;
    static constexpr int kShieldReplanSpread = 30;

    /// One frame of the interval: counts it and says whether spawning is due (it stays due every
    /// frame until a wave resets the count).
    static bool countFrame(SpawnState& state, int extraSpawnDelay);

    /// Everything a due frame decides (the camera layer's addComponentToCameraLayer): a wave when
    /// waveDue, then the pack slot.
    static SpawnDecision due(SpawnState& state, const SpawnView& view);
    /// Single play: score ≥ 11 and three units since the last wave. A race: score ≥ 11 and more
    /// than five units from the finish.
    static bool waveDue(const SpawnState& state, const SpawnView& view);
    /// After a wave: the interval starts again (single play also remembers the wave's score).
    static void waveDone(SpawnState& state, const SpawnView& view);

    /// A single-play wave at `score` (addAntagonists).
    static std::vector<HazardType> singleWave(SpawnState& state, int score);
    /// The range a single-play wave draws its types from: types 1 to (r + 1) / 10.
    static int typeRange(int score);
    /// A race wave (addAntagonistsInMultiplayer).
    static std::vector<HazardType> raceWave(SpawnState& state);

    /// A pack slot is due: score > 40 × the pack counter.
    static bool packDue(const SpawnState& state, int score);
    /// The pack kind of a due pack slot, with its life and shield plan; nullopt when none is due.
    /// A shield pack moves "ShieldTiming" to the next unlock distance (written to *shieldTiming);
    /// the camera layer then arms the shield's ending stage again.
    static std::optional<int> packSlot(SpawnState& state, const SpawnView& view,
                                       std::optional<int>* shieldTiming);
    /// A new pack replaces one still on the field: when that was a shield pack (not taken), the
    /// shield is planned again from score + 60 with a spread of 30; returns the new "ShieldTiming".
    static std::optional<int> replacePack(SpawnState& state, bool shieldPackPresent, int score);
    /// The shield is planned again from score + 60 with a spread of 30, once a shield is over or its
    /// pack is replaced; returns the new "ShieldTiming".
    static int replanShield(SpawnState& state, int score);

    /// Table limits: may a hazard of this type be added while the hazard table holds `entries`? The
    /// table holds at most kMaxHazardEntries; a boomerang leaves one more entry free, a wind two.
    static bool hasRoom(HazardType type, int entries);
    /// The number of hazard-table entries one spawn of this type adds.
    static int entriesAdded(HazardType type);
    /// The hazard kind (the Antagonists value) a type makes.
    static int kindOf(HazardType type);

    // Placement, in world points (bottom-left origin).
    static engine::Vec2 placeBomb(SpawnState& state, const PlacementView& view);
    static engine::Vec2 placeRocket(SpawnState& state, const PlacementView& view);
    static engine::Vec2 placeBoomerang(const PlacementView& view);
    static engine::Vec2 placeWind(const PlacementView& view);
    /// The three asteroids of a group, first (rightmost, highest) to last.
    static std::array<engine::Vec2, 3> placeAsteroids(const PlacementView& view);
    /// The frame prefixes of a group's three asteroids.
    static std::array<std::string, 3> asteroidPrefixes();
    static engine::Vec2 placePack(SpawnState& state, const PlacementView& view);
    /// The picture of a pack kind, without ".png".
    static const char* packPicture(int kind);

private:
    /// Moves a new point off the last bomb, rocket or pack and remembers it.
    static engine::Vec2 spaceFromLast(SpawnState& state, engine::Vec2 p, const PlacementView& view,
                                      float xShift);
};

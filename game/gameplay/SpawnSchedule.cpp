/*
 * Decides from plain values when a wave or a pack appears, draws its contents and works out spawn
 * positions. The caller counts frames with countFrame and, once that returns true, calls due,
 * which draws a wave if one is allowed and then tries one pack slot. The placement functions are
 * separate calls, and those for bombs, rockets and packs share the last spawn position held in
 * SpawnState. Draws come from one random sequence, so adding, dropping or reordering a draw
 * changes what a given seed produces afterwards.
 */
#include "gameplay/SpawnSchedule.h"

#include "shell/CMUtility.h"

namespace {

int randomInt(int a, int b) {
    return CMUtility::randomIntBetween(a, b);
}
float randomFloat(float a, float b) {
    return CMUtility::randomFloatBetween(a, b);
}

// The vertical range of a bomb or rocket: a little above the ball when it is low, around it when
// it is high.
float hoverY(const PlacementView& v, float highFrom, float highTo) {
    // Below half the view height the two fractions are ignored and the range is fixed at 0 to 0.1
    // of the height above the ball.
    const float h = v.visible.height;
    const float by = v.ball.y;
    return by < 0.5f * h ? randomFloat(by, by + 0.1f * h) : randomFloat(by + highFrom * h, by + highTo * h);
}

}  // namespace

bool SpawnSchedule::countFrame(SpawnState& state, int extraSpawnDelay) {
    state.framesSinceWave += 1;
    // With an interval of 90 and no extra delay, the 90th call after a wave is the first to return
    // true.
    return state.framesSinceWave >= state.hazardInterval + extraSpawnDelay;
}

SpawnDecision SpawnSchedule::due(SpawnState& state, const SpawnView& view) {
    SpawnDecision decision;
    // The frame count restarts only when a wave is drawn, so a due frame that yields none leaves
    // the next frame due as well. The pack slot is tried either way.
    if (waveDue(state, view)) {
        decision.hazards = view.race ? raceWave(state) : singleWave(state, view.score);
        decision.wave = true;
        waveDone(state, view);
    }
    decision.pack = packSlot(state, view, &decision.shieldTiming);
    return decision;
}

bool SpawnSchedule::waveDue(const SpawnState& state, const SpawnView& view) {
    if (view.score < kFirstWaveScore) return false;
    // The margin is strict: in a race of 100 units the last score that still gets a wave is 94.
    if (view.race) return view.score < view.raceDistance - kRaceHazardMargin;
    return view.score - state.scoreAtLastWave >= kScoreBetweenWaves;
}

void SpawnSchedule::waveDone(SpawnState& state, const SpawnView& view) {
    state.framesSinceWave = 0;
    if (!view.race) state.scoreAtLastWave = view.score;
}

std::vector<HazardType> SpawnSchedule::singleWave(SpawnState& state, int score) {
    std::vector<HazardType> wave;
    if (score <= 9) return wave;
    // waveSize still holds the size drawn last time, so the new bound depends on that draw as well
    // as on the score. At score 250 a size of 3 stays 3, because 250 > 300 fails, while a size of
    // 1 becomes 2.
    if (score > 100 * state.waveSize && state.waveSize < kMaxWaveSize) state.waveSize += 1;
    const int range = typeRange(score);

    const int e = randomInt(1, 4);
    state.waveCounter += 1;
    // Integer division makes the sizes equally likely: a bound of 2 draws 100 to 299, which gives
    // 1 or 2.
    state.waveSize = randomInt(100, 100 * state.waveSize + 99) / 100;
    // The counter was raised just above, so the modulus is never by zero. At a count of 1 this
    // branch is always taken.
    if (e % state.waveCounter == 0) {
        // Avoid two waves of the same size in a row (a size of 1 may repeat).
        while (state.waveSize == state.previousWaveSize && state.waveSize > 1) {
            // The bound is the size just drawn, so a redraw can shrink the wave but not enlarge
            // it. The loop ends at 1 at the latest.
            state.waveSize = randomInt(100, 100 * state.waveSize) / 100;
        }
    } else if (state.waveCounter % 3 == 0) {
        state.waveCounter = 0;
    }
    state.previousWaveSize = state.waveSize;

    for (int i = 0; i < state.waveSize; ++i) {
        // A range of 19 draws 10 to 18, which is always a bomb; 29 draws 10 to 28, a bomb or a
        // rocket.
        wave.push_back(static_cast<HazardType>(randomInt(10, range - 1) / 10));
    }
    return wave;
}

int SpawnSchedule::typeRange(int score) {
    if (score > 510) return 59;
    if (score > 370) return 49;
    if (score > 250) return 39;
    if (score <= 70) return 19;
    return 29;
}

std::vector<HazardType> SpawnSchedule::raceWave(SpawnState& state) {
    std::vector<HazardType> wave;
    // A count of four comes from the value 400 alone, so it is far rarer than one, two or three.
    const int count = randomInt(100, 400) / 100;
    for (int i = 0; i < count; ++i) {
        int type = randomInt(10, 60) / 10;
        while (type == state.lastRaceHazard) type = randomInt(10, 60) / 10;
        // Kept in the state, so the no-repeat rule also holds between the last draw of one wave
        // and the first of the next. An empty draw counts as a type here.
        state.lastRaceHazard = type;
        wave.push_back(static_cast<HazardType>(type));
    }
    return wave;
}

std::optional<int> SpawnSchedule::packSlot(SpawnState& state, const SpawnView& view,
                                           std::optional<int>* shieldTiming) {
    const int score = view.score;
    if (!packDue(state, score)) return std::nullopt;
    // The slot is used up before the race margin is checked, so a slot that falls too close to the
    // finish is lost. Each call advances by one slot only: at score 130 with a counter of 1, three
    // calls in turn find a pack due.
    state.packCounter += 1;

    if (view.race) {
        if (score >= view.raceDistance - kRacePackMargin) return std::nullopt;
        return PackKind::kHealth;
    }

    int kind = PackKind::kHealth;
    // Rolled for every single-play slot, even after the life pack has gone. A pending life pack
    // needs a score above 100 at least, and above 280 the roll can no longer hold it back, leaving
    // only the generateLife test.
    state.lifeRoll = randomInt(100, 280);
    if (state.lifePackPending && score > state.lifeRoll && view.generateLife % 3 == 0) {
        kind = PackKind::kLife;
        state.lifePackPending = false;
    }
    if (state.shieldMayBePlanned) {
        // With a timing of 70 and a spread of 10 the threshold lies between 70 and 80. It is drawn
        // afresh at each slot while a shield is planned.
        state.shieldThreshold = randomInt(view.shieldTiming, view.shieldTiming + state.shieldSpread);
        // A life pack takes precedence; the shield then stays planned and is tested again at the
        // next slot.
        if (score >= state.shieldThreshold && kind != PackKind::kLife) {
            if (shieldTiming != nullptr) *shieldTiming = view.nextUnlockDistance;
            state.shieldMayBePlanned = false;
            kind = PackKind::kShield;
        }
    }
    return kind;
}

bool SpawnSchedule::packDue(const SpawnState& state, int score) {
    return score > kScorePerPack * state.packCounter;
}

std::optional<int> SpawnSchedule::replacePack(SpawnState& state, bool shieldPackPresent, int score) {
    if (!shieldPackPresent) return std::nullopt;
    // packSlot clears this flag when it hands out a shield, so without setting it again no further
    // shield would be considered.
    state.shieldMayBePlanned = true;
    return replanShield(state, score);
}

int SpawnSchedule::replanShield(SpawnState& state, int score) {
    // Only the spread is stored. The returned distance has to come back through
    // SpawnView::shieldTiming to take effect, and shieldMayBePlanned is left as it was.
    state.shieldSpread = kShieldReplanSpread;
    return score + kShieldReplanDistance;
}

namespace {

// Entries a hazard leaves free in the table beyond its own.
int headroomOf(HazardType type) {
    switch (type) {
        case HazardType::Boomerang:
            return 1;
        case HazardType::Wind:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

bool SpawnSchedule::hasRoom(HazardType type, int entries) {
    if (type == HazardType::Nothing) return false;
    // With a limit of 6, a bomb or rocket fits while the table holds up to 5 entries, a boomerang
    // up to 4, and a wind or an asteroid group up to 3.
    return entries + entriesAdded(type) + headroomOf(type) <= kMaxHazardEntries;
}

int SpawnSchedule::entriesAdded(HazardType type) {
    if (type == HazardType::Nothing) return 0;
    return type == HazardType::Asteroids ? 3 : 1;
}

int SpawnSchedule::kindOf(HazardType type) {
    switch (type) {
        case HazardType::Bomb:
            return BodyKind::kBomb;
        case HazardType::Rocket:
            return BodyKind::kRocket;
        case HazardType::Wind:
            return BodyKind::kWind;
        case HazardType::Boomerang:
            return BodyKind::kBoomerang;
        case HazardType::Asteroids:
            return BodyKind::kAsteroid;
        case HazardType::Nothing:
            // 0 is also the value of BodyKind::kHealthPack, so this result does not identify an
            // empty draw by itself; hasRoom turns such a draw away.
            return 0;
    }
    return 0;
}

engine::Vec2 SpawnSchedule::spaceFromLast(SpawnState& state, engine::Vec2 p, const PlacementView& v,
                                          float xShift) {
    const float h = v.visible.height;
    const float lastY = static_cast<float>(state.lastSpawnY);
    // The two axes are tested separately, so a point at a similar height is moved even when it is
    // far away in x. With a view 320 high, ball height 20, ball y 100 and last y 100, a point at
    // 120 lies between 60 and 140 and moves up 64 to 184. The moved point is not tested again.
    if (lastY - 2 * v.ballSize.height < p.y && p.y < lastY + 2 * v.ballSize.height) {
        p.y += p.y > v.ball.y + 0.3f * h ? -0.4f * h : 0.2f * h;
    }
    if (state.lastSpawnX - 2.5f * v.ballSize.width < p.x &&
        p.x < state.lastSpawnX + 2.5f * v.ballSize.width) {
        p.x += xShift * v.visible.width;
    }
    state.lastSpawnY = static_cast<int>(p.y);
    state.lastSpawnX = p.x;
    return p;
}

engine::Vec2 SpawnSchedule::placeBomb(SpawnState& state, const PlacementView& v) {
    const float w = v.visible.width;
    const int a = randomInt(77, 80);
    // The object's whole width stays between the drawn 77 to 80 percent of a view width ahead of
    // the ball and one full width. The bounds stay in order as long as the object is no wider than
    // a fifth of the view.
    const float x = randomFloat(v.ball.x + static_cast<float>(a) / 100.0f * w + v.objectSize.width / 2,
                                v.ball.x + w - v.objectSize.width / 2);
    const float y = hoverY(v, -0.1f, 0.3f);
    return spaceFromLast(state, {x, y}, v, 0.2f);
}

engine::Vec2 SpawnSchedule::placeRocket(SpawnState& state, const PlacementView& v) {
    const float x = v.ball.x + 0.77f * v.visible.width;
    const float y = hoverY(v, 0.05f, 0.35f);
    return spaceFromLast(state, {x, y}, v, 0.2f);
}

engine::Vec2 SpawnSchedule::placeBoomerang(const PlacementView& v) {
    const float h = v.visible.height;
    // The spawn state is not touched here, so later bombs, rockets and packs are not spaced away
    // from a boomerang. The same goes for wind and asteroids.
    const float x = v.ball.x + 0.85f * v.visible.width + v.objectSize.width / 2;
    const float y = v.ball.y >= 0.5f * h ? randomFloat(v.ball.y + 0.1f * h, v.ball.y + 0.2f * h) : v.ball.y;
    return {x, y};
}

engine::Vec2 SpawnSchedule::placeWind(const PlacementView& v) {
    return {v.ball.x + 0.77f * v.visible.width + v.objectSize.width, v.ball.y};
}

std::array<engine::Vec2, 3> SpawnSchedule::placeAsteroids(const PlacementView& v) {
    const float h = v.visible.height;
    const float ow = v.objectSize.width;
    const float oh = v.objectSize.height;
    // The two height formulas meet at h + oh / 2 when the ball is at half height, so the start
    // does not jump as the ball crosses it.
    const engine::Vec2 first{v.ball.x + 0.77f * v.visible.width + ow / 2,
                             v.ball.y > 0.5f * h ? v.ball.y + 0.5f * h + oh / 2 : h + oh / 2};
    return {first, first - engine::Vec2{ow, oh / 2}, first - engine::Vec2{2 * ow, oh}};
}

std::array<std::string, 3> SpawnSchedule::asteroidPrefixes() {
    return {"asteroid_1_", "asteroid_2_", "asteroid_1_"};
}

engine::Vec2 SpawnSchedule::placePack(SpawnState& state, const PlacementView& v) {
    const float w = v.visible.width;
    const float h = v.visible.height;
    const float ow = v.objectSize.width;
    const float by = v.ball.y;
    const float x = randomFloat(v.ball.x + 0.77f * w + ow / 2, v.ball.x + w - ow / 2);
    const float y =
        by < 0.5f * h ? randomFloat(by, by + 0.5f * h) : randomFloat(by - 0.1f * h, by + 0.4f * h);
    return spaceFromLast(state, {x, y}, v, 0.25f);
}

const char* SpawnSchedule::packPicture(int kind) {
    switch (kind) {
        case PackKind::kLife:
            return "life";
        case PackKind::kShield:
            return "shieldIcon0";
        default:
            return "healthPackYellow";
    }
}

// Spawning: hazard waves by score, packs by distance, and where each new object is placed. The
// decisions are SpawnSchedule's rules on the layer's SpawnState; this file reads the run, applies
// them and builds what they ask for.

#include <box2d/b2_body.h>

#include <optional>
#include <string>

#include "engine/core/journal.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/services/preferences.hpp"
#include "gameplay/CMAntagonistAsteroids.h"
#include "gameplay/CMAntagonistBombs.h"
#include "gameplay/CMAntagonistBoomerang.h"
#include "gameplay/CMAntagonistRockets.h"
#include "gameplay/CMAntagonistWind.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMHealthPack.h"
#include "gameplay/SpawnSchedule.h"
#include "gameplay/TableKeys.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

namespace {

// Every pack is placed by the size of this one picture, whichever kind it turns out to be.
constexpr const char* kPackMeasuredFrame = "healthPackYellow.png";
constexpr int kBoomerangStartFlag = 1;

// Collects what the spawn rules need to know about the run. When no pack is due, the life and
// shield fields keep their defaults, so only packSlot's due case may rely on them.
SpawnView viewOf(const CMCameraLayer& camera) {
    const CMGameLayer* game = camera.getGameLayer();
    SpawnView view{.score = game->runState().score,
                   .race = CMUtility::gameType == 1,
                   .raceDistance = camera.raceDistance,
                   .nextUnlockDistance = game->runState().nextUnlockDistance};
    // The two preferences matter only to a pack slot that is due; reading the store every frame
    // the interval has passed would cost more than the world step.
    if (SpawnSchedule::packDue(camera.spawn, view.score)) {
        const auto& prefs = engine::Services::current().get<engine::Preferences>();
        view.generateLife = prefs.getInt(PrefKey::kGenerateLife, PrefDefault::kGenerateLife);
        view.shieldTiming = CMUtility::getShieldPower();
    }
    return view;
}

/// The ball sprite and the picture `frame` (its untrimmed size; zero when there is no such frame).
PlacementView placementOf(const CMCameraLayer& camera, const char* frame) {
    PlacementView view;
    view.visible = CMUtility::getVisibleSize();
    const CMGameLayer* game = camera.getGameLayer();
    // With no ball or no sprite, the position and size stay at their defaults and placement is
    // measured from those.
    if (game->ball() != nullptr && game->ball()->getSprite() != nullptr) {
        const CMUserData* ball = game->ball()->getSprite();
        view.ball = ball->getPosition();
        view.ballSize = ball->getContentSize();
    }
    if (frame != nullptr) {
        if (const engine::SpriteFrame* picture =
                engine::SpriteFrameCache::current().getSpriteFrameByName(frame)) {
            view.objectSize = picture->getOriginalSize();
        }
    }
    return view;
}

// Counts hazards of all kinds together, including those marked but not yet removed by the walk
// over the bodies.
int hazardEntries(const CMCameraLayer& camera) {
    return static_cast<int>(camera.getGameLayer()->hazardTable().size());
}

/// Puts a new hazard in the table under its kind and tag and reports its birth.
void store(CMGameLayer* game, CMAntagonistBaseClass* hazard) {
    // A hazard that could not be created is dropped here, so the add functions can pass on the
    // result of create unchecked.
    if (hazard == nullptr || hazard->getSprite() == nullptr) return;
    const int kind = hazard->getSprite()->getKind();
    const int tag = hazard->getAntagonistTag();
    // A hazard with the same kind and tag would replace the earlier entry, so tags must differ
    // within a kind.
    game->hazardTable()[hazardTableKey(kind, tag)] = hazard;
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        // The tag is recorded relative to the run's first hazard tag: tag 1205 with a first tag of
        // 1200 is written as 5. The journal is optional.
        journal->record("hazard", {{"kind", kind}, {"tag", tag - game->runState().firstHazardTag}});
    }
}

// Each add function checks for room itself, so a wave can come out partly built when the table
// fills up on the way.
void addHazard(CMCameraLayer& camera, HazardType type) {
    switch (type) {
        case HazardType::Bomb:
            camera.addBombsInCameraLayer();
            break;
        case HazardType::Rocket:
            camera.addRocketsInCameraLayer();
            break;
        case HazardType::Wind:
            camera.addWindInCameraLayer();
            break;
        case HazardType::Boomerang:
            camera.addBoomerangInCameraLayer();
            break;
        case HazardType::Asteroids:
            camera.addAsteroidInCameraLayer();
            break;
        case HazardType::Nothing:
            break;
    }
}

}  // namespace

void CMCameraLayer::addComponentToCameraLayer() {
    // Hazards go first, and the view for the pack is taken afterwards, so packSlot works on the
    // spawn state the wave has left behind.
    addOpponent();
    const SpawnView view = viewOf(*this);
    std::optional<int> shieldTiming;
    const std::optional<int> pack = SpawnSchedule::packSlot(spawn, view, &shieldTiming);
    // packSlot can answer with a new shield timing, a pack, both or neither, so the two results
    // are handled separately.
    if (shieldTiming) {
        CMUtility::setShieldPowertiming(*shieldTiming);
        shieldEndingArmed = true;
    }
    if (pack) addLifePackInCameraLayer(*pack);
}

void CMCameraLayer::addOpponent() {
    const SpawnView view = viewOf(*this);
    // Returning here leaves the extra delay in place; it is used up only when a wave has really
    // been sent.
    if (!SpawnSchedule::waveDue(spawn, view)) return;
    if (view.race) {
        addAntagonistsInMultiplayer();
    } else {
        addAntagonists();
    }
    // Gets the same view that declared the wave due, so the next wave is planned from the score
    // this one was judged by.
    SpawnSchedule::waveDone(spawn, view);
    run_->extraSpawnDelay = 0;
}

void CMCameraLayer::addAntagonists() {
    // The whole wave is chosen before its first hazard is built, so hazards added during the loop
    // do not alter the choice.
    for (HazardType type : SpawnSchedule::singleWave(spawn, run_->score)) addHazard(*this, type);
}

void CMCameraLayer::addAntagonistsInMultiplayer() {
    for (HazardType type : SpawnSchedule::raceWave(spawn)) addHazard(*this, type);
}

void CMCameraLayer::addBombsInCameraLayer() {
    // Tested before placement because placeBomb works on the spawn state, which a bomb that is
    // never built should leave alone.
    if (!SpawnSchedule::hasRoom(HazardType::Bomb, hazardEntries(*this))) return;
    const engine::Vec2 at =
        SpawnSchedule::placeBomb(spawn, placementOf(*this, CMAntagonistBombs::kFirstFrame));
    store(gameLayer_, CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, at, gameLayer_));
}

void CMCameraLayer::addRocketsInCameraLayer() {
    if (!SpawnSchedule::hasRoom(HazardType::Rocket, hazardEntries(*this))) return;
    // Played only once there is room, so a refused rocket makes no sound.
    CMUtility::playSound("RocketMoving02.ogg");
    // No picture is measured for rockets, so the object size in the view stays at its default.
    const engine::Vec2 at = SpawnSchedule::placeRocket(spawn, placementOf(*this, nullptr));
    store(gameLayer_, CMAntagonistRockets::create(at, gameLayer_));
}

void CMCameraLayer::addWindInCameraLayer() {
    if (!SpawnSchedule::hasRoom(HazardType::Wind, hazardEntries(*this))) return;
    CMUtility::playSound("WindMoving.ogg");
    const engine::Vec2 at = SpawnSchedule::placeWind(placementOf(*this, CMAntagonistWind::kFirstFrame));
    store(gameLayer_, CMAntagonistWind::create(at, gameLayer_));
}

void CMCameraLayer::addBoomerangInCameraLayer() {
    if (!SpawnSchedule::hasRoom(HazardType::Boomerang, hazardEntries(*this))) return;
    CMUtility::playSound("BoomerangMoving.ogg");
    const engine::Vec2 at =
        SpawnSchedule::placeBoomerang(placementOf(*this, CMAntagonistBoomerang::kFirstFrame));
    // Boomerangs made here all start with the same flag.
    store(gameLayer_, CMAntagonistBoomerang::create(at, gameLayer_, kBoomerangStartFlag));
}

void CMCameraLayer::addAsteroidInCameraLayer() {
    // Asked once for the whole group: either all the asteroids are added or none, even if the
    // group takes the table past the limit.
    if (!SpawnSchedule::hasRoom(HazardType::Asteroids, hazardEntries(*this))) return;
    CMUtility::playSound("FallingAsteroid.ogg");
    const auto points =
        SpawnSchedule::placeAsteroids(placementOf(*this, CMAntagonistAsteroids::kMeasuredFrame));
    const auto prefixes = SpawnSchedule::asteroidPrefixes();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Points and prefixes are paired by index, so there must be at least as many prefixes as
        // points.
        store(gameLayer_, CMAntagonistAsteroids::create(prefixes[i], points[i], gameLayer_));
    }
}

void CMCameraLayer::addLifePackInCameraLayer(int kind) {
    // One pack at a time: a new one replaces any still on the field.
    for (auto& [key, pack] : gameLayer_->packTable()) {
        // Old packs are only marked. Erasing them here would upset the loop over the table, and
        // their bodies have to go through removeMarkedBody, which happens on the next tick.
        if (pack.get() != nullptr && pack->getSprite() != nullptr)
            pack->getSprite()->setReadyForDeletion(true);
    }
    const engine::Vec2 at = SpawnSchedule::placePack(spawn, placementOf(*this, kPackMeasuredFrame));
    // A shield pack replaced before the ball took it needs a new plan. The flag is cleared here
    // before the new pack may set it again below; the other way round, a new shield pack would be
    // forgotten.
    if (const std::optional<int> timing =
            SpawnSchedule::replacePack(spawn, run_->shieldPackPresent, run_->score)) {
        run_->shieldPackPresent = false;
        CMUtility::setShieldPowertiming(*timing);
    }
    const std::string picture = std::string(SpawnSchedule::packPicture(kind)) + ".png";
    CMHealthPack* pack = CMHealthPack::create(gameLayer_, picture, at, SpawnSchedule::kPackBaseTag, kind);
    // If creation fails, the old packs are still marked and any new shield timing still stands.
    if (pack == nullptr) return;
    gameLayer_->packTable()[packTableKey(pack->getPackTag())] = pack;
    if (kind == PackKind::kShield) {
        CMUtility::playAnimation("shieldIcon", 6, 0.2f, pack->getSprite(), true, 0);
        run_->shieldPackPresent = true;
    }
}

#pragma once
// CMCameraLayer: the physics world, the world camera and the frame tick of a run.
//
// The world is Box2D with gravity (0, -9.8) m/s², 32 points a metre, stepped once a frame with 8
// velocity and 8 position iterations. The world camera (flag 4) shows w × h points whose
// bottom-left corner is the camera position; it draws beneath the default camera, so the HUD and
// every overlay lie over the play field. Every world object carries camera mask 4.
//
// The tick, every frame while scheduled, in this order: step the world; walk the bodies (sprites
// follow bodies, marked bodies go — only here, after the step, never inside a contact call-back —
// and the ball's per-frame rules run); spawn hazards and packs; every 6th frame drain the health
// bar by the ink spent; in a race the finish line; move the camera and the background; move the
// ball effects; every 60th frame the level check (single play) or the race clock (race).
//
// The spawning operations and their state (the block marked below) live in
// CMCameraLayerSpawning.cpp.

#include <cstdint>
#include <memory>
#include <string>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "gameplay/SpawnSchedule.h"

class b2Body;
struct RunState;
class b2ContactListener;
class b2World;
class CMAntagonistSpikes;
class CMGameLayer;
class CMUserData;

namespace engine {
class Camera;
}

class CMCameraLayer : public CMLayer {
public:
    static constexpr float kPointsPerMetre = 32.0f;
    /// Half-width of the ramp strokes, as a fraction of the visible width: plain, and while the
    /// ball wears its shield.
    static constexpr float kPlainStrokeHalfWidth = 0.006f;
    static constexpr float kShieldStrokeHalfWidth = 0.0072f;
    static constexpr float kGravityY = -9.8f;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 8;
    /// The world camera's flag; world objects carry it as their camera mask.
    static constexpr std::uint16_t kWorldCameraFlag = 4;
    /// The ball's x on screen: the camera keeps it this fraction of the width from the left edge.
    static constexpr float kBallScreenX = 0.23f;
    static constexpr int kHealthDrainFrames = 6;
    static constexpr int kLevelCheckFrames = 60;
    static constexpr int kRaceClockFrames = 60;
    static constexpr int kBallSpriteZ = 100;

    /// An autoreleased camera layer for the run.
    static CMCameraLayer* create(CMGameLayer* gameLayer);
    ~CMCameraLayer() override;
    std::string typeName() const override { return "CMCameraLayer"; }

    bool initWithGameLayer(CMGameLayer* gameLayer);
    /// Makes the world, the camera and the spikes.
    void onEnter() override;
    /// Removes the children, releases the spikes and destroys the world.
    void onExit() override;

    void scheduleTick();
    void unscheduleAllCallBacks();
    bool isTickScheduled() const;
    void tick(float dt);
    void moveCamera();
    bool isAntagonistUserDataOutOfScreen(CMUserData* userData);
    void addSpikesBodyInCameraLayer();
    void applyTransformToSpikesBody(float dx);
    void rotateElectricEffect();

    // ---- Spawning (bodies in CMCameraLayerSpawning.cpp) ----------------------------------------
    void addComponentToCameraLayer();
    void addOpponent();
    void addAntagonists();
    void addAntagonistsInMultiplayer();
    void addBombsInCameraLayer();
    void addRocketsInCameraLayer();
    void addWindInCameraLayer();
    void addBoomerangInCameraLayer();
    void addAsteroidInCameraLayer();
    void addLifePackInCameraLayer(int kind);

    b2World* getWorld() const { return world_.get(); }
    engine::Camera* getWorldCamera() const { return worldCamera_; }
    CMGameLayer* getGameLayer() const { return gameLayer_; }
    CMAntagonistSpikes* getSpikes() const { return spikes_.get(); }
    /// The ball sprite's position at the previous frame (ball 9's trail turns by it).
    void setBallTrailPoint(engine::Vec2 point) { ballTrailPoint = point; }

    // ---- Spawning state (owned by the spawning code) -------------------------------------------
    // The tick counts the interval with SpawnSchedule::countFrame(spawn, extra spawn delay) and runs
    // addComponentToCameraLayer() while it answers true; the shield's stages plan the next shield
    // through spawn.shieldMayBePlanned and spawn.shieldSpread.
    SpawnState spawn;
    // ---- End of the spawning state ---------------------------------------------------------------

    // Shield stages of the ball (counted by the tick).
    int shieldFrames = 0;
    bool shieldShown = false;
    bool shieldEndingArmed = true;

    // Frame counters and the race.
    int sixFrameCounter = 1;
    int levelCheckCounter = 1;
    int raceClockCounter = 1;
    bool finishLinePending = true;
    int raceDistance = 0;
    engine::Vec2 ballTrailPoint;

protected:
    CMCameraLayer() = default;

private:
    void walkBodies();
    void followBody(b2Body* body, CMUserData* userData);
    void removeMarkedBody(b2Body* body, CMUserData* userData);
    void updateLiveBody(b2Body* body, CMUserData* userData);
    void ballFrame(b2Body* body, CMUserData* userData);
    void plainBallFrame(b2Body* body);
    void shieldedBallFrame(b2Body* body);
    void drainHealth();
    void raceFinishLine();
    void moveBallEffects();

    CMGameLayer* gameLayer_ = nullptr;  // the owner; outlives this layer
    RunState* run_ = nullptr;           // the owner's run, which the tick advances
    std::unique_ptr<b2World> world_;
    std::unique_ptr<b2ContactListener> contactListener_;  // a CMContactListener
    engine::Camera* worldCamera_ = nullptr;               // a child of the scene while on stage
    engine::RefPtr<CMAntagonistSpikes> spikes_;
};

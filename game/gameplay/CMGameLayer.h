#pragma once
// CMGameLayer: the play screen, one run of the ball.
//
// It owns everything that exists during the run: the camera layer (the physics world, the world
// camera and the frame tick), the ball, the ramp the player draws, the hazard and pack tables,
// the background, the HUD, the start screen and pause layer and, at the end, the game-over layer.
// It turns finger strokes into ramps (stroke capture), keeps score and the ink spent on ramps,
// and ends the run.
//
// Units: bodies in metres, the screen in points, 32 points a metre. Touch locations are screen
// points; adding the camera position (cameraX, cameraY) turns them into world points.
//
// Ownership: the tables hold references to their ramps, hazards and packs; the ball and the
// spline object are held by the layer; every other part is a child node. Bodies are destroyed
// only by the camera layer's tick after the world step.
//
// The run-end operations (addGameOverScreen and the rest of that block) live in
// CMGameLayerRunEnd.cpp.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/core/value.hpp"
#include "gameplay/HeldRef.h"
#include "gameplay/PointArray.h"
#include "gameplay/TableKeys.h"
#include "online/ServerDelegate.h"
#include "replay/Replay.h"
#include "run/RunControl.h"
#include "run/RunRules.h"
#include "run/RunState.h"

class b2Body;
class CMAntagonistBaseClass;
class CMBackground;
class CMBallClass;
class CMCameraLayer;
class CMCatMullRomSpline;
class CMHealthPack;
class CMHudLayer;
class CMPauseLayer;
class CMRampAndDeflectors;
class CMStartScreen;
class ReplayRecorder;
class RunRandom;

namespace engine {
class EventListenerTouchOneByOne;
class Node;
class ParticleSystem;
class Scene;
class Touch;
class TouchEvent;
}  // namespace engine

class CMGameLayer : public CMLayer, public ServerDelegate, public RunControl {
public:
    /// The key of the once-a-second lives timer of a run opened with no life left.
    static constexpr const char* kLivesTimerKey = "updateGameLives";
    // Node tags and z orders of the run.
    static constexpr int kHudTag = 1001;
    static constexpr int kBackgroundTag = 1002;
    static constexpr int kCameraLayerTag = 1003;
    static constexpr int kShieldSpriteTag = 10654;
    static constexpr int kElectricEffectTag = 10655;
    static constexpr int kElectricTrailTag = 10656;
    static constexpr int kSunCoreTag = 10657;
    static constexpr int kHudZ = 100;
    static constexpr int kBackgroundZ = kHudZ - 2;
    static constexpr int kCameraLayerZ = kHudZ + 1;
    static constexpr int kOverlayZ = kHudZ + 1;
    static constexpr int kStartScreenZ = -1;
    static constexpr int kRampStrokeZ = 2;
    static constexpr int kBallEffectZ = 99;

    /// The most points one stroke holds.
    static constexpr int kMaxStrokePoints = 65;
    /// Seconds between firings of the idle timer while a finger is down.
    static constexpr float kIdleTimerInterval = 0.1f;
    /// Frames added to the hazard interval after a race respawn and after a level change.
    static constexpr int kRespawnSpawnDelay = 420;
    static constexpr int kLevelChangeSpawnDelay = 180;
    static constexpr int kMaxLevel = RunRules::kMaxLevel;
    static constexpr int kFirstUnlockDistance = RunState::kFirstUnlockDistance;

    // The run's tables, walked in the order their objects were made (TableKeyOrder), so a run
    // replays the same from its seed and input whatever the tags' digit counts.
    using RampTable = std::map<std::string, HeldRef<CMRampAndDeflectors>, TableKeyOrder>;
    using HazardTable = std::map<std::string, HeldRef<CMAntagonistBaseClass>, TableKeyOrder>;
    using PackTable = std::map<std::string, HeldRef<CMHealthPack>, TableKeyOrder>;

    /// A new scene holding a new game layer for ball `ballIndex` (autoreleased). An empty scene
    /// when the layer cannot be built.
    static engine::Scene* createScene(int ballIndex);
    /// An autoreleased game layer, or nullptr when the base layer fails to initialise.
    static CMGameLayer* create(int ballIndex);

    ~CMGameLayer() override;
    std::string typeName() const override { return "CMGameLayer"; }

    /// Builds the run: resources, stroke style, HUD, background, camera layer, lives, start screen.
    bool initWithBallIndex(int ballIndex);
    void onEnter() override;
    void onExit() override;

    // ---- Stroke capture -----------------------------------------------------------------------
    bool onTouchBegan(engine::Touch* touch, engine::TouchEvent* event);
    void onTouchMoved(engine::Touch* touch, engine::TouchEvent* event);
    void onTouchEnded(engine::Touch* touch, engine::TouchEvent* event);
    /// The idle timer: the first firing after a move ends the stroke where the finger rests.
    void setWaitingTimeForTouchMove(float dt);
    /// Starts or resumes the run: the tick every frame, the time scale back to 1.
    void initilatizeGameComponents() override;
    /// A new, empty ramp in the ramp table (the float is not used).
    void createRampsAndDeflectors(float x, bool straight);
    /// Smooths `points` (mode 1: a finished stroke, 2: a piece while moving, 0: unchanged) and adds
    /// the result to the drawing and the body of every ramp in the table.
    void autoCorrectFeatureImplementation(PointArray* points, int mode);
    /// The first ramp of the run: `steps` samples of the cubic Bézier p0..p3, then p3.
    void drawInitialRampBody(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, int steps);
    /// The ball at `position` (screen points) with its gravity scale, and its visual companions.
    void addBallInGameLayer(engine::Vec2 position, int gravityScale);
    /// Retires the drawn ramps: marked at once, or blinking 2 s first while the ball is stuck.
    void addCreatedBodiesInDeletionArray();
    /// Adds the stroke length of `piece` (whole points per segment) to the ink.
    void calculateDistance(PointArray* piece);
    /// Score from the ball's progress to the right since the previous frame.
    void calculateDistanceTravelledByBall(b2Body* body);

    // ---- Level change ---------------------------------------------------------------------------
    void changeNewBackground();
    void changeTexture(int level);
    void uploadNextTexture(int level);
    void removePreviousTexture(int level);
    void fadeImage(int opacity);

    // ---- Run end, pause and races (bodies in CMGameLayerRunEnd.cpp) ----------------------------
    void addGameOverScreen(GameOverType type, bool flag);
    void addGameOverLayerAfterBallUnlocked(GameOverType type, bool flag) override;
    void gameOverDueToProgressTimer(engine::Node* sender, bool flag, GameOverType type);
    void restartGame(engine::Node* sender);
    void resumeBody(engine::Node* sender);
    void unschudeleTickMethod(engine::Node* sender);
    void removeAllObject(engine::Node* sender);
    void startTimerForMultiplayer();
    /// The race's finish line, tested by the race clock and the tick once the score has passed the
    /// race distance: with the ball at the line (x at least the line's x less half its width) the
    /// race is finished, its clock stops and the run ends. True when it ended the race now.
    bool checkRaceFinish();
    void addPauseLayer(PausedPopUpType type) override;
    void updateGameLives(float dt) override;
    void callForNetworkStatus(engine::Node* sender, const engine::Value& params);
    void callBackToMainLayer(engine::Node* sender, const engine::Value& params);
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    // ---- Resources ------------------------------------------------------------------------------
    void preloadGameSounds();
    void unloadGameSounds() override;
    void loadGamePlaySpritesheets();
    void unloadGamePlaySpritesheets() override;
    /// Host message "setChartBoostVariable" with {"shouldDisplayChartboost": value}.
    void setCharboostVariable(const std::string& value);

    /// Reports a marked ramp the tick is removing (the run's "ramp" events).
    void rampRetired(CMRampAndDeflectors* ramp);

    /// Keeps a point array made for the current stroke until the next stroke begins.
    PointArray* keepPointArray(PointArray* array);

    /// The ball's x in metres at the previous frame (the score step's reference).
    static float previousX;

    // ---- The run's state and objects ----------------------------------------------------------
    RunState& runState() override { return run_; }
    const RunState& runState() const { return run_; }
    /// The next run built starts as `header` says: the store's "GenerateLife", lives, best score
    /// and unlocked balls are set to its values as the run begins, and the run's seed comes from
    /// its fields instead of a new random part and run number. A replay's playback starts so.
    static void playNextRunFrom(const Replay::Header& header);
    /// A finished run's replay goes to `listener` as well as onto the shelf (null for none).
    static void setFinishedReplayListener(std::function<void(const Replay&)> listener);

    /// The run's own random stream, from the layer's initialiser until it leaves the stage.
    const RunRandom* runRandom() const { return runRandom_.get(); }
    /// The replay the run records, from its start (with a life to play) to its end; else null.
    ReplayRecorder* recorder() const override { return recorder_.get(); }
    engine::Node* ballSprite() override;
    void startScreenLeft(engine::Node* screen) override;
    void dismissStartScreen() override;
    void pauseLayerLeft(engine::Node* layer) override;

    // Children of the layer (the tree holds them) and held objects; nullptr before they are made
    // and after the layer left the stage.
    CMCameraLayer* cameraLayer() const { return cameraLayer_; }
    CMHudLayer* hud() const { return hud_; }
    CMBackground* background() const { return background_; }
    CMBallClass* ball() const;
    CMCatMullRomSpline* spline() const;
    /// The trail of balls 3 to 8 and 10.
    engine::ParticleSystem* ballEffect() const { return ballEffect_; }
    RampTable& rampTable() { return rampTable_; }
    HazardTable& hazardTable() { return hazardTable_; }
    PackTable& packTable() { return packTable_; }
    /// The points of the stroke being drawn (world points), or nullptr between strokes.
    PointArray* rawPoints() const { return rawPoints_.get(); }

protected:
    CMGameLayer() = default;

private:
    /// Installs the run's random stream, seeded from who plays which run.
    void startRunRandom();
    /// Sets the store as a playback's header says the run began.
    static void restoreStartOf(const Replay::Header& header);
    /// Starts the run's replay with the header of what the run begins with.
    void startRecording();
    Replay::Header replayHeader() const;
    /// The run is over: its replay gets its outcome and goes on the shelf of the last runs.
    void finishRecording();
    void addTouchListener();
    void noteTouch(Replay::EventKind kind, const engine::Touch* touch);
    void addStartOrLivesBox();
    void addBallEffects();
    /// The final ramp of a finished stroke, lifted at `liftOff` (screen points).
    void finishStroke(engine::Vec2 liftOff);
    void stopIdleTimer();
    void recordRamp(const char* action, int tag, bool straightRamp);

    RunState run_;
    std::unique_ptr<RunRandom> runRandom_;
    std::unique_ptr<ReplayRecorder> recorder_;

    CMCameraLayer* cameraLayer_ = nullptr;
    CMHudLayer* hud_ = nullptr;
    CMBackground* background_ = nullptr;
    CMStartScreen* startScreen_ = nullptr;
    CMPauseLayer* pauseLayer_ = nullptr;
    engine::ParticleSystem* ballEffect_ = nullptr;
    HeldRef<CMBallClass> ball_;
    HeldRef<CMCatMullRomSpline> spline_;

    RampTable rampTable_;
    HazardTable hazardTable_;
    PackTable packTable_;

    // The stroke's points: the last smoothed piece, the raw points, the last moved touch.
    engine::RefPtr<PointArray> processedPoints_;
    engine::RefPtr<PointArray> rawPoints_;
    engine::RefPtr<engine::Touch> lastTouch_;

    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener_;
    std::vector<engine::RefPtr<PointArray>> keptPointArrays_;
};

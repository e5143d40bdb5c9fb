#pragma once
// CMBallClass: the player's ball, one dynamic circle body and its sprite.
//
// The ball object itself is never placed in the scene; what shows is its user-data sprite (kind
// 97512, 97513 while shielded), a child of the camera layer drawn by the world camera. The ball is
// pushed along each time it lands on a ramp, has its speed capped every frame once it has touched
// something, gets stuck when it hardly moves on a ramp, and reacts to the hazards: frozen by bombs
// and rockets, caught and thrown by wind, split in two by the boomerang.

#include <map>
#include <string>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/graphics/sprite.hpp"
#include "gameplay/CMUserData.h"
#include "run/RunState.h"

class b2Body;
class CMAntagonistBaseClass;
class CMGameLayer;
class CMUserData;

namespace engine {
class Node;
}

class CMBallClass : public engine::Sprite {
public:
    /// An autoreleased ball; see initBallWithGameLayer.
    static CMBallClass* create(CMGameLayer* layer, const std::string& name, engine::Vec2 position, int tag,
                               int gravityScale);
    ~CMBallClass() override;
    std::string typeName() const override { return "CMBallClass"; }

    /// The sprite (frame "unlockedball_<ball index>.png", `name` is not used) at `position` in the
    /// camera layer, and the body.
    bool initBallWithGameLayer(CMGameLayer* layer, const std::string& name, engine::Vec2 position, int tag,
                               int gravityScale);
    void createBallBody(engine::Vec2 position, int gravityScale);

    /// The ramp push on a ball-ramp contact (the first argument is not used).
    void resetBallSpeed(float unused, float push);
    /// The speed cap, with the gravity scale the ball plays at.
    void dumpBallVelocity(b2Body* body, float gravityScale);
    /// The stuck test, once a frame: true on every 30th slow frame in a row.
    bool getBallStuckInRampOrNot();

    void ballCollisionWithBomb();
    void ballCollisionWithWind(int tag, CMAntagonistBaseClass* wind);
    void resetState(engine::Sprite* copy);
    void randomVelocity(int kind);
    void resetWindVariable(CMAntagonistBaseClass* wind, engine::Sprite* copy);
    void ballCollisionWithBoomerang();
    void removeOldBall(engine::Node* sender, CMUserData* half);
    void performRepelAction(b2Body* first, b2Body* second);
    /// The end of the boomerang sequence: one life less (single play) and the run ends.
    void addGameOverScreen();

    /// A race respawn takes the ball back from whatever held it: the halves of a boomerang strike
    /// go (their fall would end the run once more), a wind lets go without its throw, and the ball
    /// is no longer stuck (its ramps go at once instead of blinking, and strokes count again).
    void releaseForRespawn();

    /// Hides or shows the ball's companions (electric effect and trail, particle trail).
    void setEffectsVisible(bool visible);

    CMUserData* getSprite() const { return sprite_.get(); }
    b2Body* getBody() const { return body_; }

    // ---- State shared with the tick, the stroke capture and the contact listener ---------------
    int stuckCount = 0;
    float lastX = 0;
    bool firstTouch = true;
    bool stuck = false;
    bool touched = false;
    bool inWind = false;
    bool struckByBoomerang = false;

    /// The halves of a boomerang strike, keyed by their tag as "%d".
    std::map<std::string, engine::RefPtr<CMUserData>> pieceTable;

    /// Numbers the halves; never reset.
    static int ballCounter;

protected:
    CMBallClass() = default;

private:
    CMGameLayer* gameLayer_ = nullptr;   // the owner; outlives the ball
    RunState* run_ = nullptr;            // the owner's run
    engine::RefPtr<CMUserData> sprite_;  // also a child of the camera layer
    b2Body* body_ = nullptr;             // in the camera layer's world
    engine::RefPtr<engine::Sprite> windCopy_;
};

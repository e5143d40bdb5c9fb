#pragma once
// CMRampAndDeflectors: one drawn ramp — its stroke on screen and its body in the world.
//
// A ramp is a static body at the origin that carries an empty CMUserData of kind 10000 (ramp),
// and one draw node (z 2 in the game layer, drawn by the world camera) holding its strokes. Every
// smoothed piece of a stroke adds its segments to the draw node (drawNode) and its chain to the
// body (createChainShape), so a ramp is solid while it is being drawn.
//
// Chains: points arrive in world points and become metres. A point closer than 0.005 m to the
// last point kept is merged into it (Box2D refuses chain vertices that close), non-finite points
// and points beyond kWorldLimitMetres are dropped, and a curve's last point is never used. With
// fewer than 3 points kept nothing is added.
// Box2D 2.4 chains are one-sided: an edge stops only what comes from the right of its direction,
// so a chain along the kept points alone would let the ball fall through a stroke drawn from right
// to left, or through a deflector met from its back. Each piece's chain therefore runs along the
// kept points and back again: one fixture whose edges face both ways, so the ramp is solid from
// both sides as a drawn line is. Such a chain has 2n − 1 vertices for n points kept and holds at
// most kMaxChainVertices.
//
// Tags come from two counters that rise by one per ramp and are never reset in the process: the
// draw-node tag (20001, 20002, ...) and the ramp tag (1001, 1002, ...), which is the tag of the
// ramp's user data and so of its key in the game layer's ramp table.
//
// Retirement: blinkRampBeforeDeletion blinks the strokes 3 times in 2 s; then
// setReadyForDeletionTrueForRampsAndDefelectors marks the user data, and the camera layer's tick
// removes the marked ramp after the next step (removeRampAndDeflectorFromGameLayer, the user data,
// the table entry, the body).
//
// The ramp itself is a sprite that is never added to the scene; the ramp table owns it.

#include <map>
#include <string>
#include <vector>

#include <box2d/b2_math.h>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/graphics/sprite.hpp"

class b2Body;
class CMGameLayer;
class CMUserData;
class PointArray;

namespace engine {
class DrawNode;
}

class CMRampAndDeflectors : public engine::Sprite {
public:
    static constexpr int kStateLive = 1;
    static constexpr int kStateBlinking = 2;
    static constexpr int kRampKind = 10000;
    static constexpr int kStrokeZ = 2;

    // The chain fixtures of a ramp.
    static constexpr float kFriction = 3.0f;
    static constexpr float kRestitution = 0.0f;
    static constexpr float kStraightRestitution = 0.8f;
    static constexpr float kDensity = 10.0f;
    static constexpr uint16 kCategoryBits = 0xFFFA;
    static constexpr float kChainRadius = 0.01f;
    static constexpr int kMaxChainVertices = 12000;
    /// The most points one chain keeps: there and back stays within kMaxChainVertices.
    static constexpr int kMaxKeptPoints = (kMaxChainVertices + 1) / 2;
    /// Consecutive chain points this close (squared metres: 0.005 m) or closer are merged.
    static constexpr float kMergeDistanceSquared = 2.5e-5f;
    /// Points farther than this from the origin on either axis never reach a chain.
    static constexpr float kWorldLimitMetres = 1.0e6f;
    static constexpr int kMinKeptPoints = 3;

    // The blink before a ramp under a stuck ball goes.
    static constexpr float kBlinkSeconds = 2.0f;
    static constexpr int kBlinkTimes = 3;

    using DrawNodeTable = std::map<std::string, engine::RefPtr<engine::DrawNode>>;

    /// An autoreleased ramp built for `gameLayer` (initWithGameLayer), or nullptr.
    static CMRampAndDeflectors* create(CMGameLayer* gameLayer, float x, bool straight);
    ~CMRampAndDeflectors() override;
    std::string typeName() const override { return "CMRampAndDeflectors"; }

    /// Takes the next tags, makes the draw node, the user data and the static body.
    bool initWithGameLayer(CMGameLayer* gameLayer, float x, bool straight);

    /// Stops any blink, then draws each pair of consecutive points as a segment of half-width
    /// CMUtility::radiusForDrawNode × w in `colour`. Adds to what is already drawn.
    void drawNode(PointArray* points, const engine::Color4F& colour);
    /// Adds one chain fixture made from `points` (world points) to `body`, facing both ways (see the
    /// top).
    void createChainShape(b2Body* body, PointArray* points);

    /// The strokes of `ramp` blink 3 times in 2 s.
    void blinkRampBeforeDeletion(CMRampAndDeflectors* ramp);
    /// Marks the user data of `ramp` for deletion.
    void setReadyForDeletionTrueForRampsAndDefelectors(CMRampAndDeflectors* ramp);
    /// Removes the ramp's draw node from its parent and forgets it.
    void removeRampAndDeflectorFromGameLayer();

    /// The points, in metres, that a chain of `points` (world points) runs along: the rules at the top.
    static std::vector<b2Vec2> chainVertices(const PointArray& points);
    /// Adds the chain of `points` to `body` with the ramp settings (restitution by `straight`): one
    /// fixture, along the kept points and back. false, adding nothing, when fewer than 3 points were
    /// kept, there is no body, or the world is stepping.
    static bool addChain(b2Body* body, const PointArray& points, bool straight);

    CMUserData* getRampUserData() const { return userData_.get(); }
    b2Body* getBody() const { return body_; }
    int getState() const { return state_; }
    void setState(int state) { state_ = state; }
    bool isStraight() const { return straight_; }
    int getDrawNodeTag() const { return drawNodeTag_; }
    int getRampTag() const { return rampTag_; }
    const DrawNodeTable& getDrawNodeTable() const { return drawNodes_; }
    /// "keyForDrawNode_%d" with `tag`.
    static std::string drawNodeKey(int tag);
    /// The ramp tag the next ramp made will get.
    static int upcomingRampTag();

protected:
    CMRampAndDeflectors();

private:
    CMGameLayer* gameLayer_ = nullptr;     // the owner; outlives its ramps
    engine::RefPtr<CMUserData> userData_;  // also a child of the game layer until the tick removes it
    b2Body* body_ = nullptr;               // in the camera layer's world; destroyed by the tick
    int state_ = kStateLive;
    int drawNodeTag_ = 0;
    int rampTag_ = 0;
    float x_ = 0;
    bool straight_ = false;
    DrawNodeTable drawNodes_;
};

#pragma once
// CMContactListener: turns the beginning of each contact between two tagged bodies into game
// events — the ramp push, deaths on the spikes, explosions, wind captures, boomerang strikes, pack
// pick-ups and the retirement of a ramp an obstacle touched.
//
// It runs inside the world step, so it never destroys a body, removes a sprite from the scene or
// changes the world's body list: it marks user data, changes kinds, velocities and sensor flags,
// starts actions and sounds, and calls the game layer. What Box2D forbids while the world is
// locked (making the ball's body inactive on the spikes, and with it ending the run, which may
// turn the body static for a race respawn) is handed to the main loop and runs after the step,
// before the next frame's tick.
//
// Every death of the ball goes through ballDied(): one life less in single play, a "death" event
// with its cause, then the game layer's addGameOverScreen. A death while the run is already
// ending costs nothing, so two deaths in one step end the run once.

#include <string>

#include <box2d/b2_world_callbacks.h>

class b2Body;
class CMGameLayer;
class CMUserData;
struct RunState;

class CMContactListener : public b2ContactListener {
public:
    explicit CMContactListener(CMGameLayer* gameLayer);

    void BeginContact(b2Contact* contact) override;
    /// Any contact that ends sets the ball's touched flag, whatever the two bodies are.
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact*, const b2ContactImpulse*) override {}

    /// A ramp touched by anything but the ball or the spikes is retired at once, and the stroke
    /// being drawn is refused until the next touch begins.
    void removeRampsWhenCollidedWithAnyObstacle(CMUserData* first, CMUserData* second);

    /// The one way a run loses its ball: `cause` is one of "spikes", "bomb", "rocket",
    /// "asteroid", "boomerang", "health". In single play one life less (shown and stored by the
    /// HUD); then the game layer's addGameOverScreen(0, false). Ignored while the run is frozen or
    /// after the single-play run has already lost its ball. Never call it inside the world step.
    static void ballDied(CMGameLayer* gameLayer, const char* cause);
    /// The death cause of a hazard kind ("bomb", "rocket", "asteroid"...), "" for other kinds.
    static const char* causeOfKind(int kind);

private:
    void ballOnSpikes(CMUserData* ball, b2Body* ballBody);
    void ballOnExploding(CMUserData* ball, CMUserData* hazard, b2Body* hazardBody, int kind);
    void ballOnWind(CMUserData* ball, CMUserData* wind);
    void ballOnPack(CMUserData* ball, b2Body* ballBody, CMUserData* pack);
    void ballOnBoomerang(CMUserData* ball, CMUserData* boomerang);
    void ballOnAsteroid(CMUserData* ball, b2Body* ballBody, CMUserData* asteroid, b2Body* asteroidBody);

    CMGameLayer* gameLayer_;  // the owner of the world this listener serves; outlives it
    RunState* run_;           // the owner's run, which the contacts flag
};

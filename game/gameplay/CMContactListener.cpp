/*
 * Sorts each new Box2D contact by the kinds of its two bodies and runs the reaction that fits.
 * BeginContact reads the user data behind both bodies, puts the ball first where one is involved
 * and calls a handler for the other side. The handlers share the layer's run state: ballDisabled
 * makes BeginContact ignore later contacts, and windReady lets one wind act at a time. The spikes
 * handler posts its work to the main queue, and ballDied then counts the loss and ends the run.
 */
#include "gameplay/CMContactListener.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "engine/core/journal.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/services.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMHealthPack.h"
#include "gameplay/CMUserData.h"
#include "gameplay/TableKeys.h"
#include "overlays/CMHudLayer.h"
#include "replay/ReplayRecorder.h"
#include "run/RunRules.h"
#include "shell/CMUtility.h"

namespace {

// Reverses the cast made when the body was created. A body without user data holds 0 and gives
// nullptr, which BeginContact tests before it reads a kind.
CMUserData* userDataOf(b2Body* body) {
    return reinterpret_cast<CMUserData*>(body->GetUserData().pointer);
}

/// One side of a contact.
struct Side {
    CMUserData* data;
    b2Body* body;
    // Read at the time of the call, not cached, so later checks see a change made by an earlier
    // handler: after a shield pack the ball reads as kShieldedBall.
    int kind() const { return data->getKind(); }
};

/// The two sides of a contact ordered as a check names them: `first` satisfies `isFirst`,
/// `second` satisfies `isSecond`, in either order of the fixtures.
struct Pair {
    Side first;
    Side second;
    // While this is false the two sides are merely in contact order, so test it before relying on
    // first and second.
    bool matched = false;
};

// Box2D promises no order for the two fixtures, so both are tried. With a ramp as a and the ball
// as b, asking for ball and ramp fails the first test and passes the second, which returns {b, a,
// true}: first is the ball.
template <class P, class Q>
Pair pairOf(const Side& a, const Side& b, P isFirst, Q isSecond) {
    if (isFirst(a.kind()) && isSecond(b.kind())) return {a, b, true};
    if (isFirst(b.kind()) && isSecond(a.kind())) return {b, a, true};
    return {a, b, false};
}

bool isBall(int kind) {
    return BodyKind::isBall(kind);
}
auto isKind(int wanted) {
    return [wanted](int kind) { return kind == wanted; };
}

// Finds the hazard object by kind and tag together. The pointer is borrowed from the table, and
// nullptr means that the entry is no longer there, so callers must test it.
CMAntagonistBaseClass* hazardInTable(CMGameLayer* layer, CMUserData* hazard) {
    auto it = layer->hazardTable().find(hazardTableKey(hazard->getKind(), hazard->getTag()));
    return it == layer->hazardTable().end() ? nullptr : it->second.get();
}

CMHealthPack* packInTable(CMGameLayer* layer, CMUserData* pack) {
    auto it = layer->packTable().find(packTableKey(pack->getTag()));
    return it == layer->packTable().end() ? nullptr : it->second.get();
}

// Gives nullptr when no services are current or they hold no journal; recording is then skipped
// and play goes on.
engine::Journal* journal() {
    return engine::Services::hasCurrent() ? engine::Services::current().tryGet<engine::Journal>() : nullptr;
}

void recordPack(int kind) {
    if (engine::Journal* j = journal()) j->record("pack", {{"kind", kind}});
}

// The sound of a hazard's explosion and the values handed to its explosion animation.
struct Explosion {
    const char* sound;
    const char* prefix;
    int lastFrame;
    float secondsPerFrame;
};
constexpr Explosion kBombExplosion{"BombExplosion.ogg", "bombExplosion_", 12, 0.06f};
constexpr Explosion kRocketExplosion{"RocketExplosion.ogg", "rocketExplosion_", 10, 0.06f};
constexpr Explosion kAsteroidExplosion{"AsteroidExplosion.ogg", "asteroidBlast_", 5, 0.1f};

// A hazard that has left the table gets no animation; the sound is played by the caller, so it is
// heard either way.
void explode(CMGameLayer* layer, CMUserData* hazard, const Explosion& explosion) {
    if (CMAntagonistBaseClass* h = hazardInTable(layer, hazard)) {
        h->playAntagonistExplosionAnimation(h, explosion.prefix, explosion.lastFrame,
                                            explosion.secondsPerFrame);
    }
}

}  // namespace

// run_ points into the layer's own run state, so it is valid just as long as the layer. It is null
// exactly when the layer is null, which is why BeginContact checks gameLayer_ before touching
// run_.
CMContactListener::CMContactListener(CMGameLayer* gameLayer)
    : gameLayer_(gameLayer), run_(gameLayer != nullptr ? &gameLayer->runState() : nullptr) {}

void CMContactListener::BeginContact(b2Contact* contact) {
    b2Body* bodyA = contact->GetFixtureA()->GetBody();
    b2Body* bodyB = contact->GetFixtureB()->GetBody();
    CMUserData* dataA = userDataOf(bodyA);
    CMUserData* dataB = userDataOf(bodyB);
    if (dataA == nullptr || dataB == nullptr || gameLayer_ == nullptr) return;
    // Drops contacts without the ball too, such as an obstacle on a ramp. A handler that sets the
    // flag further down does not stop the checks left in the same call.
    if (run_->ballDisabled) return;
    const Side a{dataA, bodyA};
    const Side b{dataB, bodyB};

    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kRamp)); p.matched && gameLayer_->ball() != nullptr) {
        gameLayer_->ball()->resetBallSpeed(0, run_->rampPush);
    }
    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kSpikes)); p.matched) {
        ballOnSpikes(p.first.data, p.first.body);
    }
    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kBomb)); p.matched) {
        ballOnExploding(p.first.data, p.second.data, p.second.body, BodyKind::kBomb);
    }
    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kRocket)); p.matched) {
        ballOnExploding(p.first.data, p.second.data, p.second.body, BodyKind::kRocket);
    }
    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kWind)); p.matched) {
        ballOnWind(p.first.data, p.second.data);
    }
    if (Pair p = pairOf(a, b, isBall, BodyKind::isPack); p.matched) {
        ballOnPack(p.first.data, p.first.body, p.second.data);
    }
    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kBoomerang)); p.matched) {
        ballOnBoomerang(p.first.data, p.second.data);
    }
    // Called for each pair that gets this far, ball or not; the method itself filters the kinds.
    removeRampsWhenCollidedWithAnyObstacle(dataA, dataB);
    if (Pair p = pairOf(a, b, isBall, isKind(BodyKind::kAsteroid)); p.matched) {
        ballOnAsteroid(p.first.data, p.first.body, p.second.data, p.second.body);
    }
    // The asteroid is only marked, because Box2D does not allow a body to be destroyed during its
    // callbacks. The spikes stay.
    if (Pair p = pairOf(a, b, isKind(BodyKind::kSpikes), isKind(BodyKind::kAsteroid)); p.matched) {
        p.second.data->setReadyForDeletion(true);
    }
}

void CMContactListener::EndContact(b2Contact*) {
    if (gameLayer_ != nullptr && gameLayer_->ball() != nullptr) gameLayer_->ball()->touched = true;
}

void CMContactListener::removeRampsWhenCollidedWithAnyObstacle(CMUserData* first, CMUserData* second) {
    auto obstacleOnRamp = [](CMUserData* ramp, CMUserData* other) {
        const int kind = other->getKind();
        return ramp->getKind() == BodyKind::kRamp && !BodyKind::isBall(kind) && kind != BodyKind::kSpikes;
    };
    // The arguments come in contact order, so the test runs both ways round. A rocket and a ramp
    // pass in either order; a ball and a ramp, or spikes and a ramp, return here.
    if (!obstacleOnRamp(first, second) && !obstacleOnRamp(second, first)) return;
    run_->obstacleHit = true;
    gameLayer_->addCreatedBodiesInDeletionArray();
}

void CMContactListener::ballOnSpikes(CMUserData* ball, b2Body* ballBody) {
    // The shielded ball only bounces (the tick gives the spikes their restitution while it lasts).
    if (ball->getKind() != BodyKind::kBall) return;
    // Box2D refuses to change a body's activity while the world is stepping, and ending the run may
    // turn the ball's body static for a race respawn: both wait for the step to finish.
    engine::RefPtr<CMGameLayer> layer(gameLayer_);
    // The two RefPtr copies keep the layer and the user data alive until the task runs. The body
    // is a raw pointer that nothing here keeps alive.
    engine::RefPtr<CMUserData> sprite(ball);
    engine::Services::current().mainQueue().post([layer, sprite, ballBody] {
        CMCameraLayer* camera = layer->cameraLayer();
        if (!layer->isRunning() || camera == nullptr || camera->getWorld() == nullptr) return;
        // Compares the pointer before it is dereferenced: if the ball was removed or given another
        // body since the contact, ballBody may be gone and the task must stop.
        if (layer->ball() == nullptr || layer->ball()->getBody() != ballBody) return;
        if (layer->runState().frozen) return;
        ballBody->SetEnabled(false);
        sprite->setScaleX(sprite->getScaleX() / 2);
        CMUtility::playSound("Ball_Pop_Tumblix.ogg");
        ballDied(layer.get(), "spikes");
    });
}

// Expects kBomb or kRocket, since everything but kBomb gets the rocket explosion. A shielded ball
// sets off the same sound and animation but is not harmed.
void CMContactListener::ballOnExploding(CMUserData* ball, CMUserData* hazard, b2Body* hazardBody, int kind) {
    const Explosion& explosion = kind == BodyKind::kBomb ? kBombExplosion : kRocketExplosion;
    // Already a sensor while it explodes: the ball passes through instead of bouncing off it.
    if (b2Fixture* fixture = hazardBody->GetFixtureList()) fixture->SetSensor(true);
    CMUtility::playSound(explosion.sound);
    explode(gameLayer_, hazard, explosion);
    if (ball->getKind() == BodyKind::kBall && gameLayer_->ball() != nullptr) {
        // From here on BeginContact returns early, so a second hazard touched in the same step
        // cannot start another reaction.
        run_->ballDisabled = true;
        gameLayer_->ball()->ballCollisionWithBomb();
    }
}

void CMContactListener::ballOnWind(CMUserData* ball, CMUserData* wind) {
    // windReady works as a latch: a contact that finds it false is ignored, sound included.
    if (!run_->windReady) return;
    run_->windReady = false;
    CMUtility::playSound("WindExplosion.ogg");
    CMAntagonistBaseClass* hazard = hazardInTable(gameLayer_, wind);
    if (ball->getKind() == BodyKind::kBall && hazard != nullptr && gameLayer_->ball() != nullptr) {
        run_->ballDisabled = true;
        gameLayer_->ball()->ballCollisionWithWind(hazard->getAntagonistTag(), hazard);
        // Leaves windReady false, so no other wind acts while this one holds the ball. The paths
        // below, where nothing was captured, set it back to true.
        return;
    }
    // The shielded ball blows the wind away (and a wind no longer in the table holds nothing).
    if (ball->getKind() == BodyKind::kShieldedBall) wind->setReadyForDeletion(true);
    run_->windReady = true;
}

void CMContactListener::ballOnPack(CMUserData* ball, b2Body* ballBody, CMUserData* pack) {
    const int kind = pack->getKind();
    if (kind == BodyKind::kShieldPack) {
        ball->setKind(BodyKind::kShieldedBall);
        // The impulse is proportional to the velocity, so it speeds the ball up along its course
        // and gives a resting ball nothing. At velocity (4, 0) and mass 2, a factor k adds 2k to
        // the x speed. Acting at the centre of mass, it adds no spin.
        ballBody->ApplyLinearImpulse(RunRules::kShieldPackImpulse * ballBody->GetLinearVelocity(),
                                     ballBody->GetWorldCenter(), true);
    }
    if (gameLayer_->hud() != nullptr) gameLayer_->hud()->resetProgress();
    CMUtility::playSound("CollisionWithHealthPack.ogg");
    if (kind == BodyKind::kLifePack) CMUtility::setNumberOflives(CMUtility::getNumberOfLives() + 1);
    // A pack missing from the table shows no glow, but its effect still counts.
    if (CMHealthPack* taken = packInTable(gameLayer_, pack)) taken->playGlowAnimation();
    if (kind == BodyKind::kShieldPack) run_->shieldPackPresent = false;
    recordPack(kind);
}

void CMContactListener::ballOnBoomerang(CMUserData* ball, CMUserData* boomerang) {
    CMUtility::playSound("CollisionWithBoomerang.ogg");
    if (ball->getKind() == BodyKind::kBall) {
        if (gameLayer_->ball() == nullptr) return;
        run_->ballDisabled = true;
        gameLayer_->ball()->ballCollisionWithBoomerang();
    } else {
        boomerang->setReadyForDeletion(true);
    }
}

void CMContactListener::ballOnAsteroid(CMUserData* ball, b2Body* ballBody, CMUserData* asteroid,
                                       b2Body* asteroidBody) {
    CMUtility::playSound(kAsteroidExplosion.sound);
    // Unlike the bomb and the boomerang, the asteroid leaves ballDisabled alone: the ball is
    // repelled and goes on reacting to contacts. A shielded ball is not repelled.
    if (ball->getKind() == BodyKind::kBall && gameLayer_->ball() != nullptr) {
        gameLayer_->ball()->performRepelAction(ballBody, asteroidBody);
    }
    explode(gameLayer_, asteroid, kAsteroidExplosion);
}

void CMContactListener::ballDied(CMGameLayer* gameLayer, const char* cause) {
    // Must come before the life is taken. With 3 lives in single play, the first death sets
    // ballLost and leaves 2; a second call returns here and the count stays at 2. In other game
    // types ballLost is not set below, so frozen alone stops a repeat.
    if (gameLayer == nullptr || gameLayer->runState().frozen || gameLayer->runState().ballLost) return;
    if (CMUtility::gameType == 0) {
        // A single-play run loses its ball once: a second death while the run ends (an explosion
        // finishing after the spikes, or while an unlock is being saved) costs nothing.
        gameLayer->runState().ballLost = true;
        gameLayer->runState().lives -= 1;
        if (gameLayer->hud() != nullptr) gameLayer->hud()->updateLifeLabel(gameLayer->runState().lives);
    }
    if (engine::Journal* j = journal())
        j->record("death", {{"cause", std::string(cause)}, {"score", gameLayer->runState().score}});
    // The replay gets its end cause before the game over screen is requested, so the cause is
    // already set when the run closes.
    if (ReplayRecorder* recorder = gameLayer->recorder()) recorder->setEnd(Replay::endNamed(cause));
    gameLayer->addGameOverScreen(kGameOverTypeDefault, false);
}

// The names match the causes ballDied accepts. They are string literals, so the caller may keep
// the pointer and must not free it.
const char* CMContactListener::causeOfKind(int kind) {
    switch (kind) {
        case BodyKind::kSpikes:
            return "spikes";
        case BodyKind::kBomb:
            return "bomb";
        case BodyKind::kRocket:
            return "rocket";
        case BodyKind::kAsteroid:
            return "asteroid";
        case BodyKind::kBoomerang:
            return "boomerang";
        default:
            return "";
    }
}

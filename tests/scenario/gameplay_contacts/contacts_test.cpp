// The contact rules on a real world: each test puts the bodies where it wants them, steps the
// world once and runs frames for what follows (explosions, the wind's throw, the boomerang's
// halves, the deferred death on the spikes).

#include <box2d/box2d.h>

#include "contact_world.hpp"
#include "gameplay/CMAntagonistAsteroids.h"
#include "gameplay/CMAntagonistBombs.h"
#include "gameplay/CMAntagonistBoomerang.h"
#include "gameplay/CMAntagonistRockets.h"
#include "gameplay/CMAntagonistSpikes.h"
#include "gameplay/CMAntagonistWind.h"
#include "gameplay/CMContactListener.h"
#include "gameplay/CMHealthPack.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/SpawnSchedule.h"
#include "overlays/CMHudLayer.h"

namespace {

using contacts::ContactWorld;

// Long enough for every explosion (13 frames of 0.06 s is the longest), the wind's throw (0.6 s)
// and the boomerang's halves (1.5 s) to finish.
constexpr int kAftermathFrames = 120;

// One row per hazard class, so that a single test body can run over all three. `make` and `body`
// of a row belong together: `body` casts the base pointer down to the class that the same row's
// `make` created.
struct ExplodingKind {
    // Besides labelling failures, this is the cause the journal must give for the death, so it has
    // to match the text the game records.
    const char* name;
    int kind;
    CMAntagonistBaseClass* (*make)(CMGameLayer*, engine::Vec2);
    b2Body* (*body)(CMAntagonistBaseClass*);
};

// Tests also pick rows by position: 0 is the bomb, 1 the rocket and 2 the asteroid. Reordering the
// rows or putting one in between changes what those tests check.
const ExplodingKind kExploding[] = {
    {"bomb", BodyKind::kBomb,
     [](CMGameLayer* g, engine::Vec2 p) -> CMAntagonistBaseClass* {
         return CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, p, g);
     },
     [](CMAntagonistBaseClass* h) { return static_cast<CMAntagonistBombs*>(h)->getBody(); }},
    {"rocket", BodyKind::kRocket,
     [](CMGameLayer* g, engine::Vec2 p) -> CMAntagonistBaseClass* {
         return CMAntagonistRockets::create(p, g);
     },
     [](CMAntagonistBaseClass* h) { return static_cast<CMAntagonistRockets*>(h)->getBody(); }},
    {"asteroid", BodyKind::kAsteroid,
     [](CMGameLayer* g, engine::Vec2 p) -> CMAntagonistBaseClass* {
         return CMAntagonistAsteroids::create("asteroid_1_", p, g);
     },
     [](CMAntagonistBaseClass* h) { return static_cast<CMAntagonistAsteroids*>(h)->getBody(); }},
};

// Adds two ways of starting a contact: a hazard brought onto the ball, and a loose body dropped on
// a ramp. Both take exactly one world step and run no frames, so a test can look at what the
// contact did by itself before any action or deferred work follows.
class ContactsTest : public ContactWorld {
protected:
    /// A hazard of `kind` met by the ball in one step.
    CMAntagonistBaseClass* meet(const ExplodingKind& kind) {
        // keep() holds a reference of its own, so the returned pointer stays usable until
        // TearDown(), even once the run has dropped the hazard from its table.
        CMAntagonistBaseClass* hazard = keep(kind.make(game, ballPoint()));
        if (hazard == nullptr) return nullptr;
        putOnBall(kind.body(hazard));
        step();
        return hazard;
    }

    /// A dynamic ball of 0.5 m carrying `userData` (may be null) put on the middle of the ramp's
    /// first chain, away from the ball, and one step taken.
    b2Body* dropOnRamp(CMRampAndDeflectors* ramp, CMUserData* userData) {
        // The cast is unchecked: it relies on the fixture at the head of the ramp body's list
        // being a chain.
        const auto* chain = static_cast<const b2ChainShape*>(ramp->getBody()->GetFixtureList()->GetShape());
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.userData.pointer = reinterpret_cast<uintptr_t>(userData);
        // Chain vertices are in the ramp body's own coordinates, so using one as a world position
        // relies on that body standing unrotated at the origin.
        def.position = chain->m_vertices[chain->m_count / 2];
        b2Body* body = camera->getWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        body->CreateFixture(&circle, 1);
        // The ball is sent far off before the step, so whatever the ramp's state shows afterwards
        // comes from the new body and not from the ball.
        ballBody()->SetTransform({-100, 100}, 0);
        step();
        return body;
    }
};

// Runs all nine pairs of hazard and case, each in a fresh run. The last case is the telling one: a
// ball shielded at the contact but plain when the explosion ends still dies, so the shield is
// judged at the end of the explosion and not at the strike.
TEST_F(ContactsTest, BombRocketAndAsteroidEndTheRunWhenTheirExplosionEndsUnlessTheBallIsShielded) {
    struct Case {
        bool shielded;
        bool shieldRunsOutBeforeTheEnd;
        bool dies;
    };
    const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const ExplodingKind& kind : kExploding) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << (c.shielded ? " shielded" : " plain")
                                            << (c.shieldRunsOutBeforeTheEnd ? ", shield runs out" : ""));
            startRun();
            const int lives = game->runState().lives;
            if (c.shielded) shieldBall();
            CMAntagonistBaseClass* hazard = meet(kind);
            ASSERT_NE(hazard, nullptr);
            EXPECT_EQ(deaths(), 0u) << "not before the explosion ends";
            // A sensor still reports contacts but pushes nothing, so from the strike on the
            // exploding hazard no longer knocks other bodies about.
            EXPECT_TRUE(kind.body(hazard)->GetFixtureList()->IsSensor());
            // Stands in for the shield ending in mid-explosion, without playing through the
            // shield's hundreds of frames.
            if (c.shieldRunsOutBeforeTheEnd) ballSprite()->setKind(BodyKind::kBall);
            runFrames(kAftermathFrames);
            EXPECT_TRUE(hazard->getSprite()->isReadyForDeletion()) << "gone at the end of its explosion";
            EXPECT_EQ(deaths(), c.dies ? 1u : 0u);
            // The run's own count and the stored one are separate values; a death has to lower
            // both by one, and a survived hit neither.
            EXPECT_EQ(game->runState().lives, c.dies ? lives - 1 : lives);
            EXPECT_EQ(storedLives(), c.dies ? lives - 1 : lives);
            if (c.dies) {
                EXPECT_EQ(firstDeathCause(), kind.name);
            }
            EXPECT_EQ(game->runState().frozen, c.dies);
            // Closes this case's services and run and opens new ones. The order matters, and so
            // does ending on SetUp(): the framework calls TearDown() once more after the test and
            // needs a live fixture to take down.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(ContactsTest, ThePlainBallStruckByABombOrRocketHangsDisabledTheAsteroidRepelsIt) {
    startRun();
    // The ball is given a speed first, since startRun() leaves it at rest and a velocity of zero
    // would then prove nothing.
    ballBody()->SetLinearVelocity({3, -2});
    meet(kExploding[0]);
    EXPECT_TRUE(game->runState().ballDisabled);
    EXPECT_EQ(ballBody()->GetLinearVelocity(), b2Vec2(0, 0));

    TearDown();
    SetUp();
    startRun();
    ballBody()->SetLinearVelocity({3, -2});
    // meet() is not used here because the rock needs its own velocity between being made and the
    // step that brings the contact.
    CMAntagonistBaseClass* asteroid = keep(kExploding[2].make(game, ballPoint()));
    b2Body* rock = kExploding[2].body(asteroid);
    rock->SetLinearVelocity({-1, -4});
    putOnBall(rock);
    step();
    EXPECT_FALSE(game->runState().ballDisabled);
    // The ball came in with x = 3 and the rock with y = -4; both signs must turn, which shows the
    // two pushed apart rather than one of them just stopping.
    EXPECT_LT(ballBody()->GetLinearVelocity().x, 0) << "thrown back";
    EXPECT_GT(rock->GetLinearVelocity().y, 0);
}

TEST_F(ContactsTest, ThePlainBallOnTheSpikesDiesOnceAfterTheStepTheShieldedBallBounces) {
    startRun();
    const int lives = game->runState().lives;
    b2Body* spikes = camera->getSpikes()->getBody();
    ASSERT_NE(spikes, nullptr);
    shieldBall();
    ballBody()->SetTransform(spikes->GetPosition(), 0);
    step();
    runFrames(2);
    EXPECT_EQ(deaths(), 0u);
    EXPECT_TRUE(ballBody()->IsEnabled());

    ballSprite()->setKind(BodyKind::kBall);
    // Changing the kind alone would start nothing, because the ball already lies on the spikes and
    // a contact is announced only when it begins. One step at height 40 ends the old contact, so
    // the next step on the spikes begins a new one.
    ballBody()->SetTransform({spikes->GetPosition().x, 40}, 0);
    step();
    ballBody()->SetTransform(spikes->GetPosition(), 0);
    step();
    // Box2D locks the world during a step and forbids enabling or disabling a body then, so the
    // listener may only note the death. The frame run below carries it out.
    EXPECT_TRUE(ballBody()->IsEnabled()) << "nothing changes inside the step";
    EXPECT_EQ(deaths(), 0u);
    runFrames(1);
    EXPECT_FALSE(ballBody()->IsEnabled());
    EXPECT_FLOAT_EQ(ballSprite()->getScaleX(), 0.5f);
    EXPECT_EQ(deaths(), 1u);
    EXPECT_EQ(firstDeathCause(), "spikes");
    EXPECT_EQ(game->runState().lives, lives - 1);
    EXPECT_EQ(storedLives(), lives - 1);
    EXPECT_TRUE(game->runState().frozen);
}

// The two deaths fall due at different times: the spikes' with the first frame after the step, the
// bomb's only when its explosion ends. The later one must find the run already over.
TEST_F(ContactsTest, TwoDeathsInOneStepEndTheRunOnce) {
    startRun();
    const int lives = game->runState().lives;
    b2Body* spikes = camera->getSpikes()->getBody();
    CMAntagonistBombs* bomb =
        keep(CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, ballPoint(), game));
    ballBody()->SetTransform(spikes->GetPosition(), 0);
    // Bomb, ball and spikes share one point, so the same step begins both of the ball's contacts.
    bomb->getBody()->SetTransform(ballBody()->GetPosition(), 0);
    step();
    runFrames(kAftermathFrames);
    EXPECT_EQ(deaths(), 1u);
    EXPECT_EQ(game->runState().lives, lives - 1);
    EXPECT_EQ(storedLives(), lives - 1);
    // Dying again after the end changes nothing either.
    CMContactListener::ballDied(game, "health");
    EXPECT_EQ(deaths(), 1u);
    EXPECT_EQ(game->runState().lives, lives - 1);
}

TEST_F(ContactsTest, ADeathWhileAnUnlockIsBeingSavedCostsNothing) {
    startRun();
    const int lives = game->runState().lives;
    // With this flag set, a death is counted but the run does not freeze. That opens the case
    // under test: `frozen` is still false when the bomb's explosion ends, so it cannot be what
    // keeps the second death from costing a life.
    game->runState().newBallUnlocked = true;
    CMContactListener::ballDied(game, "spikes");
    ASSERT_FALSE(game->runState().frozen) << "the run waits for the host's network answer";
    CMAntagonistBombs* bomb =
        keep(CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, ballPoint(), game));
    putOnBall(bomb->getBody());
    step();
    runFrames(kAftermathFrames);
    EXPECT_EQ(deaths(), 1u);
    EXPECT_EQ(game->runState().lives, lives - 1);
    EXPECT_EQ(storedLives(), lives - 1);
}

TEST_F(ContactsTest, TheWindThrowsThePlainBallAndNeverCostsALifeAndIgnoresItWhileHoldingIt) {
    startRun();
    const int lives = game->runState().lives;
    CMAntagonistWind* wind = keep(CMAntagonistWind::create(ballPoint(), game));
    ASSERT_NE(wind, nullptr);
    putOnBall(wind->getBody());
    step();
    // `windReady` works as a lock on the ball: the wind that catches it clears the flag, and the
    // flag is set again when the throw ends.
    EXPECT_FALSE(game->runState().windReady);
    EXPECT_TRUE(game->runState().ballDisabled);
    EXPECT_TRUE(game->ball()->inWind);

    // The throw of 0.6 s takes about 36 of these 120 frames, so the ball has long been let go when
    // the checks below run.
    runFrames(kAftermathFrames);
    EXPECT_TRUE(game->runState().windReady) << "let go";
    EXPECT_FALSE(game->runState().ballDisabled);
    EXPECT_FALSE(game->ball()->inWind);
    EXPECT_TRUE(wind->getSprite()->isReadyForDeletion());
    EXPECT_LT(ballBody()->GetLinearVelocity().x, 0) << "thrown to the left";
    EXPECT_EQ(deaths(), 0u);
    EXPECT_EQ(game->runState().lives, lives);

    // While a wind holds the ball (wind ready cleared), another wind does nothing.
    game->runState().windReady = false;
    CMAntagonistWind* second = keep(CMAntagonistWind::create(ballPoint(), game));
    putOnBall(second->getBody());
    step();
    // startRun() and the first wind's release left both flags false, so a second catch would show
    // here at once.
    EXPECT_FALSE(game->runState().ballDisabled);
    EXPECT_FALSE(game->ball()->inWind);
    // The ignored wind is not used up either; it stays in play.
    EXPECT_FALSE(second->getSprite()->isReadyForDeletion());
}

TEST_F(ContactsTest, ABoomerangSplitsThePlainBallAndEndsTheRunWhenBothHalvesAreGone) {
    startRun();
    const int lives = game->runState().lives;
    CMAntagonistBoomerang* boomerang = keep(CMAntagonistBoomerang::create(ballPoint(), game, 1));
    ASSERT_NE(boomerang, nullptr);
    putOnBall(boomerang->getBody());
    step();
    EXPECT_TRUE(game->ball()->struckByBoomerang);
    EXPECT_TRUE(game->runState().ballDisabled);
    // The two halves take the place of the hidden ball. The run ends when this table empties, not
    // at the strike.
    EXPECT_EQ(game->ball()->pieceTable.size(), 2u);
    EXPECT_FALSE(ballSprite()->isVisible());

    // A second strike while the halves fall changes nothing.
    game->ball()->ballCollisionWithBoomerang();
    EXPECT_EQ(game->ball()->pieceTable.size(), 2u);
    // 30 frames are 0.5 s of the halves' 1.5 s fall. The 120 frames further down bring the total
    // to 2.5 s, well past its end.
    runFrames(30);
    EXPECT_EQ(deaths(), 0u) << "the halves are still falling";

    runFrames(kAftermathFrames);
    EXPECT_TRUE(game->ball()->pieceTable.empty());
    EXPECT_EQ(deaths(), 1u);
    EXPECT_EQ(firstDeathCause(), "boomerang");
    EXPECT_EQ(game->runState().lives, lives - 1);
}

TEST_F(ContactsTest, TheShieldedBallRemovesWindsAndBoomerangsUnharmed) {
    startRun();
    shieldBall();
    CMAntagonistWind* wind = keep(CMAntagonistWind::create(ballPoint(), game));
    CMAntagonistBoomerang* boomerang = keep(CMAntagonistBoomerang::create(ballPoint(), game, 1));
    // Wind and boomerang are both laid on the ball before the single step, so the shield has to
    // deal with two contacts in one step and is not used up by the first.
    putOnBall(wind->getBody());
    putOnBall(boomerang->getBody());
    step();
    EXPECT_TRUE(wind->getSprite()->isReadyForDeletion());
    EXPECT_TRUE(boomerang->getSprite()->isReadyForDeletion());
    EXPECT_TRUE(game->runState().windReady);
    EXPECT_FALSE(game->runState().ballDisabled);
    EXPECT_FALSE(game->ball()->struckByBoomerang);
    runFrames(kAftermathFrames);
    EXPECT_EQ(deaths(), 0u);
}

TEST_F(ContactsTest, AnAsteroidMeetingTheSpikesGoes) {
    startRun();
    CMAntagonistAsteroids* asteroid = keep(CMAntagonistAsteroids::create("asteroid_2_", ballPoint(), game));
    b2Body* spikes = camera->getSpikes()->getBody();
    // Only the asteroid is moved; the ball stays where the run put it, so the contact is between
    // hazard and spikes alone.
    asteroid->getBody()->SetTransform(spikes->GetPosition(), 0);
    step();
    EXPECT_TRUE(asteroid->getSprite()->isReadyForDeletion());
    EXPECT_EQ(deaths(), 0u);
}

TEST_F(ContactsTest, TheAsteroidsOfAGroupNeverTouchEachOther) {
    startRun();
    CMAntagonistAsteroids* first = keep(CMAntagonistAsteroids::create("asteroid_1_", ballPoint(), game));
    CMAntagonistAsteroids* second = keep(CMAntagonistAsteroids::create("asteroid_2_", ballPoint(), game));
    // Both asteroids are made at the ball's place, so the ball has to leave, or its own contacts
    // would push them about.
    ballBody()->SetTransform({-100, -100}, 0);
    second->getBody()->SetTransform(first->getBody()->GetPosition(), 0);
    step();
    // Box2D lists a contact as soon as two fixtures' bounding boxes overlap, even before the
    // shapes touch, but makes none for a pair its filter rejects. As the two bodies lie on the
    // same point, a missing entry means they are filtered apart and not merely out of reach.
    for (b2ContactEdge* edge = first->getBody()->GetContactList(); edge != nullptr; edge = edge->next) {
        EXPECT_NE(edge->other, second->getBody());
    }
}

TEST_F(ContactsTest, ARampTouchedByAHazardOrAPackIsRetiredAtOnceNotByTheBallOrTheSpikes) {
    struct Case {
        const char* what;
        int kind;
        bool retired;
    };
    const Case cases[] = {{"bomb", BodyKind::kBomb, true},
                          {"health pack", BodyKind::kHealthPack, true},
                          {"ball", BodyKind::kBall, false},
                          {"shielded ball", BodyKind::kShieldedBall, false},
                          {"spikes", BodyKind::kSpikes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startRun();
        ASSERT_FALSE(game->rampTable().empty());
        CMRampAndDeflectors* ramp = game->rampTable().begin()->second.get();
        // A bare sprite with the right kind is enough, since the rule under test goes by the kind
        // in the body's user data. The body holds just a raw pointer to it, so the sprite is hung
        // in the scene instead of being left without a parent.
        CMUserData* other = CMUserData::create();
        other->setKind(c.kind);
        camera->addChild(other);
        dropOnRamp(ramp, other);
        // No frame has run since the step, so the ramp must have been marked by the contact itself
        // and not by deferred work.
        EXPECT_EQ(game->runState().obstacleHit, c.retired);
        EXPECT_EQ(ramp->getRampUserData()->isReadyForDeletion(), c.retired);
        TearDown();
        SetUp();
    }
}

TEST_F(ContactsTest, AContactWithABodyWithoutUserDataIsIgnored) {
    startRun();
    ASSERT_FALSE(game->rampTable().empty());
    CMRampAndDeflectors* ramp = game->rampTable().begin()->second.get();
    b2Body* body = dropOnRamp(ramp, nullptr);
    // Guards the two checks below, which would pass just as well if the body had missed the ramp
    // altogether.
    ASSERT_NE(body->GetContactList(), nullptr) << "the bodies do touch";
    EXPECT_FALSE(game->runState().obstacleHit);
    EXPECT_FALSE(ramp->getRampUserData()->isReadyForDeletion());

    // Yet any contact that ends, whatever its bodies, counts as the ball's first touch.
    game->ball()->touched = false;
    // Moving the body far away makes the next step end its contact with the ramp. The ball itself
    // is far off at (-100, 100) and takes no part.
    body->SetTransform({-300, -300}, 0);
    step();
    EXPECT_TRUE(game->ball()->touched);
}

TEST_F(ContactsTest, APackTakenRefillsTheBarALifePackAddsAStoredLifeAShieldPackShieldsTheBall) {
    struct Case {
        int kind;
        int storedLivesGained;
        int ballKind;
    };
    const Case cases[] = {{PackKind::kHealth, 0, BodyKind::kBall},
                          {PackKind::kLife, 1, BodyKind::kBall},
                          {PackKind::kShield, 0, BodyKind::kShieldedBall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        startRun();
        ASSERT_NE(game->hud(), nullptr);
        // Lowered from full so that the refill to 100 can be seen.
        game->hud()->setPercentage(40);
        const int stored = storedLives();
        const int lives = game->runState().lives;
        // The shield's push follows the ball's velocity, so the ball needs one; at rest the push
        // would be zero.
        ballBody()->SetLinearVelocity({1, 0});
        const std::string picture = std::string(SpawnSchedule::packPicture(c.kind)) + ".png";
        CMHealthPack* pack =
            CMHealthPack::create(game, picture, ballPoint(), SpawnSchedule::kPackBaseTag, c.kind);
        ASSERT_NE(pack, nullptr);
        // keep() enters hazards in the hazard table, so a pack is put in the pack table by hand,
        // under the key made from its own tag.
        game->packTable()[packTableKey(pack->getPackTag())] = pack;
        // Set just for the shield pack, as if the run had spawned it, so that the check further
        // down shows the flag being cleared when the pack is taken.
        if (c.kind == PackKind::kShield) game->runState().shieldPackPresent = true;
        putOnBall(pack->getBody());
        step();
        EXPECT_FLOAT_EQ(game->hud()->getPercentage(), 100);
        EXPECT_EQ(storedLives(), stored + c.storedLivesGained);
        EXPECT_EQ(game->runState().lives, lives) << "the run's own count is left alone";
        EXPECT_EQ(ballSprite()->getKind(), c.ballKind);
        EXPECT_FALSE(game->runState().shieldPackPresent);
        if (c.kind == PackKind::kShield) {
            // An impulse of 500 times the velocity of 1 m/s: 500 over the ball's mass more.
            EXPECT_NEAR(ballBody()->GetLinearVelocity().x, 1.0f + 500.0f / ballBody()->GetMass(), 1e-3f)
                << "the push";
        }
        const auto taken = journal().eventsOfType("pack");
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0]["kind"].asInt(), c.kind);
        runFrames(1);
        EXPECT_NE(pack->getSprite()->getChildByTag(CMHealthPack::kGlowEffectTag), nullptr) << "it glows";
        // With the frame above this makes 41 frames, about 0.68 s, which is past the half second
        // (30 frames) after which the pack goes.
        runFrames(40);
        EXPECT_TRUE(pack->getSprite()->isReadyForDeletion()) << "half a second later";
        EXPECT_FALSE(pack->getSprite()->isVisible());
        TearDown();
        SetUp();
    }
}

// Follows one shield through its stages by frame count: 590 frames (fresh), 610 (flickering), 810
// (nearly over) and 850 (ended). The checkpoints sit on either side of the changes at 600 and 840,
// so altering one runFrames count shifts all the later ones.
TEST_F(ContactsTest, AShieldPackGivesAnEightHundredFortyFrameShieldThatFlickersFromFrameSixHundred) {
    startRun();
    CMHealthPack* pack = CMHealthPack::create(game, "shieldIcon0.png", ballPoint(), 6000, PackKind::kShield);
    game->packTable()[packTableKey(pack->getPackTag())] = pack;
    putOnBall(pack->getBody());
    step();
    ASSERT_EQ(ballSprite()->getKind(), BodyKind::kShieldedBall);

    // The tick runs the shield's stages; no wave or pack comes meanwhile.
    camera->spawn.framesSinceWave = -100000;
    // startRun() took the tick away; this schedules it again, so from here on each frame also
    // advances the shield and steps the world.
    game->initilatizeGameComponents();
    auto* shield = static_cast<engine::Sprite*>(ballSprite()->getChildByTag(CMGameLayer::kShieldSpriteTag));
    ASSERT_NE(shield, nullptr);
    // Puts ink on the run's account before each frame. Without the shield that ink would be
    // charged to the bar, so a bar still at 100 afterwards shows that the shield waives the cost.
    auto spendInk = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            game->runState().ink = 4000;
            runFrames(1);
        }
    };
    spendInk(590);
    EXPECT_FLOAT_EQ(ballBody()->GetGravityScale(), 2.0f) << "a fresh shield falls at twice the gravity";
    EXPECT_EQ(ballSprite()->getKind(), BodyKind::kShieldedBall);
    EXPECT_TRUE(shield->isVisible());
    // rfind() with position 0 can match at the very start only, which makes this a test for the
    // prefix whatever picture number follows.
    EXPECT_EQ(shield->getSpriteFrameName().rfind("shieldAnimation_", 0), 0u) << shield->getSpriteFrameName();
    EXPECT_FLOAT_EQ(game->hud()->getPercentage(), 100) << "drawing is free";
    spendInk(20);
    EXPECT_EQ(shield->getSpriteFrameName().rfind("shieldVisible_", 0), 0u) << "flickers from frame 600";
    EXPECT_FLOAT_EQ(ballBody()->GetGravityScale(), 1.2f) << "and falls at the play gravity again";
    EXPECT_FLOAT_EQ(game->hud()->getPercentage(), 100);
    runFrames(200);
    // At frame 810 the shield's sprite is hidden while the ball still counts as shielded: the
    // sprite's kind decides protection, not what can be seen.
    EXPECT_FALSE(shield->isVisible());
    EXPECT_EQ(ballSprite()->getKind(), BodyKind::kShieldedBall);
    ballBody()->SetType(b2_staticBody);  // the score holds still while the shield ends
    runFrames(40);
    EXPECT_EQ(ballSprite()->getKind(), BodyKind::kBall) << "plain again after 840 frames";
    // The next shield is planned from 60 past the score where this one ended, 30 wide.
    EXPECT_EQ(CMUtility::getShieldPower(), game->runState().score + 60);
    EXPECT_EQ(camera->spawn.shieldSpread, 30);
}

TEST_F(ContactsTest, BombsRocketsAndAsteroidsOutOfSightGoAndLeaveTheTable) {
    startRun();
    const engine::Size v = CMUtility::getVisibleSize();
    struct Case {
        const ExplodingKind& kind;
        float dx, dy;  // from the ball, in points, beyond the picture's half size
        bool out;
    };
    // How far a bomb may fall behind the ball before it goes. The cases place hazards one point to
    // either side of such a limit, so a limit moved by more than a point fails.
    const float behind = 0.23f * v.width + 2 * v.height;
    const Case cases[] = {
        {kExploding[0], -behind - 1, 0, true},           {kExploding[0], -behind + 1, 0, false},
        {kExploding[1], 0, 2 * v.height + 1, true},      {kExploding[1], 0, -2 * v.height - 1, true},
        {kExploding[1], 0, 2 * v.height - 1, false},     {kExploding[2], -0.33f * v.width - 1, 0, true},
        {kExploding[2], -0.33f * v.width + 1, 0, false}, {kExploding[2], 0, -0.5f * v.width - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind.name << " at " << c.dx << ", " << c.dy);
        CMAntagonistBaseClass* hazard = keep(c.kind.make(game, ballPoint()));
        CMUserData* sprite = hazard->getSprite();
        const engine::Size own = sprite->getContentSize();
        // Shifts the sprite by half its own size in the direction of the offset, because positions
        // are of its centre while the limit applies to its near edge. For a picture 60 wide and dx
        // = -501, the centre lands 531 points left of the ball; an axis with offset 0 gets no
        // shift.
        const float sx = c.dx < 0 ? -own.width / 2 : (c.dx > 0 ? own.width / 2 : 0);
        const float sy = c.dy < 0 ? -own.height / 2 : (c.dy > 0 ? own.height / 2 : 0);
        sprite->setPosition(ballPoint() + engine::Vec2{c.dx + sx, c.dy + sy});
        EXPECT_EQ(camera->isAntagonistUserDataOutOfScreen(sprite), c.out);
        sprite->setPosition(ballPoint());
    }

    // The tick marks one left far behind, and the next frame takes it out of the table.
    camera->spawn.framesSinceWave = -100000;
    CMAntagonistBombs* bomb =
        keep(CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, ballPoint(), game));
    const std::string key = hazardTableKey(BodyKind::kBomb, bomb->getAntagonistTag());
    const b2Vec2 ball = ballBody()->GetPosition();
    // Here the body is moved instead of the sprite, so the distance in points is divided by
    // kPointsPerMetre. One more screen width puts it clearly beyond the limit.
    bomb->getBody()->SetTransform({ball.x - (behind + v.width) / CMCameraLayer::kPointsPerMetre, ball.y}, 0);
    game->runState().ballDisabled = true;  // the ball hangs still meanwhile
    game->initilatizeGameComponents();
    runFrames(3);
    EXPECT_EQ(game->hazardTable().count(key), 0u);
    // Reading the bomb after its removal works because keep() still holds it.
    EXPECT_EQ(bomb->getSprite()->getParent(), nullptr);
    EXPECT_EQ(deaths(), 0u);
}

// Tables are keyed by kind and tag, so a tag used twice could make one entry replace another.
// TearDown() and SetUp() rebuild all services in between, yet the numbering has to carry on.
TEST_F(ContactsTest, PackAndHazardTagsKeepRisingAcrossRuns) {
    startRun();
    const int hazardTag = keep(CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, ballPoint(), game))
                              ->getAntagonistTag();
    CMHealthPack* pack = CMHealthPack::create(game, "healthPackYellow.png", ballPoint(), 6000, 0);
    const int packTag = pack->getPackTag();
    EXPECT_GT(packTag, 6000);
    TearDown();
    SetUp();
    startRun();
    EXPECT_GT(keep(CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, ballPoint(), game))
                  ->getAntagonistTag(),
              hazardTag);
    // The pack tag must be exactly the next one, so this also relies on startRun() making no pack
    // of its own; the hazard tag is only required to be higher.
    EXPECT_EQ(CMHealthPack::create(game, "healthPackYellow.png", ballPoint(), 6000, 0)->getPackTag(),
              packTag + 1);
}

}  // namespace

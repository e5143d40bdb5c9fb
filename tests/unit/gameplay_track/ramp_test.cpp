// A ramp in a real run: its tags, user data, draw node and body in the game layer and the camera
// layer's world, drawing, the blink before it goes, and its removal. The run is the real game
// layer on the real asset pack, headless.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/draw_node.hpp"
#include "engine/services/audio.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCatMullRomSpline.h"
#include "gameplay/CMCommonMethod.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/CMUserData.h"
#include "gameplay/PointArray.h"
#include "shell/CMUtility.h"
#include "shell_context.hpp"

namespace tracktest {
namespace {

using engine::Vec2;

// Runs the ramp class against a real, headless game layer. The constructor loads what a launch
// would load, puts the layer in a scene and runs one frame, so that the layer's world exists
// before a test makes a ramp on it. The tests then create ramps on the shared `layer`, drive
// drawing, chain building, blinking and removal through the ramp's own calls, and read the results
// back from the draw node, the Box2D body and the frame loop. `TearDown` fails a test if strict
// mode recorded a problem since the reset in the constructor.
class RampInARun : public ::testing::Test {
protected:
    RampInARun() {
        engine::setStrict(true);
        context.files->setResourceRoot(TUMBLIX_ASSET_DIR);
        context.services.provide(std::make_unique<engine::Audio>(*context.files, /*silent=*/true));
        // What the application loads at launch, before any run.
        CMUtility::setSearchPathForiOS();
        CMUtility::addSpriteSheet("commonGraphics");
        CMUtility::addSpriteSheet("Ball");
        // Problems recorded while the sprite sheets loaded are dropped here, so `TearDown` counts
        // those from creating the layer onwards. The reset has to stay before
        // `CMGameLayer::create`, or problems in building the layer would go unnoticed.
        engine::resetStrictProblems();
        auto* scene = engine::Scene::create();
        layer = CMGameLayer::create(1);
        // The scene takes its hold on the layer before the first frame runs, because a frame
        // drains the autorelease pool. `layer` itself is a plain pointer and keeps nothing alive.
        scene->addChild(layer);
        context.stage().runWithScene(scene);
        context.runFrames(1);
        // The start screen holds time still; the run's tick stays off, but actions run in real time.
        engine::Scheduler::current().setTimeScale(1.0f);
    }
    void TearDown() override { EXPECT_EQ(engine::strictProblemCount(), 0) << engine::lastStrictProblem(); }

    b2World* world() const { return layer->cameraLayer()->getWorld(); }
    // Finds the strokes by the key made from the ramp's draw node tag and returns a plain pointer,
    // so the ramp's table stays the holder. Call it before the ramp is removed: removal empties
    // the table, and `at` would have no entry to return.
    engine::DrawNode* strokesOf(const CMRampAndDeflectors& ramp) const {
        return ramp.getDrawNodeTable().at(CMRampAndDeflectors::drawNodeKey(ramp.getDrawNodeTag())).get();
    }
    // Walks the linked list, since Box2D keeps no public count of a body's fixtures. New fixtures
    // go to the head of that list, so `GetFixtureList()` gives the newest one.
    static int fixtureCount(b2Body* body) {
        int n = 0;
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) ++n;
        return n;
    }

    ShellContext context;
    CMGameLayer* layer = nullptr;
};

TEST_F(RampInARun, ARampIsAStaticBodyWithARampUserDataAndADrawNodeInTheWorldCamera) {
    ASSERT_NE(world(), nullptr);
    // The `RefPtr` holds a reference of the test's own, so a ramp outlives the autorelease pool
    // when frames run. Both ramps are made back to back because the tag checks below compare
    // neighbours.
    engine::RefPtr<CMRampAndDeflectors> first(CMRampAndDeflectors::create(layer, 0, false));
    engine::RefPtr<CMRampAndDeflectors> second(CMRampAndDeflectors::create(layer, 0, true));
    ASSERT_TRUE(first && second);

    EXPECT_EQ(second->getRampTag(), first->getRampTag() + 1) << "the tag counters rise by one per ramp";
    EXPECT_EQ(second->getDrawNodeTag(), first->getDrawNodeTag() + 1);
    // Only a lower bound and the step between two ramps are fixed here; the exact tags may differ.
    EXPECT_GT(first->getRampTag(), 1000);
    EXPECT_GT(first->getDrawNodeTag(), 20000);
    EXPECT_EQ(first->getState(), CMRampAndDeflectors::kStateLive);
    EXPECT_FALSE(first->isStraight());
    EXPECT_TRUE(second->isStraight());

    CMUserData* data = first->getRampUserData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getKind(), 10000);
    EXPECT_EQ(data->getTag(), first->getRampTag());
    EXPECT_EQ(data->getParent(), layer);
    EXPECT_EQ(data->getCameraMask(), CMCameraLayer::kWorldCameraFlag);
    EXPECT_FALSE(data->isReadyForDeletion());

    ASSERT_EQ(first->getDrawNodeTable().size(), 1u);
    engine::DrawNode* strokes = strokesOf(*first);
    EXPECT_EQ(first->getDrawNodeTable().begin()->first,
              "keyForDrawNode_" + std::to_string(first->getDrawNodeTag()));
    EXPECT_EQ(strokes->getTag(), first->getDrawNodeTag());
    EXPECT_EQ(strokes->getParent(), layer);
    EXPECT_EQ(strokes->getLocalZOrder(), 2);
    EXPECT_EQ(strokes->getCameraMask(), CMCameraLayer::kWorldCameraFlag);

    b2Body* body = first->getBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetWorld(), world());
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // With the body at the origin and unrotated, the local coordinates of its fixtures are also
    // world coordinates, so chain vertices need no further offset.
    EXPECT_EQ(body->GetPosition(), b2Vec2(0, 0));
    // Box2D stores the user data as an integer and does not own it. The body must point at the
    // same object that `getRampUserData` returns, or marks set on one would not be seen through
    // the other.
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(data));
    EXPECT_EQ(fixtureCount(body), 0);
}

TEST_F(RampInARun, PiecesAreDrawnAndAddedToTheBodyAsTheyCome) {
    engine::RefPtr<CMRampAndDeflectors> ramp(CMRampAndDeflectors::create(layer, 0, true));
    engine::DrawNode* strokes = strokesOf(*ramp);
    engine::RefPtr<PointArray> piece(PointArray::create({{100, 300}, {130, 290}, {160, 285}, {190, 283}}));

    ramp->drawNode(piece, CMUtility::drawnodeColor);
    // The count is taken from the first drawing instead of being written as a number, so the test
    // does not depend on how many triangles one segment needs.
    const std::size_t once = strokes->getTriangleCount();
    EXPECT_GT(once, 0u);
    // Drawing and collision are separate calls on the same piece: `drawNode` adds triangles,
    // `createChainShape` adds one fixture. A caller that leaves one out gets a ramp that is seen
    // but not hit, or the reverse.
    ramp->createChainShape(ramp->getBody(), piece);
    EXPECT_EQ(fixtureCount(ramp->getBody()), 1);
    // The body has exactly one fixture at this point, so the head of the list is the chain just
    // made. The value belongs to ramps created with `true` as the last argument.
    EXPECT_FLOAT_EQ(ramp->getBody()->GetFixtureList()->GetRestitution(), 0.8f) << "straight ramps bounce";

    ramp->drawNode(piece, CMUtility::drawnodeColor);
    EXPECT_EQ(strokes->getTriangleCount(), 2 * once) << "drawing adds to what is there";
    ramp->createChainShape(ramp->getBody(), piece);
    EXPECT_EQ(fixtureCount(ramp->getBody()), 2);

    // Three points go in and no chain comes out, so at least one of them is not kept; the number
    // of points passed in does not decide alone.
    engine::RefPtr<PointArray> tooShort(PointArray::create({{10, 10}, {40, 10}, {70, 10}}));
    ramp->createChainShape(ramp->getBody(), tooShort);
    EXPECT_EQ(fixtureCount(ramp->getBody()), 2) << "fewer than 3 kept points add no chain";
}

TEST_F(RampInARun, SegmentsWithAPointNoChainCouldUseAreNotDrawn) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    engine::RefPtr<CMRampAndDeflectors> bad(CMRampAndDeflectors::create(layer, 0, false));
    engine::RefPtr<CMRampAndDeflectors> good(CMRampAndDeflectors::create(layer, 0, false));
    // Only (130, 290) to (160, 285) has two usable neighbours. (100, 300) is followed by a point
    // that is not a number and must not be joined to (130, 290) across it, and 1e12 is finite but
    // still too large to use. What is left equals the single segment of `usable`.
    engine::RefPtr<PointArray> mixed(PointArray::create(
        {{100, 300}, {kNaN, 0}, {130, 290}, {160, 285}, {1e12f, 0}, {kInf, kInf}, {200, -kInf}}));
    engine::RefPtr<PointArray> usable(PointArray::create({{130, 290}, {160, 285}}));
    bad->drawNode(mixed, CMUtility::drawnodeColor);
    good->drawNode(usable, CMUtility::drawnodeColor);
    // Without this check the comparison below would also pass if neither ramp drew anything.
    EXPECT_GT(strokesOf(*good)->getTriangleCount(), 0u);
    EXPECT_EQ(strokesOf(*bad)->getTriangleCount(), strokesOf(*good)->getTriangleCount());
}

TEST_F(RampInARun, TheBlinkLastsTwoSecondsAndDrawingStopsIt) {
    engine::RefPtr<CMRampAndDeflectors> ramp(CMRampAndDeflectors::create(layer, 0, false));
    engine::DrawNode* strokes = strokesOf(*ramp);
    engine::RefPtr<PointArray> piece(PointArray::create({{100, 300}, {130, 290}, {160, 285}}));

    ramp->blinkRampBeforeDeletion(ramp);
    EXPECT_EQ(strokes->getNumberOfRunningActions(), 1u);
    bool hidden = false;
    // At 60 frames a second, 110 frames are about 1.83 s, so the blink must still run; the 12
    // frames after the loop bring it to 122, about 2.03 s, so it must be over. Visibility is read
    // after each frame because the strokes switch on and off, and a single look could land on a
    // visible moment.
    for (int frame = 0; frame < 110; ++frame) {
        context.runFrames(1);
        hidden = hidden || !strokes->isVisible();
    }
    EXPECT_TRUE(hidden) << "the strokes flash";
    EXPECT_EQ(strokes->getNumberOfRunningActions(), 1u) << "still blinking before 2 s";
    context.runFrames(12);
    EXPECT_EQ(strokes->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(strokes->isVisible());

    ramp->blinkRampBeforeDeletion(ramp);
    context.runFrames(10);
    // After 10 frames the strokes may be in either phase of the blink, so drawing has to do both:
    // end the action and make the strokes visible. Ending the action alone could leave a new piece
    // hidden.
    ramp->drawNode(piece, CMUtility::drawnodeColor);
    EXPECT_EQ(strokes->getNumberOfRunningActions(), 0u) << "drawing stops the blink";
    EXPECT_TRUE(strokes->isVisible());

    // A second blink while the strokes are hidden by the first one still ends on visible strokes.
    ramp->blinkRampBeforeDeletion(ramp);
    context.runFrames(1);
    // This is an assertion because the rest of the test means nothing unless the second blink
    // starts on hidden strokes.
    ASSERT_FALSE(strokes->isVisible());
    ramp->blinkRampBeforeDeletion(ramp);
    // The time counts from the second blink, and 125 frames are a little over 2 s. A blink that
    // restored the visibility it found at its start would end on hidden strokes here.
    context.runFrames(125);
    EXPECT_EQ(strokes->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(strokes->isVisible());
}

TEST_F(RampInARun, MarkingAndRemovingARamp) {
    engine::RefPtr<CMRampAndDeflectors> ramp(CMRampAndDeflectors::create(layer, 0, false));
    const int tag = ramp->getDrawNodeTag();
    // Marking sets only the flag in the user data. The draw node is still in the layer afterwards,
    // as the next assertion shows, and it goes only with the removal call.
    ramp->setReadyForDeletionTrueForRampsAndDefelectors(ramp);
    EXPECT_TRUE(ramp->getRampUserData()->isReadyForDeletion());

    // Asserted first so that the null result after removal proves a removal and not a tag that was
    // never there.
    ASSERT_NE(layer->getChildByTag(tag), nullptr);
    ramp->removeRampAndDeflectorFromGameLayer();
    EXPECT_EQ(layer->getChildByTag(tag), nullptr);
    EXPECT_TRUE(ramp->getDrawNodeTable().empty());
    ramp->drawNode(nullptr, CMUtility::drawnodeColor);  // nothing left to draw into
}

// The arrays a stroke's smoothing makes are held for that stroke only: once the next stroke
// begins, the run holds none of them (a run of hours draws thousands of strokes).
TEST_F(RampInARun, AStrokesPointArraysAreLetGoWhenTheNextStrokeBegins) {
    // The run is put past its start screen and the ball into its touched state by hand, ahead of
    // the touch that must be accepted further down.
    layer->runState().startScreenShown = false;
    layer->ball()->touched = true;
    // The new array has three holders at first: the autorelease pool, the run and `made`. The
    // frame below drains the pool, which leaves 2, and the next stroke takes away the run's share,
    // which leaves 1.
    engine::RefPtr<PointArray> made(layer->spline()->getAllPoints(
        5, PointArray::create({{100, 300}, {160, 280}, {220, 270}, {280, 265}})));
    context.runFrames(1);  // the autorelease pool lets go of its share
    EXPECT_EQ(made->referenceCount(), 2u) << "held by the run while its stroke lasts";

    engine::RefPtr<engine::Touch> finger(engine::Touch::create(0, {300, 300}));
    ASSERT_TRUE(layer->onTouchBegan(finger.get(), nullptr));
    // The count falls as soon as the touch begins, before the finger has moved or lifted, so
    // nothing may keep using the former stroke's arrays past that point.
    EXPECT_EQ(made->referenceCount(), 1u) << "only this test holds it now";
    layer->onTouchEnded(finger.get(), nullptr);
}

TEST_F(RampInARun, CreateBodyPlacesBodiesInMetres) {
    CMUserData* data = CMUserData::create();
    // The position is given in points and the body gets metres at 32 points each: 64 / 32 = 2 and
    // -96 / 32 = -3. The sign is kept.
    b2Body* body = CMCommonMethod::createBody(b2_dynamicBody, 64, -96, data, layer);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, -3.0f);
    EXPECT_FLOAT_EQ(body->GetAngle(), 0.0f);
    // From here to the gravity scale the values are those of a default `b2BodyDef`: `createBody`
    // sets the type, position and user data and leaves the rest alone.
    EXPECT_TRUE(body->IsAwake());
    EXPECT_TRUE(body->IsEnabled());
    EXPECT_TRUE(body->IsSleepingAllowed());
    EXPECT_FALSE(body->IsBullet());
    EXPECT_FALSE(body->IsFixedRotation());
    EXPECT_FLOAT_EQ(body->GetGravityScale(), 1.0f);
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(data));
    // No ramp looks after this body, so the test takes it out of the world itself. Box2D allows
    // that only outside a world step.
    world()->DestroyBody(body);

    // The world is reached through the layer, so without a layer the result is null and a caller
    // has to check for it.
    EXPECT_EQ(CMCommonMethod::createBody(b2_staticBody, 0, 0, data, nullptr), nullptr);

    b2CircleShape circle;
    // The numbers after the shape are restitution, density and friction, in that order. Three
    // different values are used so that a swap of two would show.
    const b2FixtureDef def = CMCommonMethod::createFixtureDefinition(&circle, 0.5f, 2.0f, 0.25f, true);
    // The definition holds just a pointer to the shape, so the shape must live until
    // `CreateFixture` has copied it.
    EXPECT_EQ(def.shape, &circle);
    EXPECT_FLOAT_EQ(def.restitution, 0.5f);
    EXPECT_FLOAT_EQ(def.density, 2.0f);
    EXPECT_FLOAT_EQ(def.friction, 0.25f);
    EXPECT_TRUE(def.isSensor);
    // These are Box2D's default filter values, under which a fixture collides with others unless
    // their own filter rules it out.
    EXPECT_EQ(def.filter.categoryBits, 1);
    EXPECT_EQ(def.filter.maskBits, 0xFFFF);
    EXPECT_EQ(def.filter.groupIndex, 0);
}

}  // namespace
}  // namespace tracktest

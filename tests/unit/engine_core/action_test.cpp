// Actions: each kind's end state and the 60 Hz frame it ends on, sequences, repeats, easing,
// tags, clones, frame animations, and actions that stop or remove their own node.

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core_fixture.hpp"
#include "engine/core/action.hpp"

namespace {

using namespace engine;
using coretest::CoreFixture;
using coretest::ProbeNode;

// Puts one probe node on a fresh stage, runs actions on it and checks the frame they end on and
// the state they leave. The constructor builds `scene` and `node` after the base fixture has
// installed the engine services, so each test starts at frame 0 and the frame numbers in the
// expectations are absolute. A table of cases feeds one parameterised test through `endFrame`. The
// other tests step the stage by hand and read the node between steps. The animation tests add a
// set of tokens and read back which one the node was last given.
class ActionTest : public CoreFixture {
protected:
    ActionTest() {
        scene = startScene();
        node = ProbeNode::create();
        scene->addChild(node);
    }

    /// Runs `action` on the node; returns the frame after which it was no longer running.
    std::int64_t endFrame(Action* action) {
        node->runAction(action);
        // The result is the stage's frame count, which equals the action's length only when no
        // frame ran before the call: 0.75 s at 60 Hz gives 45. An action still running after the
        // default limit of 1000 frames gives -1.
        return frameWhen([&] { return node->getNumberOfRunningActions() == 0; });
    }

    Scene* scene = nullptr;
    ProbeNode* node = nullptr;
};

// The table is built when the tests are registered, before any fixture has installed the engine
// services. That is why `make` is a factory called inside the test body and not a ready action.
struct EndCase {
    const char* name;
    std::function<void(Node&)> prepare;
    std::function<Action*()> make;
    std::int64_t frame;
    std::function<void(const Node&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `EndCase`. Without it a failing case would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// `ActionTest` already derives from `::testing::Test`, so only the parameter interface is mixed
// in; `TestWithParam` would bring in a second `Test` base.
class ActionEndTable : public ActionTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ActionEndTable, EndsOnItsFrameInItsEndState) {
    const EndCase& c = GetParam();
    // `prepare` may be null, and calling an empty `std::function` throws. It has to run before the
    // action starts, because relative actions and the "To" actions depend on the starting state.
    if (c.prepare) c.prepare(*node);
    EXPECT_EQ(endFrame(c.make()), c.frame) << c.name;
    c.check(*node);
}

// Two control points, then the end point. From a start of (5, 5), `BezierBy` adds the end and
// stops at (85, 5), while `BezierTo` takes it as absolute and stops at (80, 0).
const BezierConfig kCurve{{10.0f, 40.0f}, {60.0f, 40.0f}, {80.0f, 0.0f}};

// Each expected frame is the duration times 60, so 0.3 s gives 18, and instant actions end on
// frame 1. `RotateTo` from 350 to 10 turns by +20 and ends at 370, not wrapped back to 10. Case
// names must be unique after `caseName` has replaced spaces and hyphens, and may otherwise hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ActionEndTable,
    ::testing::Values(
        EndCase{"MoveBy", nullptr,
                [] {
                    return MoveBy::create(1.0f, {100.0f, -50.0f});
                },
                60, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(100.0f, -50.0f)); }},
        EndCase{"MoveTo", [](Node& n) { n.setPosition(3.0f, 4.0f); },
                [] {
                    // The node starts at (3, 4) and the check is exact, so the last step must land
                    // on the target itself, with no rounding left over from adding up steps.
                    return MoveTo::create(0.5f, {0.1f, 0.3f});
                },
                30, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(0.1f, 0.3f)); }},
        EndCase{"RotateBy", [](Node& n) { n.setRotation(10.0f); },
                [] { return RotateBy::create(2.0f, 90.0f); }, 120,
                [](const Node& n) { EXPECT_FLOAT_EQ(n.getRotation(), 100.0f); }},
        EndCase{"RotateTo the short way", [](Node& n) { n.setRotation(350.0f); },
                [] { return RotateTo::create(0.25f, 10.0f); }, 15,
                [](const Node& n) { EXPECT_FLOAT_EQ(n.getRotation(), 370.0f); }},
        EndCase{"ScaleTo", nullptr, [] { return ScaleTo::create(0.1f, 2.0f, 0.5f); }, 6,
                [](const Node& n) {
                    EXPECT_EQ(n.getScaleX(), 2.0f);
                    EXPECT_EQ(n.getScaleY(), 0.5f);
                }},
        EndCase{"ScaleBy", [](Node& n) { n.setScale(2.0f); }, [] { return ScaleBy::create(0.2f, 1.5f); }, 12,
                [](const Node& n) { EXPECT_FLOAT_EQ(n.getScaleX(), 3.0f); }},
        EndCase{"FadeTo", nullptr, [] { return FadeTo::create(1.0f, 100); }, 60,
                [](const Node& n) { EXPECT_EQ(n.getOpacity(), 100); }},
        EndCase{"FadeOut", nullptr, [] { return FadeOut::create(0.3f); }, 18,
                [](const Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        EndCase{"FadeIn", [](Node& n) { n.setOpacity(0); }, [] { return FadeIn::create(0.3f); }, 18,
                [](const Node& n) { EXPECT_EQ(n.getOpacity(), 255); }},
        EndCase{"Blink leaves the node as it was", nullptr, [] { return Blink::create(2.0f, 5); }, 120,
                [](const Node& n) { EXPECT_TRUE(n.isVisible()); }},
        EndCase{"BezierBy", [](Node& n) { n.setPosition(5.0f, 5.0f); },
                [] { return BezierBy::create(1.0f, kCurve); }, 60,
                [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(85.0f, 5.0f)); }},
        EndCase{"BezierTo", [](Node& n) { n.setPosition(5.0f, 5.0f); },
                [] { return BezierTo::create(1.0f, kCurve); }, 60,
                [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(80.0f, 0.0f)); }},
        EndCase{"DelayTime", nullptr, [] { return DelayTime::create(0.75f); }, 45,
                [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2()); }},
        EndCase{"Hide", nullptr, [] { return Hide::create(); }, 1,
                [](const Node& n) { EXPECT_FALSE(n.isVisible()); }},
        EndCase{"Show", [](Node& n) { n.setVisible(false); }, [] { return Show::create(); }, 1,
                [](const Node& n) { EXPECT_TRUE(n.isVisible()); }},
        EndCase{"Sequence sums its parts", nullptr,
                [] {
                    // 30 + 15 + 15 frames make 60. Both moves are relative, so the second keeps
                    // the x of the first.
                    return Sequence::create({MoveBy::create(0.5f, {10.0f, 0.0f}), DelayTime::create(0.25f),
                                             MoveBy::create(0.25f, {0.0f, 10.0f})});
                },
                60, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(10.0f, 10.0f)); }},
        EndCase{"Repeat", nullptr,
                [] {
                    // 0.1 s is 6 frames, and four rounds make 24. Each round starts from where the
                    // last one ended, so x reaches 4.
                    return Repeat::create(MoveBy::create(0.1f, {1.0f, 0.0f}), 4);
                },
                24, [](const Node& n) { EXPECT_FLOAT_EQ(n.getPositionX(), 4.0f); }},
        EndCase{"EaseBounceInOut keeps the duration and the end", nullptr,
                [] {
                    // Easing reshapes only the progress in between; the wrapped move still takes
                    // 60 frames and ends exactly at its target.
                    return EaseBounceInOut::create(MoveBy::create(1.0f, {0.0f, 64.0f}));
                },
                60, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(0.0f, 64.0f)); }}),
    coretest::caseName<EndCase>);

TEST_F(ActionTest, IntervalProgressIsLinearInFrames) {
    // 120 units over 60 frames is 2 per frame: 60 after 30 frames and 90 after 45.
    node->runAction(MoveBy::create(1.0f, {120.0f, 0.0f}));
    runFrames(30);
    EXPECT_NEAR(node->getPositionX(), 60.0f, 1e-3f);
    runFrames(15);
    EXPECT_NEAR(node->getPositionX(), 90.0f, 1e-3f);
}

TEST_F(ActionTest, BezierFollowsTheCubicCurve) {
    node->runAction(BezierBy::create(1.0f, kCurve));
    // Half of the 60 frames puts the curve at t = 0.5, where x is 26.25 + 10 = 36.25 and y is 30.
    runFrames(30);
    // B(0.5) = 3/8 (c1 + c2) + 1/8 end, from the origin.
    EXPECT_NEAR(node->getPositionX(), 0.375f * 70.0f + 0.125f * 80.0f, 1e-3f);
    // The end point's y is 0, so only the control points contribute.
    EXPECT_NEAR(node->getPositionY(), 0.375f * 80.0f, 1e-3f);
}

TEST_F(ActionTest, ConcurrentMovesAddUp) {
    // Both moves change the same position, so each must add its own share. A move that wrote its
    // start plus its progress would wipe out the other's axis. The shorter one ends on frame 30
    // while this one goes on to frame 60.
    node->runAction(MoveBy::create(1.0f, {60.0f, 0.0f}));
    node->runAction(MoveBy::create(0.5f, {0.0f, 30.0f}));
    runFrames(60);
    EXPECT_NEAR(node->getPositionX(), 60.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 30.0f, 1e-3f);
}

TEST_F(ActionTest, BlinkTogglesAndRestoresWhenStoppedEarly) {
    node->runAction(Blink::create(1.0f, 2));  // each blink: 15 frames hidden, 15 shown
    runFrames(10);
    EXPECT_FALSE(node->isVisible());
    runFrames(10);
    EXPECT_TRUE(node->isVisible());
    // Frame 40 lies in the second hidden phase, frames 30 to 45, so the stop below comes while the
    // node is invisible.
    runFrames(20);
    EXPECT_FALSE(node->isVisible());
    node->stopAllActions();
    // Stopping has to give back the visibility the node had before the blink, or an interrupted
    // blink would leave it hidden.
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, InstantActionsInASequenceRunOnTheBoundaryFrame) {
    std::vector<std::int64_t> calls;
    // Records the frame on which each callback runs, so the test sees when it happened as well as
    // the order.
    auto record = [&] { calls.push_back(static_cast<std::int64_t>(stage().getFrameCount())); };
    node->runAction(Sequence::create({CallFunc::create(record), DelayTime::create(0.5f),
                                      CallFunc::create(record), MoveBy::create(0.5f, {1.0f, 0.0f}),
                                      CallFunc::create(record), CallFunc::create(record)}));
    runFrames(70);
    // The first callback runs on frame 1. The delay ends on frame 30 and the move on frame 60, and
    // the callbacks behind them run within those same frames, both trailing ones together. The 10
    // extra frames show that nothing runs twice.
    EXPECT_EQ(calls, (std::vector<std::int64_t>{1, 30, 60, 60}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatAndRepeatForeverKeepExactPeriods) {
    std::vector<std::int64_t> repeated, forever;
    ProbeNode* other = ProbeNode::create();
    scene->addChild(other);
    node->runAction(Repeat::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                              repeated.push_back(static_cast<std::int64_t>(stage().getFrameCount()));
                          })}),
        3));
    other->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(0.2f),
         CallFunc::create([&] { forever.push_back(static_cast<std::int64_t>(stage().getFrameCount())); })})));
    runFrames(120);
    // Each cycle is 6 frames long. Time lost or gained at a cycle's boundary would add up and
    // shift the later entries.
    EXPECT_EQ(repeated, (std::vector<std::int64_t>{6, 12, 18}));
    EXPECT_EQ(forever, (std::vector<std::int64_t>{12, 24, 36, 48, 60, 72, 84, 96, 108, 120}));
    // The endless action is still registered after ten cycles, while the counted one stopped after
    // three.
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, RepeatOfInstantActionRunsAllAtOnce) {
    int calls = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3));
    // A repeated action without duration must not spend a frame per round: all three calls fall
    // into this single frame.
    runFrames(1);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionTest, RepeatStoppedByItsOwnCallbackRunsNoFurtherCycle) {
    std::vector<Node*> senders;
    node->runAction(Repeat::create(CallFuncN::create([&](Node* sender) {
                                       senders.push_back(sender);
                                       // Stops the repeat from inside its first round, so the two
                                       // remaining rounds must be dropped even though they would
                                       // run in the same frame.
                                       sender->stopAllActions();
                                   }),
                                   3));
    // The second frame shows that the stopped repeat does not come back later.
    runFrames(2);
    EXPECT_EQ(senders, std::vector<Node*>{node});
}

TEST_F(ActionTest, TargetEmptiedDuringAnUpdateTakesThePausedStateOfItsNextAction) {
    ProbeNode* loose = ProbeNode::create();
    scene->addChild(loose);
    loose->runAction(RepeatForever::create(DelayTime::create(1.0f)));
    int looseCalls = 0;
    // Within one update: every action of `loose` goes, then a new one comes that must wait.
    node->runAction(CallFunc::create([&] {
        actions().removeAllActionsFromTarget(loose);
        // The last argument adds the action paused. `loose` was running until the line above
        // emptied it, and that earlier state must not carry over to the new action.
        actions().addAction(CallFunc::create([&] { ++looseCalls; }), loose, true);
    }));
    // The outer callback runs on the first frame; an action wrongly left running would have been
    // called by the third.
    runFrames(3);
    EXPECT_TRUE(actions().isTargetPaused(loose));
    EXPECT_EQ(looseCalls, 0);
    actions().resumeTarget(loose);
    runFrames(1);
    EXPECT_EQ(looseCalls, 1);
}

TEST_F(ActionTest, TagsFindAndStopActions) {
    Action* move = MoveBy::create(1.0f, {10.0f, 0.0f});
    move->setTag(7);
    Action* fade = FadeOut::create(1.0f);
    fade->setTag(8);
    Action* delay = DelayTime::create(1.0f);
    delay->setTag(7);
    node->runAction(move);
    node->runAction(fade);
    node->runAction(delay);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    // `delay` carries tag 7 too, but the lookup returns the action that was added first.
    EXPECT_EQ(node->getActionByTag(7), move);
    EXPECT_EQ(node->getActionByTag(99), nullptr);
    // Removes both actions with tag 7, which leaves only the fade.
    node->stopAllActionsByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // No frame has run until now, so the opacity is still untouched. These 60 frames would finish
    // the fade if it had not been stopped.
    runFrames(60);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionTest, CloneIsAnUnstartedCopyWithTheSameTag) {
    auto* sequence = Sequence::create({MoveBy::create(0.5f, {10.0f, 0.0f}), RotateBy::create(0.5f, 45.0f)});
    sequence->setTag(42);
    node->runAction(sequence);
    runFrames(30);
    ProbeNode* twin = ProbeNode::create();
    scene->addChild(twin);
    // Cloned after 30 frames, when the move is done and the rotation is about to begin. The copy
    // must carry over none of that progress and no target.
    Action* copy = sequence->clone();
    EXPECT_EQ(copy->getTag(), 42);
    EXPECT_EQ(copy->getTarget(), nullptr);
    twin->runAction(copy);
    runFrames(30);
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);  // the original ended undisturbed
    // After 30 frames the copy has made its whole move, so it began at its first part and not
    // where the original stood.
    EXPECT_EQ(twin->getPosition(), Vec2(10.0f, 0.0f));
    runFrames(30);
    EXPECT_FLOAT_EQ(twin->getRotation(), 45.0f);
}

TEST_F(ActionTest, ActionsWaitWhileTheNodeIsOffStageOrTimeIsFrozen) {
    ProbeNode* loose = ProbeNode::create();
    // The node has no parent yet, so the test holds its own reference while frames run, and
    // releases it once the scene has the node.
    loose->retain();
    loose->runAction(MoveBy::create(0.5f, {30.0f, 0.0f}));
    runFrames(10);
    EXPECT_EQ(loose->getPosition(), Vec2());
    scene->addChild(loose);
    // The 10 frames off stage do not count towards the move, which needs its full 30 from here.
    runFrames(30);
    EXPECT_EQ(loose->getPosition(), Vec2(30.0f, 0.0f));
    loose->release();

    node->runAction(MoveBy::create(0.5f, {30.0f, 0.0f}));
    // With a time scale of 0 frames still run, but no time reaches the action; after the scale is
    // restored it again needs all 30 frames.
    scheduler().setTimeScale(0.0f);
    runFrames(100);
    EXPECT_EQ(node->getPosition(), Vec2());
    scheduler().setTimeScale(1.0f);
    runFrames(30);
    EXPECT_EQ(node->getPosition(), Vec2(30.0f, 0.0f));
}

TEST_F(ActionTest, RemoveSelfAtTheEndOfASequenceFreesTheNode) {
    int destroyed = 0;
    ProbeNode* doomed = ProbeNode::create(&destroyed);
    scene->addChild(doomed);
    Node* sender = nullptr;
    doomed->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFuncN::create([&](Node* n) { sender = n; }),
                          RemoveSelf::create(), CallFunc::create([] {})}));
    // The delay ends on frame 6, and the callback, the removal and the last callback follow within
    // that frame.
    runFrames(6);
    // The node is already destroyed here, so the two pointers are only compared, not followed.
    EXPECT_EQ(sender, doomed);
    EXPECT_EQ(destroyed, 1);
    // Only the fixture's own node is left in the scene.
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    runFrames(5);
    // This counts the actions of all targets, so nothing may stay registered for the destroyed
    // node.
    EXPECT_EQ(actions().getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, StoppingAllActionsFromInsideAnActionIsSafe) {
    int later = 0;
    node->runAction(MoveBy::create(1.0f, {60.0f, 0.0f}));
    // The stop comes from inside the sequence that it stops, so the sequence must not go on to its
    // second delay and callback.
    node->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { node->stopAllActions(); }),
                          DelayTime::create(0.1f), CallFunc::create([&] { ++later; })}));
    runFrames(30);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(later, 0);
    // The move was added first and makes its step on frame 6 before the callback stops it: 6
    // frames at 1 unit each.
    EXPECT_NEAR(node->getPositionX(), 6.0f, 1e-3f);
}

TEST_F(ActionTest, AFinishedActionMayHoldTheLastReferenceToANodeWithActionsOfItsOwn) {
    // Releasing the finished sequence frees its callback, and with it the held node, whose own
    // actions are then removed while the finished ones are still being cleared away.
    int destroyed = 0;
    RefPtr<ProbeNode> held(ProbeNode::create(&destroyed));
    scene->addChild(held.get());
    held->runAction(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
    // Passing false skips the cleanup, so the endless rotation stays registered for a node that no
    // longer has a parent.
    held->removeFromParentAndCleanup(false);
    // The lambda's copy of the reference keeps the node alive until the sequence, which ends on
    // frame 6, is released.
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFuncN::create([keep = held](Node*) {})}));
    ProbeNode* later = ProbeNode::create();
    scene->addChild(later);
    later->runAction(MoveBy::create(1.0f, {60.0f, 0.0f}));
    // Drops the test's own reference, leaving the callback's copy to decide when the node dies.
    held = nullptr;
    runFrames(10);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // An unrelated target must come through the nested removal with its action still running; its
    // move lasts 60 frames and only 10 have passed.
    EXPECT_EQ(later->getNumberOfRunningActions(), 1u);
}

// ---- Frame animation ---------------------------------------------------------------------------

class FrameToken : public Ref {
public:
    // The tests compare only the address, so a bare `Ref` can take the place of a picture.
    static FrameToken* create() { return finishCreate(new FrameToken(), true); }
};

class AnimateTest : public ActionTest {
protected:
    AnimateTest() {
        for (int i = 0; i < 3; ++i) tokens.push_back(FrameToken::create());
    }

    Animation* threeFrames(float delay) {
        return Animation::create(std::vector<Ref*>(tokens.begin(), tokens.end()), delay);
    }

    /// Frame index shown on each of the first `frames` frames.
    std::vector<int> shownPerFrame(int frames) {
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i) {
            // The frame runs before the node is read, so entry 0 is what shows after frame 1.
            stage().runFrame();
            // Stays -1 when nothing has been shown yet or when the last thing shown is not one of
            // the tokens.
            int index = -1;
            if (!node->frames.empty()) {
                for (std::size_t k = 0; k < tokens.size(); ++k) {
                    if (node->frames.back() == tokens[k]) index = static_cast<int>(k);
                }
            }
            shown.push_back(index);
        }
        return shown;
    }

    std::vector<FrameToken*> tokens;
};

TEST_F(AnimateTest, ShowsEachFrameForItsDelay) {
    node->runAction(Animate::create(threeFrames(0.05f)));  // 3 frames each, 9 in all
    const std::vector<int> shown = shownPerFrame(12);
    // The change falls on the tick that reaches the boundary: token 1 appears on frame 3 and token
    // 2 on frame 6, so token 0 is seen after only two frames. The last token stays when the action
    // ends on frame 9.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->frames.size(), 3u) << "a frame is shown once when it starts, not every tick";
}

TEST_F(AnimateTest, ForeverLoopsWithAnExactPeriod) {
    node->runAction(RepeatForever::create(Animate::create(threeFrames(0.1f))));  // 18-frame period
    const std::vector<int> shown = shownPerFrame(18 * 4);
    // Starts one period in, so that each frame has a partner 18 frames earlier.
    for (int frame = 18; frame < 18 * 4; ++frame) {
        EXPECT_EQ(shown[static_cast<std::size_t>(frame)], shown[static_cast<std::size_t>(frame - 18)])
            << "frame " << frame + 1;
    }
    // One showing on the first tick plus twelve changes, at ticks 6, 12 and so on up to 72, makes
    // 13.
    EXPECT_EQ(node->frames.size(), 13u);  // 0,1,2 then 0,1,2 from tick 18 on: a new frame every 6 ticks
}

TEST_F(AnimateTest, RestoresTheOriginalFrameWhenAsked) {
    // Reports a display frame of its own, which gives the animation something to put back.
    class FramedNode : public ProbeNode {
    public:
        Ref* getDisplayFrame() const override { return original; }
        Ref* original = nullptr;
    };
    auto* framed = new FramedNode();
    framed->autorelease();
    FrameToken* original = FrameToken::create();
    framed->original = original;
    scene->addChild(framed);
    Animation* animation = threeFrames(0.05f);
    animation->setRestoreOriginalFrame(true);
    framed->runAction(Animate::create(animation));
    runFrames(10);
    ASSERT_FALSE(framed->frames.empty());
    EXPECT_EQ(framed->frames.back(), original);
    // Three tokens and then the original, each set once. The animation ends on frame 9, so 10
    // frames cover the restore.
    EXPECT_EQ(framed->frames.size(), 4u);
}

TEST_F(ActionTest, BounceInOutCurveIsSymmetricAndPinnedAtTheEnds) {
    // The wrapped delay is never run; it is there because an ease needs an inner action, and the
    // curve is called directly.
    auto* ease = EaseBounceInOut::create(DelayTime::create(1.0f));
    EXPECT_FLOAT_EQ(ease->ease(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ease->ease(0.5f), 0.5f);
    EXPECT_NEAR(ease->ease(1.0f), 1.0f, 1e-6f);
    // Pairs such as 0.1 and 0.9 must add up to 1, which makes the second half the first half
    // turned around the midpoint.
    for (float t : {0.1f, 0.2f, 0.3f, 0.45f})
        EXPECT_NEAR(ease->ease(t) + ease->ease(1.0f - t), 1.0f, 1e-5f) << t;
}

}  // namespace

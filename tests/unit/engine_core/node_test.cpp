// Node tree: draw order, stage notifications, removal while the tree is walked, autorelease
// lifetime, transforms, cascaded appearance and node-owned timers.

#include <string>
#include <vector>

#include "core_fixture.hpp"
#include "engine/core/action.hpp"

namespace {

using namespace engine;
using coretest::CoreFixture;
using coretest::ProbeNode;

// Builds small node trees on the fixture's running stage, steps them a frame at a time and counts
// what reaches the ProbeNodes: enters, exits, updates and destructions. Nodes from create() start
// with one reference held by the autorelease pool, and the end of a frame lets that go, so a
// destruction count depends on whether runFrames has run since the node was made. The hooks of
// ProbeNode change the tree from inside a walk over it. The ContextTeardown tests at the end build
// their own Services, since they end or shut down the whole context themselves.
class NodeTest : public CoreFixture {};

// Tags in the order getChildren holds them, which is the sorted draw order that the z tests
// compare.
std::vector<int> tagsOf(const Node& parent) {
    std::vector<int> tags;
    for (const Node* child : parent.getChildren()) tags.push_back(child->getTag());
    return tags;
}

// The tags number the arrivals, so the result shows both sort keys: z -1, 0, 0, 2, 2 gives tags 3,
// 2, 4, 1, 5, with equal z kept in order of arrival.
TEST_F(NodeTest, ChildrenSortByLocalZThenArrival) {
    Node* parent = Node::create();
    parent->addChild(Node::create(), 2, 1);
    parent->addChild(Node::create(), 0, 2);
    parent->addChild(Node::create(), -1, 3);
    parent->addChild(Node::create(), 0, 4);
    parent->addChild(Node::create(), 2, 5);
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{3, 2, 4, 1, 5}));

    parent->getChildByTag(2)->setLocalZOrder(2);  // moves after the others of z 2
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{3, 4, 1, 5, 2}));
    // -7 is below the -1 of tag 3, so tag 5 goes to the front and the other four keep their order.
    parent->getChildByTag(5)->setLocalZOrder(-7);
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{5, 3, 4, 1, 2}));
    EXPECT_EQ(parent->getChildByTag(5)->getLocalZOrder(), -7);
}

TEST_F(NodeTest, LookupAndRemovalByTagAndName) {
    Node* parent = Node::create();
    parent->addChild(Node::create(), 0, "hud");
    // The third argument is a name or a tag depending on its type, and each lookup finds only the
    // child given that kind of key.
    parent->addChild(Node::create(), 0, 12365478);
    EXPECT_NE(parent->getChildByName("hud"), nullptr);
    EXPECT_EQ(parent->getChildByName("nope"), nullptr);
    EXPECT_EQ(parent->getChildByTag(12365478)->getParent(), parent);
    parent->removeChildByTag(12365478);
    parent->removeChildByTag(12365478);  // absent: nothing happens
    parent->removeChildByName("hud");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, AddingANodeThatHasAParentIsRefused) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // The refusal leaves both sides untouched: the child stays with a, and b gains nothing. Moving
    // a node takes a removal first.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    // a has no parent of its own, so this refusal does not come from the rule above but from a
    // already being above child in the tree.
    child->addChild(a);  // a cycle
    EXPECT_EQ(child->getChildrenCount(), 0u);
}

TEST_F(NodeTest, StageNotificationsReachEveryDescendant) {
    Scene* scene = startScene();
    ProbeNode* branch = ProbeNode::create();
    ProbeNode* leaf = ProbeNode::create();
    branch->addChild(leaf);
    // Being attached to a parent is not enough: branch is still off stage, so neither node runs
    // until the scene takes branch.
    EXPECT_FALSE(leaf->isRunning());

    scene->addChild(branch);
    EXPECT_TRUE(branch->isRunning());
    EXPECT_TRUE(leaf->isRunning());
    EXPECT_EQ(leaf->enters, 1);

    ProbeNode* late = ProbeNode::create();
    leaf->addChild(late);  // added under a running node: enters at once
    EXPECT_EQ(late->enters, 1);

    // Removal drops the parent's reference; this one keeps branch alive until it is added again,
    // whatever the pool does.
    branch->retain();
    // Skipping clean-up does not skip the exit notification, which goes down to late as well, two
    // levels below branch.
    branch->removeFromParentAndCleanup(false);
    EXPECT_FALSE(leaf->isRunning());
    EXPECT_EQ(leaf->exits, 1);
    EXPECT_EQ(late->exits, 1);
    scene->addChild(branch);
    EXPECT_EQ(leaf->enters, 2);
    branch->release();
}

TEST_F(NodeTest, ChildRemovingASiblingDuringOnEnterIsSafe) {
    Scene* scene = startScene();
    Node* group = Node::create();
    ProbeNode* first = ProbeNode::create();
    ProbeNode* second = ProbeNode::create();
    int destroyed = 0;
    ProbeNode* third = ProbeNode::create(&destroyed);
    group->addChild(first);
    group->addChild(second);
    group->addChild(third);
    // Both hooks change group's child list while group is walking it to send onEnter. third is
    // gone before its turn and must not be entered; second leaves during its own turn.
    first->onEnterHook = [&](ProbeNode*) { group->removeChild(third); };
    second->onEnterHook = [&](ProbeNode* self) { self->removeFromParent(); };
    scene->addChild(group);
    EXPECT_EQ(first->enters, 1);
    EXPECT_EQ(third->enters, 0);
    // third has left the group but the pool still holds it, so its destructor runs only when this
    // frame ends.
    runFrames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(group->getChildrenCount(), 1u);
}

TEST_F(NodeTest, ChildRemovingItselfDuringOnExitIsSafe) {
    Scene* scene = startScene();
    Node* group = Node::create();
    ProbeNode* a = ProbeNode::create();
    ProbeNode* b = ProbeNode::create();
    group->addChild(a);
    group->addChild(b);
    a->onExitHook = [](ProbeNode* self) { self->removeFromParent(); };
    // By the time b exits, a may already have left the list, and b then empties it during the same
    // walk. Each node must still hear exactly one exit, not a second one from its own removal.
    b->onExitHook = [&](ProbeNode*) { group->removeAllChildren(); };
    scene->addChild(group);
    scene->removeChild(group);
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(b->exits, 1);
}

TEST_F(NodeTest, CallbacksRemovingSiblingsDuringTheTickAreSafe) {
    Scene* scene = startScene();
    int destroyed = 0;
    ProbeNode* killer = ProbeNode::create(&destroyed);
    ProbeNode* victim = ProbeNode::create(&destroyed);
    scene->addChild(killer);
    scene->addChild(victim, 0, 99);
    int victimCalls = 0;
    // This timer is registered before the victim's, so it fires first in the frame. victimCalls
    // stays 0 only if the victim's timer is dropped within the tick already under way.
    killer->schedule([&](float) { scene->removeChildByTag(99); }, "kill");
    victim->schedule([&](float) { ++victimCalls; }, "tick");
    victim->runAction(MoveBy::create(1.0f, {1.0f, 1.0f}));
    // In the later frames tag 99 is no longer found and the removal does nothing, so destroyed
    // stays at 1.
    runFrames(3);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(victimCalls, 0);
    killer->removeFromParent();
    runFrames(1);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(NodeTest, AutoreleasedNodesLiveUntilTheFrameEndsUnlessRetained) {
    int destroyed = 0;
    Scene* scene = startScene();
    ProbeNode* kept = ProbeNode::create(&destroyed);
    ProbeNode::create(&destroyed);  // nobody takes it
    // The counts trace the owners: 1 is the pool, 2 is the pool and the scene, and 1 again after
    // the frame is the scene alone. The last removal therefore destroys the node at once, without
    // waiting for another frame.
    EXPECT_EQ(kept->referenceCount(), 1u);
    scene->addChild(kept);
    EXPECT_EQ(kept->referenceCount(), 2u);
    runFrames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->referenceCount(), 1u);
    kept->removeFromParent();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(NodeTest, RefPtrSharesOwnership) {
    int destroyed = 0;
    RefPtr<ProbeNode> first;
    {
        RefPtr<ProbeNode> held = ProbeNode::create(&destroyed);
        first = held;
        EXPECT_EQ(held->referenceCount(), 3u);  // pool + two pointers
    }
    runFrames(1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(first->referenceCount(), 1u);
    // With a count of 1, releasing the old pointer before retaining the new one would destroy the
    // object here.
    first.reset(first.get());  // resetting to itself keeps it
    EXPECT_EQ(destroyed, 0);
    first = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NodeTest, PoolDrainsObjectsAutoreleasedWhileDraining) {
    int destroyed = 0;
    // Its destructor hands another object to the pool, which makes the pool grow while it is being
    // drained.
    class Chain : public ProbeNode {
    public:
        ~Chain() override {
            if (next) next->autorelease();
        }
        Node* next = nullptr;
    };
    auto* head = new Chain();
    head->next = ProbeNode::create(&destroyed);
    // The extra reference is the one Chain's destructor gives up. With it the probe outlives its
    // own entry in the pool, and is destroyed only if the same drain also handles the entry added
    // by the destructor.
    head->next->retain();
    head->autorelease();
    services.get<AutoreleasePool>().drain();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(services.get<AutoreleasePool>().size(), 0u);
}

TEST_F(NodeTest, TransformsFollowAnchorScaleAndClockwiseRotation) {
    Node* parent = Node::create();
    parent->setPosition(100.0f, 50.0f);
    parent->setScale(2.0f);
    Node* child = Node::create();
    child->setContentSize({20.0f, 10.0f});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10.0f, 0.0f);
    child->setRotation(90.0f);
    parent->addChild(child);

    // The child's centre sits at its position.
    const Vec2 centre = child->convertToWorldSpace({10.0f, 5.0f});
    EXPECT_NEAR(centre.x, 120.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-4f);
    // 90° clockwise: the child's +x points down on screen.
    const Vec2 right = child->convertToWorldSpace({20.0f, 5.0f});
    EXPECT_NEAR(right.x, 120.0f, 1e-4f);
    EXPECT_NEAR(right.y, 30.0f, 1e-4f);
    const Vec2 back = child->convertToNodeSpace(right);
    EXPECT_NEAR(back.x, 20.0f, 1e-4f);
    EXPECT_NEAR(back.y, 5.0f, 1e-4f);

    const Rect box = child->getBoundingBox();  // rotated: 10 wide, 20 high, around (10, 0)
    // The box is in the parent's space, so the parent's scale of 2 and its position do not show in
    // it.
    EXPECT_NEAR(box.getMinX(), 5.0f, 1e-4f);
    EXPECT_NEAR(box.getMaxX(), 15.0f, 1e-4f);
    EXPECT_NEAR(box.getMinY(), -10.0f, 1e-4f);
    EXPECT_NEAR(box.getMaxY(), 10.0f, 1e-4f);
}

TEST_F(NodeTest, CascadedOpacityAndColour) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    child->setOpacity(128);
    // Without cascading this is the child's own 128. With it the two multiply: 128 * 128 / 255 is
    // 64.25, stored as 64. White times the parent's colour is the parent's colour.
    EXPECT_EQ(child->getDisplayedOpacity(), 128) << "no cascade by default";
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    // The flags are set on the parent, and enabling them updates the child without its opacity or
    // colour being set again.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));
}

TEST_F(NodeTest, NodeTimersWaitForTheStageAndStopOnCleanup) {
    Scene* scene = startScene();
    RefPtr<ProbeNode> node = ProbeNode::create();  // held: off stage, nothing else owns it
    int calls = 0;
    // An interval of 0 means once a frame, so calls counts the frames in which the node was on
    // stage and not paused.
    node->schedule([&](float) { ++calls; }, 0.0f, "tick");
    node->scheduleUpdate();
    runFrames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->updates, 0);
    scene->addChild(node);
    runFrames(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->updates, 3);
    node->pause();
    runFrames(2);
    EXPECT_EQ(calls, 3);
    node->resume();
    // Only the update callback stops; the keyed timer goes on, so calls reaches 4 while updates
    // stays at 3.
    node->unscheduleUpdate();
    runFrames(1);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(node->updates, 3);
    // The node is still on stage here, so it is the clean-up and not an exit that ends the timer.
    node->cleanup();
    runFrames(2);
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(node->isScheduled("tick"));
}

TEST_F(NodeTest, ScheduleOnceAndUnscheduleByKey) {
    Scene* scene = startScene();
    Node* node = Node::create();
    scene->addChild(node);
    int once = 0, repeating = 0;
    node->scheduleOnce([&](float) { ++once; }, 0.5f, "once");
    // A repeat count of 2 means two more calls after the first, three in all. The 60 frames below
    // make one second, enough for these and for the single call at 0.5 s.
    node->schedule([&](float) { ++repeating; }, 0.1f, 2, 0.0f, "three");
    EXPECT_TRUE(node->isScheduled("once"));
    runFrames(60);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeating, 3);
    EXPECT_FALSE(node->isScheduled("once"));
    node->schedule([&](float) { ++repeating; }, "every");
    // Unscheduled before a frame has run, the timer never fires and repeating stays at 3.
    node->unschedule("every");
    runFrames(2);
    EXPECT_EQ(repeating, 3);
}

TEST_F(NodeTest, DestroyedNodeLeavesNothingBehind) {
    Scene* scene = startScene();
    int destroyed = 0;
    ProbeNode* node = ProbeNode::create(&destroyed);
    scene->addChild(node);
    node->schedule([](float) {}, "tick");
    node->runAction(RepeatForever::create(RotateBy::create(1.0f, 10.0f)));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, TouchEvent*) { return true; };
    touches().addEventListenerWithSceneGraphPriority(listener, node);
    runFrames(1);  // the pool lets go: the scene holds the only reference
    // Without clean-up: the node's own destruction must unhook it.
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(destroyed, 1);
    // node points to a destroyed object from here on and serves only as a key for the lookup; it
    // must not be dereferenced.
    EXPECT_FALSE(scheduler().hasTarget(node));
    EXPECT_EQ(actions().getNumberOfRunningActions(), 0u);
    EXPECT_EQ(touches().listenerCount(), 0u);
    // Further frames would call into the destroyed node if a timer, action or listener of it were
    // still held.
    runFrames(2);
}

}  // namespace

namespace {

TEST(ContextTeardown, DestroyingTheContextMidRunFreesTheWholeGraph) {
    // Declared outside the block, because the probes write to it while services is being
    // destroyed.
    int destroyed = 0;
    {
        engine::Services services;
        engine::installCore(services);
        auto& stage = services.get<engine::Stage>();
        engine::Scene* scene = engine::Scene::create();
        stage.runWithScene(scene);
        ProbeNode* a = ProbeNode::create(&destroyed);
        ProbeNode* b = ProbeNode::create(&destroyed);
        scene->addChild(a);
        a->addChild(b);
        // Callbacks that own nodes: releasing them during teardown must find the services alive.
        engine::RefPtr<ProbeNode> heldByTimer = ProbeNode::create(&destroyed);
        b->schedule([heldByTimer](float) {}, "hold");
        engine::RefPtr<ProbeNode> heldByAction = ProbeNode::create(&destroyed);
        a->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::DelayTime::create(1.0f), engine::CallFunc::create([heldByAction] {})})));
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [heldByAction](engine::Touch*, engine::TouchEvent*) { return true; };
        services.get<engine::TouchDispatcher>().addEventListenerWithSceneGraphPriority(listener, b);
        // Touch 0 is begun and never ended, so the context goes down without having been told that
        // it is over.
        services.get<engine::TouchDispatcher>().touchBegan(0, {});
        stage.runFrame();
        stage.replaceScene(engine::Scene::create());  // pending, never entered
        engine::Node::create();                       // still in the pool
        // With the local pointers cleared, the callbacks are what still owns these two probes: one
        // in the timer, the other in both the action and the touch listener. They die when those
        // callbacks are freed.
        heldByTimer = nullptr;
        heldByAction = nullptr;
    }
    // The four are a, b and the two held by callbacks, each destroyed exactly once.
    EXPECT_EQ(destroyed, 4);
}

TEST(ContextTeardown, ShutdownLeavesAUsableCore) {
    engine::Services services;
    engine::installCore(services);
    auto& stage = services.get<engine::Stage>();
    stage.runWithScene(engine::Scene::create());
    // Shutting down empties the services but does not remove them, so the stage reference taken
    // earlier is still good.
    engine::shutdownCore(services);
    EXPECT_EQ(stage.getRunningScene(), nullptr);
    engine::Scene* next = engine::Scene::create();
    stage.runWithScene(next);
    engine::Node* node = engine::Node::create();
    next->addChild(node);
    node->runAction(engine::MoveBy::create(0.5f, {30.0f, 0.0f}));
    // 30 frames at 60 a second are the 0.5 s of the move, so the first frame after runAction
    // already has to count as a step.
    for (int i = 0; i < 30; ++i) stage.runFrame();
    EXPECT_EQ(node->getPosition(), engine::Vec2(30.0f, 0.0f));
}

}  // namespace

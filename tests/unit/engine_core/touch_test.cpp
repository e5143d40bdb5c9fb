// Touch dispatch: listener order (fixed priorities around the scene graph, topmost node first),
// claiming, swallowing, several touch ids at once, eligibility of nodes, and listeners removed
// in the middle of a dispatch.

#include <string>
#include <vector>

#include "core_fixture.hpp"

namespace {

using namespace engine;
using coretest::CoreFixture;

// Sends touches straight to the dispatcher and compares the order in which listeners heard them.
// recorder makes listeners that write to one shared log, so its entries show the order across
// listeners as well as within one. A listener's answer to onTouchBegan decides whether it hears
// the rest of that touch, and the tests vary that answer together with swallowing, priority and
// the state of the node. Touches are dispatched within the call, so a frame is run only where the
// pool has to let go of a node.
class TouchTest : public CoreFixture {
protected:
    // The base fixture is complete at this point, so the scene can be started here and every test
    // body finds it running.
    TouchTest() { scene = startScene(); }

    /// A listener that logs "<name>:<event><id>" and claims touches when `claims` says so.
    EventListenerTouchOneByOne* recorder(const std::string& name, std::function<bool(Touch*)> claims,
                                         bool swallow = false) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The name and the predicate are copied into the handlers, which run long after recorder
        // has returned; the log is reached through the fixture.
        listener->onTouchBegan = [this, name, claims](Touch* t, TouchEvent*) {
            log.push_back(name + ":b" + std::to_string(t->getId()));
            // The entry is written before the answer is given, so a listener that declines still
            // appears in the log with its b entry.
            return claims(t);
        };
        listener->onTouchMoved = [this, name](Touch* t, TouchEvent*) {
            log.push_back(name + ":m" + std::to_string(t->getId()));
        };
        listener->onTouchEnded = [this, name](Touch* t, TouchEvent*) {
            log.push_back(name + ":e" + std::to_string(t->getId()));
        };
        listener->onTouchCancelled = [this, name](Touch* t, TouchEvent*) {
            log.push_back(name + ":c" + std::to_string(t->getId()));
        };
        // The listener is not registered yet; each test chooses the priority or the node it goes
        // with.
        return listener;
    }
    static std::function<bool(Touch*)> always(bool value) {
        return [value](Touch*) { return value; };
    }

    // The parent's reference keeps the node alive once the pool lets go, so the plain pointer is
    // good for as long as the node stays in the tree.
    Node* addNode(Node* parent, int z) {
        Node* node = Node::create();
        parent->addChild(node, z);
        return node;
    }

    Scene* scene = nullptr;
    // One list for all recorders, with entries such as "a:m4" for listener a hearing touch 4 move.
    std::vector<std::string> log;
};

TEST_F(TouchTest, OrderIsFixedNegativeThenTopmostNodeThenFixedPositive) {
    Node* back = addNode(scene, 0);
    Node* front = addNode(scene, 1);
    Node* underBack = addNode(back, -1);  // drawn before its parent
    Node* overBack = addNode(back, 5);    // drawn after back, still below front
    touches().addEventListenerWithFixedPriority(recorder("p3", always(false)), 3);
    touches().addEventListenerWithSceneGraphPriority(recorder("back", always(false)), back);
    touches().addEventListenerWithFixedPriority(recorder("p-5", always(false)), -5);
    touches().addEventListenerWithSceneGraphPriority(recorder("underBack", always(false)), underBack);
    touches().addEventListenerWithSceneGraphPriority(recorder("front", always(false)), front);
    touches().addEventListenerWithSceneGraphPriority(recorder("overBack", always(false)), overBack);
    touches().addEventListenerWithFixedPriority(recorder("p-1", always(false)), -1);
    touches().addEventListenerWithFixedPriority(recorder("p3b", always(false)), 3);
    // The nodes are drawn underBack, back, overBack, front, and touches visit them in reverse. The
    // fixed priorities go in rising order around them, and the two at 3 keep the order in which
    // they were registered. Nobody claims or swallows, so all eight are asked.
    touches().touchBegan(0, {1.0f, 1.0f});
    EXPECT_EQ(log, (std::vector<std::string>{"p-5:b0", "p-1:b0", "front:b0", "overBack:b0", "back:b0",
                                             "underBack:b0", "p3:b0", "p3b:b0"}));
}

TEST_F(TouchTest, GlobalZOrderOutranksDrawOrder) {
    Node* low = addNode(scene, 10);
    Node* high = addNode(scene, 0);
    // By local z low is drawn on top, 10 against 0. A global z of 1 against the default puts high
    // in front all the same.
    high->setGlobalZOrder(1.0f);
    touches().addEventListenerWithSceneGraphPriority(recorder("low", always(false)), low);
    touches().addEventListenerWithSceneGraphPriority(recorder("high", always(false)), high);
    touches().touchBegan(0, {});
    EXPECT_EQ(log, (std::vector<std::string>{"high:b0", "low:b0"}));
}

TEST_F(TouchTest, LaterEventsGoOnlyToClaimers) {
    Node* a = addNode(scene, 0);
    Node* b = addNode(scene, 1);
    touches().addEventListenerWithSceneGraphPriority(recorder("a", always(true)), a);
    touches().addEventListenerWithSceneGraphPriority(recorder("b", always(false)), b);
    touches().addEventListenerWithFixedPriority(recorder("p1", always(true)), 1);
    // b is asked first, being on top, and declines; a and p1 both claim, since neither swallows.
    // The move and the end then reach those two in the same order.
    touches().touchBegan(4, {});
    touches().touchMoved(4, {2.0f, 0.0f});
    touches().touchEnded(4, {3.0f, 0.0f});
    touches().touchMoved(4, {4.0f, 0.0f});  // over: nobody hears it
    EXPECT_EQ(log, (std::vector<std::string>{"b:b4", "a:b4", "p1:b4", "a:m4", "p1:m4", "a:e4", "p1:e4"}));
    EXPECT_EQ(touches().activeTouchCount(), 0u);
}

TEST_F(TouchTest, SwallowingStopsLowerListeners) {
    Node* a = addNode(scene, 0);
    Node* b = addNode(scene, 1);
    touches().addEventListenerWithSceneGraphPriority(recorder("a", always(true)), a);
    touches().addEventListenerWithSceneGraphPriority(recorder("b", always(true), true), b);
    // b claims and swallows, so a is not even asked, although it would have claimed, and hears
    // nothing of the later events either.
    touches().touchBegan(0, {});
    touches().touchMoved(0, {});
    touches().touchEnded(0, {});
    EXPECT_EQ(log, (std::vector<std::string>{"b:b0", "b:m0", "b:e0"}));

    // A swallowing listener that does not claim lets the touch through.
    log.clear();
    // c is now on top and declines, so its swallow flag has no effect. b takes touch 1 and
    // swallows it, which is why a is still missing from the log.
    Node* c = addNode(scene, 2);
    touches().addEventListenerWithSceneGraphPriority(recorder("c", always(false), true), c);
    touches().touchBegan(1, {});
    EXPECT_EQ(log, (std::vector<std::string>{"c:b1", "b:b1"}));
}

TEST_F(TouchTest, SeveralTouchesAtOnceKeepTheirOwnClaimers) {
    Node* left = addNode(scene, 0);
    Node* right = addNode(scene, 1);
    // The location is looked at only when the touch begins. The halves meet at x = 100, so touch 1
    // at 10 goes to L and touch 2 at 150 to R.
    auto onLeftHalf = [](Touch* t) { return t->getLocation().x < 100.0f; };
    auto onRightHalf = [](Touch* t) { return t->getLocation().x >= 100.0f; };
    touches().addEventListenerWithSceneGraphPriority(recorder("L", onLeftHalf), left);
    touches().addEventListenerWithSceneGraphPriority(recorder("R", onRightHalf), right);
    touches().touchBegan(1, {10.0f, 0.0f});
    touches().touchBegan(2, {150.0f, 0.0f});
    // Drops the four began entries: each listener was asked about both touches, whether it claimed
    // them or not.
    log.clear();
    touches().touchMoved(2, {160.0f, 0.0f});
    touches().touchMoved(1, {20.0f, 0.0f});
    touches().touchEnded(1, {20.0f, 0.0f});
    touches().touchCancelled(2, {160.0f, 0.0f});
    EXPECT_EQ(log, (std::vector<std::string>{"R:m2", "L:m1", "L:e1", "R:c2"}));
}

TEST_F(TouchTest, TouchCarriesStartPreviousAndDelta) {
    std::vector<Vec2> seen;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, TouchEvent*) { return true; };
    listener->onTouchMoved = [&](Touch* t, TouchEvent*) {
        // Each move overwrites the list, so the second one is what remains: start (1, 2), previous
        // (5, 5), current (6, 9) and delta (1, 4). The delta is measured from the previous move,
        // not from the start.
        seen = {t->getStartLocation(), t->getPreviousLocation(), t->getLocation(), t->getDelta()};
    };
    touches().addEventListenerWithFixedPriority(listener, -1);
    touches().touchBegan(0, {1.0f, 2.0f});
    touches().touchMoved(0, {5.0f, 5.0f});
    touches().touchMoved(0, {6.0f, 9.0f});
    EXPECT_EQ(seen, (std::vector<Vec2>{{1.0f, 2.0f}, {5.0f, 5.0f}, {6.0f, 9.0f}, {1.0f, 4.0f}}));
}

TEST_F(TouchTest, HiddenPausedOrOffStageNodesHearNothing) {
    Node* hiddenParent = addNode(scene, 0);
    Node* hidden = addNode(hiddenParent, 0);
    // The node itself stays visible; hiding an ancestor is enough to keep touches from it.
    hiddenParent->setVisible(false);
    Node* paused = addNode(scene, 0);
    paused->pause();
    Node* offStage = Node::create();
    // No parent owns this node, so the test keeps its own reference until the last dispatch is
    // over.
    offStage->retain();
    touches().addEventListenerWithSceneGraphPriority(recorder("hidden", always(true)), hidden);
    touches().addEventListenerWithSceneGraphPriority(recorder("paused", always(true)), paused);
    touches().addEventListenerWithSceneGraphPriority(recorder("off", always(true)), offStage);
    auto* disabled = recorder("disabled", always(true));
    disabled->setEnabled(false);
    touches().addEventListenerWithFixedPriority(disabled, 2);
    touches().touchBegan(0, {});
    EXPECT_TRUE(log.empty());
    // A touch that nobody claimed is not kept as active.
    EXPECT_EQ(touches().activeTouchCount(), 0u);

    paused->resume();
    hiddenParent->setVisible(true);
    touches().touchBegan(1, {});
    // The two are hidden and paused, both eligible again and neither swallowing. The node off
    // stage and the disabled listener still hear nothing.
    EXPECT_EQ(log.size(), 2u);
    offStage->release();
}

TEST_F(TouchTest, ListenerRemovedDuringDispatchHearsNoMore) {
    Node* top = addNode(scene, 1);
    Node* bottom = addNode(scene, 0);
    auto* bottomListener = recorder("bottom", always(true));
    auto* topListener = EventListenerTouchOneByOne::create();
    topListener->onTouchBegan = [&](Touch*, TouchEvent*) {
        // The top listener is asked first, so the bottom one is removed while the dispatch that
        // would have reached it is still running. It must be skipped in that same dispatch.
        touches().removeEventListener(bottomListener);
        return false;
    };
    touches().addEventListenerWithSceneGraphPriority(topListener, top);
    touches().addEventListenerWithSceneGraphPriority(bottomListener, bottom);
    touches().touchBegan(0, {});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(bottomListener->isRegistered());
}

TEST_F(TouchTest, HandlerRemovingItsOwnNodeIsSafe) {
    Node* node = addNode(scene, 0);
    auto* listener = recorder("n", always(true));
    // Replaces the recorder's handler, so moves leave no entry in the log. Removing the node also
    // unregisters this listener while its own handler is running.
    listener->onTouchMoved = [&](Touch*, TouchEvent*) { node->removeFromParent(); };
    touches().addEventListenerWithSceneGraphPriority(listener, node);
    touches().touchBegan(0, {});
    // The pool lets go of the node here, leaving the scene as its owner, so the removal inside the
    // handler destroys it on the spot.
    runFrames(1);
    touches().touchMoved(0, {});
    // The claim went with the listener, so no "n:e0" follows.
    touches().touchEnded(0, {});
    EXPECT_EQ(log, (std::vector<std::string>{"n:b0"}));
    EXPECT_EQ(touches().listenerCount(), 0u);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(TouchTest, CleanupRemovesTheNodesListeners) {
    Node* parent = addNode(scene, 0);
    Node* child = addNode(parent, 0);
    touches().addEventListenerWithSceneGraphPriority(recorder("p", always(false)), parent);
    touches().addEventListenerWithSceneGraphPriority(recorder("c", always(false)), child);
    touches().addEventListenerWithFixedPriority(recorder("f", always(false)), -1);
    EXPECT_EQ(touches().listenerCount(), 3u);
    // Removing the parent cleans up the whole branch, the child's listener included. The one with
    // a fixed priority belongs to no node and stays.
    parent->removeFromParent();
    EXPECT_EQ(touches().listenerCount(), 1u);
}

TEST_F(TouchTest, StopPropagationAndRegistrationErrors) {
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [&](Touch*, TouchEvent* e) {
        log.push_back("first");
        // Unlike swallowing, this takes effect although the listener does not claim the touch:
        // second comes later and is never asked.
        e->stopPropagation();
        return false;
    };
    touches().addEventListenerWithFixedPriority(first, -2);
    touches().addEventListenerWithFixedPriority(recorder("second", always(true)), -1);
    auto* zero = recorder("zero", always(true));
    // Negative priorities come before the scene graph and positive ones after it; 0 is neither.
    touches().addEventListenerWithFixedPriority(zero, 0);   // refused
    touches().addEventListenerWithFixedPriority(first, 4);  // already registered: refused
    EXPECT_FALSE(zero->isRegistered());
    // The refused second registration leaves the first in force with its old priority.
    EXPECT_EQ(first->getFixedPriority(), -2);
    touches().touchBegan(0, {});
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(TouchTest, AReusedIdCancelsTheOldTouch) {
    touches().addEventListenerWithFixedPriority(recorder("f", always(true)), 1);
    touches().touchBegan(3, {});
    // Touch 3 was never ended, so its claimer hears a cancel before the new touch with that id
    // begins. Touch 5 is separate, which leaves 3 and 5 active.
    touches().touchBegan(3, {});
    touches().touchBegan(5, {});
    EXPECT_EQ(log, (std::vector<std::string>{"f:b3", "f:c3", "f:b3", "f:b5"}));
    EXPECT_EQ(touches().activeTouchCount(), 2u);
}

}  // namespace

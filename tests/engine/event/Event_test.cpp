// Event dispatch: drawing order, swallowing, claims, enabling, changes during dispatch, multi-touch, keys.
#include <gtest/gtest.h>

#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::box;
using scenetest::TrackedNode;

// Checks how touches and keys reach listeners attached to scene nodes. The tests build a small
// tree of boxes, register handlers that record what they receive, send input and compare the
// record with the expected sequence. Listeners are served in reverse drawing order, so of two
// boxes with the same parent and z-order, the one added later lies on top and hears the event
// first. A touch-began handler's return value decides whether its listener claims the touch, and a
// claim is what brings it the later moves and the end.
class EventTest : public scenetest::SceneTest {
protected:
    // A one-by-one listener that logs "<name> <phase>" and claims touches when told to.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The handlers outlive this call, so name and claim are captured by value, while the log
        // is reached through the fixture.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + " began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + " ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + " cancelled"); };
        events()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Handlers append here in call order; tests clear it where they want to compare just the
    // latest round of input.
    std::vector<std::string> log;
};

// No listener here claims or swallows, so one touch visits all seven and the log shows the
// complete order.
TEST_F(EventTest, ListenersAreServedTopmostFirstInDrawingOrder) {
    // Drawing order: under (z -1 child of a), a, a-child, b (z 2), c (z 2, added later), overlay-like top (z
    // 9).
    Node* a = box(0, 0, 10, 10);
    Node* b = box(0, 0, 10, 10);
    Node* c = box(0, 0, 10, 10);
    Node* top = box(0, 0, 10, 10);
    Node* under = box(0, 0, 10, 10);
    Node* aChild = box(0, 0, 10, 10);
    scene->addChild(top, 9);
    scene->addChild(c, 2);
    scene->addChild(a, 0);
    scene->addChild(b, 2);  // after c at the same z: drawn later, so served earlier
    a->addChild(under, -1);
    a->addChild(aChild);
    // Registered in an unrelated order.
    for (auto [node, name] : std::vector<std::pair<Node*, std::string>>{{under, "under"},
                                                                        {b, "b"},
                                                                        {aChild, "a-child"},
                                                                        {top, "top"},
                                                                        {a, "a"},
                                                                        {c, "c"},
                                                                        {scene, "scene"}})
        listen(node, name, false, false);
    down(Vec2(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"top began", "b began", "c began", "a-child began", "a began",
                                             "under began", "scene began"}));

    // Order follows later changes of z-order.
    log.clear();
    // Nobody claimed the first touch, so lifting it logs nothing and log.front() below belongs to
    // the second touch.
    up(Vec2(5, 5));
    top->setLocalZOrder(-5);
    down(Vec2(5, 5), 1);
    EXPECT_EQ(log.front(), "b began");
    EXPECT_EQ(log.back(), "top began");  // now drawn before the scene itself
}

// The lower listener claims and does not swallow in every case, so the differences in the log come
// from the upper one alone.
TEST_F(EventTest, ClaimsDecideWhoSeesMovesAndEndsAndSwallowingHidesTheTouchBelow) {
    struct Case {
        const char* what;
        bool topClaims, topSwallows;
        std::vector<std::string> expected;
    };
    // The first case sets swallowing without a claim: the flag then has no effect and the lower
    // box still gets the touch. It takes both together to hide it.
    const Case cases[] = {
        {"top declines", false, true, {"top began", "bottom began", "bottom moved", "bottom ended"}},
        {"top claims without swallowing",
         true,
         false,
         {"top began", "bottom began", "top moved", "bottom moved", "top ended", "bottom ended"}},
        {"top claims and swallows", true, true, {"top began", "top moved", "top ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* bottom = box(0, 0, 10, 10);
        Node* top = box(0, 0, 10, 10);
        scene->addChild(bottom);
        scene->addChild(top);
        listen(bottom, "bottom", true, false);
        listen(top, "top", c.topClaims, c.topSwallows);
        log.clear();
        down(Vec2(1, 1));
        move(Vec2(2, 2));
        up(Vec2(3, 3));
        EXPECT_EQ(log, c.expected);
        // Takes this case's nodes off the scene, so their listeners do not answer the next case's
        // touches.
        scene->removeAllChildren();
    }
}

TEST_F(EventTest, TouchesCarryDesignLocationsAndTheirHistory) {
    Node* n = box(0, 0, 720, 1280);
    scene->addChild(n);
    std::vector<Vec2> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back(t->getLocation());
        // The claim is needed: without it the move and end handlers below would not run.
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        seen.push_back(t->getPreviousLocation());
        seen.push_back(t->getDelta());
    };
    l->onTouchEnded = [&](Touch* t, Event*) {
        seen.push_back(t->getStartLocation());
        seen.push_back(t->getLocation());
    };
    events()->addEventListenerWithSceneGraphPriority(l, n);
    down(Vec2(100, 1200));
    move(Vec2(110, 1150));
    up(Vec2(120, 1100));
    // Moving from (100, 1200) to (110, 1150) gives the previous location and a delta of (10, -50).
    // At the end the start location is still (100, 1200), not the point of the last move.
    EXPECT_EQ(seen, (std::vector<Vec2>{{100, 1200}, {100, 1200}, {10, -50}, {100, 1200}, {120, 1100}}));
}

TEST_F(EventTest, DisabledListenersAndListenersOfNodesOffSceneAreSkipped) {
    Node* n = box(0, 0, 10, 10);
    scene->addChild(n);
    auto* l = listen(n, "n", true, true);
    Node* offScene = box(0, 0, 10, 10);
    // Keeps the node alive although no parent holds it, so its listener is skipped for being off
    // the scene and not because the node was destroyed.
    RefPtr<Node> keep(offScene);
    listen(offScene, "off", true, true);

    l->setEnabled(false);
    down(Vec2(1, 1));
    up(Vec2(1, 1));
    // Either listener would have logged the touch, so an empty log shows that neither ran.
    EXPECT_TRUE(log.empty());

    l->setEnabled(true);
    down(Vec2(1, 1));
    l->setEnabled(false);  // disabled with a claimed touch: not called again
    move(Vec2(2, 2));
    up(Vec2(2, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"n began"}));
}

TEST_F(EventTest, ListenersAddedDuringDispatchWaitForTheNextEventAndRemovedOnesAreNotCalled) {
    Node* top = box(0, 0, 10, 10);
    Node* middle = box(0, 0, 10, 10);
    Node* bottom = box(0, 0, 10, 10);
    scene->addChild(bottom);
    scene->addChild(middle);
    scene->addChild(top);
    EventListenerTouchOneByOne* bottomListener = listen(bottom, "bottom", false, false);
    listen(middle, "middle", false, false);
    auto* adder = EventListenerTouchOneByOne::create();
    // Limits the change to the first touch; otherwise the second would register another "new"
    // listener and remove the bottom one again.
    bool added = false;
    adder->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("top began");
        if (!added) {
            added = true;
            listen(top, "new", false, false);
            events()->removeEventListener(bottomListener);
        }
        // Declining lets the touch go on to the listeners below, which is where the effect of the
        // removal shows.
        return false;
    };
    events()->addEventListenerWithSceneGraphPriority(adder, top);
    down(Vec2(1, 1));
    // The bottom listener was still due in this dispatch when it was removed, and "new" was
    // registered too late to take part.
    EXPECT_EQ(log, (std::vector<std::string>{"top began", "middle began"}));
    log.clear();
    down(Vec2(1, 1), 1);
    // Both listeners of the top node now run, in the order they were registered.
    EXPECT_EQ(log, (std::vector<std::string>{"top began", "new began", "middle began"}));
}

TEST_F(EventTest, AHandlerThatDestroysTheNodeOfALaterListenerIsSafe) {
    bool gone = false;
    Node* top = box(0, 0, 10, 10);
    TrackedNode* victim = TrackedNode::create(&gone);
    scene->addChild(victim);
    scene->addChild(top);
    listen(victim, "victim", true, false);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        // This drops the last reference, so the node dies in the middle of the dispatch, before
        // the turn of its own listener, which lies below.
        victim->removeFromParent();
        return false;
    };
    events()->addEventListenerWithSceneGraphPriority(l, top);
    step();  // the pool lets go of the new nodes: the scene alone holds them
    down(Vec2(1, 1));
    EXPECT_TRUE(gone);
    EXPECT_TRUE(log.empty());
    // Only the listener on top is left; the victim's went with its node.
    EXPECT_EQ(events()->getListenerCount(), 1u);
}

TEST_F(EventTest, AllAtOnceListenersGetTheTouchesOfAnEventTogether) {
    Node* n = box(0, 0, 720, 1280);
    scene->addChild(n);
    auto* multi = EventListenerTouchAllAtOnce::create();
    std::vector<size_t> counts;
    float startDistance = 0, lastDistance = 0;
    // The size is recorded per call, so a dispatcher that sent the touches one at a time would
    // give more entries of 1 instead of a single 2.
    multi->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        counts.push_back(ts.size());
        if (ts.size() == 2) startDistance = ts[0]->getLocation().distance(ts[1]->getLocation());
    };
    multi->onTouchesMoved = [&](const std::vector<Touch*>& ts, Event*) {
        counts.push_back(ts.size());
        if (ts.size() == 2) lastDistance = ts[0]->getLocation().distance(ts[1]->getLocation());
    };
    multi->onTouchesEnded = [&](const std::vector<Touch*>& ts, Event*) { counts.push_back(ts.size()); };
    events()->addEventListenerWithSceneGraphPriority(multi, n);

    // A pinch: both fingers down, spread apart together, then lifted.
    events()->dispatchTouches(TouchPhase::Began, {{0, Vec2(300, 600)}, {1, Vec2(400, 600)}});
    events()->dispatchTouches(TouchPhase::Moved, {{0, Vec2(250, 600)}, {1, Vec2(450, 600)}});
    events()->dispatchTouches(TouchPhase::Ended, {{0, Vec2(250, 600)}, {1, Vec2(450, 600)}});
    EXPECT_EQ(counts, (std::vector<size_t>{2, 2, 2}));
    // The fingers start at x 300 and 400, a distance of 100, and spread to 250 and 450, a distance
    // of 200.
    EXPECT_FLOAT_EQ(startDistance, 100);
    EXPECT_FLOAT_EQ(lastDistance, 200);

    // A swallowing one-by-one listener above takes the touches it claims away from it.
    Node* button = box(0, 0, 100, 100);
    scene->addChild(button);
    auto* single = EventListenerTouchOneByOne::create();
    single->setSwallowTouches(true);
    // Claims by position: the touch is converted to the button's own space and tested against its
    // 100 by 100 area.
    single->onTouchBegan = [button](Touch* t, Event*) {
        return Rect(0, 0, 100, 100).containsPoint(button->convertTouchToNodeSpace(t));
    };
    events()->addEventListenerWithSceneGraphPriority(single, button);
    counts.clear();
    std::vector<int> ids;
    // Replaces the handler on the listener that is already registered; the next event uses the new
    // one.
    multi->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        for (Touch* t : ts) ids.push_back(t->getID());
    };
    // Touch 0 at (50, 50) falls on the button and is swallowed. Touch 1 at (500, 500) misses it,
    // so the lower listener gets a list with just that one.
    events()->dispatchTouches(TouchPhase::Began, {{0, Vec2(50, 50)}, {1, Vec2(500, 500)}});
    EXPECT_EQ(ids, (std::vector<int>{1}));
}

TEST_F(EventTest, KeyReleasesReachEnabledKeyListenersWithTheBackKeyCodeSix) {
    Node* n = box(0, 0, 10, 10);
    scene->addChild(n);
    std::vector<int> released, pressed;
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](KeyCode code, Event*) { released.push_back(int(code)); };
    keys->onKeyPressed = [&](KeyCode code, Event*) { pressed.push_back(int(code)); };
    events()->addEventListenerWithSceneGraphPriority(keys, n);
    // The second argument tells a press (true) from a release (false).
    events()->dispatchKey(KeyCode::Back, true);
    events()->dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(released, (std::vector<int>{6}));
    EXPECT_EQ(pressed, (std::vector<int>{6}));
    keys->setEnabled(false);
    events()->dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(released.size(), 1u);

    // stopPropagation keeps the event from listeners below.
    keys->setEnabled(true);
    // Added after the first box at the same z-order, so its listener is served before the one that
    // counts releases.
    Node* above = box(0, 0, 10, 10);
    scene->addChild(above);
    auto* stopper = EventListenerKeyboard::create();
    stopper->onKeyReleased = [](KeyCode, Event* e) { e->stopPropagation(); };
    events()->addEventListenerWithSceneGraphPriority(stopper, above);
    events()->dispatchKey(KeyCode::Back, false);
    // The counting listener is enabled again, so the count would be 2 if the event had reached it.
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(EventTest, ListenersGoWithTheirNodeAndWithRemoveAll) {
    bool gone = false;
    TrackedNode* n = TrackedNode::create(&gone);
    scene->addChild(n);
    listen(n, "n", true, false);
    Node* other = box(0, 0, 1, 1);
    scene->addChild(other);
    listen(other, "other", true, false);
    EXPECT_EQ(events()->getListenerCount(), 2u);
    step();  // the pool lets go of the new nodes: the scene alone holds them
    n->removeFromParent();
    EXPECT_TRUE(gone);
    EXPECT_EQ(events()->getListenerCount(), 1u);
    events()->removeAllEventListeners();
    EXPECT_EQ(events()->getListenerCount(), 0u);
    // The second node is still in the scene and its listener would have claimed and logged this
    // touch, so the empty log shows the removal took effect.
    down(Vec2(0, 0));
    EXPECT_TRUE(log.empty());
}

// Nodes: drawing order, transforms, life cycle, removal from callbacks, the autorelease pool.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/action/Action.h"
#include "engine/render/Renderer.h"
#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::box;
using scenetest::TrackedNode;

namespace {

// One recorded draw. The opacity is widened to int so that a failed check prints a number and not
// a character.
struct Drawn {
    std::string name;
    int opacity;
};

// Records every draw with the opacity it was given.
class Recorder : public Node {
public:
    // The log is set before init() and is only pointed to, so it must outlive the node. The tests
    // declare it as a local ahead of the nodes that write to it.
    static Recorder* create(const std::string& name, std::vector<Drawn>* log) {
        return createRef<Recorder>([&](Recorder& r) {
            r.setName(name);
            r.m_log = log;
            return r.init();
        });
    }
    // The opacity arrives already combined with that of cascading ancestors, which is what the
    // opacity test compares. The renderer is not touched.
    void draw(Renderer&, const AffineTransform&, uint8_t opacity) override {
        m_log->push_back({getName(), opacity});
    }

private:
    std::vector<Drawn>* m_log = nullptr;
};

// Records onEnter / onExit, before passing them on to the children.
class LifeNode : public Node {
public:
    static LifeNode* create(const std::string& name, std::vector<std::string>* log) {
        return createRef<LifeNode>([&](LifeNode& n) {
            n.setName(name);
            n.m_log = log;
            return n.init();
        });
    }
    // Logging before the base call gives the parent-first order that the tests expect, since
    // Node::onEnter() is what reaches the children.
    void onEnter() override {
        m_log->push_back("enter " + getName());
        Node::onEnter();
    }
    // As in onEnter(), the entry is written before the children are told, so a parent's exit is
    // logged ahead of theirs.
    void onExit() override {
        m_log->push_back("exit " + getName());
        Node::onExit();
    }

private:
    std::vector<std::string>* m_log = nullptr;
};

std::vector<std::string> names(const std::vector<Drawn>& drawn) {
    std::vector<std::string> out;
    for (auto& d : drawn) out.push_back(d.name);
    return out;
}

// Walks the tree directly instead of through a frame, because the fixture's director has no
// renderer and its frames draw nothing. Identity and 255 are the neutral start: transforms and
// opacities come from the nodes alone.
void visitScene(Node* root) {
    Renderer renderer;  // never initialised: the nodes here draw nothing themselves
    root->visit(renderer, AffineTransform::identity(), 255);
}

}  // namespace

class NodeTest : public scenetest::SceneTest {};

TEST_F(NodeTest, ChildrenDrawByZOrderThenInsertionWithNegativeZBeforeTheParent) {
    std::vector<Drawn> log;
    Recorder* parent = Recorder::create("parent", &log);
    scene->addChild(parent);
    // The children are added in an order that differs from the drawing order, so plain insertion
    // order cannot pass.
    parent->addChild(Recorder::create("z1-first", &log), 1);
    parent->addChild(Recorder::create("z0", &log), 0);
    parent->addChild(Recorder::create("below", &log), -1);
    parent->addChild(Recorder::create("z1-second", &log), 1);
    Recorder* hidden = Recorder::create("hidden", &log);
    hidden->addChild(Recorder::create("hidden-child", &log));
    // An invisible node takes its whole subtree out of the visit: neither it nor its visible child
    // may appear in the log.
    hidden->setVisible(false);
    parent->addChild(hidden, 5);

    visitScene(scene);
    EXPECT_EQ(names(log), (std::vector<std::string>{"below", "parent", "z0", "z1-first", "z1-second"}));

    // Reordering puts the child last among its new z-order.
    parent->getChildByName("z1-first")->setLocalZOrder(1);
    log.clear();
    visitScene(scene);
    EXPECT_EQ(names(log), (std::vector<std::string>{"below", "parent", "z0", "z1-second", "z1-first"}));
    // The child list is itself kept in drawing order, hidden nodes included: z-order 5 puts this
    // one last though it is never drawn.
    EXPECT_EQ(parent->getChildren().back()->getName(), "hidden");
}

TEST_F(NodeTest, OpacityCascadesOnlyFromNodesThatEnableIt) {
    std::vector<Drawn> log;
    Recorder* cascading = Recorder::create("cascading", &log);
    cascading->setCascadeOpacityEnabled(true);
    cascading->setOpacity(128);
    Recorder* child = Recorder::create("child", &log);
    child->setOpacity(128);
    Recorder* grandchild = Recorder::create("grandchild", &log);
    child->addChild(grandchild);
    cascading->addChild(child);
    Recorder* plain = Recorder::create("plain", &log);
    plain->setOpacity(100);
    plain->addChild(Recorder::create("plain-child", &log));
    scene->addChild(cascading);
    scene->addChild(plain);

    visitScene(scene);
    std::map<std::string, int> seen;
    // Keyed by name, since only the values matter here and not the order. A node that was not
    // drawn would read as 0 from the map and fail its check.
    for (auto& d : log) seen[d.name] = d.opacity;
    EXPECT_EQ(seen["cascading"], 128);
    EXPECT_EQ(seen["child"], 64);        // 128 * 128 / 255
    EXPECT_EQ(seen["grandchild"], 255);  // the child does not cascade
    EXPECT_EQ(seen["plain"], 100);
    // The plain parent's own 100 stops at itself: without cascading, its child starts again from
    // 255.
    EXPECT_EQ(seen["plain-child"], 255);
}

namespace {

// One row of the table below. Each is applied to a node of 100 x 50 placed at (200, 300), and the
// point pair is checked in both directions.
struct GeometryCase {
    const char* what;
    Vec2 anchor;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Rect box;         // expected bounding box in the parent
    Vec2 localPoint;  // a point of the node ...
    Vec2 worldPoint;  // ... and where it lands in the parent (here the world)
};

}  // namespace

TEST_F(NodeTest, TransformsAndBoundingBoxesFollowAnchorScaleRotationAndIgnoreAnchor) {
    // With a centred anchor the node's middle sits at (200, 300), so its corner is at (200 - 50,
    // 300 - 25) = (150, 275). Scaled by 2 and 3 about that middle it measures 200 x 150 from (100,
    // 225), and its top-right corner, (50, 25) from the middle, moves out by (100, 75) to (300,
    // 375).
    const GeometryCase cases[] = {
        {"anchor centre", {0.5f, 0.5f}, 1, 1, 0, false, {150, 275, 100, 50}, {0, 0}, {150, 275}},
        {"anchor lower left", {0, 0}, 1, 1, 0, false, {200, 300, 100, 50}, {100, 50}, {300, 350}},
        {"anchor top right", {1, 1}, 1, 1, 0, false, {100, 250, 100, 50}, {0, 0}, {100, 250}},
        {"scale about the anchor", {0.5f, 0.5f}, 2, 3, 0, false, {100, 225, 200, 150}, {100, 50}, {300, 375}},
        // Clockwise: the top-right corner (50, 25 from the centre) goes to (25, -50).
        {"rotation 90 clockwise", {0.5f, 0.5f}, 1, 1, 90, false, {175, 250, 50, 100}, {100, 50}, {225, 250}},
        {"ignore anchor places the lower left",
         {0.5f, 0.5f},
         1,
         1,
         0,
         true,
         {200, 300, 100, 50},
         {0, 0},
         {200, 300}},
        // Ignoring the anchor for placement keeps it as the pivot of scaling.
        {"ignore anchor, scaled", {0.5f, 0.5f}, 2, 2, 0, true, {150, 275, 200, 100}, {0, 0}, {150, 275}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = box(200, 300, 100, 50);
        n->setAnchorPoint(c.anchor);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setRotation(c.rotation);
        // With this flag the position places the unscaled lower-left corner. In the last case the
        // pivot is then the centre at (250, 325), and doubling about it gives a box of 200 x 100
        // from (150, 275).
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        scene->addChild(n);
        const Rect bb = n->getBoundingBox();
        EXPECT_NEAR(bb.origin.x, c.box.origin.x, 1e-3);
        EXPECT_NEAR(bb.origin.y, c.box.origin.y, 1e-3);
        EXPECT_NEAR(bb.size.width, c.box.size.width, 1e-3);
        EXPECT_NEAR(bb.size.height, c.box.size.height, 1e-3);
        const Vec2 w = n->convertToWorldSpace(c.localPoint);
        EXPECT_NEAR(w.x, c.worldPoint.x, 1e-3);
        EXPECT_NEAR(w.y, c.worldPoint.y, 1e-3);
        // The inverse transform must lead back to the point that was started from.
        const Vec2 back = n->convertToNodeSpace(c.worldPoint);
        EXPECT_NEAR(back.x, c.localPoint.x, 1e-3);
        EXPECT_NEAR(back.y, c.localPoint.y, 1e-3);
        n->removeFromParent();
    }
}

TEST_F(NodeTest, NestedTransformsComposeFromTheSceneDown) {
    Node* parent = box(100, 100, 300, 300);
    parent->setScale(2);
    parent->setRotation(180);
    // box() sets the position for a lower-left anchor; from here on (100, 100) is where the
    // parent's centre lies.
    parent->setAnchorPoint(Vec2(0.5f, 0.5f));  // pivot at (150, 150) of the parent
    Node* child = box(10, 20, 40, 40);
    parent->addChild(child);
    scene->addChild(parent);
    // The child's origin is (10, 20) in the parent: (-140, -130) from the pivot,
    // doubled and turned half way round: (280, 260) from the pivot's place (100, 100).
    const Vec2 w = child->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(w.x, 380, 1e-3);
    EXPECT_NEAR(w.y, 360, 1e-3);
    // The way back has to undo both levels, the parent's scale and rotation as well as the child's
    // offset.
    const Vec2 local = child->convertToNodeSpace(Vec2(380, 360));
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST_F(NodeTest, EnterAndExitReachTheSubtreeParentFirstWithRunningFlags) {
    std::vector<std::string> log;
    LifeNode* a = LifeNode::create("a", &log);
    LifeNode* b = LifeNode::create("b", &log);
    a->addChild(b);
    b->addChild(LifeNode::create("c", &log));
    EXPECT_TRUE(log.empty());  // not in a running scene yet
    // The subtree was built off the scene, so this one call has to enter all three levels.
    scene->addChild(a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b", "enter c"}));
    EXPECT_TRUE(b->getChildren()[0]->isRunning());

    log.clear();
    LifeNode* late = LifeNode::create("late", &log);
    b->addChild(late);  // added to a running node: enters at once
    EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));

    log.clear();
    // Removal drops the scene's reference. This one keeps `a`, and through it the nodes below,
    // valid for the checks that follow.
    RefPtr<Node> keep(a);
    // Exit follows the same parent-first order as enter. Under `b`, "late" comes after "c" because
    // it was added later with the same z-order.
    a->removeFromParentAndCleanup(false);
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit b", "exit c", "exit late"}));
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(NodeTest, ActionsAndTimersPauseOffSceneAndStopForGoodOnCleanup) {
    Node* n = Node::create();
    RefPtr<Node> keep(n);  // off the scene only this holds it once the pool drains
    int ticks = 0;
    // Interval 0 fires once per frame, so `ticks` counts the frames in which the node was really
    // stepped.
    n->schedule([&](float) { ++ticks; }, 0, "tick");
    // 60 points in one second is one point per frame of 1/60 s, so the x position should match
    // `ticks` throughout.
    n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    step(5);  // not in the scene: nothing advances
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(n->getPositionX(), 0);

    scene->addChild(n);
    step(6);
    EXPECT_EQ(ticks, 6);
    EXPECT_NEAR(n->getPositionX(), 6, 1e-3);

    n->removeFromParentAndCleanup(false);  // paused, not stopped
    step(3);
    EXPECT_EQ(ticks, 6);
    // Back in the scene, both go on from where they stood: the seventh tick, and x at 7 instead of
    // a restart.
    scene->addChild(n);
    step(1);
    EXPECT_EQ(ticks, 7);
    EXPECT_NEAR(n->getPositionX(), 7, 1e-3);

    n->removeFromParentAndCleanup(true);  // stopped for good
    EXPECT_FALSE(n->isScheduled("tick"));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Entering again resumes only what is paused. After a cleanup nothing is left to resume, so
    // tick count and position stay at 7.
    scene->addChild(n);
    step(3);
    EXPECT_EQ(ticks, 7);
    EXPECT_NEAR(n->getPositionX(), 7, 1e-3);
}

TEST_F(NodeTest, ANodeRemovesItselfFromItsOwnTimerActionAndTouchCallbacks) {
    // Each node is held only by the scene; its removal destroys it once the callback has returned.
    bool timerGone = false, actionGone = false, touchGone = false;
    bool timerAliveInCallback = false;

    TrackedNode* byTimer = TrackedNode::create(&timerGone);
    // The timer is set before the node enters the scene and starts to count only once it runs
    // there: 0.1 s is six frames.
    byTimer->scheduleOnce(
        [&, byTimer](float) {
            byTimer->removeFromParent();
            // The node has left the tree but must not be destroyed yet, as its own timer is still
            // executing this callback. The result is stored because the node is gone by the time
            // it can be checked.
            timerAliveInCallback = !timerGone && byTimer->getParent() == nullptr;
        },
        0.1f, "leave");
    scene->addChild(byTimer);

    TrackedNode* byAction = TrackedNode::create(&actionGone);
    // The removal comes from inside the node's own running action, so the node has to outlive the
    // rest of the function; the setPosition() call touches it to prove that.
    byAction->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([byAction] {
                                              byAction->removeFromParent();
                                              byAction->setPosition(1, 1);  // still alive here
                                          })}));
    scene->addChild(byAction);

    TrackedNode* byTouch = TrackedNode::create(&touchGone);
    byTouch->setContentSize(Size(100, 100));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [byTouch](Touch*, Event*) {
        byTouch->removeFromParent();
        byTouch->setVisible(false);  // still alive here
        // Returning true claims the touch although the listener's node has just been removed,
        // which sets up the later up() with nobody left to receive it.
        return true;
    };
    events()->addEventListenerWithSceneGraphPriority(listener, byTouch);
    scene->addChild(byTouch);
    step();  // the pool lets go of the new nodes: the scene alone holds them

    down(Vec2(50, 50));
    // No frame has run since the touch: the node is destroyed by the time dispatching returns,
    // without waiting for the pool.
    EXPECT_TRUE(touchGone);
    up(Vec2(50, 50));  // the claimed touch ends without reaching a destroyed listener
    // Four frames have run by now, 0.067 s: past the action's 0.05 s but short of the timer's 0.1
    // s. The next three make seven, 0.117 s, and the timer has fired.
    step(3);
    EXPECT_TRUE(actionGone);
    EXPECT_FALSE(timerGone);
    step(3);
    EXPECT_TRUE(timerGone);
    EXPECT_TRUE(timerAliveInCallback);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(NodeTest, TheAutoreleasePoolFreesWhatNobodyKeptAtTheEndOfTheFrame) {
    bool loose = false, kept = false, child = false;
    // The returned pointer is dropped, so the pool holds the only reference and the end of the
    // frame destroys the node.
    TrackedNode::create(&loose);
    RefPtr<Node> held(TrackedNode::create(&kept));
    scene->addChild(TrackedNode::create(&child));
    // A lower bound, because the pool may hold other objects besides these three nodes.
    EXPECT_GE(AutoreleasePool::instance().size(), 3u);
    step();
    EXPECT_TRUE(loose);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(child);
    EXPECT_EQ(AutoreleasePool::instance().size(), 0u);
    // Once the pool has let go, dropping the last reference destroys the node at once, with no
    // further frame. The same holds for the scene's child below.
    held.reset();
    EXPECT_TRUE(kept);
    scene->removeAllChildren();
    EXPECT_TRUE(child);
}

TEST_F(NodeTest, TagsNamesAndVisibilityInTheTree) {
    Node* parent = Node::create();
    Node* child = Node::create();
    // The arguments after the child are its z-order 0 and its tag 42.
    parent->addChild(child, 0, 42);
    child->setName("kid");
    scene->addChild(parent);
    EXPECT_EQ(parent->getChildByTag(42), child);
    EXPECT_EQ(parent->getChildByName("kid"), child);
    EXPECT_TRUE(child->isVisibleInTree());
    parent->setVisible(false);
    // The child's own flag has not changed; the hidden parent alone makes the answer false.
    EXPECT_FALSE(child->isVisibleInTree());
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

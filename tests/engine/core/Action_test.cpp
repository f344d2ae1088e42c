// Actions: interpolation, frame of completion, composition, removal and stopping.
#include "engine/action/Action.h"

#include <gtest/gtest.h>

#include <functional>

#include "CoreFixture.h"

using namespace eng;
using coretest::TrackedNode;

// Exercises the action classes on nodes of the core fixture's scene, with time advanced only by
// explicit steps of 1/60 s. Most tests follow one pattern: start actions, step a known number of
// frames, then compare properties, running-action counts or values recorded by callbacks. The
// interpolation test is driven by a table and folds two-part properties into a single number. The
// others deal with sequencing, repetition, removal during a step, stopping, and actions that
// overlap on one node.
class ActionTest : public coretest::CoreTest {
protected:
    Node* addNode() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
};

TEST_F(ActionTest, IntervalActionsInterpolateAndEndInTheirLastFrame) {
    struct Case {
        const char* what;
        std::function<void(Node*)> prepare;
        std::function<Action*()> make;  // every action lasts 0.1 s = 6 frames
        // Reduces the node's state to one number, so position and scale have to be packed into a
        // float.
        std::function<float(Node*)> read;
        float half, end;
    };
    // Positions are packed as x + 1000 * y: half-way through move by, (40, 5) becomes 5040. Scales
    // are packed as 10 * x + y, so (1.5, 0.5) becomes 15.5. Rotate to goes from 350 up through 360
    // to 370, as the angle isn't wrapped.
    const Case cases[] = {
        {"move by", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(0.1f, Vec2(60, -30)); },
         [](Node* n) { return n->getPositionX() + n->getPositionY() * 1000; }, 40 + 5 * 1000,
         70 + (-10) * 1000},
        {"move to", [](Node* n) { n->setPosition(100, 0); },
         [] { return MoveTo::create(0.1f, Vec2(200, 50)); },
         [](Node* n) { return n->getPositionX() + n->getPositionY() * 1000; }, 150 + 25 * 1000,
         200 + 50 * 1000},
        {"scale to", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(0.1f, 2.0f, 0.0f); },
         [](Node* n) { return n->getScaleX() * 10 + n->getScaleY(); }, 15 + 0.5f, 20},
        {"fade to", [](Node* n) { n->setOpacity(255); }, [] { return FadeTo::create(0.1f, 55); },
         [](Node* n) { return float(n->getOpacity()); }, 155, 55},
        {"fade out", [](Node* n) { n->setOpacity(200); }, [] { return FadeOut::create(0.1f); },
         [](Node* n) { return float(n->getOpacity()); }, 100, 0},
        {"fade in", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.1f); },
         [](Node* n) { return float(n->getOpacity()); }, 128, 255},
        {"rotate by", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(0.1f, 360); },
         [](Node* n) { return n->getRotation(); }, 210, 390},
        {"rotate to the short way", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(0.1f, 10); }, [](Node* n) { return n->getRotation(); }, 360, 370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = addNode();
        c.prepare(n);
        n->runAction(c.make());
        step(3);
        // The tolerance applies to the packed value: y may be off by no more than about 0.001 in a
        // position, and the x scale by about 0.1.
        EXPECT_NEAR(c.read(n), c.half, 1.0f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        // Five of six frames have passed, so the action must still be counted; the next step both
        // completes and removes it.
        step(2);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        step(1);
        // For move to, the packed 50200 is so large that neighbouring floats lie about 0.004
        // apart, so this demands an exact end position.
        EXPECT_NEAR(c.read(n), c.end, 1e-3f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        // A clone starts afresh from the node's current state.
        n->runAction(c.make()->clone());
        // The clone needs the full 6 frames again, although the node already stands where the
        // first action left it.
        step(6);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
    }
}

TEST_F(ActionTest, SequencesCallBackInTheFrameTheirPreviousStepEnds) {
    Node* n = addNode();
    int movedAt = 0, delayedAt = 0, frame = 0;
    // Due frames: 0.1 s ends in frame 6, and 0.4 s more in frame 6 + 24 = 30.
    n->runAction(
        Sequence::create({MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { movedAt = frame; }),
                          DelayTime::create(0.4f), CallFunc::create([&] { delayedAt = frame; })}));
    Node* other = addNode();
    int onceAt = 0;
    // One undivided delay of the same total length serves as the reference for the split sequence
    // above.
    other->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { onceAt = frame; })}));
    // frame is declared outside the loop because the callbacks hold a reference to it and copy its
    // value when they fire.
    for (frame = 1; frame <= 40; ++frame) step();
    EXPECT_EQ(movedAt, 6);
    EXPECT_EQ(delayedAt, 30);
    EXPECT_EQ(onceAt, 30);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10);
}

TEST_F(ActionTest, RepeatRunsItsActionTheGivenTimesAndForeverUntilStopped) {
    Node* n = addNode();
    std::vector<int> frames;
    int frame = 0;
    // The callback fires at the end of each 6-frame round; after the third the whole action leaves
    // the node.
    n->runAction(Repeat::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { frames.push_back(frame); })}), 3));
    Node* spinner = addNode();
    spinner->runAction(RepeatForever::create(RotateBy::create(0.5f, 90)));
    int calls = 0;
    Node* caller = addNode();
    caller->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    // 60 frames are one second: two rounds of 90 degrees for the spinner and one call per frame
    // for the caller.
    for (frame = 1; frame <= 60; ++frame) step();
    EXPECT_EQ(frames, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(spinner->getRotation(), 180, 1e-2);
    EXPECT_EQ(calls, 60);  // an instant action repeated forever runs once per frame

    // Actions that repeat forever never end by themselves, so the counts can only stay put if
    // stopping works.
    spinner->stopAllActions();
    caller->stopAllActions();
    step(30);
    EXPECT_NEAR(spinner->getRotation(), 180, 1e-2);
    EXPECT_EQ(calls, 60);
}

TEST_F(ActionTest, RemoveSelfDuringAStepIsSafeAndDestroysTheNodeAfterwards) {
    bool gone = false;
    TrackedNode* n = TrackedNode::create(&gone);
    scene->addChild(n);
    bool after = false;
    // After 3 frames the move ends, and the removal and the callback follow in that same step.
    n->runAction(Sequence::create(
        {MoveBy::create(0.05f, Vec2(5, 0)), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
    // A second action of the same node stepping in the same frame as the removal.
    n->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([n] { n->setOpacity(1); })}));
    step(2);
    EXPECT_FALSE(gone);
    // Both actions of the node reach their end here. The second still writes to the node, so
    // destruction has to wait until the step is over.
    step();
    EXPECT_TRUE(gone);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(after);  // the rest of the sequence ran in the frame of the removal
    step(2);
}

TEST_F(ActionTest, StoppingOneActionOrByTagLeavesTheOthers) {
    Node* n = addNode();
    // runAction hands back the action, which is the handle stopAction needs; the fade is found by
    // its tag instead.
    Action* move = n->runAction(MoveBy::create(1, Vec2(60, 0)));
    Action* fade = FadeOut::create(1);
    fade->setTag(7);
    n->runAction(fade);
    n->runAction(ScaleTo::create(1, 2));
    step(6);
    n->stopAction(move);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    const float x = n->getPositionX();
    const uint8_t opacity = n->getOpacity();
    // The stopped move and fade must hold their values over these frames, while the scale goes on
    // to 1 + 12/60 = 1.2.
    step(6);
    EXPECT_EQ(n->getPositionX(), x);
    EXPECT_EQ(n->getOpacity(), opacity);
    EXPECT_NEAR(n->getScale(), 1.2f, 1e-3);
}

TEST_F(ActionTest, ConcurrentMovesAddUp) {
    Node* n = addNode();
    n->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    n->runAction(MoveBy::create(0.1f, Vec2(0, 30)));
    // Shifts the node by 100 in frame 3, while both moves are under way. The total of 160 requires
    // each move to build on the current position; one that wrote start plus progress would wipe
    // out the shift.
    n->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([n] {
                                       n->setPosition(n->getPosition() + Vec2(100, 0));
                                   })}));
    step(6);
    EXPECT_NEAR(n->getPositionX(), 160, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 30, 1e-3);
}

TEST_F(ActionTest, ShowAndHideAndAnActionAddedFromACallbackStartsNextFrame) {
    Node* n = addNode();
    int followUp = 0;
    // The inner runAction happens while the node's actions are being stepped. The new action must
    // not run in that same frame, so followUp turns 1 only in the second step.
    n->runAction(Sequence::create(
        {Hide::create(), CallFunc::create([&, n] { n->runAction(CallFunc::create([&] { ++followUp; })); })}));
    step();
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(followUp, 0);
    step();
    EXPECT_EQ(followUp, 1);
    n->runAction(Show::create());
    step();
    EXPECT_TRUE(n->isVisible());
}

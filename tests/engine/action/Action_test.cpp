// Actions: interpolation, frame of completion, composition, removal and stopping.
#include "engine/action/Action.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::TrackedNode;

// Drives actions frame by frame on nodes in the fixture's scene and pins down the exact frame in
// which each effect appears. A step is one frame of 1/60 s, so durations translate directly into
// step counts: 0.1 s is 6 frames and 1 s is 60. Tests start actions, call step() and then read the
// node's properties, its number of running actions or variables written by callbacks. Those
// callbacks capture locals by reference, so the stepping has to happen inside the test that owns
// them.
class ActionTest : public scenetest::SceneTest {
protected:
    Node* addNode() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
};

// Runs every case through the same timetable: half-way after 3 frames, still running after 5,
// finished and dropped from the node after 6.
TEST_F(ActionTest, IntervalActionsInterpolateAndEndInTheirLastFrame) {
    struct Case {
        const char* what;
        std::function<void(Node*)> prepare;
        std::function<Action*()> make;    // every action lasts 0.1 s = 6 frames
        std::function<Vec2(Node*)> read;  // one or two properties of the node
        // Expected after 3 and after 6 frames. Properties with a single value leave y at 0.
        Vec2 half, end;
        float slack;  // tolerance half-way (opacities are whole numbers)
    };
    // Each reader returns a Vec2, so one pair of comparisons serves every property and both axes
    // are checked separately.
    const auto position = [](Node* n) { return n->getPosition(); };
    const auto scale = [](Node* n) { return Vec2(n->getScaleX(), n->getScaleY()); };
    const auto opacity = [](Node* n) { return Vec2(float(n->getOpacity()), 0); };
    const auto rotation = [](Node* n) { return Vec2(n->getRotation(), 0); };
    // Half-way values follow from the prepared state: move by gives 10 + 30 = 40 and 20 - 15 = 5,
    // fade to gives 255 - 100 = 155. Fade in would be at 127.5, hence 128 within the slack.
    // Rotating from 350 to 10 takes the 20 degrees upwards and stops at 370, without wrapping back
    // to 10.
    const Case cases[] = {
        {"move by", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(0.1f, Vec2(60, -30)); }, position, Vec2(40, 5), Vec2(70, -10), 1.0f},
        {"move to", [](Node* n) { n->setPosition(100, 0); },
         [] { return MoveTo::create(0.1f, Vec2(200, 50)); }, position, Vec2(150, 25), Vec2(200, 50), 1.0f},
        {"scale to", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(0.1f, 2.0f, 0.0f); }, scale,
         Vec2(1.5f, 0.5f), Vec2(2, 0), 0.1f},
        {"fade to", [](Node* n) { n->setOpacity(255); }, [] { return FadeTo::create(0.1f, 55); }, opacity,
         Vec2(155, 0), Vec2(55, 0), 1.0f},
        {"fade out", [](Node* n) { n->setOpacity(200); }, [] { return FadeOut::create(0.1f); }, opacity,
         Vec2(100, 0), Vec2(0, 0), 1.0f},
        {"fade in", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.1f); }, opacity,
         Vec2(128, 0), Vec2(255, 0), 1.0f},
        {"rotate by", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(0.1f, 360); },
         rotation, Vec2(210, 0), Vec2(390, 0), 1.0f},
        {"rotate to the short way", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(0.1f, 10); }, rotation, Vec2(360, 0), Vec2(370, 0), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = addNode();
        // The starting state has to be set before the action runs, since the expected values are
        // measured from it.
        c.prepare(n);
        n->runAction(c.make());
        step(3);
        EXPECT_NEAR(c.read(n).x, c.half.x, c.slack);
        EXPECT_NEAR(c.read(n).y, c.half.y, c.slack);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        step(2);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        step(1);
        EXPECT_NEAR(c.read(n).x, c.end.x, 1e-3f);
        EXPECT_NEAR(c.read(n).y, c.end.y, 1e-3f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        // A clone starts afresh from the node's current state.
        n->runAction(c.make()->clone());
        step(6);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
    }
}

TEST_F(ActionTest, SequencesCallBackInTheFrameTheirPreviousStepEnds) {
    Node* n = addNode();
    int movedAt = 0, delayedAt = 0, frame = 0;
    // The move ends in frame 6 and the delay takes 24 more, so the second callback is due in frame
    // 30. The single 0.5 s delay on the other node must land on the same frame, which shows that
    // no frame is lost between steps.
    n->runAction(
        Sequence::create({MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { movedAt = frame; }),
                          DelayTime::create(0.4f), CallFunc::create([&] { delayedAt = frame; })}));
    Node* other = addNode();
    int onceAt = 0;
    other->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { onceAt = frame; })}));
    // The callbacks read this counter, so what they store is the number of the step that ran them.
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
    // Each round lasts 6 frames and the next one follows without a gap: 6, 12, 18.
    n->runAction(Repeat::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { frames.push_back(frame); })}), 3));
    Node* spinner = addNode();
    // 90 degrees per half second add up to 180 over the 60 frames below.
    spinner->runAction(RepeatForever::create(RotateBy::create(0.5f, 90)));
    int calls = 0;
    Node* caller = addNode();
    caller->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    for (frame = 1; frame <= 60; ++frame) step();
    EXPECT_EQ(frames, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(spinner->getRotation(), 180, 1e-2);
    EXPECT_EQ(calls, 60);  // an instant action repeated forever runs once per frame

    spinner->stopAllActions();
    caller->stopAllActions();
    // Another half second would turn the spinner by 90 more degrees and add 30 calls if either
    // action were still alive.
    step(30);
    EXPECT_NEAR(spinner->getRotation(), 180, 1e-2);
    EXPECT_EQ(calls, 60);
}

TEST_F(ActionTest, RemoveSelfDuringAStepIsSafeAndDestroysTheNodeAfterwards) {
    bool gone = false;
    TrackedNode* n = TrackedNode::create(&gone);
    scene->addChild(n);
    bool after = false;
    // 0.05 s is 3 frames, so the move, the removal and the final callback all fall into the third
    // step.
    n->runAction(Sequence::create(
        {MoveBy::create(0.05f, Vec2(5, 0)), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
    // A second action of the same node stepping in the same frame as the removal.
    n->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([n] { n->setOpacity(1); })}));
    // The node must outlive that third step, because the second action still sets its opacity
    // there; it is gone once the step returns.
    step(2);
    EXPECT_FALSE(gone);
    step();
    EXPECT_TRUE(gone);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(after);  // the rest of the sequence ran in the frame of the removal
    // Further frames must run without touching the destroyed node.
    step(2);
}

TEST_F(ActionTest, StoppingOneActionOrByTagLeavesTheOthers) {
    Node* n = addNode();
    Action* move = n->runAction(MoveBy::create(1, Vec2(60, 0)));
    Action* fade = FadeOut::create(1);
    fade->setTag(7);
    n->runAction(fade);
    n->runAction(ScaleTo::create(1, 2));
    // A tenth of each one-second action, so all three are stopped or checked midway.
    step(6);
    n->stopAction(move);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    const float x = n->getPositionX();
    const uint8_t opacity = n->getOpacity();
    step(6);
    EXPECT_EQ(n->getPositionX(), x);
    EXPECT_EQ(n->getOpacity(), opacity);
    // Scaling was left running: 12 of 60 frames from 1 towards 2 make 1.2.
    EXPECT_NEAR(n->getScale(), 1.2f, 1e-3);
}

TEST_F(ActionTest, ConcurrentMovesAddUp) {
    Node* n = addNode();
    n->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    n->runAction(MoveBy::create(0.1f, Vec2(0, 30)));
    // Moves the node from outside in the middle of both moves. The jump survives only if a move
    // adds its share to the current position instead of recomputing it from the start: 60 + 100 =
    // 160.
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
    // Hide and the callback both run in the first step. The action that the callback adds has to
    // wait for the second, so followUp is still 0 in between.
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

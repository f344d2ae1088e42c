// Scheduler and director: timer frames at dt = 1/60, update order, scene replacement, the work queue.
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::TrackedNode;

namespace {

// The frame numbers (1-based) in which `fired` changed, over `frames` frames.
template <class Step>
std::vector<int> framesWhen(int frames, const int& fired, Step step) {
    // `fired` is a reference to the counter that the timer changes while step() runs. Taken by
    // value it would never move and the result would stay empty.
    std::vector<int> out;
    for (int f = 1; f <= frames; ++f) {
        const int before = fired;
        step();
        // Adds one entry per firing, not per frame: a counter going from 1 to 3 in frame 12 adds
        // 12 twice, so a timer firing twice in one frame does not go unnoticed.
        for (int i = before; i < fired; ++i) out.push_back(f);
    }
    return out;
}

}  // namespace

class SchedulerTest : public scenetest::SceneTest {};

TEST_F(SchedulerTest, TimersFireInExactFramesAtSixtyFramesPerSecond) {
    struct Case {
        const char* what;
        float interval;
        unsigned repeat;
        float delay;
        std::vector<int> frames;
    };
    // Frame numbers are seconds times 60: a delay of 0.2 s ends in frame 12, and 0.1 s steps
    // follow at 18 and 24. The repeat count leaves out the first run, so 2 means three runs.
    // Interval 0 means every frame, or a single run at the end of the delay when repeat is 0.
    const Case cases[] = {
        {"every 0.1 s", 0.1f, kRepeatForever, 0, {6, 12, 18, 24, 30, 36, 42, 48, 54, 60}},
        {"every 0.5 s", 0.5f, kRepeatForever, 0, {30, 60}},
        {"once after 0.5 s", 0, 0, 0.5f, {30}},
        {"delay 0.2 s then every 0.1 s, two repeats", 0.1f, 2, 0.2f, {12, 18, 24}},
        {"every frame, three runs", 0, 2, 0, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = Node::create();
        scene->addChild(n);
        int fired = 0;
        n->schedule([&](float) { ++fired; }, c.interval, c.repeat, c.delay, "t");
        EXPECT_EQ(framesWhen(60, fired, [&] { step(); }), c.frames);
        // The timer's function refers to `fired`, which ends with this pass of the loop, so the
        // node is taken out before then.
        n->removeFromParent();
    }
}

TEST_F(SchedulerTest, ALongRunKeepsTheRemainderAndDoesNotDrift) {
    Node* n = Node::create();
    scene->addChild(n);
    int fired = 0;
    n->schedule([&](float) { ++fired; }, 0.1f, "t");
    // 6000 frames of 1/60 s hold exactly 1000 intervals of 0.1 s. Time lost at each firing would
    // add up over such a run and show as a smaller count.
    step(6000);  // 100 s
    EXPECT_EQ(fired, 1000);
}

TEST_F(SchedulerTest, UpdatesRunEveryFrameBeforeTimersAndChangesDuringAStepApplyNextStep) {
    std::vector<std::string> log;
    Node* n = Node::create();
    scene->addChild(n);
    // The timer is registered ahead of the update, so the order found in the log comes from the
    // scheduler and not from registration.
    n->schedule([&](float) { log.push_back("timer"); }, 0, "t");
    Director::getInstance()->getScheduler()->scheduleUpdate(n, [&](float dt) {
        EXPECT_FLOAT_EQ(dt, 1.0f / 60);
        log.push_back("update");
    });
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"update", "timer"}));

    // A timer that schedules another and unschedules itself.
    log.clear();
    n->schedule(
        [&, n](float) {
            log.push_back("first");
            n->schedule([&](float) { log.push_back("second"); }, 0, "second");
            // The timer removes itself while its own function is running. The one it has just
            // added waits for the next step, so this step logs "first" alone.
            n->unschedule("first");
        },
        0, "first");
    n->unschedule("t");
    n->unscheduleUpdate();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(n->isScheduled("first"));
    EXPECT_TRUE(n->isScheduled("second"));

    // Scheduling again under the same key replaces the timer.
    int replaced = 0;
    // Had the old timer under this key survived, it would have added a third entry to the log; the
    // size staying at 2 shows that it is gone.
    n->schedule([&](float) { ++replaced; }, 0, "second");
    step();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SchedulerTest, ReplaceSceneTakesEffectAtTheStartOfTheNextFrame) {
    std::vector<std::string> log;
    bool oldGone = false;
    TrackedNode* oldContent = TrackedNode::create(&oldGone);
    scene->addChild(oldContent);
    oldContent->scheduleUpdate();  // must not run once the scene is replaced

    Scene* next = Scene::create();
    Node* probe = Node::create();
    next->addChild(probe);
    // Only records the request. The old scene stays the running one, with its content alive, until
    // the next frame begins.
    director()->replaceScene(next);
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_FALSE(oldGone);

    bool sawNewScene = false;
    // Posted work runs inside the frame, so it can observe whether the new scene has already been
    // entered by then.
    director()->post([&] { sawNewScene = director()->getRunningScene() == next && probe->isRunning(); });
    step();
    EXPECT_TRUE(sawNewScene);  // replacement comes before posted work
    EXPECT_TRUE(oldGone);      // exited, cleaned up and released in that frame
    EXPECT_EQ(director()->getRunningScene(), next);
    // The old scene was let go in that frame, so the fixture's pointer moves on to the scene now
    // running.
    scene = next;
}

TEST_F(SchedulerTest, EndCleansUpTheSceneAndStopsTheLoop) {
    bool gone = false;
    scene->addChild(TrackedNode::create(&gone));
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, 0, "t");
    step();
    // Like a scene replacement, ending is only requested here and carried out by the next frame.
    // That frame no longer steps the timers, so `ticks` stays at the 1 from the step above.
    director()->end();
    EXPECT_FALSE(director()->isEnded());
    step();
    EXPECT_TRUE(director()->isEnded());
    EXPECT_TRUE(gone);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    step(3);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SchedulerTest, TheNotificationNodeStepsWithTheSceneAndIsServedAboveIt) {
    Node* overlay = scenetest::box(0, 0, 720, 1280);
    int ticks = 0;
    overlay->schedule([&](float) { ++ticks; }, 0, "t");
    // The overlay is not a child of the scene; the director enters it at once and steps it along
    // with the scene.
    director()->setNotificationNode(overlay);
    EXPECT_TRUE(overlay->isRunning());
    step(2);
    EXPECT_EQ(ticks, 2);

    std::vector<std::string> order;
    // The scene's listener is registered first, so the overlay coming first in the result is not
    // due to registration order. The cast gives both list elements the same type.
    for (Node* n : {static_cast<Node*>(scene), overlay}) {
        auto* l = EventListenerTouchOneByOne::create();
        const std::string name = n == overlay ? "overlay" : "scene";
        l->onTouchBegan = [&order, name](Touch*, Event*) {
            order.push_back(name);
            // False leaves the touch unclaimed, so it goes on to the next listener and both names
            // are recorded.
            return false;
        };
        events()->addEventListenerWithSceneGraphPriority(l, n);
    }
    down(Vec2(10, 10));
    EXPECT_EQ(order, (std::vector<std::string>{"overlay", "scene"}));
}

TEST_F(SchedulerTest, StoppedAnimationSkipsStepsButStillRunsPostedWork) {
    int ticks = 0, posted = 0;
    scene->schedule([&](float) { ++ticks; }, 0, "t");
    director()->stopAnimation();
    director()->post([&] { ++posted; });
    step(3);
    EXPECT_EQ(ticks, 0);
    // One run over three frames: posted work leaves the queue when it is run.
    EXPECT_EQ(posted, 1);
    director()->startAnimation();
    step();
    // The three skipped frames are not made up for; only the new one counts.
    EXPECT_EQ(ticks, 1);
}

TEST_F(SchedulerTest, ThreadsPostWorkThatRunsOnTheEngineThreadInPostingOrder) {
    constexpr int kThreads = 4, kEach = 500;
    // One list per worker, because order is promised only within a thread; how the threads
    // interleave is left open.
    std::vector<std::vector<int>> seen(kThreads);  // touched only on the engine thread
    const std::thread::id engineThread = std::this_thread::get_id();
    std::atomic<int> wrongThread{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop changes it while the threads start. The rest may be
        // captured by reference, since the workers are joined before these locals end.
        workers.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                // `t` and `i` are copied again, as the work runs later on the engine thread, when
                // the worker's loop has moved on.
                director()->post([&, t, i] {
                    if (std::this_thread::get_id() != engineThread) ++wrongThread;
                    seen[size_t(t)].push_back(i);
                });
            }
        });
    }
    // Opens the gate that all workers spin on, so that they post at the same time as each other
    // and as the frames below.
    go.store(true, std::memory_order_release);
    // Frames run while the workers post.
    for (int f = 0; f < 50; ++f) step();
    for (auto& w : workers) w.join();
    // After the joins nothing more can be posted, so this one frame must run whatever is still
    // queued.
    step();
    EXPECT_EQ(wrongThread.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        // Stops the test on a wrong count, before the loop below could index past the end of the
        // list.
        ASSERT_EQ(seen[size_t(t)].size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[size_t(t)][size_t(i)], i);
    }
}

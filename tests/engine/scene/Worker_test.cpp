// Workers: the work runs off the engine thread, its completion on the
// engine thread in a later frame (never on the worker's own), and the
// engine's shut-down waits for a worker still at work, so that what it hands
// the save writer is on disk when the shut-down returns and nothing is
// written after it.
#include "engine/scene/Worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames at 60 Hz (each runs the posted work) until `done` holds, 20 s at most.
template <class F>
bool framesUntil(F done) {
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > limit) return false;
        eng::Director::getInstance()->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Holds a worker until opened.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_arrived = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_open; });
    }
    bool waitArrived() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_arrived; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_arrived = false;
    bool m_open = false;
};

class WorkerThreads : public ::testing::Test {
protected:
    void SetUp() override { eng::setUpEngine({}, dir.path()); }
    void TearDown() override { eng::shutDownEngine(); }
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(WorkerThreads, TheWorkRunsElsewhereAndItsCompletionOnTheEngineThreadInAFrame) {
    const std::thread::id engine = std::this_thread::get_id();
    std::thread::id worked, completed;
    bool done = false;
    Gate gate;
    ASSERT_TRUE(eng::startWorker(
        [&] {
            worked = std::this_thread::get_id();
            gate.wait();
        },
        [&] {
            completed = std::this_thread::get_id();
            done = true;
        }));
    ASSERT_TRUE(gate.waitArrived());
    EXPECT_EQ(eng::runningWorkers(), 1);
    gate.open();
    // The completion waits for a frame, however long the work took.
    while (eng::runningWorkers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done);
    eng::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_TRUE(done);
    EXPECT_NE(worked, engine);
    EXPECT_EQ(completed, engine);
}

// The work may outlast the screen that started it: the shut-down waits for
// it, its file reaches the disk before the writer ends, and its completion
// (which would find the engine gone) never runs.
TEST_F(WorkerThreads, TheShutDownJoinsAWorkerInFlightAndKeepsTheFileItHandsOver) {
    const std::string path = dir.path() + "late.dat";
    Gate gate;
    bool completed = false;
    bool returned = false;
    ASSERT_TRUE(eng::startWorker(
        [&] {
            gate.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // still at work when the end begins
            eng::SaveWriter::getInstance()->write(path, {'l', 'a', 't', 'e'});
            returned = true;
        },
        [&] { completed = true; }));
    ASSERT_TRUE(gate.waitArrived());
    gate.open();
    eng::shutDownEngine();
    EXPECT_TRUE(returned);
    EXPECT_EQ(eng::runningWorkers(), 0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(eng::FileUtils::getInstance()->getStringFromFile(path), "late");
    EXPECT_FALSE(eng::SaveWriter::hasInstance());  // nothing is left to write after the end
}

TEST_F(WorkerThreads, ManyWorkersEachCompleteExactlyOnce) {
    constexpr int kWorkers = 16;
    std::vector<int> completions;
    for (int i = 0; i < kWorkers; ++i) {
        ASSERT_TRUE(eng::startWorker([i] { std::this_thread::sleep_for(std::chrono::milliseconds(i % 4)); },
                                     [&, i] { completions.push_back(i); }));
    }
    ASSERT_TRUE(framesUntil([&] { return completions.size() == size_t(kWorkers); }));
    for (int frame = 0; frame < 3; ++frame) eng::Director::getInstance()->mainLoop(1.0f / 60);
    std::sort(completions.begin(), completions.end());
    std::vector<int> each(kWorkers);
    std::iota(each.begin(), each.end(), 0);
    EXPECT_EQ(completions, each);
}

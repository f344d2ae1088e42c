// The import worker on its own thread: it publishes state 2 only after its
// palette and indices are complete, never publishes for an abandoned job,
// and the job's buffers are freed by whichever side lets go last.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "game/app/GameData.h"
#include "game/import/ImportWorker.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits (a few seconds at most) until `done` holds.
template <class F>
bool waitFor(F done) {
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A worker hook that holds every worker at its start; workers are let go in
// the order they arrived.
class Gate {
public:
    void install() {
        ex_setImportWorkerHook([this] {
            std::unique_lock<std::mutex> lock(m_lock);
            const int ticket = m_arrived++;
            m_cv.notify_all();
            m_cv.wait(lock, [&] { return ticket < m_passing; });
        });
    }
    bool waitUntilHeld(int workers) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_arrived >= workers; });
    }
    // Lets the first `workers` to arrive go on.
    void release(int workers = 1000) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_passing = workers;
        m_cv.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    int m_arrived = 0;
    int m_passing = 0;
};

// A mosaic of four flat quarters in four colours.
std::shared_ptr<ImportJob> fourColourJob() {
    auto job = std::make_shared<ImportJob>();
    const unsigned char colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {240, 240, 240}};
    for (int y = 0; y < kImportSide; ++y)
        for (int x = 0; x < kImportSide; ++x) {
            const unsigned char* c = colours[(y >= 300) * 2 + (x >= 300)];
            std::copy(c, c + 3, &job->outdata[(size_t(y) * kImportSide + size_t(x)) * 3]);
        }
    return job;
}

class ImportWorkerThreads : public ::testing::Test {
protected:
    void SetUp() override { ex_cImgproc.store(1); }
    void TearDown() override {
        EXPECT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
        ex_setImportWorkerHook({});
        ex_cImgproc.store(-1);
    }
};

}  // namespace

TEST_F(ImportWorkerThreads, TheWorkerPublishesACompletePaletteAndIndexMap) {
    std::shared_ptr<ImportJob> job = fourColourJob();
    std::weak_ptr<ImportJob> watch = job;
    ASSERT_TRUE(ex_startImportWorker(job));
    ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 2; }));

    // Flat colours are reproduced exactly, each index names its pixel's colour.
    ASSERT_EQ(job->colorCount, 4);
    for (int y = 0; y < kImportSide; y += 37)
        for (int x = 0; x < kImportSide; x += 41) {
            const size_t i = size_t(y) * kImportSide + size_t(x);
            const unsigned char f = job->pixelIdx[i];
            ASSERT_LT(f, 4);
            EXPECT_TRUE(std::equal(&job->palette[3 * f], &job->palette[3 * f] + 3, &job->outdata[3 * i]));
        }
    EXPECT_GT(job->workerSeconds, 0.0);
    job.reset();
    EXPECT_TRUE(waitFor([&] { return watch.expired(); }));
}

TEST_F(ImportWorkerThreads, AnAbandonedWorkerNeverPublishesAndFreesItsBuffers) {
    Gate gate;
    gate.install();
    std::shared_ptr<ImportJob> job = fourColourJob();
    std::weak_ptr<ImportJob> watch = job;
    ASSERT_TRUE(ex_startImportWorker(job));
    ASSERT_TRUE(gate.waitUntilHeld(1));

    // The popup gives up: abandons the job, drops its buffers, goes idle.
    ex_abandonImportJob(*job);
    job.reset();
    ex_cImgproc.store(-1, std::memory_order_release);
    EXPECT_FALSE(watch.expired());  // the worker still holds them

    gate.release();
    ASSERT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
    EXPECT_EQ(ex_cImgproc.load(), -1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ImportWorkerThreads, ALateWorkerDoesNotDisturbTheNextImport) {
    Gate gate;
    gate.install();
    std::shared_ptr<ImportJob> late = fourColourJob();
    ASSERT_TRUE(ex_startImportWorker(late));
    ASSERT_TRUE(gate.waitUntilHeld(1));
    ex_abandonImportJob(*late);
    late.reset();

    // The next import reaches state 1 with its own job while the old worker is still held.
    std::shared_ptr<ImportJob> next = fourColourJob();
    ex_cImgproc.store(1, std::memory_order_release);
    ASSERT_TRUE(ex_startImportWorker(next));
    ASSERT_TRUE(gate.waitUntilHeld(2));

    // The old worker finishes first: the new import must still be waiting.
    gate.release(1);
    ASSERT_TRUE(waitFor([] { return ex_importWorkersRunning() == 1; }));
    EXPECT_EQ(ex_cImgproc.load(), 1);

    gate.release(2);
    ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 2; }));
    EXPECT_EQ(next->colorCount, 4);
}

namespace {

// A job whose previews are a 6 x 4 image and a 3 x 2 one, to be written into `dir`.
std::shared_ptr<ImportJob> previewJob(const std::string& dir) {
    auto job = std::make_shared<ImportJob>();
    for (int w : {6, 3}) {
        const int h = w * 2 / 3;
        std::vector<uint8_t> px(size_t(w) * h * 4, 255);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = uint8_t(i * 7);
        job->previews.emplace_back(eng::Image(w, h, 4, std::move(px)),
                                   dir + "preview_" + std::to_string(w) + ".png");
    }
    return job;
}

}  // namespace

TEST_F(ImportWorkerThreads, ThePreviewWorkerWritesBothPreviewsBeforeItPublishes) {
    testsupport::TempDir dir;
    std::shared_ptr<ImportJob> job = previewJob(dir.path());
    ASSERT_TRUE(ex_startPreviewWorker(job));
    ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 3; }));
    EXPECT_TRUE(job->previewsWritten);
    for (const auto& [image, path] : job->previews) {
        eng::Image written;
        ASSERT_TRUE(written.initWithImageFile(path)) << path;
        EXPECT_EQ(written.getWidth(), image.getWidth());
        EXPECT_EQ(written.encodePNG(false), image.encodePNG(false));  // same pixels, alpha dropped
    }
}

TEST_F(ImportWorkerThreads, APreviewThatCannotBeWrittenIsReportedAsNotWritten) {
    testsupport::TempDir dir;
    std::shared_ptr<ImportJob> job = previewJob(dir.path() + "missing/");
    ASSERT_TRUE(ex_startPreviewWorker(job));
    ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 3; }));
    EXPECT_FALSE(job->previewsWritten);
}

TEST_F(ImportWorkerThreads, AnAbandonedPreviewWorkerWritesNoFile) {
    testsupport::TempDir dir;
    Gate gate;
    gate.install();
    std::shared_ptr<ImportJob> job = previewJob(dir.path());
    const std::vector<std::string> paths = {job->previews[0].second, job->previews[1].second};
    ASSERT_TRUE(ex_startPreviewWorker(job));
    ASSERT_TRUE(gate.waitUntilHeld(1));
    ex_abandonImportJob(*job);
    job.reset();
    ex_cImgproc.store(-1, std::memory_order_release);

    gate.release();
    ASSERT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
    EXPECT_EQ(ex_cImgproc.load(), -1);
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// The import workers on their own threads: the import worker's end
// publishes state 2 only after its mosaic, palette and indices are complete
// (or it found the photo unusable), the write worker's publishes 3 only
// after its files are on disk (or one failed); both ends come back on the
// engine thread (the director's posted work, run here while waiting);
// neither publishes nor writes for an abandoned job, both run at background
// priority, and the job's buffers are freed by whichever side lets go last.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "game/app/GameData.h"
#include "game/import/ImportWorker.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits (a few seconds at most) until `done` holds, running the work posted
// to the engine thread meanwhile, as frames would.
template <class F>
bool waitFor(F done) {
    const auto limit = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        eng::Director::getInstance()->mainLoop(0);
        if (done()) break;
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

// A job whose photo is four flat quarters in four colours.
std::shared_ptr<ImportJob> fourColourJob() {
    auto job = std::make_shared<ImportJob>();
    const unsigned char colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {240, 240, 240}};
    std::vector<uint8_t> rgb(size_t(kImportPixels) * 3);
    for (int y = 0; y < kImportSide; ++y)
        for (int x = 0; x < kImportSide; ++x) {
            const unsigned char* c = colours[(y >= 300) * 2 + (x >= 300)];
            std::copy(c, c + 3, &rgb[(size_t(y) * kImportSide + size_t(x)) * 3]);
        }
    job->photo = eng::Image(kImportSide, kImportSide, 3, std::move(rgb)).encodePNG(false);
    return job;
}

// The nice value of the calling thread.
int threadNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

class ImportWorkerThreads : public ::testing::Test {
protected:
    void SetUp() override { ex_cImgproc.store(1); }
    void TearDown() override {
        EXPECT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
        ex_setImportWorkerHook({});
        ex_cImgproc.store(-1);
        eng::shutDownEngine();
    }
};

}  // namespace

TEST_F(ImportWorkerThreads, TheWorkerPublishesACompletePaletteAndIndexMap) {
    std::shared_ptr<ImportJob> job = fourColourJob();
    std::weak_ptr<ImportJob> watch = job;
    ASSERT_TRUE(ex_startImportWorker(job));
    ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 2; }));

    // The photo was decoded and let go; flat colours are reproduced exactly,
    // each index names its mosaic pixel's colour.
    ASSERT_TRUE(job->mosaicBuilt);
    EXPECT_TRUE(job->photo.empty());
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

TEST_F(ImportWorkerThreads, OnlyA600By600PhotoMakesAMosaicAndEitherWayTheWorkerPublishes) {
    const std::vector<uint8_t> good = fourColourJob()->photo;
    const std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    const std::vector<uint8_t> narrow =
        eng::Image(599, 600, 3, std::vector<uint8_t>(size_t(599) * 600 * 3, 7)).encodePNG(false);
    const struct {
        const char* what;
        std::vector<uint8_t> photo;
        bool mosaic;
    } cases[] = {
        {"a 600 x 600 PNG", good, true},
        {"the same PNG cut short", cut, false},
        {"not an image", {'J', 'F', 'I', 'F', 0, 1, 2, 3}, false},
        {"no bytes", {}, false},
        {"a 599 x 600 PNG", narrow, false},
    };
    for (const auto& c : cases) {
        auto job = std::make_shared<ImportJob>();
        job->photo = c.photo;
        ex_cImgproc.store(1);
        ASSERT_TRUE(ex_startImportWorker(job)) << c.what;
        ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 2; })) << c.what;
        EXPECT_EQ(job->mosaicBuilt, c.mosaic) << c.what;
        EXPECT_EQ(job->colorCount, c.mosaic ? 4 : 0) << c.what;  // no colour reduction without a mosaic
    }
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

// A job whose files are a 6 x 4 preview, a 3 x 2 one and a small picture file, to be written into `dir`.
std::shared_ptr<ImportJob> writeJob(const std::string& dir) {
    auto job = std::make_shared<ImportJob>();
    for (int w : {6, 3}) {
        const int h = w * 2 / 3;
        std::vector<uint8_t> px(size_t(w) * h * 4, 255);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = uint8_t(i * 7);
        job->previews.emplace_back(eng::Image(w, h, 4, std::move(px)),
                                   dir + "preview_" + std::to_string(w) + ".png");
    }
    job->pictureFile = {75, 75, 1, 10, 20, 30, 0xf9, 0x15};
    job->picturePath = dir + "picture.dat";
    return job;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(ImportWorkerThreads, TheWriteWorkerWritesThePreviewsAndThePictureFileBeforeItPublishes) {
    testsupport::TempDir dir;
    std::shared_ptr<ImportJob> job = writeJob(dir.path());
    ASSERT_TRUE(ex_startWriteWorker(job));
    ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 3; }));
    EXPECT_TRUE(job->filesWritten);
    for (const auto& [image, path] : job->previews) {
        eng::Image written;
        ASSERT_TRUE(written.initWithImageFile(path)) << path;
        EXPECT_EQ(written.getWidth(), image.getWidth());
        EXPECT_EQ(written.encodePNG(false), image.encodePNG(false));  // same pixels, alpha dropped
    }
    EXPECT_EQ(readBytes(job->picturePath), job->pictureFile);
}

// Whichever of the three writes fails, the import hears of it, and the
// files after it are not written: above all no picture file, which would
// make the slot count as imported.
TEST_F(ImportWorkerThreads, AFailedWriteIsReportedAndNothingAfterItIsWritten) {
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        testsupport::TempDir dir;
        std::shared_ptr<ImportJob> job = writeJob(dir.path());
        const std::vector<std::string> paths = {job->previews[0].second, job->previews[1].second,
                                                job->picturePath};
        ex_cImgproc.store(1);
        eng::FileUtils::injectWriteFault({eng::FileUtils::WriteStep::Fsync, failing, EIO, false});
        ASSERT_TRUE(ex_startWriteWorker(job));
        ASSERT_TRUE(waitFor([] { return ex_cImgproc.load(std::memory_order_acquire) == 3; }));
        eng::FileUtils::clearWriteFault();
        EXPECT_FALSE(job->filesWritten);
        for (int i = 0; i < 3; ++i) {
            const std::string& path = paths[size_t(i)];
            EXPECT_EQ(std::filesystem::exists(path), i + 1 < failing) << path;
        }
    }
}

TEST_F(ImportWorkerThreads, AnAbandonedWriteWorkerWritesNoFile) {
    testsupport::TempDir dir;
    Gate gate;
    gate.install();
    std::shared_ptr<ImportJob> job = writeJob(dir.path());
    const std::vector<std::string> paths = {job->previews[0].second, job->previews[1].second,
                                            job->picturePath};
    ASSERT_TRUE(ex_startWriteWorker(job));
    ASSERT_TRUE(gate.waitUntilHeld(1));
    ex_abandonImportJob(*job);
    job.reset();
    ex_cImgproc.store(-1, std::memory_order_release);

    gate.release();
    ASSERT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
    EXPECT_EQ(ex_cImgproc.load(), -1);
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// Both workers yield the cores to the frame loop: they run at background
// priority (nice 10 or more), never above the thread that started them.
TEST_F(ImportWorkerThreads, BothWorkersRunBelowTheStartingThreadsPriority) {
    testsupport::TempDir dir;
    std::mutex lock;
    std::vector<int> seen;
    ex_setImportWorkerHook([&] {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(threadNice());
    });
    ASSERT_TRUE(ex_startImportWorker(fourColourJob()));
    ASSERT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
    ASSERT_TRUE(ex_startWriteWorker(writeJob(dir.path())));
    ASSERT_TRUE(waitFor([] { return ex_importWorkersRunning() == 0; }));
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(seen.size(), 2u);
    for (int nice : seen) {
        EXPECT_GE(nice, 10);
        EXPECT_GE(nice, threadNice());
    }
}

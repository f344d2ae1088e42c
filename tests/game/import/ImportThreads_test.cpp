// The import popup with a worker that is slower than the popup's patience:
// the popup fails after 900 frames without touching the worker's buffers,
// the late worker's result is thrown away (a late write worker writes no
// file), and the next import works.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/game/import/ImportFixture.h"

namespace importtest {
namespace {

// Holds every worker after the first `passing` at its start until opened.
class WorkerGate {
public:
    explicit WorkerGate(int passing = 0) : m_passing(passing) {
        ex_setImportWorkerHook([this] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_passing > 0) {
                --m_passing;
                return;
            }
            ++m_held;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_open; });
        });
    }
    ~WorkerGate() { open(); }
    void open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_cv.notify_all();
    }
    bool waitHeld(int workers = 1) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(60), [&] { return m_held >= workers; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    int m_passing = 0;
    int m_held = 0;
    bool m_open = false;
};

using ImportThreads = ImportFixture;

}  // namespace

TEST_F(ImportThreads, ASlowWorkerMakesTheImportFailAfter900FramesAndIsThenIgnored) {
    ASSERT_NE(openPopup(), nullptr);
    WorkerGate gate;
    tapSlot(10);
    deliver(10, gradientPhoto());  // frame 1: the photo is handed to the worker
    ASSERT_TRUE(gate.waitHeld());
    ASSERT_EQ(ex_cImgproc.load(), 1);

    // The loading sprite turns on every frame while the worker runs.
    for (int frame = 2; frame < ImportPopup::kImportFrameLimit; ++frame) {
        app().step();
        ASSERT_EQ(popup()->m_cPhase, 2) << frame;
        ASSERT_FLOAT_EQ(popup()->m_pLoading->getRotation(), 2.0f * frame);
    }
    EXPECT_EQ(toasts(), 0u);
    app().step();  // frame 900
    EXPECT_EQ(popup()->m_cPhase, 0);
    EXPECT_EQ(toasts(), 1u);
    EXPECT_EQ(app().host().logLines().back(), "doToastMessage \"Import Error\"");
    EXPECT_EQ(g_pOutdata, nullptr);
    EXPECT_EQ(g_pPixelPaletteIdx, nullptr);
    EXPECT_EQ(slotFiles(10), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(ex_importWorkersRunning(), 1);  // still at work on its own buffers

    // The late worker ends without handing anything over.
    gate.open();
    ASSERT_TRUE(waitUntilWorkersEnd());
    EXPECT_EQ(ex_cImgproc.load(), -1);
    app().step(3);
    EXPECT_EQ(popup()->m_cPhase, 0);
    EXPECT_EQ(slotFiles(10), (std::vector<bool>{false, false, false, false}));

    // The popup imports normally afterwards.
    importInto(10, photoPng(600, 600, [](int, int) { return Rgb{5, 6, 7}; }));
    EXPECT_EQ(readFile(path("importimg_10.dat")).size(), 5633u);
    EXPECT_EQ(toasts(), 1u);
}

// The colours are done, but the write worker has not written the files when
// the popup gives up: the import fails, and the worker, once it goes on,
// writes none of them, so the slot stays empty.
TEST_F(ImportThreads, AWriteWorkerStillWritingAt900FramesFailsTheImportAndWritesNothing) {
    ASSERT_NE(openPopup(), nullptr);
    WorkerGate gate(1);  // the import worker passes, the write worker is held
    tapSlot(13);
    deliver(13, gradientPhoto());
    waitWhileWorkerRuns();
    ASSERT_EQ(ex_cImgproc.load(), 1);  // the worker's end comes back with the next frame
    app().step();  // it publishes 2; the cells and previews are made and handed to the write worker
    ASSERT_TRUE(gate.waitHeld());
    ASSERT_EQ(ex_cImgproc.load(), 1);
    while (popup()->m_cPhase == 2 && popup()->m_nFrameCount < ImportPopup::kImportFrameLimit) app().step();
    EXPECT_EQ(popup()->m_cPhase, 0);
    EXPECT_EQ(toasts(), 1u);
    EXPECT_EQ(ex_importWorkersRunning(), 1);

    gate.open();
    ASSERT_TRUE(waitUntilWorkersEnd());
    EXPECT_EQ(ex_cImgproc.load(), -1);
    EXPECT_EQ(slotFiles(13), (std::vector<bool>{false, false, false, false}));
    app().step(3);
    EXPECT_EQ(popup()->m_cSlotState[13], 0);
    EXPECT_EQ(toasts(), 1u);
}

TEST_F(ImportThreads, APopupRemovedMidImportLeavesTheWorkerHarmless) {
    ASSERT_NE(openPopup(), nullptr);
    WorkerGate gate;
    tapSlot(11);
    deliver(11, gradientPhoto());
    ASSERT_TRUE(gate.waitHeld());
    // The screen goes away with the popup while the worker holds the job.
    PopupStack::clearAll();
    app().step();
    EXPECT_EQ(ex_cImgproc.load(), -1);
    gate.open();
    EXPECT_TRUE(waitUntilWorkersEnd());
    EXPECT_EQ(ex_cImgproc.load(), -1);
    EXPECT_FALSE(fileExists(ImportPopup::slotPath(11, ".dat")));
}

TEST_F(ImportThreads, ASecondAnswerFromTheHostStartsOverWithoutARace) {
    ASSERT_NE(openPopup(), nullptr);
    WorkerGate gate;
    tapSlot(14);
    deliver(14, gradientPhoto());
    ASSERT_TRUE(gate.waitHeld(1));
    // The host answers again while the first worker runs: the photo is taken afresh.
    deliver(14, photoPng(600, 600, [](int, int) { return Rgb{70, 80, 90}; }));
    ASSERT_TRUE(gate.waitHeld(2));
    gate.open();
    finishImport();
    EXPECT_EQ(popup()->m_cPhase, 0);
    EXPECT_EQ(toasts(), 0u);
    const Bytes file = readFile(path("importimg_14.dat"));
    ASSERT_EQ(file.size(), 5633u);  // the second photo, one colour
    EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 6), (Bytes{70, 80, 90}));
}

}  // namespace importtest

// The replay of a finished picture in the result popup: its frames follow
// the paint order, it ends on the patterned image, and its export is an
// animated WebP handed to the host with the same frames.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/image/AnimatedWebP.h"
#include "game/board/PaintOrder.h"
#include "game/import/PaintReplay.h"
#include "game/import/ResultPopup.h"
#include "tests/game/board/BoardPopupFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60);

// 10 x 10 with a frame of blanks: the 8 x 8 middle, colour 0 left half, 1 right.
TestPicture middle() {
    return makePicture(10, {kRed, kGreen}, [](int r, int c) {
        if (r == 0 || r == 9 || c == 0 || c == 9) return 32;
        return c < 5 ? 0 : 1;
    });
}

// The cells of an 8N x 8N RGBA image whose stamp has any opaque pixel.
std::vector<int> colouredCells(const uint8_t* image, int N) {
    std::vector<int> out;
    const size_t row = size_t(N) * 8 * 4;
    for (int cell = 0; cell < N * N; ++cell) {
        const int r = cell / N, c = cell % N;
        bool any = false;
        for (int y = 0; y < 8 && !any; ++y)
            for (int x = 0; x < 8 && !any; ++x)
                any = image[(size_t(r) * 8 + y) * row + (size_t(c) * 8 + x) * 4 + 3] > 0;
        if (any) out.push_back(cell);
    }
    return out;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

class ReplayTest : public BoardPopupTest {
protected:
    std::vector<int> painted;  // the order in which the test painted the cells

    // Opens the picture and paints it all: colour 1 bottom-up, then colour 0 top-down.
    ResultPopup* finish() {
        if (!openLoaded("replay", middle())) return nullptr;
        tapColourButton(1);
        for (int r = 8; r >= 1; --r)
            for (int c = 5; c <= 8; ++c) paintCell(r, c);
        tapColourButton(0);
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 4; ++c) paintCell(r, c);
        for (int i = 0; i < 60 && !topAs<ResultPopup>(); ++i) platform.step();
        return topAs<ResultPopup>();
    }
    void paintCell(int r, int c) {
        platform.tap(cellPoint(r, c));
        painted.push_back(r * 10 + c);
    }
    // Steps frames until `done`, for at most `seconds` of real time: the
    // export's worker takes real time, much more under a sanitizer.
    bool stepUntil(const std::function<bool()>& done, double seconds = 120) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            platform.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::vector<int> firstPainted(size_t n) const {
        return std::vector<int>(painted.begin(), painted.begin() + long(std::min(n, painted.size())));
    }
};

TEST_F(ReplayTest, ThePlayControlPaintsThePictureAgainInItsOrderInFourSeconds) {
    ResultPopup* popup = finish();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->m_pReplayItem->isVisible());
    const std::vector<unsigned char> whole = popup->m_pImageBuf;
    ASSERT_EQ(sorted(colouredCells(whole.data(), 10)), sorted(painted));

    tapPopupButton(kTagReplay);
    EXPECT_TRUE(popup->isReplaying());
    EXPECT_EQ(colouredCells(popup->m_pImageBuf.data(), 10), std::vector<int>{}) << "it starts empty";
    size_t last = 0;
    for (int frame = 0; frame < 4 * 60 + 5; ++frame) {
        platform.step();
        // Each moment shows exactly the cells painted first, as many as the time says.
        const size_t shown = popup->m_nReplayShown;
        ASSERT_GE(shown, last);
        last = shown;
        ASSERT_EQ(sorted(colouredCells(popup->m_pImageBuf.data(), 10)), sorted(firstPainted(shown))) << frame;
        if (frame == 2 * 60) {
            EXPECT_NEAR(double(shown), painted.size() / 2.0, 2.0) << "halfway at two seconds";
        }
    }
    EXPECT_FALSE(popup->isReplaying());
    EXPECT_EQ(popup->m_pImageBuf, whole) << "it ends on the patterned image";
    // The popup's own control: the screen saw nothing to act on.
    EXPECT_EQ(top(), popup);
    EXPECT_FALSE(layer->isLeaving());
}

// The export is written on a worker thread (these also run under the thread sanitizer).
class ReplayExportThreads : public ReplayTest {};

TEST_F(ReplayExportThreads, TheExportIsAnAnimationOfTheReplayHandedToTheHost) {
    ResultPopup* popup = finish();
    ASSERT_NE(popup, nullptr);
    const std::vector<unsigned char> whole = popup->m_pImageBuf;
    tapPopupButton(kTagExport);
    EXPECT_TRUE(popup->isExporting());
    EXPECT_FALSE(popup->replay_export()) << "one export at a time";
    // Written on a worker; handed to the host in a frame after it is done.
    ASSERT_TRUE(stepUntil([popup] { return !popup->isExporting(); }));
    EXPECT_TRUE(popup->m_pExportItem->isEnabled());

    const std::string path = tmp.path() + "replay_replay.webp";
    ASSERT_EQ(hostCallCount("doShareImage"), 1);
    EXPECT_EQ(host.calls().back().line(), "doShareImage \"" + path + "\"");
    const std::vector<uint8_t> file = readFile(path);
    eng::DecodedAnimation animation;
    ASSERT_TRUE(eng::decodeAnimatedWebP(file.data(), file.size(), animation));
    EXPECT_EQ(animation.width, 80);
    EXPECT_EQ(animation.height, 80);
    ASSERT_EQ(int(animation.frames.size()), kReplayFrames);
    for (int i = 0; i < kReplayFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sorted(colouredCells(animation.frames[i].data(), 10)),
                  sorted(firstPainted(replayFrameCells(painted.size(), i))));
    }
    EXPECT_EQ(animation.frames.back(), whole) << "the last frame is the patterned image";
    EXPECT_EQ(animation.endMs.back(), (kReplayFrames - 1) * kReplayFrameMs + kReplayHoldMs);
    EXPECT_EQ(top(), popup) << "the popup stays open";
}

TEST_F(ReplayExportThreads, LeavingWhileTheExportIsWrittenLosesNothing) {
    ResultPopup* popup = finish();
    ASSERT_NE(popup, nullptr);
    const std::vector<uint8_t> progress = readFile(progressPath("replay"));
    tapPopupButton(kTagExport);
    tapPopupButton(kTagOk);  // leaves the board; the popup goes at once
    const std::string path = tmp.path() + "replay_replay.webp";
    // The worker replaces the file atomically: once it is there, it is whole.
    ASSERT_TRUE(stepUntil([&path] { return std::filesystem::exists(path); }));
    eng::DecodedAnimation animation;
    const std::vector<uint8_t> file = readFile(path);
    EXPECT_TRUE(eng::decodeAnimatedWebP(file.data(), file.size(), animation));
    EXPECT_EQ(readFile(progressPath("replay")), progress);
}

TEST_F(ReplayTest, APictureWithoutAnOrderHasNoReplay) {
    ResultPopup* popup = finish();
    ASSERT_NE(popup, nullptr);
    std::filesystem::remove(tmp.path() + "replay_order.tmp");
    EXPECT_FALSE(popup->setReplayFile(layer->progressFilePath()));
    EXPECT_FALSE(popup->m_pReplayItem->isVisible());
    EXPECT_FALSE(popup->m_pExportItem->isVisible());
    // A touch where the play control was starts nothing.
    const Vec2 at = popup->m_pReplayItem->convertToWorldSpace(Vec2(
        popup->m_pReplayItem->getContentSize().width / 2, popup->m_pReplayItem->getContentSize().height / 2));
    platform.tap(at);
    platform.step();
    EXPECT_FALSE(popup->isReplaying());
    EXPECT_FALSE(popup->replay_export());
    EXPECT_EQ(hostCallCount("doShareImage"), 0);
}

TEST(ReplayFrames, EachMomentKeepsOnlyTheFirstCellsOfTheOrder) {
    // N 5, K 2, every cell coloured; the order is the cells backwards.
    std::vector<uint8_t> progress = {5, 0x20, 2, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 25; ++i) progress.push_back(uint8_t(i % 2));
    std::vector<uint16_t> order;
    for (int i = 24; i >= 0; --i) order.push_back(uint16_t(i));
    for (size_t shown : {size_t(0), size_t(1), size_t(12), size_t(25)}) {
        SCOPED_TRACE(shown);
        std::vector<uint8_t> moment;
        replayProgress(progress.data(), order, shown, moment);
        ASSERT_EQ(moment.size(), progress.size());
        EXPECT_TRUE(std::equal(moment.begin(), moment.begin() + 9, progress.begin()));
        for (int i = 0; i < 25; ++i) EXPECT_EQ(moment[9 + i], i >= 25 - int(shown) ? i % 2 : 33) << i;
    }
    EXPECT_EQ(replayCellsAt(100, 0), 0u);
    EXPECT_EQ(replayCellsAt(100, 2), 50u);
    EXPECT_EQ(replayCellsAt(100, 4), 100u);
    EXPECT_EQ(replayFrameCells(100, 0), 3u);
    EXPECT_EQ(replayFrameCells(100, kReplayFrames - 1), 100u);
    EXPECT_EQ(replayFrameCells(7, 0), 1u) << "the first frame already shows a start";
}

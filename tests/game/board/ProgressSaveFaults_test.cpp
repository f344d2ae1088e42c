// The progress file under a failing disk: a painting saved on the way out,
// going to the background or at the end, while a step of the atomic write
// fails once or until the disk is mended, is on disk once the fault clears,
// and the title screen meanwhile shows the picture in progress (never the
// packaged default progress in its place).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "game/popup/PopupStack.h"
#include "game/title/TitleLayer.h"
#include "tests/support/AppHarness.h"

using eng::FileUtils;
using testsupport::AppHarness;

namespace {

std::vector<uint8_t> onDisk(const std::string& path) {
    std::vector<uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(uint8_t(c));
        std::fclose(f);
    }
    return out;
}

void tapYes(AppHarness& app) {
    BasePopup* top = PopupStack::top();
    ASSERT_NE(top, nullptr);
    for (eng::Node* item : top->m_pMenu->getChildren()) {
        if (item->getTag() != 1 || !item->isVisible()) continue;
        const eng::Size& s = item->getContentSize();
        app.platform().tap(item->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2)));
        app.step();
        return;
    }
    FAIL() << "no yes button";
}

// The first painted cell: where its byte lies in the progress file, and its colour.
struct Painted {
    size_t at = 0;
    uint8_t colour = 0;
};

// Opens the first picture of category 0 (it has a packaged default progress),
// paints its first paintable cells and waits for the saves made so far.
bool openAndPaint(AppHarness& app, Painted& painted) {
    app.step();
    ex_bFirst = 0;  // no tutorial
    std::snprintf(ex_szGamefile, sizeof ex_szGamefile, "img/1/1_400_001");
    ex_cGameType = 0;
    eng::Director::getInstance()->replaceScene(GameLayer::createScene());
    app.step();
    GameLayer* board = app.layer<GameLayer>();
    if (!board) return false;
    for (int i = 0; i < 200 && board->m_bLoading; ++i) app.step();
    const int N = board->gridSide();
    int count = 0;
    for (int i = 0; i < N * N && count < 20; ++i) {
        if (board->pictureCell(i) == 32 || board->cellState(i) != 33) continue;
        board->cellState(i) = board->pictureCell(i);
        if (count++ == 0) painted = {3 + 3 * size_t(board->paletteSize()) + size_t(i), board->pictureCell(i)};
    }
    ex_flushSaveFiles();
    return count > 0;
}

// The painted cell's byte in the progress file on disk, or -1 when the file does not reach it.
int onDiskAt(const AppHarness& app, const Painted& painted) {
    const std::vector<uint8_t> saved = onDisk(app.writablePath("1_400_001_1.tmp"));
    return saved.size() > painted.at ? saved[painted.at] : -1;
}

const FileUtils::WriteStep kSteps[] = {FileUtils::WriteStep::Write, FileUtils::WriteStep::Fsync,
                                       FileUtils::WriteStep::Rename, FileUtils::WriteStep::DirFsync};

class ProgressSaveFaults : public ::testing::Test {
protected:
    void TearDown() override { FileUtils::clearWriteFault(); }
};

}  // namespace

TEST_F(ProgressSaveFaults, APaintingSavedWhileTheDiskFailsIsOnDiskOnceItClears) {
    struct Save {
        const char* name;
        std::function<void(AppHarness&)> save;
        bool toTitle;  // the board is left for the title screen
    };
    const std::vector<Save> saves = {
        {"save and leave",
         [](AppHarness& app) {
             app.platform().backKey();
             app.step();
             tapYes(app);
             app.step(30);  // the title screen reads the picture's progress
         },
         true},
        {"going to the background",
         [](AppHarness& app) {
             AppDelegate::getInstance()->applicationDidEnterBackground();
             AppDelegate::getInstance()->applicationWillEnterForeground();
             app.step(30);
         },
         false},
    };
    for (const Save& s : saves) {
        for (FileUtils::WriteStep step : kSteps) {
            for (bool persistent : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + " step " + std::to_string(int(step)) +
                             (persistent ? " until mended" : " once"));
                AppHarness app;
                Painted painted;
                ASSERT_TRUE(openAndPaint(app, painted));
                FileUtils::injectWriteFault({step, 1, EIO, persistent});
                s.save(app);
                if (s.toTitle) {
                    auto* title = app.layer<TitleLayer>();
                    ASSERT_NE(title, nullptr);
                    EXPECT_EQ(title->getPicState(0), 2);  // in progress, from the bytes kept
                }
                FileUtils::clearWriteFault();
                app.step(120);  // the retry lands
                EXPECT_EQ(onDiskAt(app, painted), painted.colour);
                EXPECT_TRUE(eng::SaveWriter::getInstance()->unsavedFiles().empty());
            }
        }
    }
}

TEST_F(ProgressSaveFaults, TheEndWritesTheOpenBoardsPaintingAndRetriesAFailedSave) {
    AppHarness app;
    Painted painted;
    ASSERT_TRUE(openAndPaint(app, painted));
    FileUtils::injectWriteFault({FileUtils::WriteStep::Fsync, 1, ENOSPC, false});
    app_native_end();  // the first write fails, the end's retry lands
    EXPECT_EQ(onDiskAt(app, painted), painted.colour);
}

// The game's main road, played headless with GL as a player would: the logo,
// the title screen, choosing an unfinished picture, painting its last cell on
// the board, the result popup, and back on the title screen where the picture
// shows its patterned image and the clear mark. Set QUILLORA_SCREENSHOT_DIR to
// keep a screenshot of every step. The same road played from the content pack
// as a zip archive gives the same screens and files byte for byte.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/io/FileUtils.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "game/import/ResultPopup.h"
#include "game/popup/PopupStack.h"
#include "game/title/CategoryInfo.h"
#include "tests/game/title/TitleFixture.h"
#include "tests/support/PlayRecord.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"

using eng::Vec2;

namespace titletest {
namespace {

class MainRoad : public TitleFixture {
protected:
    using Road = testsupport::PlayRecord;

    void playRoad(const std::string& content, Road& road);

    void shot(const std::string& name, Road& road) {
        testsupport::keepScreenshot(road.keepScreen(m_app->platform()), "road_" + name);
    }
};

void MainRoad::playRoad(const std::string& content, Road& road) {
    constexpr int kIndex = 3;  // no default progress: only the player's own
    int lastCell = -1;
    testsupport::AppHarness::Options options;
    options.withGL = true;
    options.launch = false;
    options.content = content;
    boot(options);
    {
        // Not the first launch (no tutorial), and every cell but one already painted right.
        std::ofstream(m_app->writablePath("quillorainfo.dat"), std::ios::binary).write("\0\1\0\0\0\0", 6);
        std::vector<uint8_t> progress = finishedProgress(0, kIndex, 0);
        ASSERT_FALSE(progress.empty());
        progress[1] = 0;
        const int n = progress[0], k = progress[2];
        for (int i = 0; i < n * n && lastCell < 0; ++i) {
            if (progress[3 + 3 * k + i] != 32) lastCell = i;
        }
        ASSERT_GE(lastCell, 0);
        progress[3 + 3 * k + lastCell] = 33;
        std::ofstream(progressPath(0, kIndex), std::ios::binary)
            .write(reinterpret_cast<const char*>(progress.data()), std::streamsize(progress.size()));
    }
    m_app->launch();
    m_app->step(30);
    shot("1_logo", road);
    ASSERT_NE(runToTitle(), nullptr);
    shot("2_title", road);
    EXPECT_EQ(title()->getPicState(kIndex), 2);

    // Choose the picture: its button is row 1, column 1 of the list's first screen.
    eng::Node* button = title()->getScrollView()->getInnerContainer()->getChildByTag(kIndex);
    tapNode(button);
    GameLayer* board = nullptr;
    for (int i = 0; i < 5 && !(board = m_app->layer<GameLayer>()); ++i) m_app->step();
    ASSERT_NE(board, nullptr);
    for (int i = 0; i < 400 && board->m_bLoading; ++i) m_app->step();
    ASSERT_FALSE(board->m_bLoading);
    shot("3_board", road);

    // Select the last cell's colour and zoom in until cells are big enough to touch.
    const int colour = board->pictureCell(lastCell);
    board->setBtnColor(static_cast<char>(colour));
    zoomIn(board, 2);
    shot("4_zoomed", road);
    tapCell(board, lastCell);
    ASSERT_EQ(board->cellState(lastCell), colour);
    shot("5_painted", road);

    // Finished: saved with the finished bit; the result popup half a second later.
    std::vector<uint8_t> saved = readFile(progressPath(0, kIndex));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[1] & 0x20, 0x20);
    m_app->step(31);
    ASSERT_FALSE(PopupStack::isEmpty());
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 10);
    shot("6_result", road);

    // OK leaves the board for a new title screen 0.3 s later.
    tapNode(findTag(PopupStack::top(), 3));
    m_app->step(25);
    ASSERT_NE(runToTitle(), nullptr);
    shot("7_title_again", road);
    EXPECT_EQ(title()->getPicState(kIndex), 3);
    EXPECT_EQ(ex_cInfo[3], 1);  // one more finished picture counted
    road.files = m_app->writableFiles();
}

TEST_F(MainRoad, APictureIsChosenFinishedAndShownFinishedOnTheTitleScreen) {
    Road road;
    playRoad(testsupport::contentDir(), road);
}

TEST_F(MainRoad, FromTheContentArchiveTheRoadGivesTheSameScreensAndFiles) {
    Road fromFolder, fromArchive;
    playRoad(testsupport::contentDir(), fromFolder);
    ASSERT_FALSE(HasFatalFailure());
    m_app.reset();
    playRoad(testsupport::contentZip(), fromArchive);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(eng::FileUtils::getInstance()->fullPathForFilename("gfx/common.plist"),
              testsupport::contentZip() + "/gfx/common.plist");
    EXPECT_EQ(fromArchive.screens.size(), 7u);
    testsupport::expectSamePlay(fromFolder, fromArchive);
}

// QUILLORA_SCREENSHOT_DIR as a developer types it: a relative folder, taken
// from where the tests were started (PWD), made when missing; a folder that
// cannot be made or written fails the test instead of keeping nothing.
TEST(MainRoadScreenshots, TheFolderIsMadeWhereAskedAndAFailureToWriteFails) {
    testsupport::TempDir start;
    // Both variables are put back at the end, for the tests after this one.
    const char* oldPwd = std::getenv("PWD");
    const char* oldDir = std::getenv("QUILLORA_SCREENSHOT_DIR");
    const std::string keptPwd = oldPwd ? oldPwd : "", keptDir = oldDir ? oldDir : "";
    setenv("PWD", start.path().c_str(), 1);
    setenv("QUILLORA_SCREENSHOT_DIR", "shots/road", 1);
    const eng::Image image(4, 4, 3, std::vector<uint8_t>(4 * 4 * 3, 200));
    testsupport::keepScreenshot(image, "one");
    eng::Image read;
    EXPECT_TRUE(read.initWithImageFile(start.path() + "shots/road/one.png")) << read.error();

    std::ofstream(start.path() + "file") << "not a folder";
    setenv("QUILLORA_SCREENSHOT_DIR", (start.path() + "file/shots").c_str(), 1);
    EXPECT_NONFATAL_FAILURE(testsupport::keepScreenshot(image, "two"), "cannot make the folder");

    unsetenv("QUILLORA_SCREENSHOT_DIR");
    EXPECT_EQ(testsupport::screenshotDir(), "");
    setenv("PWD", keptPwd.c_str(), 1);
    if (!keptDir.empty()) setenv("QUILLORA_SCREENSHOT_DIR", keptDir.c_str(), 1);
}

}  // namespace
}  // namespace titletest

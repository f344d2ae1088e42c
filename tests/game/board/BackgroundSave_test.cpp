// The app going to the background with a board open: the phone may kill it
// there without another word, so what was painted since the board opened is
// in its progress file by the time the background step returns; a board that
// did not change writes nothing, and one that is being left (saved or reset)
// is not written again.
#include <filesystem>
#include <memory>

#include "game/app/AppDelegate.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

// 10 x 10 in two colours by column: 0 in columns 0..4, 1 in 5..9.
TestPicture halves() {
    return makePicture(10, {Color3B(200, 40, 40), Color3B(40, 60, 200)},
                       [](int, int c) { return c < 5 ? 0 : 1; });
}

}  // namespace

class BackgroundSaveTest : public BoardTest {
protected:
    std::unique_ptr<AppDelegate> app = std::make_unique<AppDelegate>();  // its background step

    void TearDown() override {
        app.reset();
        BoardTest::TearDown();
    }

    void tapCell(int r, int c) {
        platform.touchDown(0, cellPoint(r, c));
        platform.step();
        platform.touchUp(0, cellPoint(r, c));
        platform.step();
    }
    // The states of the cells in the progress file on disk.
    std::vector<uint8_t> savedStates(const std::string& name) {
        const std::vector<uint8_t> file = readFile(progressPath(name));
        if (file.size() < 3 + 3 * 2) return {};
        return std::vector<uint8_t>(file.begin() + 3 + 3 * 2, file.end());
    }
};

TEST_F(BackgroundSaveTest, PaintedCellsAreOnDiskWhenTheBackgroundStepReturns) {
    ASSERT_NE(openLoaded("bg", halves()), nullptr);
    tapCell(0, 0);
    tapCell(3, 2);
    ASSERT_EQ(layer->cellState(0), 0);
    EXPECT_FALSE(std::filesystem::exists(progressPath("bg"))) << "nothing is written while painting";

    app->applicationDidEnterBackground();
    // No frame and no flush by the test: the step itself put the file on disk.
    std::vector<uint8_t> expected = freshStates(halves());
    expected[0] = 0;
    expected[3 * 10 + 2] = 0;
    std::ifstream in(progressPath("bg"), std::ios::binary);
    const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, progressBytes(halves(), expected));

    // Back in the foreground, more painting, the next background step writes that too.
    app->applicationWillEnterForeground();
    tapCell(4, 4);
    ASSERT_EQ(layer->cellState(44), 0);
    app->applicationDidEnterBackground();
    const std::vector<uint8_t> painted(layer->m_pProgress.begin() + 9, layer->m_pProgress.end());
    EXPECT_EQ(savedStates("bg"), painted);

    // Reopening the picture after a kill shows every cell painted before the pause.
    restart();
    ASSERT_NE(openLoaded("bg", halves()), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(layer->m_pProgress.begin() + 9, layer->m_pProgress.end()), painted);
    EXPECT_EQ(layer->m_pPainted[0], 3);
}

TEST_F(BackgroundSaveTest, AnUnchangedOrDepartingBoardWritesNothing) {
    struct Case {
        const char* name;
        bool paint;
        bool leaving;  // the player left (after saving or resetting) before the background step
    };
    const Case cases[] = {
        {"opened, nothing painted", false, false},
        {"painted, then left after a reset removed the file", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_NE(openLoaded("still", halves()), nullptr);
        if (c.paint) tapCell(1, 1);
        if (c.leaving) {
            std::filesystem::remove(progressPath("still"));
            layer->pre_replaceScene(false);
        }
        app->applicationDidEnterBackground();
        EXPECT_FALSE(std::filesystem::exists(progressPath("still")));
        app->applicationWillEnterForeground();
    }
}

// The board inside the launched game (the app harness: save files, the
// shared atlas, the test host), on a packaged picture, as a first-time
// player meets it: the tutorial at the end of loading, painting, saving on
// the way out and the title screen afterwards; from the content pack as a zip
// archive the same play gives the same screens and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/io/SaveWriter.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "game/popup/PopupStack.h"
#include "game/title/TitleLayer.h"
#include "tests/support/AppHarness.h"
#include "tests/support/PlayRecord.h"

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    eng::SaveWriter::getInstance()->flush();  // what is on disk once the queued saves are written
    std::vector<uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(uint8_t(c));
        std::fclose(f);
    }
    return out;
}

void tapItem(testsupport::AppHarness& app, eng::Node* item) {
    ASSERT_NE(item, nullptr);
    const eng::Size& s = item->getContentSize();
    app.platform().tap(item->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2)));
    app.step();
}

eng::Node* popupButton(int tag) {
    BasePopup* top = PopupStack::top();
    for (eng::Node* item : top && top->m_pMenu ? top->m_pMenu->getChildren() : std::vector<eng::Node*>{})
        if (item->getTag() == tag && item->isVisible()) return item;
    return nullptr;
}

using Play = testsupport::PlayRecord;

void playFirstBoard(const std::string& content, Play& play) {
    testsupport::AppHarness::Options options;
    options.withGL = true;
    options.content = content;
    testsupport::AppHarness app(options);
    app.step();
    ASSERT_EQ(ex_bFirst, 1) << "a fresh installation";

    // The title screen opens the board on the first picture of category 0.
    std::snprintf(ex_szGamefile, sizeof ex_szGamefile, "img/1/1_400_001");
    ex_cGameType = 0;
    eng::Director::getInstance()->replaceScene(GameLayer::createScene());
    app.step();
    auto* board = app.layer<GameLayer>();
    ASSERT_NE(board, nullptr);
    ASSERT_FALSE(board->isPictureRefused());
    for (int i = 0; i < 100 && board->m_bLoading; ++i) app.step();
    ASSERT_FALSE(board->m_bLoading);

    play.keepScreen(app.platform());
    ASSERT_EQ(BasePopup::m_pPopupList.size(), 1u);
    EXPECT_EQ(PopupStack::top()->m_cPopupKind, 8);
    EXPECT_EQ(ex_bFirst, 0);
    app.host().clearCalls();
    tapItem(app, popupButton(2));
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());

    // Zoom to half size and paint an unpainted cell of colour 0 near the middle.
    tapItem(app, board->m_pGameMenu->getChildByTag(6));
    const int N = board->gridSide();
    int target = -1;
    for (int r = N / 2 - 5; r < N / 2 + 5 && target < 0; ++r)
        for (int c = N / 2 - 8; c < N / 2 + 8 && target < 0; ++c)
            if (board->pictureCell(r * N + c) == 0 && board->cellState(r * N + c) == 33) target = r * N + c;
    ASSERT_GE(target, 0);
    const float s = board->m_pBoardNode->getScale();
    const eng::Vec2 p = board->m_pBoardNode->getPosition();
    const float half = s * 76 * N / 2;
    const eng::Vec2 cell(p.x - half + (target % N + 0.5f) * 76 * s,
                         p.y + half - (target / N + 0.5f) * 76 * s);
    ASSERT_GT(cell.x, 0);
    ASSERT_LT(cell.x, 720);
    app.platform().tap(cell);
    app.step();
    ASSERT_EQ(board->cellState(target), 0);
    play.keepScreen(app.platform());

    app.platform().backKey();
    app.step();
    tapItem(app, popupButton(1));
    const std::vector<uint8_t> saved = readAll(app.writablePath("1_400_001_1.tmp"));
    ASSERT_EQ(saved.size(), size_t(board->m_nProgressSize));
    EXPECT_EQ(saved[3 + 3 * saved[2] + target], 0);
    EXPECT_EQ(app.host().logLines(),
              (std::vector<std::string>{"doBannerAdOn", "doMiddleAdOn",
                                        "doGoldItemChanges " + std::to_string(ex_nGold) + " " +
                                            std::to_string(ex_nMagicItem) + " 0",
                                        "doAllAdOff", "doFullAdOn"}));

    app.step(16);  // 17 frames since the confirmation
    EXPECT_EQ(app.layer<GameLayer>(), board);
    app.step();  // 0.3 s: the replacement, which takes over with the next frame
    app.step();
    EXPECT_NE(app.layer<TitleLayer>(), nullptr);
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
    app.step(30);
    play.keepScreen(app.platform());
    play.files = app.writableFiles();
}

}  // namespace

TEST(BoardScenario, AFirstPlayShowsTheTutorialThenSavingLeavesForTheTitleScreen) {
    Play play;
    playFirstBoard(testsupport::contentDir(), play);
}

TEST(BoardScenario, FromTheContentArchiveAPlayGivesTheSameScreensAndFiles) {
    Play fromFolder, fromArchive;
    playFirstBoard(testsupport::contentDir(), fromFolder);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    playFirstBoard(testsupport::contentZip(), fromArchive);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(fromArchive.screens.size(), 3u);
    testsupport::expectSamePlay(fromFolder, fromArchive);
    EXPECT_TRUE(fromFolder.files.count("1_400_001_1.tmp"));
}

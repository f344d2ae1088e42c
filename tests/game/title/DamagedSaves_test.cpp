// Damaged save and progress files met at launch and on the title screen: the
// game starts, shows its pictures and keeps every sound value.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "tests/game/title/TitleFixture.h"

namespace titletest {
namespace {

class DamagedSaves : public TitleFixture {
protected:
    void bootUnlaunched() {
        testsupport::AppHarness::Options options;
        options.launch = false;
        boot(options);
    }
    void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(m_app->writablePath(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// Each damaged file would once crash the title screen or leave a value no
// screen expects; each is brought into range at launch and the title shows.
TEST_F(DamagedSaves, OutOfRangeValuesAreBroughtIntoRangeAndTheTitleScreenShows) {
    struct Case {
        const char* name;
        std::vector<uint8_t> type, info, item, addi;
        signed char category, picture;  // expected selected category and its last picture
        signed char sound, review, finished;
        int32_t gold, items;
        signed char brush, spray;
    };
    const std::vector<uint8_t> goodInfo{0, 1, 1, 2, 0, 0}, goodItem{50, 0, 0, 0, 7, 0, 0, 0}, goodAddi{1, 2};
    // clang-format off
    const std::vector<Case> cases = {
        // name                      type file                   info file               item file                                 add-item   expected: category picture sound review finished gold items brush spray
        {"category 100",             {100, 0, 0, 0, 0, 0, 0},    goodInfo,               goodItem,                                 goodAddi,  0, 0,  1, 1, 2, 50, 7, 1, 2},
        {"category -1",              {0xFF, 3, 0, 0, 0, 0, 0},   goodInfo,               goodItem,                                 goodAddi,  0, 3,  1, 1, 2, 50, 7, 1, 2},
        {"category 6",               {6, 0, 0, 0, 0, 0, 0},      goodInfo,               goodItem,                                 goodAddi,  0, 0,  1, 1, 2, 50, 7, 1, 2},
        {"picture 50 and -7",        {2, 0, 0, 50, 0xF9, 0, 0},  goodInfo,               goodItem,                                 goodAddi,  2, 0,  1, 1, 2, 50, 7, 1, 2},
        {"sound, review and count",  {1, 0, 49, 0, 0, 0, 0},     {0, 7, 9, 0x80, 0, 0},  goodItem,                                 goodAddi,  1, 49, 0, 2, 0, 50, 7, 1, 2},
        {"negative gold and items",  {0, 0, 0, 0, 0, 0, 0},      goodInfo,               {0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80},  goodAddi,  0, 0,  1, 1, 2, 0,  0, 1, 2},
        {"free uses out of range",   {0, 0, 0, 0, 0, 0, 0},      goodInfo,               goodItem,                                 {0x90, 9}, 0, 0,  1, 1, 2, 50, 7, 0, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootUnlaunched();
        put("quilloratype.dat", c.type);
        put("quillorainfo.dat", c.info);
        put("quilloraitem.dat", c.item);
        put("quilloraaddi.dat", c.addi);
        m_app->launch();
        EXPECT_EQ(ex_cGametypeInfo[0], c.category);
        EXPECT_EQ(ex_cGametypeInfo[1 + c.category], c.picture);
        for (int k = 1; k < 7; ++k) {
            EXPECT_GE(ex_cGametypeInfo[k], 0);
            EXPECT_LT(ex_cGametypeInfo[k], 50);
        }
        EXPECT_EQ(ex_cInfo[1], c.sound);
        EXPECT_EQ(ex_cInfo[2], c.review);
        EXPECT_EQ(ex_cInfo[3], c.finished);
        EXPECT_EQ(ex_nGold, c.gold);
        EXPECT_EQ(ex_nMagicItem, c.items);
        EXPECT_EQ(ex_cAdditem[0], c.brush);
        EXPECT_EQ(ex_cAdditem[1], c.spray);
        ASSERT_NE(runToTitle(), nullptr);
        EXPECT_FALSE(title()->isLoading());
        m_app.reset();
    }
}

// The title screen reads every picture's progress into one buffer: a file too
// short for its header must not be judged by the picture before it.
TEST_F(DamagedSaves, AProgressFileShorterThanItsHeaderIsNotStarted) {
    constexpr int kFinished = 3, kShort = 4;  // neighbours without default progress
    bootUnlaunched();
    put("quillorainfo.dat", {0, 1, 0, 0, 0, 0});
    const std::vector<uint8_t> finished = finishedProgress(0, kFinished, 2);
    ASSERT_FALSE(finished.empty());
    put(progressPath(0, kFinished).substr(m_app->writableDir().size()), finished);
    for (const std::vector<uint8_t>& stub : {std::vector<uint8_t>{7}, std::vector<uint8_t>{7, 0x20}}) {
        SCOPED_TRACE(stub.size());
        put(progressPath(0, kShort).substr(m_app->writableDir().size()), stub);
        if (!m_app->launched()) m_app->launch();
        ASSERT_NE(runToTitle(), nullptr);
        title()->view_imgbutton_proc();
        waitLoaded();
        EXPECT_EQ(title()->getPicState(kFinished), 3);
        EXPECT_EQ(title()->getPicState(kShort), 1);
    }

    // It opens on the board, unpainted.
    eng::ui::ScrollView* list = title()->getScrollView();
    eng::Node* button = list->getInnerContainer()->getChildByTag(kShort);
    ASSERT_NE(button, nullptr);
    list->setInnerContainerPosition(eng::Vec2(0, 869.0f / 2 - (button->getPositionY() + 175)));
    tapNode(button);
    GameLayer* board = nullptr;
    for (int i = 0; i < 60 && !(board = m_app->layer<GameLayer>()); ++i) m_app->step();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->m_pPainted, std::vector<int16_t>(board->m_pPainted.size(), 0));
}

}  // namespace
}  // namespace titletest

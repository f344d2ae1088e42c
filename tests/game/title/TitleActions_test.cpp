// Scenario tests of the title screen's panels, buttons, host messages, popups
// and the way to the board.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/board/GameLayer.h"
#include "game/import/ResultPopup.h"
#include "game/popup/PopupStack.h"
#include "game/title/CategoryInfo.h"
#include "tests/game/title/TitleFixture.h"
#include "tests/support/LandSaves.h"

using eng::Vec2;

namespace titletest {
namespace {

// Opening for output truncates, so an existing save file is replaced whole. The stream closes on
// return, which puts the bytes on disk before the app next reads them.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Tests start with bootWith, then drive the screen through taps and host callbacks. They check the
// popup stack, the recorded host calls and the save files.
class TitleActions : public TitleFixture {
protected:
    // Launches with an info file (not the first launch) whose byte 3 is `finished`.
    void bootWith(int finished, const std::function<void(testsupport::AppHarness&)>& prepare = {}) {
        testsupport::AppHarness::Options options;
        // Holding back the launch leaves a gap between building the harness and starting the game,
        // in which save files can be put in place.
        options.launch = false;
        boot(options);
        // Byte 1 is the sound setting, on here, which the sound test relies on. Byte 2 is the one
        // the review dialog later sets to 2.
        writeFile(m_app->writablePath("quillorainfo.dat"), {0, 1, 0, uint8_t(finished), 0, 0});
        // This runs after the info file is written and before the launch, so progress files made
        // by the callback are there when the title screen loads its list.
        if (prepare) prepare(*m_app);
        m_app->launch();
        // A gtest ASSERT returns from the enclosing function without a value, so this helper has
        // to be void. It hands nothing back, and tests reach the screen through title().
        ASSERT_NE(runToTitle(), nullptr);
    }
    eng::Node* item(eng::Menu* menu, int tag) { return menu->getChildByTag(tag); }
    // The first node under `root` with `tag` that is a menu item (depth first).
    static eng::Node* findTag(eng::Node* root, int tag) {
        for (eng::Node* child : root->getChildren()) {
            // A tag alone is not enough, since other nodes or hidden items may carry the same
            // number. Visibility is tested on the item itself, not on its parents, and a child
            // that fails the test is still searched below.
            if (child->getTag() == tag && dynamic_cast<eng::MenuItem*>(child) && child->isVisible())
                return child;
            // The whole subtree of one child is searched before its next sibling, so a deep match
            // under an earlier child wins over a direct child that comes later.
            if (eng::Node* found = findTag(child, tag)) return found;
        }
        return nullptr;
    }
    void waitFrames(int n) { m_app->step(n); }
    // The picture button of index k, scrolled into the middle of the list first.
    void tapPicture(int k) {
        eng::ui::ScrollView* list = title()->getScrollView();
        eng::Node* button = list->getInnerContainer()->getChildByTag(k);
        ASSERT_NE(button, nullptr);
        // With a button at y = 1000 the middle is 1175, and the container moves to 434.5 - 1175 =
        // -740.5. That brings the middle to 434.5, half of 869, so the tap that follows lands
        // inside the visible list.
        const float buttonMiddle = button->getPositionY() + 175;
        list->setInnerContainerPosition(Vec2(0, 869.0f / 2 - buttonMiddle));
        tapNode(button);
    }
};

TEST_F(TitleActions, TheOptionPanelOpensByButtonAndClosesBySwipeAndBackKey) {
    bootWith(0);
    const float closedX = 720;
    EXPECT_FLOAT_EQ(title()->getOptSlide()->getPositionX(), closedX);
    tapNode(item(title()->m_pOptBtnMenu, 8));
    EXPECT_FALSE(title()->m_pMainMenu->isEnabled());
    EXPECT_TRUE(title()->m_pDim->isVisible());
    waitFrames(25);  // the 0.4 s slide
    // The panel travels left from 720 to 235. The game-service panel below mirrors it, going right
    // from 0 to 485.
    EXPECT_FLOAT_EQ(title()->getOptSlide()->getPositionX(), closedX - 485);
    EXPECT_TRUE(title()->m_pOptSlideMenu->isEnabled());
    EXPECT_EQ(title()->m_pOptBtnMenu->getLocalZOrder(), 22);

    // A swipe to the right, starting on the dim left of the panel, closes it.
    swipe(Vec2(100, 600), Vec2(360, 600), 6);
    waitFrames(25);
    EXPECT_FLOAT_EQ(title()->getOptSlide()->getPositionX(), closedX);
    EXPECT_TRUE(title()->m_pMainMenu->isEnabled());
    EXPECT_FALSE(title()->m_pDim->isVisible());

    // The game-service panel opens by its button and closes by the back key.
    tapNode(item(title()->m_pGooBtnMenu, 2));
    waitFrames(25);
    EXPECT_FLOAT_EQ(title()->getGooSlide()->getPositionX(), 485);
    // With a panel open the back key closes the panel. With none open the same key brings up the
    // exit dialog, as the exit test shows.
    m_app->platform().backKey();
    waitFrames(25);
    EXPECT_FLOAT_EQ(title()->getGooSlide()->getPositionX(), 0);
    EXPECT_TRUE(title()->m_pScrollView->isEnabled());
}

TEST_F(TitleActions, SoundButtonsSwitchTheSettingAndClickOnlyWhenSwitchedOn) {
    bootWith(0);
    tapNode(item(title()->m_pOptBtnMenu, 8));
    waitFrames(25);
    // The log of played sounds accumulates, so anything heard during boot or while opening the
    // panel has to go before the clicks are counted.
    eng::AudioEngine::getInstance()->clearPlayed();
    tapNode(title()->m_pSoundOnItem);  // switches sound off: no click
    EXPECT_EQ(ex_cInfo[1], 0);
    EXPECT_TRUE(eng::AudioEngine::getInstance()->played().empty());
    // The tap writes the file at once: only byte 1 differs from what bootWith stored.
    EXPECT_EQ(readFile(m_app->writablePath("quillorainfo.dat")), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(title()->m_pSoundOffItem->isVisible());
    tapNode(title()->m_pSoundOffItem);  // switches sound on, then clicks
    EXPECT_EQ(ex_cInfo[1], 1);
    ASSERT_EQ(eng::AudioEngine::getInstance()->played().size(), 1u);
    EXPECT_NE(eng::AudioEngine::getInstance()->played()[0].path.find("snd/button.mp3"), std::string::npos);
    EXPECT_FLOAT_EQ(eng::AudioEngine::getInstance()->played()[0].volume, 0.5f);
}

TEST_F(TitleActions, ASignInMessageSwapsTheSignInButtonAtOnce) {
    bootWith(0);
    tapNode(item(title()->m_pGooBtnMenu, 2));
    waitFrames(25);
    EXPECT_TRUE(title()->m_pSignInItem->isVisible());
    // The first byte selects the kind of message and the second carries the state, 1 for signed in
    // and 0 for signed out.
    const uint8_t in[2] = {'g', 1};
    m_app->callback([&] { setServiceMessage(in, 2); });
    m_app->step();
    EXPECT_EQ(ex_cLogin, 1);
    EXPECT_FALSE(title()->m_pSignInItem->isVisible());
    EXPECT_TRUE(title()->m_pSignOutItem->isVisible());
    const uint8_t out[2] = {'g', 0};
    m_app->callback([&] { setServiceMessage(out, 2); });
    m_app->step();
    EXPECT_TRUE(title()->m_pSignInItem->isVisible());
}

TEST_F(TitleActions, ARewardDuringLoadingOpensItsDialogAndLoadingStillEnds) {
    bootWith(0);
    title()->type_button_proc(1);
    m_app->callback([] { setRewardGold(50); });
    // No frame is stepped between the callback and this check, so the dialog has to open inside
    // the callback, while the list is still loading.
    ASSERT_FALSE(PopupStack::isEmpty());
    EXPECT_EQ(PopupStack::top()->m_cPopupKind, 4);
    // The pending amount is cleared once it has been taken into the gold.
    EXPECT_EQ(ex_nRewardGold, 0);
    EXPECT_EQ(ex_nGold, 150);
    waitLoaded();
    EXPECT_FALSE(title()->isLoading());
    EXPECT_EQ(PopupStack::top()->m_cPopupKind, 4);
}

TEST_F(TitleActions, ChoosingAPictureOpensTheBoardAtOnceOrAfterTheAdvertisement) {
    // The two values lie on either side of the advertisement rule: with 2 the board opens on the
    // next frame, with 3 an advertisement is requested first and the board waits.
    for (int finished : {2, 3}) {
        SCOPED_TRACE(finished);
        bootWith(finished);
        tapPicture(5);
        // Byte 0 holds the category, and byte 1 + category holds the picture last chosen there, so
        // category 0 with picture 5 gives 0, 5 and then zeros.
        EXPECT_EQ(readFile(m_app->writablePath("quilloratype.dat")),
                  (std::vector<uint8_t>{0, 5, 0, 0, 0, 0, 0}));
        EXPECT_STREQ(ex_szGamefile, ex_szCategoryInfo[0][5][1]);
        EXPECT_EQ(ex_cGameType, 0);
        if (finished == 2) {
            m_app->step();
            EXPECT_NE(m_app->layer<GameLayer>(), nullptr);
            EXPECT_EQ(calls("doFullAdOn"), 0u);
        } else {
            EXPECT_EQ(calls("doFullAdOn"), 1u);
            // The board must still be absent after 28 frames and present after 32, which brackets
            // the delay without fixing the exact frame.
            m_app->step(28);
            EXPECT_EQ(m_app->layer<GameLayer>(), nullptr);
            m_app->step(4);
            EXPECT_NE(m_app->layer<GameLayer>(), nullptr);
        }
        EXPECT_TRUE(PopupStack::isEmpty());
        // The running app is torn down here so that the next pass boots a new one with its own
        // info byte.
        m_app.reset();
    }
}

TEST_F(TitleActions, AFinishedPictureOpensItsResultAndANewShapeIsSavedAndShown) {
    std::vector<uint8_t> progress;
    bootWith(0, [&](testsupport::AppHarness& app) {
        progress = finishedProgress(0, 4, 2);
        ASSERT_FALSE(progress.empty());
        // File names count pictures from 1 while indices count from 0, so index 4 is picture 005.
        writeFile(app.writablePath("") + std::string("1_400_005_1.tmp"), progress);
    });
    EXPECT_EQ(title()->getPicState(4), 3);
    tapPicture(4);
    ASSERT_FALSE(PopupStack::isEmpty());
    auto* result = dynamic_cast<ResultPopup*>(PopupStack::top());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(m_app->layer<GameLayer>(), nullptr);  // never reopened on the board

    // Choose shape 7 by dragging the strip five shapes to the left (two strokes), then OK.
    EXPECT_EQ(result->m_cSelShape, 2);
    // The strokes cover 300 and 325 points, 625 together, or 125 for each of the five shapes from
    // 2 to 7.
    swipe(Vec2(650, 345), Vec2(350, 345), 12);
    swipe(Vec2(650, 345), Vec2(325, 345), 12);
    m_app->step(10);  // the snap
    ASSERT_EQ(result->m_cSelShape, 7);
    tapNode(findTag(result, 3));
    EXPECT_TRUE(PopupStack::isEmpty());
    const std::vector<uint8_t> saved = readFile(progressPath(0, 4));
    ASSERT_EQ(saved.size(), progress.size());
    // The second byte combines the finished flag 0x20 with the shape number in the low bits, so
    // shape 7 is stored as 0x27.
    EXPECT_EQ(saved[1], 0x20 | 7);
    // The button shows the new patterned image and the clear mark without a reload.
    EXPECT_FALSE(title()->isLoading());
    eng::Node* button = title()->getScrollView()->getInnerContainer()->getChildByTag(4);
    int marks = 0;
    // Each comparison adds 0 or 1. Exactly one mark is expected, so a refresh that stacked a
    // second mark on the button would fail too.
    for (eng::Node* child : button->getChildren()) marks += child->getLocalZOrder() == 2;
    EXPECT_EQ(marks, 1);
}

TEST_F(TitleActions, ResettingAFinishedPictureWithADefaultFileCopiesTheDefaultAgain) {
    // Find a picture among 0 to 2 of category 0 that ships a default progress file.
    int index = -1;
    std::vector<uint8_t> packaged;
    bootWith(0, [&](testsupport::AppHarness& app) {
        // The search stops at the first picture with a default file, because setting index ends
        // the loop. packaged then still holds that file's bytes for the comparison after the
        // reset.
        for (int i = 0; i < 3 && index < 0; ++i) {
            char base[64];
            ex_getBaseName(ex_szCategoryInfo[0][i][1], base, sizeof(base));
            packaged =
                eng::FileUtils::getInstance()->getDataFromFile(std::string("default/") + base + "_1.tmp");
            if (!packaged.empty()) {
                index = i;
                writeFile(app.writablePath(std::string(base) + "_1.tmp"), finishedProgress(0, i, 1));
            }
        }
    });
    ASSERT_GE(index, 0) << "the content pack ships no default progress for pictures 0-2 of category 0";
    EXPECT_EQ(title()->getPicState(index), 3);
    tapPicture(index);
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 10);
    tapNode(findTag(PopupStack::top(), 21));  // remove
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 3);
    tapNode(findTag(PopupStack::top(), 1));  // yes
    m_app->step();
    EXPECT_TRUE(PopupStack::isEmpty());
    EXPECT_EQ(readFile(progressPath(0, index)), packaged);
    // State 2 means progress exists but is unfinished. The copied default counts as such, so the
    // picture does not fall back to an untouched state.
    EXPECT_EQ(title()->getPicState(index), 2);
    EXPECT_TRUE(title()->m_pMainMenu->isEnabled());
}

TEST_F(TitleActions, TheExitDialogEndsTheAppOrGivesTheScreenBack) {
    bootWith(0);
    m_app->platform().backKey();
    m_app->step();
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 1);
    EXPECT_EQ(calls("doMiddleAdOn"), 1u);
    // Boot may already have made this call, so the test compares against the count taken just
    // before the tap instead of a fixed number.
    const size_t offBefore = calls("doAllAdOff");
    tapNode(findTag(PopupStack::top(), 2));  // no
    EXPECT_EQ(calls("doAllAdOff"), offBefore + 1);
    EXPECT_TRUE(PopupStack::isEmpty());
    EXPECT_TRUE(title()->m_pMainMenu->isEnabled());

    tapNode(item(title()->m_pMainMenu, 1));
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 1);
    tapNode(findTag(PopupStack::top(), 1));  // yes
    EXPECT_EQ(calls("doExit"), 1u);
    EXPECT_TRUE(PopupStack::isEmpty());
    // The host is told to exit at the tap, but the director ends later: not within 17 frames, yet
    // by the 20th.
    m_app->step(17);
    EXPECT_FALSE(eng::Director::getInstance()->isEnded());
    m_app->step(3);
    EXPECT_TRUE(eng::Director::getInstance()->isEnded());
}

// A count near the largest stays there instead of wrapping negative, in memory and on disk.
TEST_F(TitleActions, BoughtMagicItemsSaturateAtTheLargestCount) {
    bootWith(0);
    ex_nGold = 3000;
    // Only 10 more items fit, so adding 1000 would pass the limit by 990.
    ex_nMagicItem = INT32_MAX - 10;
    tapNode(item(title()->m_pMainMenu, 9));
    tapNode(findTag(PopupStack::top(), 6));   // the magic-item page
    tapNode(findTag(PopupStack::top(), 14));  // 1000 for 3000
    EXPECT_EQ(ex_nGold, 0);
    EXPECT_EQ(ex_nMagicItem, INT32_MAX);
    const std::vector<uint8_t> saved = readFile(m_app->writablePath("quilloraitem.dat"));
    ASSERT_EQ(saved.size(), 8u);
    // The count is stored low byte first in bytes 4 to 7, after the gold. The top byte is widened
    // to unsigned before the shift because a value of 128 or more would not fit a signed int.
    EXPECT_EQ(saved[4] | saved[5] << 8 | saved[6] << 16 | uint32_t(saved[7]) << 24, uint32_t(INT32_MAX));
}

TEST_F(TitleActions, AMagicItemPackageIsBoughtOrAsksForGold) {
    bootWith(0);
    ex_nGold = 3000;
    tapNode(item(title()->m_pMainMenu, 9));
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 2);
    tapNode(findTag(PopupStack::top(), 6));  // the magic-item page
    // The stock is read before buying, so the check does not depend on how many items a new game
    // starts with.
    const int items = ex_nMagicItem;
    tapNode(findTag(PopupStack::top(), 14));  // 1000 for 3000
    testsupport::landSaves(*m_app);           // the report follows the item file's write
    EXPECT_EQ(ex_nGold, 0);
    EXPECT_EQ(ex_nMagicItem, items + 1000);
    const std::vector<uint8_t> file = readFile(m_app->writablePath("quilloraitem.dat"));
    ASSERT_EQ(file.size(), 8u);
    // This is the low byte of the saved gold. For 3000, which is 0xBB8, it would be 184, so zero
    // shows that the payment reached the file.
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(calls("doGoldItemChanges"), 1u);
    // One less than the price is the nearest amount that must be refused. The gold stays
    // untouched, and answering the dialog leads back to the shop popup.
    ex_nGold = 2999;
    tapNode(findTag(PopupStack::top(), 14));
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 9);
    EXPECT_EQ(ex_nGold, 2999);
    tapNode(findTag(PopupStack::top(), 1));
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 2);
}

}  // namespace
}  // namespace titletest

namespace titletest {
namespace {

TEST_F(TitleActions, APopupThatCannotBeMadeLeavesTheScreenUsable) {
    bootWith(0);
    EXPECT_EQ(title()->create_popup(12), nullptr);  // no popup of this kind exists
    EXPECT_TRUE(PopupStack::isEmpty());
    // Menu, list and touch listener are checked separately because a popup takes input away from
    // the screen, and with no popup made there is none to close and give it back.
    EXPECT_TRUE(title()->m_pMainMenu->isEnabled());
    EXPECT_TRUE(title()->m_pScrollView->isEnabled());
    EXPECT_TRUE(title()->m_pTouchListener->isEnabled());
    tapNode(item(title()->m_pMainMenu, 1));  // the screen still answers: the exit dialog opens
    ASSERT_FALSE(PopupStack::isEmpty());
    EXPECT_EQ(PopupStack::top()->m_cPopupKind, 1);
}

TEST_F(TitleActions, AReviewRequestOpensItsDialogWhenTheListHasLoaded) {
    bootWith(0);
    ex_cReview = 1;
    title()->type_button_proc(0);
    // Unlike a reward, a review request waits: nothing opens while the category loads, and the
    // request is cleared once its dialog is shown.
    EXPECT_TRUE(PopupStack::isEmpty());
    waitLoaded();
    ASSERT_FALSE(PopupStack::isEmpty());
    EXPECT_EQ(PopupStack::top()->m_cPopupKind, 7);
    EXPECT_EQ(ex_cReview, 0);
    tapNode(findTag(PopupStack::top(), 3));  // OK: to the store page, no more requests
    EXPECT_EQ(ex_cInfo[2], 2);
    EXPECT_EQ(calls("doGameCall"), 1u);
    EXPECT_TRUE(PopupStack::isEmpty());
}

}  // namespace
}  // namespace titletest

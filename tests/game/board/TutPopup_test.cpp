// The tutorial: four pages turned by its own next button, the finish button
// on the last page, the moving dot, and the close buttons reaching the screen.
#include "game/board/TutPopup.h"

#include <gtest/gtest.h>

#include "game/app/Platform.h"
#include "game/popup/GameExitPopup.h"
#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::PopupTest;

namespace {

// The language table is one flat array with kMessageCount entries per language, so an entry's
// index is language * kMessageCount + message. The tutorial's four titles start at message 4 and
// its four body texts at message 8, both in page order.
const char* text(int language, int message) {
    return ex_cLangDesc[language * kMessageCount + message];
}

}  // namespace

TEST_F(PopupTest, ThreeNextPressesReachTheLastPageWithTheFinishButton) {
    // The language is set before the popup opens, because the first page takes its texts while
    // opening and the literals below are the English ones.
    ex_cLanguage = 1;
    TutPopup* tut = open<TutPopup>();
    ASSERT_NE(tut, nullptr);
    const float W = tut->m_pBoard->getContentSize().width;
    const float H = tut->m_pBoard->getContentSize().height;
    EXPECT_EQ(tut->m_pBoard->getContentSize(), Size(600, 850));
    EXPECT_EQ(tut->m_cPage, 0);
    EXPECT_EQ(tut->m_pTitleLabel->getString(), "Enlarge/Reduce");
    EXPECT_EQ(tut->m_pLabel->getString(), "Use two fingers to enlarge or\nreduce as shown in the image.");
    EXPECT_EQ(tut->m_pTitleLabel->getPosition(), Vec2(W / 2, H - 35));
    // The dot moves 40 points a page, symmetrically about the board's middle: with W = 600 it
    // stands at x 240, 280, 320 and 360 for pages 0 to 3.
    EXPECT_EQ(tut->m_pPageDot->getPosition(), Vec2(W / 2 - 60, 295));
    EXPECT_TRUE(tut->m_pNextItem->isVisible());
    EXPECT_FALSE(tut->m_pFinishItem->isVisible());

    const char* titles[] = {"Move", "Color", "Color Continuously"};
    const char* pictures[] = {"tutorial_move.webp", "tutorial_fill.webp", "tutorial_multi_fill.webp"};
    const Vec2 picturePlace = tut->m_pTutImage->getPosition();
    EXPECT_EQ(picturePlace, Vec2(W / 2, H / 2 + 120));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // Emptying the list of played sounds on each turn lets the check below prove that one
        // press makes exactly one click.
        AudioEngine::getInstance()->clearPlayed();
        tapButton(tut, 19);
        platform().step(1);
        EXPECT_EQ(tut->m_cPage, page);
        EXPECT_EQ(played(), std::vector<std::string>({"snd/button.mp3"}));
        EXPECT_EQ(tut->m_pTitleLabel->getString(), titles[page - 1]);
        EXPECT_EQ(tut->m_pLabel->getString(), text(1, 8 + page));
        EXPECT_EQ(tut->m_pPageDot->getPosition(), Vec2(W / 2 - 60 + 40 * page, 295));
        EXPECT_EQ(tut->m_pTutImage->getPosition(), picturePlace);
        EXPECT_EQ(tut->m_pTutImage->getParent(), tut->m_pBoard);
        EXPECT_EQ(tut->m_pTutImage->getSpriteFrame(),
                  SpriteFrameCache::getInstance()->getSpriteFrameByName(pictures[page - 1]));
    }
    EXPECT_FALSE(tut->m_pNextItem->isVisible());
    EXPECT_TRUE(tut->m_pFinishItem->isVisible());
    EXPECT_EQ(tut->m_pPageDot->getPosition(), Vec2(W / 2 + 60, 295));
    EXPECT_TRUE(screen->tags.empty());  // "next" stays inside the popup

    tapButton(tut, 2);  // the finish button sits where "next" was
    platform().step(1);
    EXPECT_EQ(screen->tags, std::vector<int>({2}));
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
}

// Pages count from 0, so page one is the second page, reached by one press of "next".
TEST_F(PopupTest, TheCloseButtonOnPageOneClosesTheTutorial) {
    TutPopup* tut = open<TutPopup>();
    ASSERT_NE(tut, nullptr);
    tapButton(tut, 19);
    platform().step(1);
    ASSERT_EQ(tut->m_cPage, 1);
    // The top-right close button (the finish button is hidden and not hit).
    Node* close = nullptr;
    // The close button and the finish button share tag 2, so a search by tag alone is ambiguous;
    // the finish button is ruled out by its pointer.
    for (Node* item : tut->m_pMenu->getChildren()) {
        if (item->getTag() == 2 && item != tut->m_pFinishItem) close = item;
    }
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getAnchorPoint(), Vec2(1, 1));
    // Node space starts at the item's lower left corner whatever its anchor, so half the content
    // size is its middle even with the anchor at the top right.
    platform().tap(close->convertToWorldSpace(
        Vec2(close->getContentSize().width / 2, close->getContentSize().height / 2)));
    platform().step(1);
    EXPECT_EQ(screen->tags, std::vector<int>({2}));
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
}

TEST_F(PopupTest, TheTutorialSpeaksTheCurrentLanguage) {
    for (int language : {0, 11}) {
        SCOPED_TRACE(language);
        ex_cLanguage = static_cast<signed char>(language);
        TutPopup* tut = open<TutPopup>();
        ASSERT_NE(tut, nullptr);
        EXPECT_EQ(tut->m_pTitleLabel->getString(), text(language, 4));
        EXPECT_EQ(tut->m_pLabel->getString(), text(language, 8));
        // Calling the handler directly turns the page without a tap, and the new texts must be in
        // place as soon as it returns.
        tut->cb_popupmenu_touched(tut->m_pNextItem);
        EXPECT_EQ(tut->m_pTitleLabel->getString(), text(language, 5));
        EXPECT_EQ(tut->m_pLabel->getString(), text(language, 9));
        // The popup is still open on its second page here; clearing the stack lets the next
        // language start with a fresh tutorial.
        PopupStack::clearAll();
    }
}

TEST_F(PopupTest, OverTheSaveAndLeavePopupClosingTheTutorialReturnsToIt) {
    BasePopup* below = open<GameExitPopup>();
    ASSERT_NE(below, nullptr);
    TutPopup* tut = open<TutPopup>();
    ASSERT_NE(tut, nullptr);
    EXPECT_FALSE(below->isPopupBtnEnabled());
    // The finish button is hidden on the first page, so the test calls the handler instead of
    // tapping. The popup must leave the list and re-enable the one below within this call, as no
    // frame is stepped before the checks.
    tut->cb_popupmenu_touched(tut->m_pFinishItem);
    EXPECT_EQ(BasePopup::m_pPopupList.size(), 1u);
    EXPECT_TRUE(below->isPopupBtnEnabled());
}

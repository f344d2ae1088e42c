// The popup protocol on a bare screen: stacking, z-orders, closing from inside
// a press, consumed tags, failed creation and clearing.
#include <gtest/gtest.h>

#include "game/board/TutPopup.h"
#include "game/import/ResultPopup.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/ExitPopup.h"
#include "game/popup/GameExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/ReviewPopup.h"
#include "game/popup/RewardPopup.h"
#include "game/popup/ShopPopup.h"
#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::PopupTest;
using popuptest::TestScreen;

namespace {

// Opens, stacks, closes and clears popups on a test screen and checks what each step changes.
// Opening disables whatever was live before, either the popup below or the screen's own controls,
// and closing gives it back. The open popups are kept in a static list on BasePopup, oldest first,
// which the tests read directly. Taps and the release of closed popups are followed by a platform
// step before their results are checked. BoardBaseTest swaps the base z-order, and TrackedPopup
// raises a flag when it is destroyed, which shows how long a closed popup lives.
class BoardBaseTest : public PopupTest {
protected:
    int baseZ() const override { return PopupStack::kBoardBaseZ; }
};

// An InitPopup that reports its destruction.
class TrackedPopup : public InitPopup {
public:
    // Hides the inherited createPopup, which would build a plain InitPopup without the flag.
    static TrackedPopup* createPopup() { return createRef<TrackedPopup>(); }
    ~TrackedPopup() override {
        // The pointer is set after creation, so a popup destroyed before that has no flag to
        // raise.
        if (destroyed) *destroyed = true;
    }
    // Points at a local variable of the test, which must outlive the popup. Both tests that use it
    // step the platform until the popup is gone before they return.
    bool* destroyed = nullptr;
};

}  // namespace

TEST_F(PopupTest, ASecondPopupDisablesTheFirstAndClosingItGivesTheButtonsBack) {
    ExitPopup* exit = open<ExitPopup>();
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(screen->controlsEnabled());
    EXPECT_TRUE(exit->isPopupBtnEnabled());

    EmptyPopup* empty = open<EmptyPopup>();
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(BasePopup::m_pPopupList.size(), 2u);
    EXPECT_EQ(BasePopup::m_pPopupList.back(), empty);
    EXPECT_FALSE(exit->isPopupBtnEnabled());
    EXPECT_TRUE(empty->isPopupBtnEnabled());

    // The lower popup's buttons do not react while another lies over it.
    tapButton(exit, 4);
    platform().step(1);
    EXPECT_TRUE(screen->tags.empty());

    tapButton(empty, 2);  // the screen closes the top popup on "no"
    platform().step(1);
    EXPECT_EQ(screen->tags, std::vector<int>({2}));
    ASSERT_EQ(BasePopup::m_pPopupList.size(), 1u);
    EXPECT_TRUE(exit->isPopupBtnEnabled());
    // The screen's controls stay off, because one popup is still open.
    EXPECT_FALSE(screen->controlsEnabled());
    // The screen is told about a close only when the stack becomes empty, so closing EmptyPopup
    // leaves no entry here. The later close of ExitPopup records its kind, 1.
    EXPECT_TRUE(screen->closedLastKinds.empty());

    tapButton(exit, 4);
    platform().step(1);
    EXPECT_EQ(screen->tags, std::vector<int>({2, 4}));

    screen->stack->close();
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
    EXPECT_TRUE(screen->controlsEnabled());
    EXPECT_EQ(screen->closedLastKinds, std::vector<int>({1}));
}

TEST_F(PopupTest, StackedPopupsDrawFromThirtyUpOnTheTitleBase) {
    BasePopup* a = open<ShopPopup>();
    BasePopup* b = open<EmptyPopup>();
    ASSERT_TRUE(a && b);
    // The z-order is the base plus the number of popups already open: 30 + 0 for the first and 30
    // + 1 for the second.
    EXPECT_EQ(a->getLocalZOrder(), 30);
    EXPECT_EQ(b->getLocalZOrder(), 31);
    EXPECT_EQ(a->getParent(), screen);
    EXPECT_EQ(b->getParent(), screen);
}

TEST_F(BoardBaseTest, StackedPopupsDrawFromTwentyUpOnTheBoardBase) {
    BasePopup* a = open<GameExitPopup>();
    BasePopup* b = open<TutPopup>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getLocalZOrder(), 20);
    EXPECT_EQ(b->getLocalZOrder(), 21);
    // Takes off the upper popup and leaves one open, so the next one gets 20 + 1 = 21 again.
    screen->stack->close();
    // The depth counts the popups open now, so a reopened popup takes the freed place.
    BasePopup* c = open<TutPopup>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getLocalZOrder(), 21);
}

TEST_F(PopupTest, AListenerThatClosesThePopupDuringThePressDoesNotDestroyItEarly) {
    bool destroyed = false;
    auto* popup = static_cast<TrackedPopup*>(screen->stack->open([&] {
        TrackedPopup* p = TrackedPopup::createPopup();
        p->destroyed = &destroyed;
        return p;
    }));
    ASSERT_NE(popup, nullptr);
    platform().step(1);  // the autorelease reference is gone: only the screen holds the popup
    // With a single reference left, removing the popup from the screen would destroy it at once
    // unless something keeps it alive through the press. This makes the check inside the listener
    // meaningful.
    ASSERT_EQ(popup->getReferenceCount(), 1u);

    bool aliveAfterClose = false;
    screen->onButton = [&](Ref*) {
        screen->stack->close();
        // Both halves matter: the popup must already be off the screen, yet its destructor must
        // not have run.
        aliveAfterClose = !destroyed && popup->getParent() == nullptr;
        // Touching the popup after its removal must be safe (ASan checks this).
        aliveAfterClose = aliveAfterClose && popup->m_cPopupKind == 3;
    };
    Ref* yes = popup->m_pMenu->getChildByTag(1);
    popup->cb_popupmenu_touched(yes);  // the same call the menu makes
    EXPECT_TRUE(aliveAfterClose);
    // Lets the reference that outlived the press go.
    platform().step(1);
    EXPECT_TRUE(destroyed);  // released once the press has returned
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
    EXPECT_EQ(screen->tags, std::vector<int>({1}));
}

TEST_F(PopupTest, ClosingFromARealTapIsSafeToo) {
    bool destroyed = false;
    screen->stack->open([&] {
        TrackedPopup* p = TrackedPopup::createPopup();
        p->destroyed = &destroyed;
        return p;
    });
    // Drops the autorelease reference from creation, so that it cannot hide a popup destroyed too
    // early.
    platform().step(1);
    // Tag 2 makes the screen's usual handler close the popup from within the tap.
    tapButton(BasePopup::m_pPopupList.back(), 2);
    platform().step(1);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
    EXPECT_TRUE(screen->controlsEnabled());
}

TEST_F(PopupTest, TagsThePopupsHandleThemselvesNeverReachTheListener) {
    struct Case {
        const char* name;
        std::function<BasePopup*()> make;
        int tag;
    };
    const std::vector<Case> cases = {
        {"shop gold tab", [] { return ShopPopup::createPopup(); }, 5},
        {"shop magic-item tab", [] { return ShopPopup::createPopup(); }, 6},
        {"tutorial next", [] { return TutPopup::createPopup(); }, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasePopup* popup = screen->stack->open(c.make);
        ASSERT_NE(popup, nullptr);
        if (c.tag == 5)
            static_cast<ShopPopup*>(popup)->changeShop();  // the gold tab is live on the item page
        platform().step(1);
        tapButton(popup, c.tag);
        platform().step(1);
        EXPECT_TRUE(screen->tags.empty());
        // The press must not close the popup either: it was handled inside, and the popup stays
        // open.
        EXPECT_EQ(BasePopup::m_pPopupList.size(), 1u);
        PopupStack::clearAll();
        // Lets the cleared popup go before the next case opens one.
        platform().step(1);
    }
}

TEST_F(PopupTest, EveryPopupOpensWithItsSoundItsKindAndTheDim) {
    struct Case {
        int kind;
        std::function<BasePopup*()> make;
    };
    const std::vector<Case> cases = {
        {1, [] { return ExitPopup::createPopup(); }},     {2, [] { return ShopPopup::createPopup(); }},
        {3, [] { return InitPopup::createPopup(); }},     {4, [] { return RewardPopup::createPopup(); }},
        {5, [] { return GameExitPopup::createPopup(); }}, {7, [] { return ReviewPopup::createPopup(); }},
        {8, [] { return TutPopup::createPopup(); }},      {9, [] { return EmptyPopup::createPopup(); }},
        {10, [] { return ResultPopup::createPopup(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Forgets the sounds of earlier passes, so the list below must hold exactly the one sound
        // of this popup.
        AudioEngine::getInstance()->clearPlayed();
        BasePopup* popup = screen->stack->open(c.make);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->m_cPopupKind, c.kind);
        EXPECT_EQ(played(), std::vector<std::string>({"snd/popup.mp3"}));
        EXPECT_FLOAT_EQ(AudioEngine::getInstance()->played().at(0).volume, 0.5f);

        Sprite* dim = popup->m_pBackSprite;
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->getParent(), popup);
        EXPECT_EQ(dim->getLocalZOrder(), 0);
        // An image 32 units square covers the screen exactly at these scales: 32 * 22.5 = 720 and
        // 32 * 40 = 1280.
        EXPECT_FLOAT_EQ(dim->getScaleX(), 22.5f);
        EXPECT_FLOAT_EQ(dim->getScaleY(), 40.0f);
        // 150 of 255 is about 59 percent, so the screen behind is darkened but still visible.
        EXPECT_EQ(dim->getOpacity(), 150);
        EXPECT_EQ(dim->getPosition(), Vec2(360, 640));
        // Scaled, the dim covers the whole visible area.
        const Rect box = dim->getBoundingBox();
        EXPECT_LE(box.getMinX(), 0);
        EXPECT_LE(box.getMinY(), 0);
        EXPECT_GE(box.getMaxX(), 720);
        EXPECT_GE(box.getMaxY(), 1280);

        ASSERT_NE(popup->m_pMenu, nullptr);
        EXPECT_EQ(popup->m_pMenu->getPosition(), Vec2(0, 0));
        ASSERT_NE(popuptest::panelOf(popup), nullptr);
        EXPECT_EQ(popuptest::panelOf(popup)->getParent(), popup);
        // One above the dim at 0, which keeps the panel from being darkened with the screen.
        EXPECT_EQ(popuptest::panelOf(popup)->getLocalZOrder(), 1);
        PopupStack::clearAll();
    }
}

TEST_F(PopupTest, SoundOffOpensPopupsSilently) {
    // Switched off before the popup opens, since the sound is played on opening.
    ex_cInfo[1] = 0;
    ASSERT_NE(open<InitPopup>(), nullptr);
    EXPECT_TRUE(played().empty());
}

TEST_F(PopupTest, AFailedCreationStacksNothingAndLeavesTheTopPopupLive) {
    BasePopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    int made = 0;
    // Returning null stands for a popup that could not be built. The stack has already disabled
    // the shop by then, so it has to undo that step.
    EXPECT_EQ(screen->stack->open([&]() -> BasePopup* {
        ++made;
        EXPECT_FALSE(shop->isPopupBtnEnabled());  // the top is disabled before the new popup is made
        return nullptr;
    }),
              nullptr);
    // The factory ran once: the stack did not refuse the call beforehand, nor try again after the
    // failure.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(BasePopup::m_pPopupList.size(), 1u);
    EXPECT_TRUE(shop->isPopupBtnEnabled());
    // The shop has a second menu besides the common one, and it must come back to life as well.
    EXPECT_TRUE(static_cast<ShopPopup*>(shop)->m_pGoldMenu->isEnabled());
}

TEST_F(PopupTest, AButtonPressWithoutAListenerDoesNothing) {
    InitPopup* popup = InitPopup::createPopup();
    ASSERT_NE(popup, nullptr);
    // Added straight to the screen instead of through the stack, so no listener is attached.
    screen->addChild(popup, 30);
    popup->cb_popupmenu_touched(popup->m_pMenu->getChildByTag(1));
    EXPECT_TRUE(screen->tags.empty());
    popup->removeFromParent();
}

TEST_F(PopupTest, ClearingRemovesEveryPopupAndTheScreenStartsEmpty) {
    BasePopup* a = open<ShopPopup>();
    BasePopup* b = open<EmptyPopup>();
    ASSERT_TRUE(a && b);
    // Clearing takes the popups off the screen and may free them; these references keep both valid
    // for the parent checks below.
    RefPtr<BasePopup> holdA(a), holdB(b);
    PopupStack::clearAll();
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(screen->getChildrenCount(), 1u);  // only the screen's own menu is left
}

TEST_F(PopupTest, APopupDestroyedWithItsScreenLeavesTheStack) {
    ASSERT_NE(open<InitPopup>(), nullptr);
    ASSERT_NE(open<EmptyPopup>(), nullptr);
    // A screen that leaves without clearing: its popups go with it.
    screen->removeFromParent();
    // The screen may be destroyed from here on, so the pointer is dropped before anything can use
    // it.
    screen = nullptr;
    // Once the screen is released, its popups are destroyed with it. They must leave the static
    // list then, or it would keep pointers to freed objects.
    platform().step(1);
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
}

TEST_F(PopupTest, FindReturnsTheOldestPopupOfAKind) {
    BasePopup* shop = open<ShopPopup>();
    BasePopup* empty = open<EmptyPopup>();
    // The shop is found although another popup lies over it, so the search is not limited to the
    // top.
    EXPECT_EQ(PopupStack::find(2), shop);
    EXPECT_EQ(PopupStack::find(9), empty);
    // A kind that is not open gives null, which callers must expect.
    EXPECT_EQ(PopupStack::find(11), nullptr);
    EXPECT_EQ(PopupStack::top(), empty);
}

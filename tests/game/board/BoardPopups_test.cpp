// The board's popups: the save-and-leave dialog and the back key, leaving the
// board, the result and reset popups, stacked popups, the shop with its
// purchases, the tutorial and the colour-change popup, each driven through a
// real board as a player would, with the host's calls recorded.
#include <filesystem>

#include "engine/render/Label.h"
#include "game/board/TutPopup.h"
#include "game/import/ColorChgPopup.h"
#include "game/import/ResultPopup.h"
#include "game/popup/ShopPopup.h"
#include "tests/game/board/BoardPopupFixture.h"
#include "tests/support/LandSaves.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

// 10 x 10 in three colours by column: 0 in columns 0..3, 1 in 4..6, 2 in 7..9.
TestPicture stripes() {
    return makePicture(10, {kRed, kGreen, kBlue}, [](int, int c) { return c < 4 ? 0 : c < 7 ? 1 : 2; });
}

// Two cells to paint, both colour 0: the picture is finished by the second.
TestPicture twoCells() {
    return makePicture(10, {kRed}, [](int r, int c) { return r == 2 && (c == 2 || c == 3) ? 0 : 32; });
}

}  // namespace

class BoardPopupsTest : public BoardPopupTest {
protected:
    void tapCell(int r, int c) {
        platform.touchDown(0, cellPoint(r, c));
        platform.step();
        platform.touchUp(0, cellPoint(r, c));
        platform.step();
    }
    // Paints both cells of twoCells() and waits for the result popup.
    void finishTwoCells() {
        tapCell(2, 2);
        tapCell(2, 3);
        platform.step(30);
        ASSERT_EQ(kinds(), std::vector<int>{10});
    }
};

TEST_F(BoardPopupsTest, BackKeyAndBackButtonOpenTheSaveAndLeaveDialogAndBackClosesIt) {
    ASSERT_NE(openLoaded("leave", stripes()), nullptr);
    host.clearCalls();
    for (const char* way : {"back key", "back button"}) {
        SCOPED_TRACE(way);
        if (std::string(way) == "back key") {
            backKey();
        } else {
            tapGameButton(1);
        }
        ASSERT_EQ(kinds(), std::vector<int>{5});
        EXPECT_EQ(top()->getLocalZOrder(), 20);
        EXPECT_EQ(top()->getParent(), layer);
        // The board is off, the key listener stays on for the back key.
        EXPECT_EQ(controls(), (Controls{false, false, false, true}));

        backKey();
        EXPECT_TRUE(kinds().empty());
        EXPECT_EQ(controls(), (Controls{true, true, true, true}));
    }
    EXPECT_EQ(adCalls(),
              (std::vector<std::string>{"doMiddleAdOn", "doMiddleAdOff", "doMiddleAdOn", "doMiddleAdOff"}));
    // Its no button does the same, and neither way writes anything.
    tapGameButton(1);
    tapPopupButton(2);
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(adCalls().back(), "doMiddleAdOff");
    EXPECT_FALSE(std::filesystem::exists(progressPath("leave")));
    EXPECT_FALSE(replaceScheduled());
}

TEST_F(BoardPopupsTest, ConfirmingSaveAndLeaveWritesTheProgressAndLeavesAfterTheAdvertisementCalls) {
    ASSERT_NE(openLoaded("save", stripes()), nullptr);
    tapCell(0, 0);
    tapCell(0, 5);  // colour 0 on a cell of colour 1: painted wrong
    host.clearCalls();
    backKey();
    tapPopupButton(1);

    std::vector<uint8_t> expected = progressBytes(stripes(), freshStates(stripes()));
    expected[3 + 9 + 0] = 0;
    expected[3 + 9 + 5] = 0;
    EXPECT_EQ(readFile(progressPath("save")), expected);

    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(hostCalls({"doMiddleAdOn", "doGoldItemChanges", "doAllAdOff", "doFullAdOn"}),
              (std::vector<std::string>{"doMiddleAdOn", "doGoldItemChanges 100 100 0", "doAllAdOff",
                                        "doFullAdOn"}));
    EXPECT_TRUE(layer->isLeaving());
    EXPECT_FALSE(layer->m_pGameMenu->isEnabled());
    EXPECT_FALSE(layer->m_pPageView->isEnabled());
    EXPECT_EQ(eng::Director::getInstance()->getEventDispatcher()->getListenerCount(), 0u);
    EXPECT_TRUE(layer->m_pProgress.empty());
    EXPECT_TRUE(layer->m_pPicture.empty());
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("gfx/ingame.plist"));

    // Leaving is final: nothing reacts during the 0.3 s before the title screen.
    const size_t calls = host.calls().size();
    platform.backKey();
    platform.tap(cellPoint(0, 1));  // one frame
    platform.step(15);              // 17 frames since the confirmation
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(host.calls().size(), calls);
    EXPECT_TRUE(replaceScheduled());
    EXPECT_EQ(titleScreen(), nullptr);
    platform.step();  // 0.3 s: the title screen replaces the board
    EXPECT_FALSE(replaceScheduled());
    platform.step();  // a scene replaced during a frame takes over at the start of the next
    EXPECT_NE(titleScreen(), nullptr);
    EXPECT_TRUE(BasePopup::m_pPopupList.empty());
}

TEST_F(BoardPopupsTest, TheResultPopupOpensHalfASecondAfterTheLastCellAndItsButtonsAct) {
    ASSERT_NE(openLoaded("res", twoCells()), nullptr);
    tapCell(2, 2);
    platform.touchDown(0, cellPoint(2, 3));
    platform.step();
    platform.touchUp(0, cellPoint(2, 3));  // the last right cell
    platform.step(29);
    EXPECT_TRUE(kinds().empty());
    platform.step();
    ASSERT_EQ(kinds(), std::vector<int>{10});
    auto* result = topAs<ResultPopup>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_pProgress, layer->m_pProgress.data());
    // Finished: the board's controls stay off under the result popup.
    EXPECT_EQ(controls(), (Controls{false, false, false, true}));

    // Remove, then decline the reset: back to the result popup.
    tapPopupButton(21);
    ASSERT_EQ(kinds(), (std::vector<int>{10, 3}));
    EXPECT_EQ(top()->getLocalZOrder(), 21);
    EXPECT_FALSE(result->m_pMenu->isEnabled());
    tapPopupButton(2);
    ASSERT_EQ(kinds(), std::vector<int>{10});
    EXPECT_TRUE(result->m_pMenu->isEnabled());
    ASSERT_TRUE(std::filesystem::exists(progressPath("res")));

    // Remove and confirm: the progress file is gone and the board is left.
    tapPopupButton(21);
    tapPopupButton(1);
    EXPECT_FALSE(std::filesystem::exists(progressPath("res")));
    EXPECT_TRUE(kinds().empty());
    EXPECT_TRUE(layer->isLeaving());
    platform.step(19);
    EXPECT_NE(titleScreen(), nullptr);
}

TEST_F(BoardPopupsTest, ResultOkSavesAChangedShapeAndTheBackKeyLeavesWithoutIt) {
    struct Case {
        const char* name;
        bool chooseShape1;
        bool viaBackKey;
        uint8_t expectedStatus;
    };
    const std::vector<Case> cases = {
        {"OK with the shape unchanged", false, false, 0x20},
        {"OK with shape 1 chosen", true, false, 0x21},
        {"back key with shape 1 chosen", true, true, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(progressPath("shape"));
        ASSERT_NE(openLoaded("shape", twoCells()), nullptr);
        finishTwoCells();
        if (c.chooseShape1) {
            // Drag the strip one shape to the left inside its band.
            platform.drag(0, Vec2(420, 345), Vec2(295, 345), 5);
            platform.step();
            ASSERT_EQ(topAs<ResultPopup>()->m_cSelShape, 1);
        }
        if (c.viaBackKey) {
            backKey();
        } else {
            tapPopupButton(3);
        }
        EXPECT_TRUE(layer->isLeaving());
        const std::vector<uint8_t> saved = readFile(progressPath("shape"));
        ASSERT_GT(saved.size(), 1u);
        EXPECT_EQ(saved[1], c.expectedStatus);
        eng::Director::destroyInstance();
        platform.setUp({testsupport::contentDir()}, tmp.path());
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist"));
    }
}

TEST_F(BoardPopupsTest, TheBackKeyDoesNothingWhileLoadingOrWhileAnItemWorksOrWaits) {
    ex_cAdditem[0] = 0;
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"loading", [] {}},
        {"the brush waits for its target",
         [this] {
             finishLoading();
             tapGameButton(3);
             tapPopupButton(3);
             ASSERT_NE(layer->m_pBrushMark, nullptr);
         }},
        {"the brush animation runs",
         [this] {
             finishLoading();
             tapGameButton(3);
             tapPopupButton(3);
             tapCell(1, 1);
             ASSERT_EQ(layer->m_pBrushMark != nullptr, true);
             ASSERT_EQ(g_cItemAniDone, 0);
         }},
        {"the spray animation runs",
         [this] {
             finishLoading();
             tapGameButton(4);
             tapPopupButton(3);
             ASSERT_EQ(g_cItemAniFlag, 1);
             ASSERT_EQ(g_cItemAniDone, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePicture("busy", stripes());
        ASSERT_NE(open("busy"), nullptr);
        platform.step();
        c.arrange();
        host.clearCalls();
        backKey();
        EXPECT_TRUE(kinds().empty());
        EXPECT_EQ(hostCallCount("doMiddleAdOn"), 0);
        eng::Director::destroyInstance();
        platform.setUp({testsupport::contentDir()}, tmp.path());
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist"));
    }
}

TEST_F(BoardPopupsTest, StackedPopupsCloseOneAtATime) {
    // Not enough gold for a paid brush: the dialog opens over the brush popup.
    ex_cAdditem[0] = 2;
    ex_nGold = 449;
    ASSERT_NE(openLoaded("stack", stripes()), nullptr);
    tapGameButton(3);
    BasePopup* brush = top();
    tapPopupButton(3);
    ASSERT_EQ(kinds(), (std::vector<int>{14, 9}));
    EXPECT_EQ(top()->getLocalZOrder(), 21);
    EXPECT_FALSE(brush->m_pMenu->isEnabled());
    EXPECT_EQ(ex_nGold, 449);
    EXPECT_EQ(layer->m_pBrushMark, nullptr);

    backKey();
    ASSERT_EQ(kinds(), std::vector<int>{14});
    EXPECT_TRUE(brush->m_pMenu->isEnabled()) << "the brush popup's buttons work again";
    EXPECT_EQ(controls(), (Controls{false, false, false, true}));
    backKey();
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(controls(), (Controls{true, true, true, true}));
}

TEST_F(BoardPopupsTest, ConfirmingNotEnoughGoldLeadsToTheShopsGoldPage) {
    ASSERT_NE(openLoaded("gold", stripes()), nullptr);
    // Under a shop on its magic-item page: the shop turns to its gold page.
    ex_nMagicItem = 0;
    ex_nGold = 299;
    tapGameButton(2);
    ASSERT_EQ(kinds(), std::vector<int>{2});
    auto* shop = topAs<ShopPopup>();
    ASSERT_FALSE(shop->isGoldPageShown());
    tapPopupButton(13);  // 100 magic items for 300 gold
    ASSERT_EQ(kinds(), (std::vector<int>{2, 9}));
    EXPECT_EQ(ex_nGold, 299);
    EXPECT_EQ(ex_nMagicItem, 0);
    tapPopupButton(1);
    ASSERT_EQ(kinds(), std::vector<int>{2});
    EXPECT_TRUE(shop->isGoldPageShown());
    tapPopupButton(2);
    EXPECT_TRUE(kinds().empty());

    // Without a shop under it (a paid brush): a new shop opens.
    ex_cAdditem[0] = 2;
    tapGameButton(3);
    tapPopupButton(3);
    ASSERT_EQ(kinds(), (std::vector<int>{14, 9}));
    tapPopupButton(1);
    EXPECT_EQ(kinds(), (std::vector<int>{14, 2}));
}

// The host completes its purchases from its own thread.
class BoardShopThreads : public BoardPopupsTest {};

TEST_F(BoardShopThreads, TheShopBuysMagicItemsShowsHostPurchasesWithinAFrameAndBringsTheBannerBack) {
    ex_itemgoldread();  // gives the item file its path in this writable directory
    ex_nMagicItem = 0;
    ex_nGold = 300;
    ASSERT_NE(openLoaded("shop", stripes()), nullptr);
    host.clearCalls();
    // No magic item left: the button opens the shop on its magic-item page.
    tapGameButton(2);
    ASSERT_EQ(kinds(), std::vector<int>{2});
    auto* shop = topAs<ShopPopup>();
    EXPECT_FALSE(shop->isGoldPageShown());
    EXPECT_EQ(adCalls(), std::vector<std::string>{"doAllAdOff"});

    // Exactly the price is enough.
    tapPopupButton(13);
    testsupport::landSaves(platform);  // the report follows the item file's write
    EXPECT_EQ(ex_nGold, 0);
    EXPECT_EQ(ex_nMagicItem, 100);
    EXPECT_EQ(shop->m_pGoldLabel->getString(), "0");
    EXPECT_EQ(layer->m_pMagicLabel->getString(), "x 100");
    EXPECT_EQ(readFile(tmp.path() + "quilloraitem.dat"), (std::vector<uint8_t>{0, 0, 0, 0, 100, 0, 0, 0}));
    EXPECT_EQ(hostCalls({"doGoldItemChanges"}), std::vector<std::string>{"doGoldItemChanges 0 100 0"});

    // A gold package goes to the host's store; its gold arrives later.
    shop->changeGoldShop();
    tapPopupButton(9);
    EXPECT_EQ(hostCalls({"doCharge"}), std::vector<std::string>{"doCharge 2"});
    host.callback([] { setChargeGold(12500); });
    platform.step();
    EXPECT_EQ(ex_nGold, 12500);
    EXPECT_EQ(shop->m_pGoldLabel->getString(), "12,500") << "shown within one frame";
    EXPECT_EQ(ex_cCharge, 0);

    tapPopupButton(2);
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(adCalls().back(), "doBannerAdOn");
}

TEST_F(BoardShopThreads, AHostPurchaseRefreshesTheShopUnderAnotherPopup) {
    ex_nMagicItem = 0;
    ex_nGold = 10;
    ASSERT_NE(openLoaded("under", stripes()), nullptr);
    tapGameButton(2);
    tapPopupButton(13);  // not enough gold: the dialog covers the shop
    ASSERT_EQ(kinds(), (std::vector<int>{2, 9}));
    host.callback([] { setChargeGold(1000); });
    platform.step();
    EXPECT_EQ(static_cast<ShopPopup*>(BasePopup::m_pPopupList[0])->m_pGoldLabel->getString(), "1,010");
}

TEST_F(BoardPopupsTest, TheTutorialOpensAtTheEndOfTheFirstLoadingAndFromTheExitDialog) {
    ex_bFirst = 1;
    ASSERT_NE(openLoaded("tut", stripes()), nullptr);
    EXPECT_EQ(ex_bFirst, 0);
    ASSERT_EQ(kinds(), std::vector<int>{8});
    EXPECT_EQ(controls(), (Controls{false, false, false, true}));
    EXPECT_TRUE(adCalls().empty()) << "no banner while the tutorial shows";
    tapPopupButton(2);
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(adCalls(), std::vector<std::string>{"doBannerAdOn"});

    // From the exit dialog's information button: over it, and back to it.
    host.clearCalls();
    backKey();
    tapPopupButton(17);
    ASSERT_EQ(kinds(), (std::vector<int>{5, 8}));
    auto* tutorial = topAs<TutPopup>();
    tapPopupButton(19);  // the tutorial turns its own page
    EXPECT_EQ(tutorial->m_cPage, 1);
    EXPECT_EQ(kinds(), (std::vector<int>{5, 8}));
    backKey();
    ASSERT_EQ(kinds(), std::vector<int>{5});
    EXPECT_EQ(adCalls(), (std::vector<std::string>{"doMiddleAdOn", "doAllAdOff", "doMiddleAdOn"}));
}

TEST_F(BoardPopupsTest, TheColourChangePopupAppliesItsColourOnOkOnly) {
    ASSERT_NE(openLoaded("chg", stripes()), nullptr);
    tapCell(0, 0);
    tapColourButton(1);
    tapGameButton(7);
    ASSERT_EQ(kinds(), std::vector<int>{6});
    auto* popup = topAs<ColorChgPopup>();
    EXPECT_EQ(popup->m_curColor, kGreen);
    EXPECT_EQ(popup->m_picColor, kGreen);
    EXPECT_TRUE(popup->m_pCursor->isVisible());

    // Close and the back key change nothing.
    const Color3B before = layer->paletteColor(1);
    tapPopupButton(2);
    EXPECT_TRUE(kinds().empty());
    tapGameButton(7);
    backKey();
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(layer->paletteColor(1), before);
    EXPECT_FALSE(std::filesystem::exists(progressPath("chg")));

    // A colour picked on the wheel, then OK: entry 1 takes it and is saved.
    tapGameButton(7);
    popup = topAs<ColorChgPopup>();
    const eng::Rect wheel = popup->m_pWheel->getBoundingBox();
    platform.tap(Vec2(wheel.getMidX() + 100, wheel.getMidY() + 50));
    platform.step();
    const Color3B picked = popup->m_newColor;
    ASSERT_NE(picked, before);
    tapPopupButton(1);
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(layer->paletteColor(1), picked);
    EXPECT_EQ(colourButton(1)->getColor(), picked);
    const std::vector<uint8_t> saved = readFile(progressPath("chg"));
    ASSERT_EQ(saved.size(), size_t(3 + 9 + 100));
    EXPECT_EQ(Color3B(saved[6], saved[7], saved[8]), picked);
}

TEST_F(BoardPopupsTest, ARefusedPictureLeavesForTheTitleScreenWithoutAnAdvertisement) {
    std::vector<uint8_t> damaged = stripes().bytes();
    damaged.pop_back();
    writeFile(base("bad") + ".dat", damaged);
    ASSERT_NE(open("bad"), nullptr);
    ASSERT_TRUE(layer->isPictureRefused());
    platform.step();
    EXPECT_TRUE(layer->isLeaving());
    EXPECT_EQ(adCalls(), (std::vector<std::string>{"doAllAdOff"})) << "no full-screen advertisement";
    platform.step(18);  // 0.3 s
    EXPECT_EQ(titleScreen(), nullptr);
    platform.step();  // the replacement takes over with the next frame
    EXPECT_NE(titleScreen(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(progressPath("bad")));
}

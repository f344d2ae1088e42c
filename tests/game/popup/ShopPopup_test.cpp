// The shop: price labels with and without store prices, the two pages and
// their switches, the gold label and enabling all its menus together.
#include "game/popup/ShopPopup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::PopupTest;

namespace {

// Looks only at the direct children of the item with this tag and returns the first Label among
// them. Null means either that the menu has no such item or that the item carries no label.
Label* priceLabel(Menu* menu, int tag) {
    Node* item = menu->getChildByTag(tag);
    if (!item) return nullptr;
    for (Node* child : item->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(child)) return label;
    }
    return nullptr;
}

// Clears the whole table first, so slots past the end of the list read as empty strings and
// nothing is left from an earlier call. strcpy checks no bounds: each price must fit its row with
// its terminator, counted in UTF-8 bytes. "₩55,000" takes 9 bytes plus 1, because the won sign
// alone is 3.
void setPrices(const std::vector<const char*>& prices) {
    std::memset(ex_szChargeMoney, 0, sizeof(ex_szChargeMoney));
    for (size_t i = 0; i < prices.size(); ++i) std::strcpy(ex_szChargeMoney[i], prices[i]);
}

}  // namespace

// setPrices is not called here, so the price table is as the fixture's SetUp leaves it. The word
// is drawn at size 36, while store prices use 32.
TEST_F(PopupTest, WithoutStorePricesEveryGoldPackageSaysBuy) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    for (int tag = 7; tag <= 12; ++tag) {
        SCOPED_TRACE(tag);
        Label* label = priceLabel(shop->m_pGoldMenu, tag);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "BUY");
        EXPECT_EQ(label->getSystemFontSize(), 36);
        EXPECT_EQ(label->getPosition(), Vec2(536, 72));
    }
}

// The empty fourth slot must stay "" and not turn into "BUY": once other slots hold prices, the
// fallback word is not used for a single gap. The empty label still has the price size, 32.
TEST_F(PopupTest, StorePricesFillTheGoldLabelsAndAMissingSlotStaysEmpty) {
    setPrices({"$0.99", "$4.99", "$9.99", "", "₩55,000", "$99.99"});
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    const char* expected[] = {"$0.99", "$4.99", "$9.99", "", "₩55,000", "$99.99"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Label* label = priceLabel(shop->m_pGoldMenu, 7 + i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), expected[i]);
        EXPECT_EQ(label->getSystemFontSize(), 32);
    }
}

// The price pill of a gold package is 176 points wide, centred on its label.
TEST_F(PopupTest, ALongStorePriceShrinksIntoItsPillAndAShortOneKeepsItsSize) {
    // Packages 0 and 2 get prices too long for the pill; package 1 is the short one that must not
    // change.
    setPrices({"Rp 1.500.000,00", "$4.99", "CHF 1'500.00", "", "", ""});
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        Label* label = priceLabel(shop->m_pGoldMenu, 7 + i);
        ASSERT_NE(label, nullptr);
        // 10 points stay free at each end of the pill, which leaves 176 - 20 = 156 for the text.
        EXPECT_LE(label->getContentSize().width, 176 - 2 * 10);
        // The drawn size is the one after shrinking, so it must fall below the nominal 32 while
        // the label stays where it was.
        EXPECT_LT(label->getDrawnFontSize(), 32);
        EXPECT_EQ(label->getPosition(), Vec2(536, 72));
    }
    EXPECT_EQ(priceLabel(shop->m_pGoldMenu, 8)->getDrawnFontSize(), 32);
}

// An open shop keeps the labels it was built with. Closing and opening again creates a new popup
// that reads the table afresh, so the pointer has to be taken anew from open().
TEST_F(PopupTest, PricesThatArriveWhileTheShopIsOpenShowNextTime) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    setPrices({"$1", "$2", "$3", "$4", "$5", "$6"});
    EXPECT_EQ(priceLabel(shop->m_pGoldMenu, 7)->getString(), "BUY");
    screen->stack->close();
    shop = open<ShopPopup>();
    EXPECT_EQ(priceLabel(shop->m_pGoldMenu, 7)->getString(), "$1");
}

TEST_F(PopupTest, MagicItemPackagesShowTheirGoldPriceGrouped) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    const std::pair<const char*, Vec2> expected[] = {{"300", Vec2(564, 72)},
                                                     {"3,000", Vec2(564, 72)},
                                                     {"25,000", Vec2(564, 72)},
                                                     {"200,000", Vec2(340, 66)}};
    // The item page continues the tag sequence after the gold packages: 13 to 16. The last package
    // has its label at a different place from the other three.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Label* label = priceLabel(shop->m_pItemMenu, 13 + i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), expected[i].first);
        EXPECT_EQ(label->getPosition(), expected[i].second);
    }
}

TEST_F(PopupTest, TheShopOpensOnTheGoldPageAndTheTabsSwitchIt) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    // The tab of the page shown is the disabled one. Both tabs and both menus are checked, so a
    // half-finished switch, such as both menus visible at once, satisfies neither this lambda nor
    // itemPage.
    auto goldPage = [&] {
        return !shop->m_pGoldTabItem->isEnabled() && shop->m_pItemTabItem->isEnabled() &&
               shop->m_pGoldMenu->isVisible() && !shop->m_pItemMenu->isVisible();
    };
    auto itemPage = [&] {
        return shop->m_pGoldTabItem->isEnabled() && !shop->m_pItemTabItem->isEnabled() &&
               !shop->m_pGoldMenu->isVisible() && shop->m_pItemMenu->isVisible();
    };
    EXPECT_TRUE(goldPage());
    // Drops the sounds of opening the shop, so that played() lists only what the taps below cause.
    AudioEngine::getInstance()->clearPlayed();

    tapButton(shop, 5);  // the page shown: its tab is disabled
    platform().step(1);
    EXPECT_TRUE(goldPage());
    EXPECT_TRUE(played().empty());

    tapButton(shop, 6);
    platform().step(1);
    EXPECT_TRUE(itemPage());
    EXPECT_EQ(played(), std::vector<std::string>({"snd/button.mp3"}));
    // The package under the tab row is now a magic-item package.
    platform().tap(shop->m_pItemMenu->getChildByTag(13)->convertToWorldSpace(Vec2(50, 50)));
    platform().step(1);
    // Tag 13 is outside 1 to 3, so the screen's handler records it without closing the popup, and
    // the shop can still be tapped below.
    EXPECT_EQ(screen->tags, std::vector<int>({13}));

    tapButton(shop, 5);
    platform().step(1);
    EXPECT_TRUE(goldPage());
    EXPECT_EQ(screen->tags, std::vector<int>({13}));  // tabs never reach the screen
}

TEST_F(PopupTest, TheChangeOperationsMoveBetweenThePages) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    // The gold page is already shown at this point, so the first call must leave it as it is. The
    // two named operations set a page, while changeShop flips to the other one.
    shop->changeGoldShop();
    EXPECT_TRUE(shop->isGoldPageShown());
    shop->changeItemShop();
    EXPECT_FALSE(shop->isGoldPageShown());
    EXPECT_TRUE(shop->m_pItemMenu->isVisible());
    shop->changeGoldShop();
    EXPECT_TRUE(shop->isGoldPageShown());
    shop->changeShop();
    EXPECT_FALSE(shop->isGoldPageShown());
    shop->changeShop();
    EXPECT_TRUE(shop->isGoldPageShown());
}

TEST_F(PopupTest, TheGoldLabelFollowsTheGoldGroupedByThousands) {
    // Set before the shop opens, because the label takes its first text then. Later changes in
    // this test are brought to the label by refesh_gold.
    ex_nGold = 30000;
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->m_pGoldLabel->getString(), "30,000");
    EXPECT_EQ(shop->m_pGoldLabel->getSystemFontSize(), 32);
    const float W = shop->m_pGoldLabel->getParent()->getContentSize().width;
    const float H = shop->m_pGoldLabel->getParent()->getContentSize().height;
    EXPECT_EQ(shop->m_pGoldLabel->getPosition(), Vec2(W / 2 + 20, H - 69));
    ex_nGold = 5000;
    shop->refesh_gold();
    EXPECT_EQ(shop->m_pGoldLabel->getString(), "5,000");
    // The largest signed 32-bit value gives the longest positive text: ten digits and three
    // commas.
    ex_nGold = 2147483647;
    shop->refesh_gold();
    EXPECT_EQ(shop->m_pGoldLabel->getString(), "2,147,483,647");
}

TEST_F(PopupTest, DisablingTheShopTurnsOffAllThreeMenus) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    // A second shop opened through the stack, not a direct call, is what disables the first. It is
    // a separate popup, so `shop` stays valid after close() removes the one on top.
    BasePopup* above = screen->stack->open([] { return ShopPopup::createPopup(); });
    ASSERT_NE(above, nullptr);
    EXPECT_FALSE(shop->m_pMenu->isEnabled());
    EXPECT_FALSE(shop->m_pGoldMenu->isEnabled());
    EXPECT_FALSE(shop->m_pItemMenu->isEnabled());
    screen->stack->close();
    EXPECT_TRUE(shop->m_pMenu->isEnabled());
    EXPECT_TRUE(shop->m_pGoldMenu->isEnabled());
    EXPECT_TRUE(shop->m_pItemMenu->isEnabled());
}

TEST_F(PopupTest, TheShopLayout) {
    ShopPopup* shop = open<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    Node* board = shop->m_pMenu->getParent();
    EXPECT_EQ(board->getPosition(), Vec2(360, 640));
    const float W = board->getContentSize().width;
    const float H = board->getContentSize().height;
    EXPECT_EQ(shop->m_pGoldTabItem->getPosition(), Vec2(W / 2 - 190, H - 165));
    EXPECT_EQ(shop->m_pItemTabItem->getPosition(), Vec2(W / 2 + 190, H - 165));
    // The disabled image is the highlighted look, since the disabled tab is the one whose page is
    // shown. The normal image is the grey of the page not shown.
    EXPECT_EQ(shop->m_pGoldTabItem->getDisabledImage()->getColor(), Color3B(255, 206, 37));
    EXPECT_EQ(shop->m_pGoldTabItem->getNormalImage()->getColor(), Color3B(164, 165, 179));
    Node* close = shop->m_pMenu->getChildByTag(2);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getPosition(), Vec2(W, H));
    // With this anchor the button's top right corner, not its centre, sits on the board's top
    // right corner.
    EXPECT_EQ(close->getAnchorPoint(), Vec2(1, 1));
    for (int i = 0; i < 6; ++i) {
        Node* item = shop->m_pGoldMenu->getChildByTag(7 + i);
        ASSERT_NE(item, nullptr);
        // The anchor is the top centre, so y is the upper edge of a package. Rows are 160 apart:
        // the first starts at H - 220 and the sixth at H - 220 - 800 = H - 1020.
        EXPECT_EQ(item->getPosition(), Vec2(W / 2, H - 220 - 160 * i));
        EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 1.0f));
        // Every package lies inside the board.
        const Rect box = item->getBoundingBox();
        EXPECT_GE(box.getMinY(), 0) << i;
    }
}

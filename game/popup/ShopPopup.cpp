/*
 * Builds the shop board with two pages in the same place, a menu of gold packages and a menu of
 * magic items, and shows one at a time. The gold tab's enabled state serves as the record of the
 * current page: disabled means gold, and switch_page flips both tabs and both menus from it.
 * Touches on the tabs are handled here, and other buttons are passed on to the listener. Package
 * tags are a base plus the package index, so the loops in init must stay within the ranges of
 * PopupTag.
 */
#include "game/popup/ShopPopup.h"

#include <cstdio>

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {

constexpr Color3B kTabColor(164, 165, 179);   // a page that can be chosen
constexpr Color3B kTabCurrent(255, 206, 37);  // the page shown (its tab is disabled)
constexpr int kGoldPackages = 6;
constexpr int kItemPackages = 4;
// Widths of the price pills the package art draws around the price labels.
constexpr float kGoldPill = 176, kItemPill = 140, kLastItemPill = 220;

// The widest a price may be in a pill `pill` points wide (its round ends stay clear).
float pillText(float pill) {
    // Leaves 12 points at each end: the 176-point gold pill gives 152 for text.
    return pill - 24;
}

}  // namespace

ShopPopup* ShopPopup::createPopup() {
    return create();
}

ShopPopup* ShopPopup::create() {
    return createRef<ShopPopup>();
}

MenuItemSprite* ShopPopup::createTab(const char* frame, int tag, const Vec2& position) {
    Sprite* normal = ex_frameSprite(frame);
    Sprite* current = ex_frameSprite(frame);
    normal->setColor(kTabColor);
    current->setColor(kTabCurrent);
    // The third image is the one drawn while the item is disabled, so disabling a tab also paints
    // it as the current page.
    MenuItemSprite* tab = MenuItemSprite::create(normal, nullptr, current,
                                                 [this](Ref* sender) { cb_popupmenu_touched(sender); });
    if (!tab) return nullptr;
    tab->setTag(tag);
    tab->setPosition(position);
    return tab;
}

bool ShopPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupShop;

    Sprite* board = ex_frameSprite("shop_board.webp");
    board->setPosition(centrePosition());
    addChild(board, 1);
    const float W = board->getContentSize().width;
    const float H = board->getContentSize().height;

    m_pGoldTabItem = createTab("shop_tap_gold.webp", kTagGoldPage, Vec2(W / 2 - 190, H - 165));
    m_pItemTabItem = createTab("shop_tap_magicitem.webp", kTagItemPage, Vec2(W / 2 + 190, H - 165));
    MenuItemSprite* close = createButton("btn_close.webp", kTagClose, Vec2(W, H), Vec2(1, 1));
    m_pMenu = createMenu(board, {m_pGoldTabItem, m_pItemTabItem, close});
    if (!m_pMenu) return false;
    m_pGoldTabItem->setEnabled(false);  // the shop opens on the gold page

    // Prices arrive from the store; until they do, every package just says "BUY".
    const bool pricesKnown = ex_szChargeMoney[0][0] != 0;
    std::vector<MenuItemSprite*> goldItems;
    for (int i = 0; i < kGoldPackages; ++i) {
        char frame[32];
        std::snprintf(frame, sizeof(frame), "shop_cash%d.webp", i);
        // Packages stand 160 points apart, hanging from their top edge: package 0 at H - 220 with
        // tag 7, package 5 at H - 1020 with tag 12.
        MenuItemSprite* item =
            createButton(frame, kTagBuyGold + i, Vec2(W / 2, H - 220 - 160 * i), Vec2(0.5f, 1.0f));
        if (!item) return false;
        // The precision in the format below stops reading at the field's size, so a price that
        // fills its field without a terminator is still read within bounds. The extra byte here
        // makes room for the terminator.
        char price[sizeof(ex_szChargeMoney[0]) + 1] = {};
        std::snprintf(price, sizeof(price), "%.*s", int(sizeof(ex_szChargeMoney[i])), ex_szChargeMoney[i]);
        // A long store price ("Rp 1.500.000,00") is drawn smaller to stay in its pill.
        Label* label = pricesKnown ? createLabel(price, 32, kWhite3B, Vec2(536, 72), pillText(kGoldPill))
                                   : createLabel("BUY", 36, kWhite3B, Vec2(536, 72), pillText(kGoldPill));
        if (!label) return false;
        item->addChild(label);
        goldItems.push_back(item);
    }
    m_pGoldMenu = createMenu(board, goldItems);
    if (!m_pGoldMenu) return false;

    std::vector<MenuItemSprite*> magicItems;
    for (int i = 0; i < kItemPackages; ++i) {
        char frame[32];
        std::snprintf(frame, sizeof(frame), "shop_item%d.webp", i);
        MenuItemSprite* item =
            createButton(frame, kTagBuyItem + i, Vec2(W / 2, H - 220 - 160 * i), Vec2(0.5f, 1.0f));
        if (!item) return false;
        char price[16];
        ex_getCommaNumberString(ex_nMagicBuyGold[i][1], price);
        // The last package's art leaves its price further left.
        const Vec2 at = i < 3 ? Vec2(564, 72) : Vec2(340, 66);
        // The first three packages get 116 points of text width, the last one 196.
        Label* label = createLabel(price, 32, kWhite3B, at, pillText(i < 3 ? kItemPill : kLastItemPill));
        if (!label) return false;
        item->addChild(label);
        magicItems.push_back(item);
    }
    m_pItemMenu = createMenu(board, magicItems);
    if (!m_pItemMenu) return false;
    // Must agree with the gold tab disabled above: switch_page sets tabs and menus as opposite
    // pairs.
    m_pItemMenu->setVisible(false);

    char gold[16];
    ex_getCommaNumberString(ex_nGold, gold);
    m_pGoldLabel = createLabel(gold, 32, kWhite3B, Vec2(W / 2 + 20, H - 69));
    if (!m_pGoldLabel) return false;
    board->addChild(m_pGoldLabel);
    return true;
}

bool ShopPopup::isGoldPageShown() const {
    return !m_pGoldTabItem->isEnabled();
}

void ShopPopup::switch_page() {
    // An enabled gold tab means the magic-item page is up, so the move is to gold. Read it before
    // the calls below change it.
    const bool toGold = m_pGoldTabItem->isEnabled();
    m_pGoldTabItem->setEnabled(!toGold);
    m_pItemTabItem->setEnabled(toGold);
    m_pGoldMenu->setVisible(toGold);
    m_pItemMenu->setVisible(!toGold);
}

void ShopPopup::changeGoldShop() {
    // switch_page flips blindly, so without this check a shop already on gold would leave it.
    if (!isGoldPageShown()) switch_page();
}

void ShopPopup::changeShop() {
    switch_page();
}

void ShopPopup::changeItemShop() {
    switch_page();
}

void ShopPopup::refesh_gold() {
    char gold[16];
    ex_getCommaNumberString(ex_nGold, gold);
    m_pGoldLabel->setString(gold);
}

void ShopPopup::setPopupEnabled(bool enabled) {
    BasePopup::setPopupEnabled(enabled);
    // The package menus are separate from m_pMenu and need their own switching. Both must exist,
    // so call this after init has succeeded.
    m_pGoldMenu->setEnabled(enabled);
    m_pItemMenu->setEnabled(enabled);
}

void ShopPopup::cb_popupmenu_touched(Ref* item) {
    const int tag = static_cast<Node*>(item)->getTag();
    if (tag == kTagGoldPage || tag == kTagItemPage) {
        playEffect("snd/button.mp3");
        switch_page();
        // Stops here so that the listener is not told of tab touches.
        return;
    }
    notifyListener(item);
}

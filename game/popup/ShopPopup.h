// ShopPopup: the shop, with a gold page (six packages bought through the
// host's store) and a magic-item page (four packages paid with gold).
//
// The shop switches its pages itself (tabs, tags 5 and 6) and reports every
// other button to the screen's listener: close (2), gold packages (7 to 12),
// magic-item packages (13 to 16). It buys nothing by itself. Store prices are
// read once, when the shop is built; the gold label follows ex_nGold on
// refesh_gold().
#pragma once

#include "game/popup/BasePopup.h"

namespace eng {
class MenuItemSprite;
}

class ShopPopup : public BasePopup {
public:
    static ShopPopup* createPopup();
    static ShopPopup* create();
    bool init() override;

    // To the gold page, if the magic-item page is shown.
    void changeGoldShop();
    // To the other page.
    void changeShop();
    // To the other page (the board opens the shop on the magic-item page this way).
    void changeItemShop();
    // The gold label shows ex_nGold grouped by thousands.
    void refesh_gold();
    // Enables or disables the tabs, the close button and both package menus together.
    void setPopupEnabled(bool enabled) override;
    void cb_popupmenu_touched(eng::Ref* item) override;

    bool isGoldPageShown() const;

    eng::MenuItemSprite* m_pGoldTabItem = nullptr;
    eng::MenuItemSprite* m_pItemTabItem = nullptr;
    eng::Menu* m_pGoldMenu = nullptr;
    eng::Menu* m_pItemMenu = nullptr;
    eng::Label* m_pGoldLabel = nullptr;

private:
    void switch_page();
    eng::MenuItemSprite* createTab(const char* frame, int tag, const eng::Vec2& position);
};

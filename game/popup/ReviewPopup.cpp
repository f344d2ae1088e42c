/*
 * Builds a 600 by 400 panel with an OK button, a close button and one message label; init gives up
 * with false as soon as a checked step fails.
 */
#include "game/popup/ReviewPopup.h"

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"

using namespace eng;

ReviewPopup* ReviewPopup::createPopup() {
    return create();
}

ReviewPopup* ReviewPopup::create() {
    return createRef<ReviewPopup>();
}

bool ReviewPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupReview;

    Scale9Sprite* panel = createPanel(Size(600, 400), centrePosition());
    if (!panel) return false;
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;

    // Positions follow the panel's size: at 600 by 400, OK sits at (300, 60) and close at (562,
    // 360).
    MenuItemSprite* ok = createButton("btn_ok.webp", kTagOk, Vec2(W / 2, 60));
    MenuItemSprite* close = createButton("btn_close.webp", kTagClose, Vec2(W - 38, H - 40));
    m_pMenu = createMenu(panel, {ok, close});
    if (!m_pMenu) return false;

    m_pLabel = createLabel(ex_getLangDesc(2), 32, kBlack3B, Vec2(W / 2, 250), messageWidth(W));
    if (!m_pLabel) return false;
    panel->addChild(m_pLabel);
    return true;
}

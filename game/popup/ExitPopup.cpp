#include "game/popup/ExitPopup.h"

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"

using namespace eng;

ExitPopup* ExitPopup::createPopup() {
    return create();
}

ExitPopup* ExitPopup::create() {
    return createRef<ExitPopup>();
}

bool ExitPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = 1;

    Scale9Sprite* panel = createPanel(Size(600, 300), lowPosition());
    if (!panel) return false;
    const float W = panel->getContentSize().width;

    MenuItemSprite* yes = createButton("btn_yes.webp", 1, Vec2(W / 2 + 200, 60));
    MenuItemSprite* no = createButton("btn_no.webp", 2, Vec2(W / 2 - 200, 60));
    MenuItemSprite* moregame = createButton("btn_moregame.webp", 4, Vec2(W / 2, 60));
    m_pMenu = createMenu(panel, {yes, no, moregame});
    if (!m_pMenu) return false;

    m_pLabel = createLabel(ex_getLangDesc(0), 32, kBlack3B, Vec2(W / 2, 200), messageWidth(W));
    if (!m_pLabel) return false;
    panel->addChild(m_pLabel);
    return true;
}

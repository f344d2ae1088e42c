#include "game/popup/GameExitPopup.h"

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"

using namespace eng;

GameExitPopup* GameExitPopup::createPopup() {
    return create();
}

GameExitPopup* GameExitPopup::create() {
    return createRef<GameExitPopup>();
}

bool GameExitPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = 5;

    Scale9Sprite* panel = createPanel(Size(600, 300), lowPosition());
    if (!panel) return false;
    const float W = panel->getContentSize().width;

    MenuItemSprite* yes = createButton("btn_yes.webp", 1, Vec2(W / 2 + 200, 60));
    MenuItemSprite* no = createButton("btn_no.webp", 2, Vec2(W / 2 - 200, 60));
    MenuItemSprite* info = createButton("btn_info.webp", 17, Vec2(W / 2, 60));
    m_pMenu = createMenu(panel, {yes, no, info});
    if (!m_pMenu) return false;

    m_pLabel = createLabel(ex_getLangDesc(1), 32, kBlack3B, Vec2(W / 2, 200), messageWidth(W));
    if (!m_pLabel) return false;
    panel->addChild(m_pLabel);
    return true;
}

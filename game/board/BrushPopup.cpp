/*
 * Builds the brush offer as a panel with a use button, a close button and a message, where init
 * gives up with false as soon as a checked piece cannot be made.
 */
#include "game/board/BrushPopup.h"

#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"

using namespace eng;

namespace {
constexpr int kMessage = 15;  // "It fills the large area with a color."
}

BrushPopup* BrushPopup::createPopup() {
    return create();
}

BrushPopup* BrushPopup::create() {
    return createRef<BrushPopup>();
}

bool BrushPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupBrush;

    Scale9Sprite* panel = createPanel(Size(600, 400), centrePosition());
    if (!panel) return false;
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;

    // The count is read once, when the popup is built: 0 or 1 gives the free image, 2 or more the
    // priced one. The tag is kTagOk either way, so it does not tell the listener which case
    // applied.
    const bool paid = ex_cAdditem[0] >= kFreeUses;
    MenuItemSprite* use =
        createButton(paid ? "item_use_btn_1.webp" : "item_use_btn_0.webp", kTagOk, Vec2(W / 2, 60));
    if (!use) return false;
    if (paid) {
        // The label becomes a child of the button, so this position is in the button's
        // coordinates, not the panel's.
        Label* price = createLabel(std::to_string(kPrice), 32, kWhite3B, Vec2(150, 42.5f));
        if (!price) return false;
        use->addChild(price);
    }
    MenuItemSprite* close = createButton("btn_close.webp", kTagClose, Vec2(W, H), Vec2(1, 1));
    m_pMenu = createMenu(panel, {use, close});
    if (!m_pMenu) return false;

    // Both the centring and the width limit follow from W, so they change with the panel's size,
    // while the height of 240 is fixed.
    m_pLabel = createLabel(ex_getLangDesc(kMessage), 32, kBlack3B, Vec2(W / 2, 240), messageWidth(W));
    if (!m_pLabel) return false;
    panel->addChild(m_pLabel);
    return true;
}

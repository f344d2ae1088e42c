// GameLayer: the items that paint many cells at once.
//
// - The magic item is a stock of single-cell charges (ex_nMagicItem): while
//   it is selected in place of a colour (m_cColor 34) every touched cell is
//   painted right, one charge per cell.
// - The brush paints right every cell of the 15 x 15 block around a point
//   the player touches after using it (the brush mark shows while it waits).
// - The spray paints right every cell of the selected colour.
// Brush and spray are offered in their own popups, free twice each, then for
// gold; both play the packaged item animation before they act, and act in
// the frame after it has ended.
//
// Index
//   [SECTION] magic item
//   [SECTION] brush
//   [SECTION] spray
//   [SECTION] item animation and completion
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/event/Event.h"
#include "engine/image/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/BrushPopup.h"
#include "game/board/GameLayer.h"
#include "game/board/SprayPopup.h"
#include "game/popup/ShopPopup.h"

using namespace eng;
using namespace board;

signed char g_cItemAniDone = 0;
signed char g_cItemAniFlag = 0;

namespace {
constexpr int kBrushReach = 7;  // the brush paints rows and columns r - 7 .. r + 7
constexpr int kColorTransTag = 7;
}  // namespace

// The cell under a screen point strictly inside the board, limited to the
// grid (row 0 at the top); false off the board. No minimum cell size applies.
bool GameLayer::board_cell_at(const Vec2& point, int& row, int& column) const {
    if (!m_pBoardNode || m_pPicture.empty()) return false;
    const int N = gridSide();
    const float s = m_pBoardNode->getScale();
    const Vec2 centre = m_pBoardNode->getPosition();
    const float half = s * kCellSide * N / 2;
    if (!(point.x > centre.x - half && point.x < centre.x + half && point.y > centre.y - half &&
          point.y < centre.y + half))
        return false;
    column = std::clamp(int((point.x - (centre.x - half)) / (kCellSide * s)), 0, N - 1);
    row = std::clamp(int(((centre.y + half) - point.y) / (kCellSide * s)), 0, N - 1);
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] magic item
// ---------------------------------------------------------------------------

void GameLayer::view_magicitem_num() {
    char text[16];
    float scale = 1;
    if (ex_nMagicItem <= 0) {
        snprintf(text, sizeof text, "+");
        scale = 1.5f;
    } else if (ex_nMagicItem < 1000) {
        snprintf(text, sizeof text, "x %d", ex_nMagicItem);
    } else {
        snprintf(text, sizeof text, "x %dk", ex_nMagicItem / 1000);
    }
    if (m_pMagicLabel) {
        m_pMagicLabel->setString(text);
        m_pMagicLabel->setScale(scale);
    }
    ex_itemgoldwrite();
}

void GameLayer::magicitem_touched() {
    if (ex_nMagicItem < 1) {
        create_popup(kPopupShop);
        if (BasePopup* top = PopupStack::top(); top && top->m_cPopupKind == kPopupShop)
            static_cast<ShopPopup*>(top)->changeItemShop();
        return;
    }
    playEffect("snd/button.mp3");
    if (m_cColor == kMagicColor) return;
    setBtnColor(kMagicColor);
    // The cursor leaves the palette and frames the magic-item button.
    if (m_pColorCursor) m_pColorCursor->removeFromParent();
    m_pColorCursor = ex_frameSprite("pallet_cursor.webp");
    m_pColorCursor->setScale(1.2f, 0.6f);
    m_pColorCursor->setAnchorPoint(Vec2(0, 0.5f));
    m_pColorCursor->setPosition(m_visibleOrigin.x + 15, m_visibleOrigin.y + 265);
    addChild(m_pColorCursor, 7);
    setGameItemEnabled(kColorTransTag, false);
    if (m_pSprayItem) m_pSprayItem->setEnabled(false);
}

// ---------------------------------------------------------------------------
// [SECTION] brush
// ---------------------------------------------------------------------------

// Pays (free twice, then 450 gold) and waits for the target; with too little
// gold the not-enough-gold popup opens over the brush popup and nothing changes.
void GameLayer::brush_use() {
    if (ex_cAdditem[0] >= BrushPopup::kFreeUses) {
        if (ex_nGold < BrushPopup::kPrice) {
            create_popup(kPopupEmpty);
            return;
        }
        ex_nGold -= BrushPopup::kPrice;
        ex_itemgoldwrite();
    } else {
        ++ex_cAdditem[0];
        ex_additemwrite();
    }
    close_popup();
    // Only touches on the board work while the brush waits; it cannot be cancelled.
    m_pGameMenu->setEnabled(false);
    m_pKeyListener->setEnabled(false);
    m_pPageView->setEnabled(false);

    m_pBrushMark = ex_frameSprite("item_using_brush.webp");  // the brush waits even without its art
    m_pBrushMark->setPosition(m_visibleOrigin.x + m_visibleSize.width / 2,
                              m_visibleOrigin.y + m_visibleSize.height - 272);
    m_pBrushMark->setOpacity(200);
    addChild(m_pBrushMark, 150);
}

bool GameLayer::is_brush_touch_enable(const Vec2& point) const {
    int r, c;
    if (!board_cell_at(point, r, c)) return false;
    const int N = gridSide();
    for (int i = std::max(0, r - kBrushReach); i <= std::min(N - 1, r + kBrushReach); ++i) {
        for (int j = std::max(0, c - kBrushReach); j <= std::min(N - 1, c + kBrushReach); ++j) {
            if (pictureCell(i * N + j) != kCellBlank) return true;
        }
    }
    return false;
}

// The first finger going down while the brush waits.
void GameLayer::brush_target(const Vec2& point) {
    if (!is_brush_touch_enable(point)) return;  // ignored: the brush keeps waiting
    m_cTouchState = 0;
    // The touch listener goes off now, so this finger's end never arrives.
    m_ptTouch1 = Vec2(-100, -100);
    m_pTouchListener->setEnabled(false);
    m_ptBrush = point;
    item_animation("brush");
}

void GameLayer::brush_touch_proc(const Vec2& point) {
    int r, c;
    if (board_cell_at(point, r, c)) {
        const int N = gridSide();
        std::set<int> tiles;
        for (int i = r - kBrushReach; i <= r + kBrushReach; ++i) {
            for (int j = c - kBrushReach; j <= c + kBrushReach; ++j) {
                if (i < 0 || i >= N || j < 0 || j >= N) continue;
                const int cell = i * N + j;
                const uint8_t v = pictureCell(cell);
                if (v == kCellBlank || cellState(cell) == v) continue;
                cellState(cell) = v;
                m_paintOrder.record(cell);
                tile_write_cell(cell);
                tiles.insert(tileOfCell(N, cell));
                previewimg_colored(uint8_t(j), uint8_t(i), v, false);
                checkMatchGrid(char(v));
            }
        }
        for (int t : tiles) tile_redraw(t);
        if (!tiles.empty()) preview_rebuild();
    }
    if (m_pBrushMark) m_pBrushMark->removeFromParent();
    m_pBrushMark = nullptr;
}

void GameLayer::brush_done() {
    brush_touch_proc(m_ptBrush);
    // A brush that finished the picture leaves the controls off: the result
    // popup opens by itself half a second later.
    if (m_pProgress[1] & kStatusFinished) return;
    m_pGameMenu->setEnabled(true);
    m_pKeyListener->setEnabled(true);
    m_pPageView->setEnabled(true);
    m_pTouchListener->setEnabled(true);
}

// ---------------------------------------------------------------------------
// [SECTION] spray
// ---------------------------------------------------------------------------

// The spray button: offered only for an unfinished palette colour.
void GameLayer::spray_touched() {
    if (m_cColor < 0 || m_cColor >= paletteSize() || isColorFinished(m_cColor)) return;
    m_nSprayCells = cellCount(m_cColor) - m_pPainted[m_cColor];
    create_popup(kPopupSpray);
}

// Pays (free twice, then 2 gold per cell still to paint) and starts the
// animation; with too little gold the not-enough-gold popup opens over the
// spray popup and nothing changes.
void GameLayer::spray_use() {
    if (ex_cAdditem[1] >= SprayPopup::kFreeUses) {
        const int32_t price = SprayPopup::kGoldPerCell * m_nSprayCells;
        if (ex_nGold - price < 0) {
            create_popup(kPopupEmpty);
            return;
        }
        ex_nGold -= price;
        ex_itemgoldwrite();
    } else {
        ++ex_cAdditem[1];
        ex_additemwrite();
    }
    close_popup();
    m_nSprayCells = 0;
    m_pGameMenu->setEnabled(false);
    m_pTouchListener->setEnabled(false);
    m_pKeyListener->setEnabled(false);
    m_pPageView->setEnabled(false);
    item_animation("spray");
}

void GameLayer::sprayitem_proc(char index) {
    const int colour = uint8_t(index);
    if (colour >= paletteSize()) return;
    const int N = gridSide();
    for (int t = 0; t < tileCount(); ++t) {
        bool changed = false;
        forEachCellOfTile(N, t, [&](int cell, int, int) {
            const uint8_t state = cellState(cell);
            // Unpainted cells of this number and those painted wrong.
            if (pictureCell(cell) != colour || state == kCellBlank || state == colour) return;
            cellState(cell) = uint8_t(colour);
            m_paintOrder.record(cell);
            tile_write_cell(cell);
            previewimg_colored(uint8_t(cell % N), uint8_t(cell / N), uint8_t(colour), false);
            checkMatchGrid(index);
            changed = true;
        });
        if (changed) tile_redraw(t);
    }
    preview_rebuild();
}

void GameLayer::spray_done() {
    sprayitem_proc(m_cColor);
    if (m_pSprayItem) m_pSprayItem->setEnabled(false);
    // A spray that finished the picture leaves the controls off: the result
    // popup opens by itself half a second later.
    if (m_pProgress[1] & kStatusFinished) return;
    m_pGameMenu->setEnabled(true);
    m_pTouchListener->setEnabled(true);
    m_pKeyListener->setEnabled(true);
    m_pPageView->setEnabled(true);
}

// ---------------------------------------------------------------------------
// [SECTION] item animation and completion
// ---------------------------------------------------------------------------

void GameLayer::item_animation(const char* name) {
    g_cItemAniDone = 0;
    g_cItemAniFlag = strcmp(name, "brush") == 0 ? 0 : 1;
    SkeletonAnimation* animation =
        SkeletonAnimation::createWithJsonFile("ani/item.json", "ani/item.atlas", 1.0f);
    if (!animation) {
        // Without its animation the item still acts (in the next frame), so
        // the board never waits for an end that cannot come.
        g_cItemAniDone = 1;
        return;
    }
    animation->setPosition(homePosition());
    addChild(animation, 20);
    animation->setCompleteListener([animation](const std::string&) {
        g_cItemAniDone = 1;
        animation->removeFromParent();
    });
    if (!animation->setAnimation(0, name, false)) {
        animation->removeFromParent();
        g_cItemAniDone = 1;
    }
}

void GameLayer::item_update() {
    if (g_cItemAniDone != 1) return;
    g_cItemAniDone = 0;
    if (g_cItemAniFlag == 1) {
        spray_done();
    } else if (m_pBrushMark) {
        brush_done();
    }
}

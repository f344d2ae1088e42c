// GameLayer: the palette.
//
// Ten numbered colour buttons to a page of a horizontal page view. Selecting
// a colour moves the cursor to its button and highlights the unpainted cells
// of its number (their number image tinted gray); a finished colour shows a
// cleared mark. The selected colour can be given a new colour, which is
// applied to its button, its painted cells and the preview, and saved.
//
// Index
//   [SECTION] building the palette
//   [SECTION] touching buttons and turning pages
//   [SECTION] selecting a colour (highlight)
//   [SECTION] changing a colour
#include <cstdio>
#include <cstdlib>

#include "engine/image/Image.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/app/Utils.h"
#include "game/board/GameLayer.h"

using namespace eng;
using namespace board;

namespace {
constexpr int kDigitTens = 10;   // tag of a button's only or tens digit
constexpr int kDigitUnits = 11;  // tag of a button's units digit
constexpr int kColorTransTag = 7;

Sprite* paletteDigit(int digit, float x, int tag) {
    char frame[32];
    snprintf(frame, sizeof frame, "pallet_num_%.2d.webp", digit);
    Sprite* sprite = ex_frameSprite(frame);
    sprite->setPosition(x, 51.5f);
    sprite->setTag(tag);
    return sprite;
}

Sprite* newCursor() {
    Sprite* cursor = Sprite::createWithSpriteFrameName("pallet_cursor.webp");
    if (!cursor) cursor = Sprite::createWithColor(kWhite3B, Size(1, 1));
    cursor->setAnchorPoint(Vec2(0, 0));
    cursor->setPosition(0, 0);
    return cursor;
}
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] building the palette
// ---------------------------------------------------------------------------

ui::Button* GameLayer::colorButton(int colour) const {
    ui::Layout* page = m_pPageView ? m_pPageView->getPage(size_t(colour / 10)) : nullptr;
    return page ? static_cast<ui::Button*>(page->getChildByTag(colour)) : nullptr;
}

void GameLayer::setColorButtonContent(ui::Button* button, int colour) {
    if (isColorFinished(colour)) {
        Sprite* clear = ex_frameSprite("pallet_clear.webp");
        clear->setPosition(72, 51.5f);
        button->addChild(clear);
        return;
    }
    const int n = colour + 1;
    if (n <= 9) {
        button->addChild(paletteDigit(n, 72, kDigitTens));
    } else {
        button->addChild(paletteDigit(n / 10, 55, kDigitTens));
        button->addChild(paletteDigit(n % 10, 89, kDigitUnits));
    }
}

void GameLayer::buildPalette() {
    const int K = paletteSize();
    const int pages = (K + 9) / 10;
    m_pPageView = ui::PageView::create();
    m_pPageView->setContentSize(Size(720, 206));
    m_pPageView->setAnchorPoint(Vec2(0, 0));
    m_pPageView->setPosition(m_visibleOrigin.x, m_visibleOrigin.y + 22);
    m_pPageView->setTouchEnabled(true);
    m_pPageView->setEnabled(false);
    for (int p = 0; p < pages; ++p) {
        ui::Layout* page = ui::Layout::create();
        page->setContentSize(Size(720, 206));
        for (int i = 10 * p; i < 10 * p + 10 && i < K; ++i) {
            ui::Button* button = ui::Button::create("pallet_color.webp");
            if (!button) continue;
            button->setZoomScale(0);
            button->setAnchorPoint(Vec2(0, 0));
            button->setColor(paletteColor(i));
            button->setPosition(float((i % 5) * 144), i % 10 < 5 ? 103.0f : 0.0f);
            button->setTag(i);
            button->setTouchEnabled(true);
            button->addTouchEventListener(
                [this](Ref* sender, ui::TouchEventType type) { cb_colorbtn_event(sender, type); });
            setColorButtonContent(button, i);
            page->addChild(button);
            if (i == 0) {
                m_cColor = 0;
                m_pColorCursor = newCursor();
                button->addChild(m_pColorCursor);
                if (isColorFinished(0) && m_pSprayItem) m_pSprayItem->setEnabled(false);
            }
        }
        m_pPageView->addPage(page);
    }
    m_pPageView->setCurrentPageIndex(0);
    m_pPageView->addEventListener(
        [this](Ref* sender, ui::PageView::EventType type) { cb_pageview_event(sender, type); });
    addChild(m_pPageView, 6);
}

void GameLayer::markColorFinished(int colour) {
    ui::Button* button = colorButton(colour);
    if (!button) return;
    button->removeChildByTag(kDigitTens);
    button->removeChildByTag(kDigitUnits);
    Sprite* clear = ex_frameSprite("pallet_clear.webp");
    clear->setPosition(72, 51.5f);
    button->addChild(clear);
}

// ---------------------------------------------------------------------------
// [SECTION] touching buttons and turning pages
// ---------------------------------------------------------------------------

void GameLayer::cb_colorbtn_event(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED) return;
    if (!m_pPageView->isEnabled()) return;  // loading, an item at work, or finished
    if (!PopupStack::isEmpty()) return;
    playEffect("snd/button.mp3");
    auto* button = static_cast<ui::Button*>(sender);
    const int t = button->getTag();
    if (t == m_cColor) return;
    setBtnColor(char(t));

    if (m_pColorCursor) m_pColorCursor->removeFromParent();
    m_pColorCursor = newCursor();
    button->addChild(m_pColorCursor);

    setGameItemEnabled(kColorTransTag, true);
    if (m_pSprayItem) m_pSprayItem->setEnabled(!isColorFinished(t));
}

void GameLayer::cb_pageview_event(Ref*, ui::PageView::EventType type) {
    if (type != ui::PageView::EventType::TURNING) return;
    m_pPageDot->setPositionX(m_fFirstDotX + 32.0f * m_pPageView->getCurrentPageIndex());
}

// ---------------------------------------------------------------------------
// [SECTION] selecting a colour (highlight)
// ---------------------------------------------------------------------------

// The plain number image of the old colour and the gray-tinted one of the
// new colour go into every unpainted cell of those numbers. Tiles without a
// texture are composed with the new highlight when they come near the
// screen; a tile with one notes the change and applies it when it is drawn
// (so the screen is never behind), or lets its texture go if it is not on
// screen.
void GameLayer::setBtnColor(char index) {
    const int K = paletteSize();
    const signed char old = m_cColor;
    m_cColor = static_cast<signed char>(index);
    m_cPrevColor = old;

    uint32_t mask = 0;
    if (old >= 0 && old < K) {
        numberPixels(old, false);
        mask |= 1u << old;
    }
    if (m_cColor >= 0 && m_cColor < K) {
        numberPixels(m_cColor, true);
        mask |= 1u << m_cColor;
    }
    if (!mask) return;

    for (int t = 0; t < tileCount(); ++t) {
        if (!tile_is_resident(t)) continue;
        uint32_t unpainted = 0;
        forEachCellOfTile(gridSide(), t, [&](int cell, int, int) {
            if (cellState(cell) == kCellUnpainted) unpainted |= 1u << pictureCell(cell);
        });
        if (!(unpainted & mask)) continue;
        m_nHighlightPending[t] |= unpainted & mask;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] changing a colour
// ---------------------------------------------------------------------------

void GameLayer::colorBtnColorChange(const Color3B& colour) {
    const int K = paletteSize();
    const int c = m_cColor;
    if (c < 0 || c >= K) return;
    if (colour == paletteColor(c)) return;

    // Keep the palette free of duplicates: nudge one channel (chosen by the
    // clashing entry's index) until no other entry has the colour.
    Color3B next = colour;
    for (bool clash = true; clash;) {
        clash = false;
        for (int i = 0; i < K; ++i) {
            if (i == c || paletteColor(i) != next) continue;
            uint8_t& channel = i % 3 == 0 ? next.r : i % 3 == 1 ? next.g : next.b;
            if (channel == 0) {
                channel = 1;
            } else if (channel == 255) {
                channel = 254;
            } else {
                channel = uint8_t(channel + ((rand() & 1) ? 1 : -1));
            }
            clash = true;
            break;
        }
    }

    uint8_t* entry = m_pProgress.data() + 3 + 3 * c;
    entry[0] = next.r;
    entry[1] = next.g;
    entry[2] = next.b;
    quillora_file_write();
    if (ui::Button* button = colorButton(c)) button->setColor(next);

    // Cells painted with c, right or wrong, take the new colour.
    forgetCellImages(c);
    const int N = gridSide();
    for (int t = 0; t < tileCount(); ++t) {
        if (!tile_is_resident(t)) continue;
        bool written = false;
        forEachCellOfTile(N, t, [&](int cell, int, int) {
            if (cellState(cell) != c) return;
            tile_write_cell(cell);
            written = true;
        });
        if (written) tile_redraw(t);
    }

    m_pShapePixels[c] = shapeImageData(c);
    for (int i = 0; i < N * N; ++i) {
        if (cellState(i) == c) previewimg_colored(uint8_t(i % N), uint8_t(i / N), uint8_t(c), false);
    }
    preview_rebuild();
}

// GameLayer: colouring by touch.
//
// One finger taps a cell (paint it), holds still for half a second (then
// every cell it crosses is painted) or drags (pan); a second finger pinches.
// Touch states: 0 idle, 1 pressed, 2 panning, 3 continuous colouring, 4 pinching.
//
// Index
//   [SECTION] touch handlers
//   [SECTION] long press and cursor blink
//   [SECTION] painting a cell
//   [SECTION] counting, progress and finishing
//   [SECTION] game buttons and keys
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/action/Action.h"
#include "engine/image/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/CellFinder.h"  // Required for: kPaintableCell
#include "game/board/GameLayer.h"

using namespace eng;
using namespace board;

namespace {
constexpr float kTapSlop = 10;         // points a pressed finger may move and still tap
constexpr float kLongPress = 0.5f;     // seconds
constexpr float kTimeEpsilon = 1e-4f;  // so that 30 frames of 1/60 s are exactly 0.5 s
const Vec2 kFingerUp(-100, -100);
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] touch handlers
// ---------------------------------------------------------------------------

bool GameLayer::isInTouchBand(const Vec2& p) const {
    return p.y >= m_visibleOrigin.y + 298 && p.y <= m_visibleOrigin.y + 1088;
}

void GameLayer::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        const Vec2 p = touch->getLocation();
        if (!isInTouchBand(p)) return;  // this and every later touch of the event are ignored
        if (touch->getID() != 0) {
            m_ptTouch2 = p;
            if (m_cTouchState <= 2) m_cTouchState = 4;
            continue;
        }
        m_ptTouch1 = p;
        if (m_pBrushMark) {
            brush_target(p);
            return;
        }
        if (m_cTouchState == 0) {
            m_fPressTime = 0;
            m_cTouchState = 1;
        }
    }
    if (m_cTouchState == 4) pinch_start();
    m_ptZoomAnchor.x = kUnsetAnchor;
}

void GameLayer::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        const Vec2 p = touch->getLocation();
        if (!isInTouchBand(p)) return;  // no pinch step either
        if (touch->getID() != 0) {
            m_ptTouch2 = p;
            continue;
        }
        switch (m_cTouchState) {
            case 1:
                if (m_ptTouch1.distance(p) > kTapSlop) {
                    m_cTouchState = 2;
                    m_fPressTime = 0;
                    m_ptTouch1 = p;
                    panBoard(touch->getDelta());
                }
                break;
            case 2:
                m_ptTouch1 = p;
                panBoard(touch->getDelta());
                break;
            case 3:
                // Fast fingers give sparse events: paint the whole way from the last point.
                paint_segment(m_ptTouch1, p);
                m_ptTouch1 = p;
                break;
            default:
                m_ptTouch1 = p;
                break;
        }
    }
    if (m_cTouchState == 4 && m_ptTouch1.x >= 0 && m_ptTouch2.x >= 0) pinch_step();
}

void GameLayer::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        if (touch->getID() != 0) {
            m_ptTouch2 = kFingerUp;
            continue;
        }
        if (m_cTouchState == 1) {
            gridColorChange(touch->getLocation());
            if (m_cColor == kMagicColor && ex_nMagicItem == 0) cursor_blink();
            zoom_hint_tap(touch->getLocation());  // a tap too small to paint says how to zoom
        }
        m_ptTouch1 = kFingerUp;
    }
    if (m_ptTouch1.x < -99 && m_ptTouch2.x < -99) m_cTouchState = 0;
}

void GameLayer::onTouchesCancelled(const std::vector<Touch*>& touches, Event*) {
    for (Touch* touch : touches) {
        if (touch->getID() != 0) {
            m_ptTouch2 = kFingerUp;
        } else {
            m_ptTouch1 = kFingerUp;
        }
    }
    if (m_ptTouch1.x < -99 && m_ptTouch2.x < -99) m_cTouchState = 0;
}

// ---------------------------------------------------------------------------
// [SECTION] long press and cursor blink
// ---------------------------------------------------------------------------

void GameLayer::long_press_step(float dt) {
    if (m_cTouchState != 1) return;
    m_fPressTime += dt;
    if (m_fPressTime <= kLongPress + kTimeEpsilon) return;
    doVibrator();
    m_cTouchState = 3;
    m_fPressTime = 0;
    gridColorChange(m_ptTouch1);
    if (m_cColor == kMagicColor && ex_nMagicItem == 0) cursor_blink();
}

// Tells the player that the magic item is selected but none is left.
void GameLayer::cursor_blink() {
    if (!m_pColorCursor) return;
    m_pColorCursor->stopAllActions();
    m_pColorCursor->setOpacity(255);
    m_pColorCursor->runAction(
        Repeat::create(Sequence::create({FadeOut::create(0.1f), FadeIn::create(0.1f)}), 3));
}

// ---------------------------------------------------------------------------
// [SECTION] painting a cell
// ---------------------------------------------------------------------------

void GameLayer::gridColorChange(const Vec2& point) {
    if (m_pProgress.empty()) return;
    const float s = m_pBoardNode->getScale();
    if (kCellSide * s < board::kPaintableCell) return;  // narrower cells cannot be aimed at
    if (m_cColor == kMagicColor && ex_nMagicItem == 0) return;
    const int K = paletteSize();
    if (m_cColor >= 0 && m_cColor < K && isColorFinished(m_cColor)) return;
    if (m_cColor != kMagicColor && (m_cColor < 0 || m_cColor >= K)) return;

    const int N = gridSide();
    const Vec2 centre = m_pBoardNode->getPosition();
    const float half = s * kCellSide * N / 2;
    if (!(point.x > centre.x - half && point.x < centre.x + half && point.y > centre.y - half &&
          point.y < centre.y + half))
        return;
    const int c = std::min(N - 1, std::max(0, int((point.x - (centre.x - half)) / (kCellSide * s))));
    const int r = std::min(N - 1, std::max(0, int(((centre.y + half) - point.y) / (kCellSide * s))));
    const int cell = r * N + c;

    const uint8_t state = cellState(cell);
    const uint8_t v = pictureCell(cell);
    if (state == kCellBlank || state == v || state == uint8_t(m_cColor)) return;

    if (m_cColor == v) {
        cellState(cell) = v;
        m_paintOrder.record(cell);
        checkMatchGrid(char(v));
    } else if (m_cColor == kMagicColor) {
        // The magic item always paints the right colour.
        cellState(cell) = v;
        m_paintOrder.record(cell);
        --ex_nMagicItem;
        view_magicitem_num();
        checkMatchGrid(char(v));
    } else {
        cellState(cell) = uint8_t(m_cColor);
    }
    tile_write_cell(cell);
    tile_redraw(tileOfCell(N, cell));
    previewimg_colored(uint8_t(c), uint8_t(r), cellState(cell), true);
}

// Paints every cell the segment crosses after the one under `from` (already
// painted by the previous event), each once and in order along the segment.
// A segment through a cell corner goes on diagonally, touching neither side.
void GameLayer::paint_segment(const Vec2& from, const Vec2& to) {
    if (m_pProgress.empty()) return;
    const float s = m_pBoardNode->getScale();
    const float cell = kCellSide * s;
    const float half = cell * gridSide() / 2;
    const Vec2 centre = m_pBoardNode->getPosition();
    const float left = centre.x - half, top = centre.y + half;

    // In cell units: u grows to the right by column, v downwards by row.
    const float u0 = (from.x - left) / cell, v0 = (top - from.y) / cell;
    const float u1 = (to.x - left) / cell, v1 = (top - to.y) / cell;
    int c = int(std::floor(u0)), r = int(std::floor(v0));
    const int cEnd = int(std::floor(u1)), rEnd = int(std::floor(v1));
    const float du = u1 - u0, dv = v1 - v0;
    const int stepC = du > 0 ? 1 : -1, stepR = dv > 0 ? 1 : -1;
    // Segment fraction at which the next column / row boundary is crossed.
    float tC = du > 0 ? (c + 1 - u0) / du : du < 0 ? (u0 - c) / -du : INFINITY;
    float tR = dv > 0 ? (r + 1 - v0) / dv : dv < 0 ? (v0 - r) / -dv : INFINITY;
    const float deltaC = du != 0 ? 1 / std::fabs(du) : INFINITY;
    const float deltaR = dv != 0 ? 1 / std::fabs(dv) : INFINITY;
    constexpr float kCorner = 1e-5f;  // float error at an exact corner

    while ((c != cEnd || r != rEnd) && m_pTouchListener->isEnabled()) {
        const bool nextC = c != cEnd && (r == rEnd || tC <= tR + kCorner);
        const bool nextR = r != rEnd && (c == cEnd || tR <= tC + kCorner);
        if (nextC) {
            c += stepC;
            tC += deltaC;
        }
        if (nextR) {
            r += stepR;
            tR += deltaR;
        }
        gridColorChange(Vec2(left + (c + 0.5f) * cell, top - (r + 0.5f) * cell));
    }
}

// ---------------------------------------------------------------------------
// [SECTION] counting, progress and finishing
// ---------------------------------------------------------------------------

void GameLayer::checkMatchGrid(char index) {
    const int i = uint8_t(index);
    ++m_pPainted[i];
    view_progress();
    if (m_pPainted[i] != cellCount(i)) return;

    markColorFinished(i);
    if (i == m_cColor && m_pSprayItem) m_pSprayItem->setEnabled(false);
    for (int k = 0; k < paletteSize(); ++k) {
        if (m_pPainted[k] != cellCount(k)) return;
    }
    // The whole picture is right: save it finished before anything else can happen.
    m_pProgress[1] |= kStatusFinished;
    quillora_file_write();
    m_pGameMenu->setEnabled(false);
    m_pTouchListener->setEnabled(false);
    m_pKeyListener->setEnabled(false);
    m_pPageView->setEnabled(false);
    scheduleOnce([this](float dt) { cb_resultTimer(dt); }, 0.5f, "result");
}

void GameLayer::view_progress() {
    int16_t painted = 0;
    for (int16_t n : m_pPainted) painted = int16_t(painted + n);
    m_nPercent = int16_t(float(painted) / float(m_nCellTotal) * 100);
    char text[16];
    snprintf(text, sizeof text, "%d %%", m_nPercent);
    m_pProgressLabel->setString(text);
    m_pProgressFill->setScaleX(m_nPercent / 100.0f);
}

void GameLayer::cb_resultTimer(float) {
    doPicDone();
    doAllAdOff();
    bool changed = false;
    if (ex_cInfo[2] < 2) {
        ++ex_cInfo[2];
        ex_cReview = 1;
        changed = true;
    }
    if (ex_cInfo[3] < 3) {
        ++ex_cInfo[3];
        changed = true;
    }
    if (changed) ex_infowrite();
    m_pKeyListener->setEnabled(true);
    create_popup(kPopupResult);
}

// ---------------------------------------------------------------------------
// [SECTION] game buttons and keys
// ---------------------------------------------------------------------------

void GameLayer::cb_gamebtn_touched(Ref* sender) {
    const int tag = static_cast<Node*>(sender)->getTag();
    switch (tag) {
        case 1:  // back: the save-and-leave dialog
            create_popup(kPopupGameExit);
            break;
        case 2:
            magicitem_touched();
            break;
        case 3:  // the brush popup
            create_popup(kPopupBrush);
            break;
        case 4:
            spray_touched();
            break;
        case 5:
            zoomOutButton();
            break;
        case 6:
            zoomInButton();
            break;
        case 7:  // the colour-change popup
            create_popup(kPopupColorChg);
            break;
        default:
            break;
    }
}

void GameLayer::onKeyReleased(KeyCode code, Event*) {
    if (code == KeyCode::Back) back_key();
}

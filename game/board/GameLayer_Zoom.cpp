// GameLayer: zoom and pan.
//
// The board (76 N points square) scales from m_fMinScale (F points wide, F =
// 720 for N = 100, else 600) to 1. At the smallest scale the gray preview
// stands in for the hidden board; below 0.5 the two cross-fade; from 0.5 up
// only the board shows. The board always covers x 150..570 and y 448..938.
//
// Index
//   [SECTION] clamp and placing
//   [SECTION] pan
//   [SECTION] pinch
//   [SECTION] wheel and zoom keys (desktop)
//   [SECTION] zoom buttons
#include <algorithm>
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Utils.h"
#include "game/board/GameLayer.h"

using namespace eng;

namespace {
constexpr float kWheelStep = 1.25f;  // scale factor of one wheel line or zoom key press
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] clamp and placing
// ---------------------------------------------------------------------------

Vec2 GameLayer::clampBoardPosition(const Vec2& wanted) const {
    const Vec2 home = homePosition();
    const float left = home.x - 210, right = home.x + 210;  // 150 and 570
    const float low = home.y - 245, high = home.y + 245;    // 448 and 938
    const float half = m_pBoardNode->getScale() * board::kCellSide * gridSide() / 2;
    Vec2 p = wanted;
    if (p.x - half > left) {
        p.x = half + left;
    } else if (p.x + half < right) {
        p.x = right - half;
    }
    if (p.y - half > low) {
        p.y = half + low;
    } else if (p.y + half < high) {
        p.y = high - half;
    }
    return p;
}

void GameLayer::placeBoard(const Vec2& position) {
    m_pBoardNode->setPosition(position);
    if (m_pPreview) m_pPreview->setPosition(position);
}

void GameLayer::setBoardOpacity(uint8_t opacity) {
    m_pBoardNode->setOpacity(opacity);
    for (Sprite* tile : m_pTileSprites) {
        if (tile) tile->setOpacity(opacity);
    }
}

void GameLayer::zoom_reloaction() {
    const float s = m_pBoardNode->getScale();
    Vec2 p = m_pBoardNode->getPosition();
    if (m_ptZoomAnchor.x > kUnsetAnchor) {
        const Vec2 home = homePosition();
        const float centre = 38.0f * gridSide();
        p = Vec2(home.x + s * (centre - m_ptZoomAnchor.x), home.y + s * (centre - m_ptZoomAnchor.y));
    }
    placeBoard(clampBoardPosition(p));
}

// The smallest scale: the hidden board and the full preview, both at home.
void GameLayer::showMinScale() {
    m_pBoardNode->setScale(m_fMinScale);
    m_pBoardNode->setPosition(homePosition());
    m_pBoardNode->setVisible(false);
    if (m_pPreview) {
        m_pPreview->setScale(m_fPreviewScale);
        m_pPreview->setPosition(homePosition());
        m_pPreview->setVisible(true);
        m_pPreview->setOpacity(255);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] pan
// ---------------------------------------------------------------------------

void GameLayer::panBoard(const Vec2& delta) {
    if (m_pBoardNode->getScale() <= m_fMinScale + 0.001f) return;
    placeBoard(clampBoardPosition(m_pBoardNode->getPosition() + delta));
}

// ---------------------------------------------------------------------------
// [SECTION] pinch
// ---------------------------------------------------------------------------

void GameLayer::pinch_start() {
    m_fPinchScale = m_pBoardNode->getScale();
    m_fPinchDist = m_ptTouch1.distance(m_ptTouch2);
}

void GameLayer::pinch_step() {
    const float s = m_pBoardNode->getScale();
    const Vec2 p = m_pBoardNode->getPosition();
    const float N = float(gridSide());
    const float distance = m_ptTouch1.distance(m_ptTouch2);
    if (m_fPinchDist <= 0) {
        // Both fingers went down on one point: there is no ratio yet, so the
        // pinch starts from here.
        m_fPinchDist = distance;
        m_fPinchScale = s;
        return;
    }
    if (m_ptZoomAnchor.x <= kUnsetAnchor) {
        const Vec2 home = homePosition();
        m_ptZoomAnchor = Vec2(38 * N + (home.x - p.x) / s, 38 * N + (home.y - p.y) / s);
    }
    zoom_to_scale(m_fPinchScale * distance / m_fPinchDist);
}

// A pinch's new scale: below the smallest it shows the preview, above 1 it
// stops at 1, in between it cross-fades below 0.5; the zoom anchor is kept
// under the home position.
void GameLayer::zoom_to_scale(float scale) {
    const float N = float(gridSide());
    if (scale < m_fMinScale) {
        showMinScale();
        setGameItemEnabled(6, true);
        setGameItemEnabled(5, false);
        m_ptZoomAnchor.x = kUnsetAnchor;
        return;
    }
    if (scale > 1) {
        m_pBoardNode->setScale(1);
        // A fast pinch may jump here from the cross-fade or the smallest
        // scale: the board must then show fully, without the preview.
        m_pBoardNode->setVisible(true);
        setBoardOpacity(255);
        if (m_pPreview) m_pPreview->setVisible(false);
        setGameItemEnabled(6, false);
        setGameItemEnabled(5, true);
        zoom_reloaction();
        return;
    }
    m_pBoardNode->setScale(scale);
    m_pBoardNode->setVisible(true);
    if (scale < 0.5f) {
        const uint8_t o = uint8_t(std::min(127, int(255 * scale)));
        setBoardOpacity(o);
        if (m_pPreview) {
            m_pPreview->setVisible(true);
            m_pPreview->setOpacity(uint8_t(255 - o));
            m_pPreview->setScale(scale * (board::kCellSide * N) / (8 * N));
        }
    } else {
        if (m_pPreview) m_pPreview->setVisible(false);
        setBoardOpacity(255);
    }
    setGameItemEnabled(5, true);
    setGameItemEnabled(6, true);
    zoom_reloaction();
}

// ---------------------------------------------------------------------------
// [SECTION] wheel and zoom keys (desktop)
// ---------------------------------------------------------------------------

// The wheel zooms as a pinch would, keeping the board point under the pointer
// where it is: the anchor is the point that lands under the home position.
void GameLayer::wheel_zoom(const Vec2& pointer, float lines, Event* event) {
    if (!m_pTouchListener->isEnabled() || m_cTouchState != 0 || !isInTouchBand(pointer)) return;
    event->stopPropagation();
    const float s = m_pBoardNode->getScale();
    const float scale = s * std::pow(kWheelStep, lines);
    const float placed = std::min(1.0f, scale);
    const Vec2 p = m_pBoardNode->getPosition();
    const Vec2 home = homePosition();
    const float centre = 38.0f * gridSide();
    const Vec2 under = Vec2(centre, centre) + (pointer - p) * (1 / s);  // board point under the pointer
    const Vec2 next = pointer - (under - Vec2(centre, centre)) * placed;
    m_ptZoomAnchor = Vec2(centre, centre) + (home - next) * (1 / placed);
    zoom_to_scale(scale);
}

// The + and - keys zoom one wheel step around the home position.
void GameLayer::key_zoom(bool in) {
    if (!m_pTouchListener->isEnabled() || m_cTouchState != 0) return;
    const float s = m_pBoardNode->getScale();
    keepCentreAndClamp();  // anchors the board point now under the home position
    zoom_to_scale(in ? s * kWheelStep : s / kWheelStep);
}

// ---------------------------------------------------------------------------
// [SECTION] zoom buttons
// ---------------------------------------------------------------------------

void GameLayer::setGameItemEnabled(int tag, bool enabled) {
    if (auto* item = static_cast<MenuItem*>(m_pGameMenu->getChildByTag(tag))) item->setEnabled(enabled);
}

// Keeps the board's centre where it is at the new scale, then clamps (the
// same as taking the zoom anchor from the current position and repositioning).
void GameLayer::keepCentreAndClamp() {
    const float s = m_pBoardNode->getScale();
    const Vec2 p = m_pBoardNode->getPosition();
    const Vec2 home = homePosition();
    const float centre = 38.0f * gridSide();
    m_ptZoomAnchor = Vec2(centre + (home.x - p.x) / s, centre + (home.y - p.y) / s);
    zoom_reloaction();
}

void GameLayer::zoomOutButton() {
    playEffect("snd/button.mp3");
    const float s = m_pBoardNode->getScale();
    // A grid so small that its smallest scale is above 0.5 goes straight to it.
    if (s > 0.5f && m_fMinScale < 0.5f) {
        setGameItemEnabled(6, true);
        m_pBoardNode->setScale(0.5f);
        if (m_pPreview) m_pPreview->setVisible(false);
        keepCentreAndClamp();
    } else {
        setGameItemEnabled(5, false);
        showMinScale();
    }
}

void GameLayer::zoomInButton() {
    playEffect("snd/button.mp3");
    const float s = m_pBoardNode->getScale();
    if (s < 0.5f) {
        setGameItemEnabled(5, true);
        m_pBoardNode->setScale(0.5f);
        m_pBoardNode->setVisible(true);
        setBoardOpacity(255);
        if (m_pPreview) m_pPreview->setVisible(false);
        keepCentreAndClamp();
    } else {
        setGameItemEnabled(6, false);
        m_pBoardNode->setScale(1);
        // Only a grid whose smallest scale is 0.5 or more gets here from the
        // preview; the board then shows as it does from 0.5.
        m_pBoardNode->setVisible(true);
        setBoardOpacity(255);
        if (m_pPreview) m_pPreview->setVisible(false);
        keepCentreAndClamp();
    }
}

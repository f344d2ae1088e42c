// GameLayer: the remaining-cell finder.
//
// While a palette colour is selected and not finished, and none of its cells
// left to paint (unpainted or painted wrong) is readable on screen, an arrow on the edge of the view
// points toward the nearest one (nearest to the home position). Touching the
// arrow glides the board there in 0.3 s, to a scale at which the cell can be
// painted, and rings the cell briefly. The arrow's own listener swallows the
// touch, so the board under it never sees it (no paint, no pan).
//
// The arrow hides while loading, while a popup is open, while an item works
// or the brush waits, after the picture is finished, during the glide, with
// the magic item selected and for a finished colour. The glide goes through
// the board's own zoom step (zoom_to_scale), so preview, cross-fade and zoom
// buttons follow as they do for a pinch; a finger on the board ends it.
//
// Index
//   [SECTION] building
//   [SECTION] per-frame: showing, hiding and pointing
//   [SECTION] touching the arrow, glide and ring
#include <algorithm>
#include <cmath>

#include "engine/action/Action.h"
#include "engine/event/Event.h"
#include "engine/render/Sprite.h"
#include "game/app/Utils.h"
#include "game/board/CellFinder.h"
#include "game/board/GameLayer.h"

using namespace eng;
using namespace board;

namespace {
constexpr int kFinderZ = 8;            // over the board and its static art, under popups (20)
constexpr float kArrowInset = 44;      // the arrow's centre stays this far inside the view
constexpr float kRingSeconds = 0.22f;  // one grow or shrink of the ring
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] building
// ---------------------------------------------------------------------------

void GameLayer::finder_build() {
    m_pFinderArrow = ex_frameSprite("ingame_find_arrow.webp");
    m_pFinderArrow->setVisible(false);
    addChild(m_pFinderArrow, kFinderZ);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!m_pFinderArrow->isVisible() || !m_pTouchListener->isEnabled()) return false;
        return m_pFinderArrow->getBoundingBox().containsPoint(touch->getLocation());
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        if (m_pFinderArrow->getBoundingBox().containsPoint(touch->getLocation())) finder_touched();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, m_pFinderArrow);
}

// The part of the screen the board shows: between the palette (and the item
// buttons over it) and the top bar.
Rect GameLayer::finderView() const {
    const float bottom = m_visibleOrigin.y + 308, top = m_visibleOrigin.y + m_visibleSize.height - 218;
    return Rect(m_visibleOrigin.x, bottom, m_visibleSize.width, top - bottom);
}

// ---------------------------------------------------------------------------
// [SECTION] per-frame: showing, hiding and pointing
// ---------------------------------------------------------------------------

// The cell the arrow should point at now; -1 when the arrow is hidden.
int GameLayer::finder_target() const {
    if (m_bLoading || m_bLeaving || m_pProgress.empty() || m_fGlideTime >= 0) return -1;
    if (!m_pTouchListener->isEnabled() || !PopupStack::isEmpty() || m_pBrushMark) return -1;
    const int K = paletteSize();
    if (m_cColor < 0 || m_cColor >= K || isColorFinished(m_cColor)) return -1;  // also the magic item (34)

    const int N = gridSide();
    const uint8_t* cells = m_pPicture.data() + pictureCellsOffset(K);
    const uint8_t* states = m_pProgress.data() + progressCellsOffset(K);
    const BoardView view{m_pBoardNode->getScale(), m_pBoardNode->getPosition(), N};
    if (anyLeftToPaintReadable(cells, states, m_cColor, view, finderView())) return -1;
    return nearestLeftToPaint(cells, states, N, m_cColor, view.boardPointAt(homePosition()));
}

void GameLayer::finder_update(float dt) {
    if (!m_pFinderArrow) return;
    finder_glide_step(dt);
    m_nFinderCell = finder_target();
    if (m_nFinderCell < 0) {
        m_pFinderArrow->setVisible(false);
        return;
    }
    const BoardView view{m_pBoardNode->getScale(), m_pBoardNode->getPosition(), gridSide()};
    const ArrowPlace place =
        arrowPlace(finderView(), kArrowInset, homePosition(), view.cellCentre(m_nFinderCell));
    m_pFinderArrow->setPosition(place.position);
    m_pFinderArrow->setRotation(place.rotation);
    m_pFinderArrow->setVisible(true);
}

// ---------------------------------------------------------------------------
// [SECTION] touching the arrow, glide and ring
// ---------------------------------------------------------------------------

void GameLayer::finder_touched() {
    if (m_nFinderCell < 0 || m_fGlideTime >= 0) return;
    playEffect("snd/button.mp3");
    const BoardView view{m_pBoardNode->getScale(), m_pBoardNode->getPosition(), gridSide()};
    m_fGlideFromScale = view.scale;
    m_fGlideToScale = view.paintable() ? view.scale : std::max(kFinderScale, m_fMinScale);
    m_ptGlideFrom = view.boardPointAt(homePosition());
    m_ptGlideTo = cellBoardPoint(m_nFinderCell, gridSide());
    m_nGlideCell = m_nFinderCell;
    m_fGlideTime = 0;
    m_pFinderArrow->setVisible(false);
}

void GameLayer::finder_glide_step(float dt) {
    if (m_fGlideTime < 0) return;
    // A finger on the board, a popup, an item or a zoom button (the scale is
    // not the glide's any more) takes the board back.
    const bool moved = m_fGlideTime > 0 && std::fabs(m_pBoardNode->getScale() - m_fGlideLastScale) > 1e-5f;
    if (m_cTouchState != 0 || !m_pTouchListener->isEnabled() || moved) {
        m_fGlideTime = -1;
        m_ptZoomAnchor.x = kUnsetAnchor;
        return;
    }
    m_fGlideTime = std::min(kFinderGlide, m_fGlideTime + dt);
    const float u = m_fGlideTime / kFinderGlide;
    const float e = 1 - (1 - u) * (1 - u);  // eases out
    const float scale = m_fGlideFromScale * std::pow(m_fGlideToScale / m_fGlideFromScale, e);
    m_ptZoomAnchor = m_ptGlideFrom + (m_ptGlideTo - m_ptGlideFrom) * e;
    zoom_to_scale(scale);
    m_fGlideLastScale = m_pBoardNode->getScale();
    if (u < 1) return;
    m_fGlideTime = -1;
    m_ptZoomAnchor.x = kUnsetAnchor;
    finder_ring(m_nGlideCell);
}

// Rings the found cell twice, then fades the ring away.
void GameLayer::finder_ring(int cell) {
    const BoardView view{m_pBoardNode->getScale(), m_pBoardNode->getPosition(), gridSide()};
    Sprite* ring = ex_frameSprite("ingame_find_pulse.webp");
    const float scale = view.scale;
    ring->setScale(scale);
    ring->setPosition(view.cellCentre(cell));
    ring->runAction(
        Sequence::create({Repeat::create(Sequence::create({ScaleTo::create(kRingSeconds, scale * 1.35f),
                                                           ScaleTo::create(kRingSeconds, scale)}),
                                         2),
                          FadeOut::create(kRingSeconds), RemoveSelf::create()}));
    ring->setName(kFinderRingName);
    addChild(ring, kFinderZ);
}

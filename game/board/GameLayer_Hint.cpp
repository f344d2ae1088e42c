// GameLayer: the zoom hint.
//
// A tap on the board while its cells are too small to paint (narrower than
// 25 points) paints nothing; the first such tap of a board opening shows a
// short hint above the zoom buttons that says how to zoom in (the buttons
// and two fingers, or the buttons and the wheel where the pointer is a
// mouse). It is not a popup: it takes no touches and blocks nothing. It goes
// after a few seconds, or at once when the board can be painted or a popup
// opens.
//
// Index
//   [SECTION] showing the hint
//   [SECTION] per-frame: taking it away
#include <algorithm>

#include "engine/action/Action.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/CellFinder.h"
#include "game/board/GameLayer.h"

using namespace eng;

namespace {
constexpr int kHintZ = 9;             // over the board and the finder's arrow, under popups (20)
constexpr float kHintSeconds = 3.5f;  // shown this long, then faded out
constexpr float kHintFade = 0.3f;
constexpr float kHintTextWidth = 560;  // the text wraps inside this, the panel adds its padding
constexpr float kHintPadding = 24;
constexpr float kHintBottom = 322;  // the panel's lower edge, over the item buttons' row
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] showing the hint
// ---------------------------------------------------------------------------

void GameLayer::zoom_hint_tap(const Vec2& point) {
    if (m_bZoomHintShown || m_pProgress.empty()) return;
    const board::BoardView view{m_pBoardNode->getScale(), m_pBoardNode->getPosition(), gridSide()};
    if (view.paintable()) return;
    // Only a tap on the picture (the preview covers the board's square).
    const float half = view.cellPoints() * gridSide() / 2;
    if (std::abs(point.x - view.centre.x) >= half || std::abs(point.y - view.centre.y) >= half) return;
    m_bZoomHintShown = true;

    const bool mouse = Director::getInstance()->hasMousePointer();
    Label* label =
        Label::createWithSystemFont(ex_getGameDesc(mouse ? kHintZoomMouse : kHintZoomTouch), "", 28);
    if (!label) return;
    label->setMaxWidth(kHintTextWidth);  // a long translation is drawn smaller, never past the panel
    label->setColor(Color3B(255, 255, 255));
    const Size text = label->getContentSize();
    const Size size(text.width + 2 * kHintPadding, text.height + 2 * kHintPadding);

    // The panel's right edge lines up with the row of buttons' right edge, so
    // that its tip can point down at the zoom-in button.
    const float right = m_visibleOrigin.x + m_visibleSize.width - 20;
    Node* hint = Node::create();
    hint->setCascadeOpacityEnabled(true);  // the fade takes the panel and the text
    hint->setContentSize(size);
    hint->setAnchorPoint(Vec2(0, 0));
    hint->setPosition(right - size.width, m_visibleOrigin.y + kHintBottom);
    Scale9Sprite* panel = ex_frameScale9Sprite("ingame_hint_back.webp");
    panel->setContentSize(size);
    panel->setPosition(size.width / 2, size.height / 2);
    hint->addChild(panel);
    label->setPosition(size.width / 2, size.height / 2);
    hint->addChild(label, 1);
    if (auto* zoomIn = m_pGameMenu->getChildByTag(6)) {
        const Rect box = zoomIn->getBoundingBox();
        Sprite* tip = ex_frameSprite("ingame_hint_tip.webp");
        tip->setAnchorPoint(Vec2(0.5f, 1));
        tip->setPosition(box.getMidX() - hint->getPositionX(), 1);
        hint->addChild(tip);
    }
    hint->runAction(Sequence::create({DelayTime::create(kHintSeconds), FadeOut::create(kHintFade),
                                      CallFunc::create([this] { zoom_hint_remove(); })}));
    addChild(hint, kHintZ);
    m_pZoomHint = hint;
}

// ---------------------------------------------------------------------------
// [SECTION] per-frame: taking it away
// ---------------------------------------------------------------------------

void GameLayer::zoom_hint_update() {
    if (!m_pZoomHint) return;
    const board::BoardView view{m_pBoardNode->getScale(), m_pBoardNode->getPosition(), gridSide()};
    if (view.paintable() || !PopupStack::isEmpty() || m_bLeaving) zoom_hint_remove();
}

void GameLayer::zoom_hint_remove() {
    if (!m_pZoomHint) return;
    Node* hint = m_pZoomHint;
    m_pZoomHint = nullptr;
    hint->removeFromParent();
}

#include "game/import/ResultPopup.h"

#include <cmath>
#include <cstdio>

#include "engine/action/Action.h"
#include "engine/base/Ref.h"
#include "engine/event/Event.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Utils.h"
#include "game/board/PictureFile.h"

using namespace eng;

namespace {

constexpr float kPictureSide = 600;  // the picture is shown 600 points wide whatever N is
constexpr float kSlideSeconds = 0.1f;
// A shape this close to the cursor grows; one within kSelectDistance is selected.
constexpr float kGrowDistance = 250;
constexpr float kSelectDistance = 50;

}  // namespace

ResultPopup* ResultPopup::createPopup() {
    return create();
}

ResultPopup* ResultPopup::create() {
    return createRef<ResultPopup>();
}

bool ResultPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupResult;

    Scale9Sprite* board = createPanel(Size(720, 1050), centrePosition());
    if (!board) return false;
    m_pBoard = board;
    const float W = board->getContentSize().width;
    const float H = board->getContentSize().height;

    MenuItemSprite* ok = createButton("btn_ok.webp", kTagOk, Vec2(W / 2, 60));
    MenuItemSprite* share = createButton("result_btn_share.webp", kTagShare, Vec2(20, H - 50), Vec2(0, 0.5f));
    MenuItemSprite* remove =
        createButton("result_btn_remove.webp", kTagRemove, Vec2(W - 20, H - 50), Vec2(1, 0.5f));
    m_pMenu = createMenu(board, {ok, share, remove});
    if (!m_pMenu) return false;

    m_pShapeStrip = Node::create();
    m_pShapeStrip->setContentSize(Size(kShapeCount * kShapeStep, 90));
    m_pShapeStrip->setAnchorPoint(Vec2(0, 0.5f));
    m_pShapeStrip->setPosition(kStripX, 230);
    board->addChild(m_pShapeStrip);
    for (int i = 0; i < kShapeCount; ++i) {
        char frame[32];
        std::snprintf(frame, sizeof(frame), "result_shape_%.2d.webp", i);
        Sprite* shape = ex_frameSprite(frame);
        shape->setTag(i);
        shape->setPosition(shape->getContentSize().width / 2 + kShapeStep * i, 45);
        m_pShapeStrip->addChild(shape);
    }

    Sprite* cursor = ex_frameSprite("result_img_shapecursor.webp");
    Sprite* cover = ex_frameSprite("result_img_shapecover.webp");
    cursor->setPosition(W / 2, 170);
    cover->setPosition(W / 2, 230);
    board->addChild(cursor);
    board->addChild(cover, 1);

    m_pTouchListener = EventListenerTouchOneByOne::create();
    m_pTouchListener->setSwallowTouches(true);
    m_pTouchListener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    m_pTouchListener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    m_pTouchListener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    m_pTouchListener->setEnabled(false);  // until the picture is known
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pTouchListener, this);

    scheduleUpdate();
    return true;
}

void ResultPopup::cleanup() {
    unscheduleUpdate();
    if (m_pTouchListener) {
        getEventDispatcher()->removeEventListener(m_pTouchListener);
        m_pTouchListener = nullptr;
    }
    BasePopup::cleanup();
}

void ResultPopup::setImageData(unsigned char* progress) {
    m_pProgress = progress;
    const signed char shape = static_cast<signed char>(progress[1] & 0x0F);
    m_cDrawnShape = m_cSelShape = shape;
    m_pShapeStrip->setPositionX(kStripX - kShapeStep * shape);
    scroll_refresh();

    const int n = progress[0];
    m_pImageBuf.assign(size_t(n) * n * kStampSide * kStampSide * 4, 0);
    create_image();
    if (m_pTouchListener) m_pTouchListener->setEnabled(true);
}

bool ResultPopup::setImageData(unsigned char* progress, size_t length) {
    const size_t needed = ex_progressDataSize(progress, length);
    if (needed == 0 || needed > length) return false;
    setImageData(progress);
    return true;
}

bool ResultPopup::patternChanged() {
    if (!m_pProgress || m_cSelShape == (m_pProgress[1] & 0x0F)) return false;
    m_pProgress[1] = static_cast<unsigned char>(m_cSelShape | board::kStatusFinished);
    return true;
}

void ResultPopup::setPopupEnabled(bool enabled) {
    BasePopup::setPopupEnabled(enabled);
    // The strip stays off until it has a picture, and while it slides back.
    if (m_pTouchListener) m_pTouchListener->setEnabled(enabled && m_pProgress && m_cAutoScroll != 1);
}

void ResultPopup::scroll_refresh() {
    const float x = m_pShapeStrip->getPositionX();
    bool selected = false;
    for (int i = 0; i < kShapeCount; ++i) {
        Node* shape = m_pShapeStrip->getChildByTag(i);
        if (!shape) continue;
        const float d = std::fabs(x - kStripX + kShapeStep * i);
        if (d < kGrowDistance) {
            shape->setScale(1.5f - 0.002f * d);
            if (d < kSelectDistance) {
                m_cSelShape = static_cast<signed char>(i);
                selected = true;
            }
        } else {
            shape->setScale(1.0f);
        }
    }
    // Between two shapes nothing is selected and the picture keeps its shape.
    if (selected && m_cSelShape != m_cDrawnShape) {
        m_cDrawnShape = m_cSelShape;
        create_image();
    }
}

void ResultPopup::create_image() {
    if (!m_pProgress) return;
    const int n = m_pProgress[0];
    m_cColorNum = m_pProgress[2];

    ShapeStamp shape;
    ex_captureShapeStamp(m_cDrawnShape, shape);
    ex_tintShapeStamps(m_pProgress, shape, m_ppShapeColor);
    ex_drawPatternedImage(m_pProgress, m_ppShapeColor, m_pImageBuf.data());
    ++m_nImageDraws;

    if (m_pImageSprite) m_pImageSprite->removeFromParent();
    m_pImageSprite = ex_createPatternedSprite(m_pImageBuf.data(), n);
    if (n > 0) m_pImageSprite->setScale(kPictureSide / (kStampSide * n));
    ex_keepCellsSharp(m_pImageSprite);
    const Size& board = m_pBoard->getContentSize();
    m_pImageSprite->setPosition(board.width / 2, board.height / 2 + 100);
    m_pBoard->addChild(m_pImageSprite);
}

bool ResultPopup::onTouchBegan(Touch* touch) {
    const float y = touch->getLocation().y;
    return y >= kBandBottom && y <= kBandTop;
}

void ResultPopup::onTouchMoved(Touch* touch) {
    const float y = touch->getLocation().y;
    if (y < kBandBottom || y > kBandTop) return;
    m_pShapeStrip->setPositionX(m_pShapeStrip->getPositionX() + touch->getDelta().x);
    scroll_refresh();
}

void ResultPopup::onTouchEnded(Touch*) {
    const float x = m_pShapeStrip->getPositionX();
    if (x > kStripX) {
        slide_back(kStripX);
    } else if (x < kStripMinX) {
        slide_back(kStripMinX);
    } else {
        // Truncation toward zero with the half-step offset snaps to the nearest shape.
        int n = static_cast<int>((x - kStripX - 62) / kShapeStep);
        if (n < -(kShapeCount - 1)) n = -(kShapeCount - 1);
        m_pShapeStrip->setPositionX(kStripX + kShapeStep * n);
        scroll_refresh();
    }
}

void ResultPopup::slide_back(float targetX) {
    m_cAutoScroll = 1;
    m_pTouchListener->setEnabled(false);
    const float dx = targetX - m_pShapeStrip->getPositionX();
    m_pShapeStrip->runAction(Sequence::create(
        {MoveBy::create(kSlideSeconds, Vec2(dx, 0)), CallFunc::create([this] { cb_autoscroll_done(); })}));
}

void ResultPopup::cb_autoscroll_done() {
    m_cAutoScroll = 2;
    // Only the top popup takes touches: a popup opened over this one keeps the strip off.
    if (m_pMenu->isEnabled()) m_pTouchListener->setEnabled(true);
}

void ResultPopup::update(float) {
    if (m_cAutoScroll != 0) scroll_refresh();
    if (m_cAutoScroll == 2) m_cAutoScroll = 0;
}

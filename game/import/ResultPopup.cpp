/*
 * Shows a finished picture drawn in decorative shapes and lets the player drag a strip to choose
 * the shape, replay the painting or export it. setImageData must come first: it supplies the
 * progress data that the strip, the replay and the export work on, and setReplayFile then reveals
 * the two replay buttons if a paint order can be read. Dragging moves the strip, scroll_refresh
 * derives the selected shape from its position, and create_image redraws the picture when that
 * shape changes. The per-frame update advances the replay, polls the export and follows the strip
 * while it slides back from beyond an end.
 */
#include "game/import/ResultPopup.h"

#include <cmath>
#include <cstdio>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/event/Event.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/PaintOrder.h"
#include "game/board/PictureFile.h"
#include "game/import/PaintReplay.h"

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
    // Between share and remove; shown only for a picture whose paint order is known.
    m_pReplayItem = createButton("result_btn_play.webp", kTagReplay, Vec2(W / 2 - 60, H - 50));
    m_pExportItem = createButton("result_btn_export.webp", kTagExport, Vec2(W / 2 + 60, H - 50));
    m_pReplayItem->setVisible(false);
    m_pExportItem->setVisible(false);
    m_pMenu = createMenu(board, {ok, share, remove, m_pReplayItem, m_pExportItem});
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
        // scroll_refresh finds each shape by this tag, and the tag becomes the shape number stored
        // in the progress data.
        shape->setTag(i);
        shape->setPosition(shape->getContentSize().width / 2 + kShapeStep * i, 45);
        m_pShapeStrip->addChild(shape);
    }

    Sprite* cursor = ex_frameSprite("result_img_shapecursor.webp");
    Sprite* cover = ex_frameSprite("result_img_shapecover.webp");
    cursor->setPosition(W / 2, 170);
    cover->setPosition(W / 2, 230);
    board->addChild(cursor);
    // The higher z order keeps the cover above the strip that moves beneath it.
    board->addChild(cover, 1);

    m_pTouchListener = EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts goes no further; one outside the band passes on to other
    // listeners.
    m_pTouchListener->setSwallowTouches(true);
    m_pTouchListener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    m_pTouchListener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    m_pTouchListener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    m_pTouchListener->setEnabled(false);  // until the picture is known
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pTouchListener, this);

    scheduleUpdate();
    return true;
}

// The listener's callbacks hold a plain `this`, so it is removed here. The pointer is nulled
// because setImageData and setPopupEnabled test it before use.
void ResultPopup::cleanup() {
    unscheduleUpdate();
    if (m_pTouchListener) {
        getEventDispatcher()->removeEventListener(m_pTouchListener);
        m_pTouchListener = nullptr;
    }
    BasePopup::cleanup();
}

// Keeps the pointer without copying the data, so the buffer must outlive its use here and stay
// writable: patternChanged stores the new shape in it.
void ResultPopup::setImageData(unsigned char* progress) {
    m_pProgress = progress;
    const signed char shape = static_cast<signed char>(progress[1] & 0x0F);
    // Both are set before scroll_refresh, which would otherwise see a changed shape and draw into
    // m_pImageBuf before it has its size.
    m_cDrawnShape = m_cSelShape = shape;
    // Shifting the strip left by `shape` steps puts that shape at distance 0 in scroll_refresh.
    m_pShapeStrip->setPositionX(kStripX - kShapeStep * shape);
    scroll_refresh();

    const int n = progress[0];
    // 64 pixels of 4 bytes for each cell: N = 75 takes 5625 * 256 = 1,440,000 bytes.
    m_pImageBuf.assign(size_t(n) * n * kStampSide * kStampSide * 4, 0);
    create_image();
    if (m_pTouchListener) m_pTouchListener->setEnabled(true);
}

// For data whose length is known: a header cut short (needed is 0) or too few bytes is refused
// before anything is stored, so the popup keeps its previous state. Extra bytes are accepted.
bool ResultPopup::setImageData(unsigned char* progress, size_t length) {
    const size_t needed = ex_progressDataSize(progress, length);
    if (needed == 0 || needed > length) return false;
    setImageData(progress);
    return true;
}

// Reports whether the player chose another shape and, if so, writes it into the caller's data. A
// second call returns false until the selection changes again, so the caller must act on the first
// true.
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
        // The strip's shift and the shape's own offset cancel out for the shape at the cursor,
        // whose distance is then 0.
        const float d = std::fabs(x - kStripX + kShapeStep * i);
        if (d < kGrowDistance) {
            // Falls from 1.5 at the cursor through 1.3 at distance 100 to 1.0 at 250, where it
            // meets the normal scale without a jump.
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
        // Recorded before drawing, because create_image draws m_cDrawnShape; it also keeps the
        // next refresh from drawing the same shape again.
        m_cDrawnShape = m_cSelShape;
        create_image();
    }
}

// Redraws the whole picture in the drawn shape and replaces the sprite. The tinted stamps stay in
// m_ppShapeColor, where replay_draw and replay_export use them.
void ResultPopup::create_image() {
    if (!m_pProgress) return;
    m_fReplayTime = -1;  // a new shape shows the whole picture at once
    const int n = m_pProgress[0];
    m_cColorNum = m_pProgress[2];

    ShapeStamp shape;
    // The result can be ignored: without the frame the stamp is an opaque square, so the picture
    // still appears.
    ex_captureShapeStamp(m_cDrawnShape, shape);
    ex_tintShapeStamps(m_pProgress, shape, m_ppShapeColor);
    ex_drawPatternedImage(m_pProgress, m_ppShapeColor, m_pImageBuf.data());
    ++m_nImageDraws;

    if (m_pImageSprite) m_pImageSprite->removeFromParent();
    m_pImageSprite = ex_createPatternedSprite(m_pImageBuf.data(), n);
    // N = 75 gives 600 / 600 = 1, and N = 50 gives 600 / 400 = 1.5. The test avoids a division by
    // zero.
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
    // Leaving the band pauses the drag but doesn't end the touch, so onTouchEnded still snaps the
    // strip.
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
        // Keeps the last shape as the furthest stop when the rounding would go one step beyond it.
        if (n < -(kShapeCount - 1)) n = -(kShapeCount - 1);
        m_pShapeStrip->setPositionX(kStripX + kShapeStep * n);
        scroll_refresh();
    }
}

// Takes the strip back to an end it was dragged past. Touches are off meanwhile, so that no drag
// competes with the running action.
void ResultPopup::slide_back(float targetX) {
    m_cAutoScroll = 1;
    m_pTouchListener->setEnabled(false);
    const float dx = targetX - m_pShapeStrip->getPositionX();
    m_pShapeStrip->runAction(Sequence::create(
        {MoveBy::create(kSlideSeconds, Vec2(dx, 0)), CallFunc::create([this] { cb_autoscroll_done(); })}));
}

void ResultPopup::cb_autoscroll_done() {
    // State 2 asks update for one last refresh at the final position; update then returns it to 0.
    m_cAutoScroll = 2;
    // Only the top popup takes touches: a popup opened over this one keeps the strip off.
    if (m_pMenu->isEnabled()) m_pTouchListener->setEnabled(true);
}

void ResultPopup::update(float dt) {
    replay_step(dt);
    export_step();
    if (m_cAutoScroll != 0) scroll_refresh();
    if (m_cAutoScroll == 2) m_cAutoScroll = 0;
}

// ---------------------------------------------------------------------------
// The replay and its export
// ---------------------------------------------------------------------------

bool ResultPopup::setReplayFile(const std::string& progressPath) {
    // Needs the picture set beforehand, since the order is parsed against its progress data.
    // Without a picture or a usable file the order and export path stay empty, which hides both
    // buttons and makes replay_start and replay_export do nothing.
    m_vReplayOrder.clear();
    if (m_pProgress) {
        // One byte more than the largest sound file, so that a longer one shows as damaged.
        std::vector<uint8_t> file(board::kMaxPaintOrderFile + 1);
        const int count =
            ex_file_read(board::paintOrderPathOf(progressPath).c_str(), file.data(), int(file.size()));
        if (count <= 0 || !board::parsePaintOrder(file.data(), size_t(count), m_pProgress, m_vReplayOrder))
            m_vReplayOrder.clear();
    }
    const bool known = !m_vReplayOrder.empty();
    m_sReplayImagePath = known ? board::replayImagePathOf(progressPath) : std::string();
    m_pReplayItem->setVisible(known);
    m_pExportItem->setVisible(known);
    return known;
}

void ResultPopup::cb_popupmenu_touched(Ref* item) {
    const int tag = static_cast<Node*>(item)->getTag();
    if (tag == kTagReplay) {
        playEffect("snd/button.mp3");
        replay_start();
    } else if (tag == kTagExport) {
        playEffect("snd/button.mp3");
        replay_export();
    }
    BasePopup::cb_popupmenu_touched(item);  // the screens ignore these two tags
}

void ResultPopup::replay_start() {
    if (m_vReplayOrder.empty() || !m_pImageSprite) return;
    m_fReplayTime = 0;
    // Drawing at once also resets m_nReplayShown, so a count left from an earlier replay cannot
    // hide the first change.
    replay_draw(0);
}

void ResultPopup::replay_step(float dt) {
    if (m_fReplayTime < 0) return;
    m_fReplayTime += dt;
    const size_t shown = replayCellsAt(m_vReplayOrder.size(), m_fReplayTime);
    // Frames that add no cell skip the drawing: 100 cells over 4 seconds change only 25 times a
    // second.
    if (shown != m_nReplayShown) replay_draw(shown);
    // Cleared after the drawing, so the step that passes the end still shows the full order before
    // the replay goes idle.
    if (m_fReplayTime >= kReplaySeconds) m_fReplayTime = -1;
}

// The picture with the first `shown` cells of the order, into the shown texture.
void ResultPopup::replay_draw(size_t shown) {
    std::vector<uint8_t> moment;
    replayProgress(m_pProgress, m_vReplayOrder, shown, moment);
    // Reuses the stamps and buffer of create_image, and the texture is updated in place because
    // its side of 8N pixels doesn't change during a replay.
    ex_drawPatternedImage(moment.data(), m_ppShapeColor, m_pImageBuf.data());
    const int side = m_pProgress[0] * kStampSide;
    if (m_pImageSprite && m_pImageSprite->getTexture())
        m_pImageSprite->getTexture()->updateSubData(0, 0, side, side, m_pImageBuf.data());
    m_nReplayShown = shown;
}

bool ResultPopup::replay_export() {
    if (m_vReplayOrder.empty() || m_sReplayImagePath.empty() || m_pExportJob) return false;
    // The job copies its input, so choosing another shape during the export doesn't alter the
    // file. A job that could not start is already done, and the next export_step clears it.
    m_pExportJob = ReplayExportJob::start(m_pProgress, m_vReplayOrder, m_ppShapeColor, m_sReplayImagePath);
    m_pExportItem->setEnabled(false);  // one export at a time
    return true;
}

void ResultPopup::export_step() {
    if (!m_pExportJob || !m_pExportJob->done()) return;
    if (m_pExportJob->ok()) {
        doShareImage(m_pExportJob->path().c_str());
    } else {
        logf(LogLevel::Warn, "popup", "cannot export the replay to %s", m_pExportJob->path().c_str());
    }
    // Released only after its path has been used, since path() returns a reference into the job.
    // Both outcomes come here, so a failed export can be tried again.
    m_pExportJob.reset();
    m_pExportItem->setEnabled(true);
}

#include "game/import/ColorChgPopup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/Ref.h"
#include "engine/event/Event.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {

constexpr int kCurrentCaption = 12;  // "Current Color"
constexpr int kNewCaption = 13;      // "New Color"
constexpr float kWheelTopGap = 90;   // the wheel's top edge lies this far below the panel's
constexpr float kCurrentX = -65.5f;  // swatch centres, from the panel's middle
constexpr float kNewX = 185.5f;

bool within(int a, int b, int tolerance) {
    return std::abs(a - b) <= tolerance;
}

}  // namespace

ColorChgPopup* ColorChgPopup::createPopup() {
    return createRef<ColorChgPopup>();
}

bool ColorChgPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupColorChg;

    Scale9Sprite* panel = createPanel(Size(716, 1000), centrePosition());
    if (!panel) return false;
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;

    // The wheel belongs to the popup, not the panel: its box is in scene
    // coordinates, where touches are.
    m_pWheel = ex_frameSprite("ingame_color.webp");
    m_pCursor = ex_frameSprite("ingame_color_cursor.webp");
    m_pWheel->setAnchorPoint(Vec2(0.5f, 1));
    m_pWheel->setPosition(panel->getPositionX(), panel->getPositionY() + H / 2 - kWheelTopGap);
    addChild(m_pWheel, 2);
    m_pCursor->setVisible(false);
    addChild(m_pCursor, 3);
    m_pWheelImage = captureNode(m_pWheel, 1.0f);

    m_pCurView = ex_frameSprite("ingame_color_view.webp");
    m_pNewView = ex_frameSprite("ingame_color_view.webp");
    Sprite* curLine = ex_frameSprite("ingame_color_line.webp");
    Sprite* newLine = ex_frameSprite("ingame_color_line.webp");
    m_pCurView->setPosition(W / 2 + kCurrentX, 185);
    m_pNewView->setFlippedX(true);
    m_pNewView->setPosition(W / 2 + kNewX, 185);
    curLine->setPosition(W / 2 + kCurrentX, 185);
    newLine->setFlippedX(true);
    newLine->setPosition(W / 2 + kNewX, 185);
    panel->addChild(m_pCurView, 1);
    panel->addChild(m_pNewView, 1);
    panel->addChild(curLine, 2);
    panel->addChild(newLine, 2);

    // Each caption stays within the width of the swatch under it.
    const float captionWidth = curLine->getContentSize().width - 20;
    Label* curCaption = createLabel(ex_getLangDesc(kCurrentCaption), 24, kBlack3B,
                                    Vec2(W / 2 + kCurrentX, 236), captionWidth);
    Label* newCaption =
        createLabel(ex_getLangDesc(kNewCaption), 24, kBlack3B, Vec2(W / 2 + kNewX, 236), captionWidth);
    if (!curCaption || !newCaption) return false;
    panel->addChild(curCaption, 2);
    panel->addChild(newCaption, 2);

    MenuItemSprite* ok = createButton("btn_ok.webp", kTagYes, Vec2(W / 2, 60));
    MenuItemSprite* close = createButton("btn_close.webp", kTagClose, Vec2(W, H), Vec2(1, 1));
    MenuItemSprite* refresh =
        createButton("ingame_color_refresh.webp", kTagColorRefresh, Vec2(47, 205), Vec2(0, 0.5f));
    m_pMenu = createMenu(panel, {ok, close, refresh});
    if (!m_pMenu) return false;

    m_pTouchListener = EventListenerTouchOneByOne::create();
    m_pTouchListener->setSwallowTouches(true);
    // A touch that begins off the wheel is left to the buttons.
    m_pTouchListener->onTouchBegan = [this](Touch* touch, Event*) {
        Color3B colour;
        if (!getTouchColor(touch, colour)) return false;
        pick(touch->getLocation(), colour);
        return true;
    };
    // Dragging off the wheel keeps the last colour picked on it.
    auto follow = [this](Touch* touch, Event*) {
        Color3B colour;
        if (getTouchColor(touch, colour)) pick(touch->getLocation(), colour);
    };
    m_pTouchListener->onTouchMoved = follow;
    m_pTouchListener->onTouchEnded = follow;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pTouchListener, this);
    return true;
}

void ColorChgPopup::cleanup() {
    if (m_pTouchListener) {
        getEventDispatcher()->removeEventListener(m_pTouchListener);
        m_pTouchListener = nullptr;
    }
    m_pWheelImage = Image();
    BasePopup::cleanup();
}

// ---------------------------------------------------------------------------
// reading the wheel
// ---------------------------------------------------------------------------

Color3B ColorChgPopup::wheelPixel(int row, int column) const {
    const int P = m_pWheelImage.getBitPerPixel() / 8;
    const uint8_t* p = m_pWheelImage.getData() + (size_t(row) * m_pWheelImage.getWidth() + column) * P;
    return Color3B(p[0], p[1], p[2]);
}

bool ColorChgPopup::getTouchColor(const Touch* touch, Color3B& out) const {
    return touch && getPointColor(touch->getLocation(), out);
}

bool ColorChgPopup::getPointColor(const Vec2& point, Color3B& out) const {
    if (m_pWheelImage.empty()) return false;
    const Rect box = m_pWheel->getBoundingBox();
    if (!box.containsPoint(point)) return false;
    // Column from the left edge, row from the top edge (row 0 is the top),
    // both limited to the picture: a touch on the right or bottom edge reads
    // the last column or row.
    const int width = std::min(int(box.size.width), m_pWheelImage.getWidth());
    const int height = std::min(int(box.size.height), m_pWheelImage.getHeight());
    const int column = std::clamp(int(point.x - box.getMinX()), 0, width - 1);
    const int row = std::clamp(int(box.size.height - (point.y - box.getMinY())), 0, height - 1);
    out = wheelPixel(row, column);
    return true;
}

ColorChgPopup::SearchResult ColorChgPopup::searchWheel(const Color3B& target) const {
    SearchResult result;
    const int width = m_pWheelImage.getWidth(), height = m_pWheelImage.getHeight();
    if (width == 0 || height == 0) return result;
    for (int tolerance : {0, kSearchTolerance}) {
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                const Color3B p = wheelPixel(r, c);
                if (within(p.r, target.r, tolerance) && within(p.g, target.g, tolerance) &&
                    within(p.b, target.b, tolerance)) {
                    result.row = r;
                    result.column = c;
                    result.colour = p;
                    result.found = true;
                    return result;
                }
            }
        }
    }
    // Nothing near: the centre pixel (row 313, column 311 of the 622 x 627 wheel).
    result.row = height / 2;
    result.column = width / 2;
    result.colour = wheelPixel(result.row, result.column);
    return result;
}

// ---------------------------------------------------------------------------
// showing a colour
// ---------------------------------------------------------------------------

void ColorChgPopup::pick(const Vec2& point, const Color3B& colour) {
    m_pCursor->setPosition(point);
    m_newColor = colour;
    m_pNewView->setColor(colour);
}

// The cursor goes onto the found pixel: the wheel's left edge plus its
// column, the wheel's top edge (truncated) minus its row.
void ColorChgPopup::search_and_show(const Color3B& target) {
    const SearchResult found = searchWheel(target);
    const Rect box = m_pWheel->getBoundingBox();
    const float top = std::trunc(m_pWheel->getPositionY());
    m_newColor = found.colour;
    m_pNewView->setColor(found.colour);
    m_pCursor->setPosition(box.getMinX() + found.column, top - found.row);
}

void ColorChgPopup::setCurrentColor(const Color3B& current, const Color3B& picture) {
    m_pCursor->setVisible(true);
    m_curColor = current;
    m_pCurView->setColor(current);
    m_picColor = picture;
    search_and_show(current);
}

void ColorChgPopup::cb_popupmenu_touched(Ref* item) {
    if (static_cast<Node*>(item)->getTag() == kTagColorRefresh) {
        // Back to the colour the picture gives this entry.
        m_curColor = m_picColor;
        m_pCurView->setColor(m_picColor);
        search_and_show(m_picColor);
        return;
    }
    notifyListener(item);
}

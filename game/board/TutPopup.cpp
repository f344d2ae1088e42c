/*
 * Builds the tutorial's pieces once in init and turns a page by changing them in place. A press on
 * the next button goes to next_page, which raises m_cPage, moves the page marker, swaps the
 * picture and rewrites both labels; other presses are passed to the listener. m_cPage is the only
 * record of the page and selects both the picture and the messages.
 */
#include "game/board/TutPopup.h"

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {

constexpr const char* kPagePictures[TutPopup::kPageCount] = {
    "tutorial_zoom.webp", "tutorial_move.webp", "tutorial_fill.webp", "tutorial_multi_fill.webp"};
// Messages of the language table: page p's title is kTitleMessage + p, its text kTextMessage + p.
constexpr int kTitleMessage = 4;
// The two runs of messages sit side by side, titles 4 to 7 and texts 8 to 11, so page 2 uses 6 and
// 10. A fifth page would make its title collide with the first text.
constexpr int kTextMessage = 8;
constexpr float kDotStep = 40;

}  // namespace

TutPopup* TutPopup::createPopup() {
    return create();
}

TutPopup* TutPopup::create() {
    return createRef<TutPopup>();
}

bool TutPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupTut;
    m_cPage = 0;

    Scale9Sprite* board = createPanel(Size(600, 850), centrePosition());
    if (!board) return false;
    m_pBoard = board;
    const float W = board->getContentSize().width;
    const float H = board->getContentSize().height;

    m_pTutImage = ex_frameSprite(kPagePictures[0]);
    m_pTutImage->setPosition(W / 2, H / 2 + 120);
    board->addChild(m_pTutImage);

    m_pNextItem = createButton("tutorial_btn_next.webp", kTagTutNext, Vec2(W / 2, 10), Vec2(0.5f, 0));
    // Shares the next button's place, so only one of the two may be visible at a time; next_page
    // makes the exchange.
    m_pFinishItem = createButton("tutorial_btn_close.webp", kTagClose, Vec2(W / 2, 10), Vec2(0.5f, 0));
    MenuItemSprite* close = createButton("btn_close.webp", kTagClose, Vec2(W, H), Vec2(1, 1));
    m_pMenu = createMenu(board, {m_pNextItem, m_pFinishItem, close});
    if (!m_pMenu) return false;
    m_pFinishItem->setVisible(false);

    for (int p = 0; p < kPageCount; ++p) {
        Sprite* dot = ex_frameSprite("ingame_page_dot0.webp");
        // Four dots 40 apart span 120, so starting 60 left of the middle centres the row: offsets
        // -60, -20, 20 and 60.
        dot->setPosition(W / 2 - 60 + kDotStep * p, 295);
        board->addChild(dot);
    }
    m_pPageDot = ex_frameSprite("ingame_page_dot1.webp");
    m_pPageDot->setPosition(W / 2 - 60, 295);
    // Order 1 keeps the marker above the plain dots, which are added at the default order.
    board->addChild(m_pPageDot, 1);

    // The centred title keeps clear of the close button in the corner.
    const float titleWidth = W - 2 * (close->getContentSize().width + 10);
    m_pTitleLabel = createLabel(ex_getLangDesc(kTitleMessage), 32, kBlack3B, Vec2(W / 2, H - 35), titleWidth);
    m_pLabel = createLabel(ex_getLangDesc(kTextMessage), 32, kBlack3B, Vec2(W / 2, 200), messageWidth(W));
    // next_page uses both labels without checking them, so the popup must not exist without them.
    if (!m_pTitleLabel || !m_pLabel) return false;
    board->addChild(m_pTitleLabel, 1);
    board->addChild(m_pLabel, 1);
    return true;
}

void TutPopup::cb_popupmenu_touched(Ref* item) {
    if (static_cast<Node*>(item)->getTag() == kTagTutNext) {
        next_page();
        return;
    }
    notifyListener(item);
}

void TutPopup::next_page() {
    // The next button is hidden on the last page; this guards a late press.
    if (m_cPage >= kPageCount - 1) return;
    playEffect("snd/button.mp3");
    ++m_cPage;
    // True after the third press, when m_cPage becomes 3.
    if (m_cPage >= kPageCount - 1) {
        m_pNextItem->setVisible(false);
        m_pFinishItem->setVisible(true);
    }
    // A relative step stays in line with m_cPage because pages only go forward and this runs once
    // per turn; three steps take the marker from W / 2 - 60 to W / 2 + 60, the last dot.
    m_pPageDot->setPositionX(m_pPageDot->getPositionX() + kDotStep);

    Sprite* picture = ex_frameSprite(kPagePictures[m_cPage]);
    // The place is copied before the old picture is removed, since removal may free that sprite.
    picture->setPosition(m_pTutImage->getPosition());
    m_pTutImage->removeFromParent();
    m_pTutImage = picture;
    m_pBoard->addChild(picture);

    m_pTitleLabel->setString(ex_getLangDesc(kTitleMessage + m_cPage));
    m_pLabel->setString(ex_getLangDesc(kTextMessage + m_cPage));
}

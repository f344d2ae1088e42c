// TutPopup: the four-page tutorial (zoom, move, colour, colour continuously).
//
// The popup turns its own pages with the next button (tag 19, never sent to
// the listener); on the last page a finish button replaces it. The finish and
// the close button (both tag 2) go to the listener, which closes the popup.
// Pages only go forward; the popup always opens on page 0.
#pragma once

#include "game/popup/BasePopup.h"

namespace eng {
class MenuItemSprite;
class Node;
class Sprite;
}  // namespace eng

class TutPopup : public BasePopup {
public:
    static constexpr int kPageCount = 4;

    static TutPopup* createPopup();
    static TutPopup* create();
    bool init() override;
    void cb_popupmenu_touched(eng::Ref* item) override;

    eng::Node* m_pBoard = nullptr;
    eng::Sprite* m_pPageDot = nullptr;
    eng::Label* m_pTitleLabel = nullptr;
    eng::Sprite* m_pTutImage = nullptr;
    eng::MenuItemSprite* m_pNextItem = nullptr;
    eng::MenuItemSprite* m_pFinishItem = nullptr;
    signed char m_cPage = 0;

private:
    void next_page();
};

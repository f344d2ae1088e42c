// BrushPopup: offers the brush, which paints right every cell of a 15 x 15
// block around a point the player then touches on the board.
//
// Two buttons, both reported to the screen's listener: use (tag 3) and close
// (tag 2). The use button shows the free use while fewer than two brushes have
// been used (ex_cAdditem[0] below 2), afterwards the price of 450 gold. The
// popup pays for nothing itself; the board does on tag 3.
#pragma once

#include "game/popup/BasePopup.h"

class BrushPopup : public BasePopup {
public:
    static constexpr int kPrice = 450;
    static constexpr int kFreeUses = 2;

    static BrushPopup* createPopup();
    static BrushPopup* create();
    bool init() override;
};

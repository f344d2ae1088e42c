// SprayPopup: offers the spray, which paints right every cell of the selected
// colour that is not right yet.
//
// Creation builds only the panel; the board then gives the colour, its index
// and the number of cells still to paint with setSprayInfo, which adds the
// use button (tag 3: free while fewer than two sprays have been used, then
// priced at 2 gold per cell), the close button (tag 2), a chip with the
// colour and its number, and the message with the number of cells. Both
// buttons are reported to the screen's listener; the board pays on tag 3.
#pragma once

#include <string>

#include "engine/base/Types.h"
#include "game/popup/BasePopup.h"

namespace eng {
class Scale9Sprite;
}

class SprayPopup : public BasePopup {
public:
    static constexpr int kGoldPerCell = 2;
    static constexpr int kFreeUses = 2;

    static SprayPopup* createPopup();
    static SprayPopup* create();
    bool init() override;

    // Adds the popup's content for colour `index` (shown as number index + 1)
    // with `cells` cells still to paint. Call once, right after creation.
    // False when its buttons could not be made (the popup is then unusable).
    bool setSprayInfo(const eng::Color3B& colour, char index, int cells);

    // Message 16 of the language table with its "%d" replaced by `cells`.
    static std::string sprayMessage(int cells);

    eng::Scale9Sprite* m_pBoard = nullptr;
};

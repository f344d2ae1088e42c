// GameExitPopup: the board's save-and-leave dialog (yes, no, tutorial).
#pragma once

#include "game/popup/BasePopup.h"

class GameExitPopup : public BasePopup {
public:
    static GameExitPopup* createPopup();
    static GameExitPopup* create();
    bool init() override;
};

// ExitPopup: the title screen's leave-the-game dialog (yes, no, more games).
#pragma once

#include "game/popup/BasePopup.h"

class ExitPopup : public BasePopup {
public:
    static ExitPopup* createPopup();
    static ExitPopup* create();
    bool init() override;
};

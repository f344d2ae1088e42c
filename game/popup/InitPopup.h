// InitPopup: asks whether to reset the picture's progress (yes, no).
#pragma once

#include "game/popup/BasePopup.h"

class InitPopup : public BasePopup {
public:
    static InitPopup* createPopup();
    static InitPopup* create();
    bool init() override;
};

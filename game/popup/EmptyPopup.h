// EmptyPopup: not enough gold; offers to go and buy some (yes, no).
#pragma once

#include "game/popup/BasePopup.h"

class EmptyPopup : public BasePopup {
public:
    static EmptyPopup* createPopup();
    static EmptyPopup* create();
    bool init() override;
};

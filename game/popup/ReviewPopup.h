// ReviewPopup: invites the player to review the game (OK, close).
#pragma once

#include "game/popup/BasePopup.h"

class ReviewPopup : public BasePopup {
public:
    static ReviewPopup* createPopup();
    static ReviewPopup* create();
    bool init() override;
};

// RewardPopup: announces reward gold granted by the host (OK).
#pragma once

#include "game/popup/BasePopup.h"

class RewardPopup : public BasePopup {
public:
    static RewardPopup* createPopup();
    static RewardPopup* create();
    bool init() override;

    // Shows the amount as a plain number (no digit grouping).
    void setReward(int gold);

    eng::Label* m_pRewardLabel = nullptr;
};

/*
 * Builds a panel with a title, a coin, an OK button and a label for the amount. The amount comes
 * in a second step: init leaves the label empty and setReward fills it in. So setReward may be
 * called once init has succeeded, because it uses the label without a null check.
 */
#include "game/popup/RewardPopup.h"

#include <cstdio>

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {
constexpr Color3B kAmountColor(88, 89, 91);
}

RewardPopup* RewardPopup::createPopup() {
    return create();
}

RewardPopup* RewardPopup::create() {
    return createRef<RewardPopup>();
}

bool RewardPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupReward;

    Scale9Sprite* panel = createPanel(Size(600, 400), centrePosition());
    if (!panel) return false;
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;

    Sprite* title = ex_frameSprite("popup_text_reward.webp");
    title->setPosition(W / 2, H - 50);
    panel->addChild(title);

    m_pMenu = createMenu(panel, {createButton("btn_ok.webp", kTagOk, Vec2(W / 2, 60))});
    if (!m_pMenu) return false;

    Sprite* coin = ex_frameSprite("img_coin.webp");
    // Coin and amount sit 35 points above and below the middle: at H 400, y is 235 and 165.
    coin->setPosition(W / 2, H / 2 + 35);
    panel->addChild(coin);

    m_pRewardLabel = createLabel("", 30, kAmountColor, Vec2(W / 2, H / 2 - 35));
    if (!m_pRewardLabel) return false;
    panel->addChild(m_pRewardLabel);
    return true;
}

void RewardPopup::setReward(int gold) {
    char text[16];  // "%d" of any int fits with its sign and terminator
    std::snprintf(text, sizeof(text), "%d", gold);
    m_pRewardLabel->setString(text);
}

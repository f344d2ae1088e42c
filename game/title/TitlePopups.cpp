// TitleLayer: opening, closing and answering the screen's popups.
//
// Index
//   [SECTION] opening and closing
//   [SECTION] button handler
#include <cstdio>
#include <functional>
#include <memory>

#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/TutPopup.h"
#include "game/import/ImportPopup.h"
#include "game/import/PatternedImage.h"
#include "game/import/ResultPopup.h"
#include "game/popup/BasePopup.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/ExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/PopupStack.h"
#include "game/popup/ReviewPopup.h"
#include "game/popup/RewardPopup.h"
#include "game/popup/ShopPopup.h"
#include "game/title/CategoryInfo.h"
#include "game/title/TitleLayer.h"

using namespace eng;

namespace {

constexpr const char* kClick = "snd/button.mp3";

BasePopup* topPopup() {
    return PopupStack::top();
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] opening and closing
// ---------------------------------------------------------------------------

PopupStack& TitleLayer::popups() {
    if (!m_popups) {
        m_popups = std::make_unique<PopupStack>(
            this, PopupStack::kTitleBaseZ, [this](Ref* item) { cb_popupbtn_touched(item); },
            PopupStack::Hooks{[this] {
                                  set_controls_enabled(false);
                                  m_pTouchListener->setEnabled(false);
                              },
                              [this](int) { enable_after_last_popup(); }});
    }
    return *m_popups;
}

BasePopup* TitleLayer::create_popup(int kind) {
    std::function<BasePopup*()> make;
    switch (kind) {
        case 1:
            doMiddleAdOn();
            make = [] { return ExitPopup::createPopup(); };
            break;
        case 2:
            make = [] { return ShopPopup::createPopup(); };
            break;
        case 3:
            make = [] { return InitPopup::createPopup(); };
            break;
        case 4:
            make = []() -> BasePopup* {
                RewardPopup* reward = RewardPopup::createPopup();
                if (reward) reward->setReward(ex_nRewardGold);
                return reward;
            };
            break;
        case 7:
            make = [] { return ReviewPopup::createPopup(); };
            break;
        case 8:
            m_pOptSlideMenu->setEnabled(false);
            make = [] { return TutPopup::createPopup(); };
            break;
        case 9:
            make = [] { return EmptyPopup::createPopup(); };
            break;
        case 10:
            make = [] { return ResultPopup::createPopup(); };
            break;
        case 11:
            m_pScrollView->setVisible(false);
            make = [] { return ImportPopup::createPopup(); };
            break;
        default:
            break;
    }
    BasePopup* popup = make ? popups().open(make) : nullptr;
    // Nothing opened: undo the extra step.
    if (!popup && kind == 8) m_pOptSlideMenu->setEnabled(true);
    if (!popup && kind == 11) m_pScrollView->setVisible(true);
    return popup;
}

void TitleLayer::close_popup() {
    popups().close();
}

void TitleLayer::enable_after_last_popup() {
    const bool gooClosed = m_pGooSlide->getPositionX() < m_visibleOrigin.x + 1;
    const bool optClosed = m_pOptSlide->getPositionX() > m_visibleOrigin.x + m_visibleSize.width - 1;
    if (!m_pDim->isVisible() && gooClosed && optClosed) set_controls_enabled(true);
    m_pTouchListener->setEnabled(true);
}

void TitleLayer::open_result_popup() {
    auto* popup = static_cast<ResultPopup*>(create_popup(10));
    // A damaged progress file is refused by the popup: close it again rather than show nothing.
    if (popup && !popup->setImageData(m_progressBuf, size_t(m_nProgressLen))) close_popup();
}

void TitleLayer::create_result_popup(int slot) {
    std::snprintf(m_szProgressPath, sizeof(m_szProgressPath), "%simportimg_%.2d_1.tmp",
                  eng::FileUtils::getInstance()->getWritablePath().c_str(), slot);
    m_nProgressLen = ex_file_read(m_szProgressPath, m_progressBuf, sizeof(m_progressBuf));
    if (m_nProgressLen <= 0) return;
    m_cResultIndex = static_cast<signed char>(slot);
    open_result_popup();
}

// ---------------------------------------------------------------------------
// [SECTION] button handler
// ---------------------------------------------------------------------------

void TitleLayer::cb_popupbtn_touched(Ref* item) {
    const int t = static_cast<Node*>(item)->getTag();
    BasePopup* top = topPopup();
    const int k = top ? top->m_cPopupKind : 0;
    if (t < 1 || t > 21) return;

    switch (t) {
        case 1:
            playEffect(kClick);
            close_popup();
            if (k == 1) {
                doExit();
                doAllAdOff();
                releaseAllEffect();
                pre_replaceScene();
                set_controls_enabled(false);
                scheduleOnce([this](float dt) { cb_ExitTimer(dt); }, 0.3f, "cb_ExitTimer");
            } else if (k == 3) {
                const int i = m_cResultIndex;
                ex_file_remove(m_szProgressPath);
                // An imported picture: the import popup under the result popup
                // refreshes its own slot; the screen's picture i is another picture.
                if (auto* import = static_cast<ImportPopup*>(PopupStack::find(11))) {
                    import->setImage(i);
                    close_popup();
                    break;
                }
                m_cPicState[i] = 1;
                ui::Button* button = picture_button(i);
                if (button) clear_picture_button(button);
                if (button) {
                    add_gray_thumbnail(button, ex_cGametypeInfo[0], i);
                    if (i <= 2) {
                        char baseName[64];
                        ex_getBaseName(ex_szCategoryInfo[ex_cGametypeInfo[0]][i][1], baseName,
                                       sizeof(baseName));
                        default_data_copy_proc(button, baseName, i);
                    }
                }
                if (topPopup()) close_popup();
            } else if (k == 9) {
                BasePopup* shop = topPopup();
                if (shop && shop->m_cPopupKind == 2) static_cast<ShopPopup*>(shop)->changeGoldShop();
            }
            break;
        case 2:
            playEffect(kClick);
            close_popup();
            if (k == 1) {
                doAllAdOff();
            } else if (k == 8) {
                m_pOptSlideMenu->setEnabled(true);
                m_pOptBtnMenu->setEnabled(true);
            } else if (k == 11) {
                m_pScrollView->setVisible(true);
            }
            break;
        case 3:
            playEffect(kClick);
            if (k == 10) {
                auto* result = static_cast<ResultPopup*>(top);
                if (result->patternChanged()) {
                    ex_file_write(m_szProgressPath, m_progressBuf, m_nProgressLen);
                    if (auto* import = static_cast<ImportPopup*>(PopupStack::find(11))) {
                        import->changePattern(m_cResultIndex, m_progressBuf);
                        close_popup();
                        break;
                    }
                    if (ui::Button* button = picture_button(m_cResultIndex)) {
                        clear_picture_button(button);
                        add_patterned_image(button, m_progressBuf, m_nProgressLen);
                        add_clear_mark(button);
                    }
                }
                close_popup();
            } else if (k == 7) {
                ex_cInfo[2] = 2;
                ex_infowrite();
                doGameCall("com.vantrel.quillora");
                close_popup();
            } else if (k == 4) {
                m_pOptSlideMenu->setEnabled(true);
                m_pOptBtnMenu->setEnabled(true);
                close_popup();
            } else {
                close_popup();
            }
            break;
        case 4:
            playEffect(kClick);
            open_more_games();
            break;
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            playEffect(kClick);
            doCharge(t - 7);
            break;
        case 13:
        case 14:
        case 15:
        case 16: {
            const int count = ex_nMagicBuyGold[t - 13][0];
            const int price = ex_nMagicBuyGold[t - 13][1];
            if (price > ex_nGold) {
                create_popup(9);
                break;
            }
            playEffect(kClick);
            ex_nGold -= price;
            ex_nMagicItem = ex_addSaturating(ex_nMagicItem, count);
            ex_itemgoldwrite();
            doGoldItemChanges();
            BasePopup* shop = topPopup();
            if (shop && shop->m_cPopupKind == 2) static_cast<ShopPopup*>(shop)->refesh_gold();
            break;
        }
        case 20:
            playEffect(kClick);
            doEtcLink();
            break;
        case 21:
            create_popup(3);
            break;
        default:
            break;  // 5, 6, 17, 18, 19: consumed by the popups or not used here
    }
}

void TitleLayer::cb_ExitTimer(float) {
    Director::getInstance()->end();
}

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
#include "game/board/PaintOrder.h"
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
#include "game/title/PictureSlot.h"
#include "game/title/TitleLayer.h"

using namespace eng;

namespace {

// Opens the title screen's popups and carries out what their buttons ask for. create_popup picks a
// factory by kind and hands it to one PopupStack, whose hooks lock the screen below and unlock it
// after the last popup. Buttons come back to cb_popupbtn_touched, which decides by the button's
// tag and the kind of the popup on top. The result popup and the questions above it work on the
// picture named by m_szProgressPath, m_progressBuf, m_nProgressLen and m_cResultIndex, so these
// must be set before it opens and stay unchanged until it closes.
constexpr const char* kClick = "snd/button.mp3";

BasePopup* topPopup() {
    return PopupStack::top();
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] opening and closing
// ---------------------------------------------------------------------------

PopupStack& TitleLayer::popups() {
    // Created at first use and then kept for the layer's life. The hooks capture this, so the
    // stack must not outlive the layer, which owning it ensures.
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
    // Stays empty for an unknown kind, which then gives null without touching the stack.
    std::function<BasePopup*()> make;
    switch (kind) {
        case kPopupExit:
            // Exit is the only kind that turns this ad on. Both of its answers, yes and close,
            // call doAllAdOff.
            doMiddleAdOn();
            make = [] { return ExitPopup::createPopup(); };
            break;
        case kPopupShop:
            make = [] { return ShopPopup::createPopup(); };
            break;
        case kPopupInit:
            make = [] { return InitPopup::createPopup(); };
            break;
        case kPopupReward:
            make = []() -> BasePopup* {
                RewardPopup* reward = RewardPopup::createPopup();
                // The amount is read when the stack runs the factory, so ex_nRewardGold must still
                // hold the reward at that moment.
                if (reward) reward->setReward(ex_nRewardGold);
                return reward;
            };
            break;
        case kPopupReview:
            make = [] { return ReviewPopup::createPopup(); };
            break;
        case kPopupTut:
            // The stack's hook does not reach the option panel's own menu, so its buttons would
            // stay active under the help popup. The close button's handler enables it again.
            m_pOptSlideMenu->setEnabled(false);
            make = [] { return TutPopup::createPopup(); };
            break;
        case kPopupEmpty:
            make = [] { return EmptyPopup::createPopup(); };
            break;
        case kPopupResult:
            make = [] { return ResultPopup::createPopup(); };
            break;
        case kPopupImport:
            // The list is hidden while the import popup is up and shown again by that popup's
            // close button.
            m_pScrollView->setVisible(false);
            make = [] { return ImportPopup::createPopup(); };
            break;
        default:
            break;
    }
    BasePopup* popup = make ? popups().open(make) : nullptr;
    // Nothing opened: undo the extra step.
    if (!popup && kind == kPopupTut) m_pOptSlideMenu->setEnabled(true);
    if (!popup && kind == kPopupImport) m_pScrollView->setVisible(true);
    return popup;
}

void TitleLayer::close_popup() {
    popups().close();
}

// Runs when the stack has emptied. The one-point margins accept a panel that rests at its closed
// place without an exact float match. While the dim is visible or a panel is out, the menus and
// the list stay off, because the panel still covers the screen; the touch listener returns in
// either case.
void TitleLayer::enable_after_last_popup() {
    const bool gooClosed = m_pGooSlide->getPositionX() < m_visibleOrigin.x + 1;
    const bool optClosed = m_pOptSlide->getPositionX() > m_visibleOrigin.x + m_visibleSize.width - 1;
    if (!m_pDim->isVisible() && gooClosed && optClosed) set_controls_enabled(true);
    m_pTouchListener->setEnabled(true);
}

// Expects m_progressBuf, m_nProgressLen and m_szProgressPath to describe the same picture. The
// replay file is passed on only after the popup has accepted the data.
void TitleLayer::open_result_popup() {
    auto* popup = static_cast<ResultPopup*>(create_popup(kPopupResult));
    // A damaged progress file is refused by the popup: close it again rather than show nothing.
    if (popup && !popup->setImageData(m_progressBuf, size_t(m_nProgressLen))) {
        close_popup();
        return;
    }
    if (popup) popup->setReplayFile(m_szProgressPath);
}

void TitleLayer::create_result_popup(int slot) {
    // From here the shared path means an import slot and no longer a picture of the shown
    // category.
    std::snprintf(m_szProgressPath, sizeof(m_szProgressPath), "%s",
                  ImportPopup::slotPath(slot, "_1.tmp").c_str());
    m_nProgressLen = ex_file_read(m_szProgressPath, m_progressBuf, sizeof(m_progressBuf));
    // A missing or empty file opens nothing and leaves m_cResultIndex as it was.
    if (m_nProgressLen <= 0) return;
    // Here the index is an import slot, elsewhere a picture of the category. The button handler
    // tells the two apart by whether an import popup is on the stack.
    m_cResultIndex = static_cast<signed char>(slot);
    open_result_popup();
}

// ---------------------------------------------------------------------------
// [SECTION] button handler
// ---------------------------------------------------------------------------

void TitleLayer::cb_popupbtn_touched(Ref* item) {
    const int t = static_cast<Node*>(item)->getTag();
    BasePopup* top = topPopup();
    // The kind is read before any case closes the popup, since afterwards the top is the popup
    // beneath it or none. With no popup open, k is 0.
    const int k = top ? top->m_cPopupKind : 0;
    if (t < kTagYes || t > kTagLast) return;

    switch (t) {
        case kTagYes:
            playEffect(kClick);
            close_popup();
            if (k == kPopupExit) {
                doExit();
                doAllAdOff();
                releaseAllEffect();
                pre_replaceScene();
                // Must follow close_popup, because closing the last popup may have enabled the
                // controls again. They stay off for the 0.3 seconds until cb_ExitTimer ends the
                // director.
                set_controls_enabled(false);
                scheduleOnce([this](float dt) { cb_ExitTimer(dt); }, 0.3f, "cb_ExitTimer");
            } else if (k == kPopupInit) {
                const int i = m_cResultIndex;
                // The other two paths are derived from the progress path, so all three files of
                // the picture go together and no old painting order or replay image is left for a
                // new start.
                ex_file_remove(m_szProgressPath);
                ex_file_remove(board::paintOrderPathOf(m_szProgressPath).c_str());
                ex_file_remove(board::replayImagePathOf(m_szProgressPath).c_str());
                // An imported picture: the import popup under the result popup
                // refreshes its own slot; the screen's picture i is another picture.
                if (auto* import = static_cast<ImportPopup*>(PopupStack::find(kPopupImport))) {
                    import->setImage(i);
                    // The question is already closed, so this closes the result popup and leaves
                    // the import popup open.
                    close_popup();
                    break;
                }
                // Set before the default data is tried, because default_data_copy_proc raises the
                // state to 2 when a default exists. It writes to m_szProgressPath, which still
                // names the file just removed.
                m_cPicState[i] = 1;
                ui::Button* button = picture_button(i);
                if (button) ex_clearSlotButton(button);
                if (button) {
                    add_gray_thumbnail(button, ex_cGametypeInfo[0], i);
                    if (i <= 2) {
                        char baseName[64];
                        ex_getBaseName(ex_szCategoryInfo[ex_cGametypeInfo[0]][i][1], baseName,
                                       sizeof(baseName));
                        default_data_copy_proc(button, baseName, i);
                    }
                }
                // The result popup below the question would show a picture that has been reset, so
                // it is closed too.
                if (topPopup()) close_popup();
            } else if (k == kPopupEmpty) {
                // The question is gone by now, so the top is whatever it was opened over. Only a
                // shop is switched to its gold page.
                BasePopup* shop = topPopup();
                if (shop && shop->m_cPopupKind == kPopupShop) static_cast<ShopPopup*>(shop)->changeGoldShop();
            }
            break;
        case kTagClose:
            playEffect(kClick);
            close_popup();
            if (k == kPopupExit) {
                doAllAdOff();
            } else if (k == kPopupTut) {
                // The help popup lay over the open option panel. enable_after_last_popup leaves
                // the menus off while that panel is out, so the panel's menu and the option button
                // are enabled here.
                m_pOptSlideMenu->setEnabled(true);
                m_pOptBtnMenu->setEnabled(true);
            } else if (k == kPopupImport) {
                m_pScrollView->setVisible(true);
            }
            break;
        case kTagOk:
            playEffect(kClick);
            if (k == kPopupResult) {
                auto* result = static_cast<ResultPopup*>(top);
                // An unchanged pattern writes nothing and only closes the popup. Otherwise
                // m_progressBuf must hold the new pattern by now, as the file and the redrawn
                // button are both made from it.
                if (result->patternChanged()) {
                    ex_file_write(m_szProgressPath, m_progressBuf, m_nProgressLen);
                    // With an import popup open, m_cResultIndex is its slot, and the break keeps
                    // the list's button of the same number from being redrawn.
                    if (auto* import = static_cast<ImportPopup*>(PopupStack::find(kPopupImport))) {
                        import->changePattern(m_cResultIndex, m_progressBuf);
                        close_popup();
                        break;
                    }
                    if (ui::Button* button = picture_button(m_cResultIndex)) {
                        // Clearing first keeps a second image from piling up on the old one. It
                        // takes the clear mark off as well, so the mark is added again.
                        ex_clearSlotButton(button);
                        add_patterned_image(button, m_progressBuf, m_nProgressLen);
                        ex_addClearMark(button);
                    }
                }
                close_popup();
            } else if (k == kPopupReview) {
                ex_cInfo[2] = 2;
                // The answer is stored before doGameCall, so it does not depend on what follows
                // that call.
                ex_infowrite();
                doGameCall("com.vantrel.quillora");
                close_popup();
            } else if (k == kPopupReward) {
                m_pOptSlideMenu->setEnabled(true);
                m_pOptBtnMenu->setEnabled(true);
                close_popup();
            } else {
                close_popup();
            }
            break;
        case kTagMoreGames:
            playEffect(kClick);
            open_more_games();
            break;
        case kTagBuyGold:
        case kTagBuyGold + 1:
        case kTagBuyGold + 2:
        case kTagBuyGold + 3:
        case kTagBuyGold + 4:
        case kTagBuyGoldLast:
            playEffect(kClick);
            // Passes the offset from the first gold tag, 0 for the first offer. No gold is added
            // here.
            doCharge(t - kTagBuyGold);
            break;
        case kTagBuyItem:
        case kTagBuyItem + 1:
        case kTagBuyItem + 2:
        case kTagBuyItemLast: {
            // Column 0 of the row is the number of items and column 1 their price in gold.
            const int count = ex_nMagicBuyGold[t - kTagBuyItem][0];
            const int price = ex_nMagicBuyGold[t - kTagBuyItem][1];
            // A price equal to the gold at hand is allowed: 300 of 300 leaves 0. The test comes
            // before the subtraction, so the gold cannot fall below zero. If it is too little,
            // nothing is changed and the question opens over the shop.
            if (price > ex_nGold) {
                create_popup(kPopupEmpty);
                break;
            }
            playEffect(kClick);
            ex_nGold -= price;
            // The saturating sum stops at its limit, where a plain addition could overflow.
            ex_nMagicItem = ex_addSaturating(ex_nMagicItem, count);
            // Both amounts are updated before they are stored, reported and shown, so all three
            // see the same finished purchase.
            ex_itemgoldwrite();
            ex_reportGoldItems();
            BasePopup* shop = topPopup();
            if (shop && shop->m_cPopupKind == kPopupShop) static_cast<ShopPopup*>(shop)->refesh_gold();
            break;
        }
        case kTagShare:
            playEffect(kClick);
            doEtcLink();
            break;
        case kTagRemove:
            // Only asks. The files are removed when the question is answered with yes, while the
            // result popup still waits below it.
            create_popup(kPopupInit);
            break;
        default:
            break;  // the popups' own page tags, and the board's information button
    }
}

void TitleLayer::cb_ExitTimer(float) {
    Director::getInstance()->end();
}

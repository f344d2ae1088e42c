// GameLayer: the board's popups, the popup buttons, the back key and leaving
// for the title screen.
//
// The board opens its dialogs on the program-wide popup stack at z-order 20
// and up; while any is open the game menu, the board's touches and the
// palette are off (the key listener stays on so that the back key reaches
// the popups). Every popup button comes to cb_popupbtn_touched, which acts
// on the button's tag and the kind of the top popup. The host's
// advertisements follow these moments (banner, middle, full screen).
//
// Index
//   [SECTION] opening and closing popups
//   [SECTION] popup buttons
//   [SECTION] back key
//   [SECTION] per-frame purchase check
//   [SECTION] leaving the board
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/event/Event.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/BrushPopup.h"
#include "game/board/GameLayer.h"
#include "game/board/SprayPopup.h"
#include "game/board/TutPopup.h"
#include "game/import/ColorChgPopup.h"
#include "game/import/ResultPopup.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/GameExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/ShopPopup.h"
#include "game/title/TitleLayer.h"

using namespace eng;

namespace {

constexpr float kReplaceDelay = 0.3f;  // seconds between leaving and the title screen

void buttonSound() {
    playEffect("snd/button.mp3");
}

int topKind() {
    BasePopup* top = PopupStack::top();
    return top ? top->m_cPopupKind : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] opening and closing popups
// ---------------------------------------------------------------------------

void GameLayer::set_controls_enabled(bool enabled) {
    if (m_pGameMenu) m_pGameMenu->setEnabled(enabled);
    if (m_pTouchListener) m_pTouchListener->setEnabled(enabled);
    if (m_pPageView) m_pPageView->setEnabled(enabled);
}

// Creates a popup of `kind` and gives it its data; null for another kind or
// when the popup cannot be built.
BasePopup* GameLayer::make_popup(int kind) {
    switch (kind) {
        case kPopupShop:
            return ShopPopup::createPopup();
        case kPopupInit:
            return InitPopup::createPopup();
        case kPopupGameExit:
            return GameExitPopup::createPopup();
        case kPopupColorChg: {
            if (m_cColor < 0 || m_cColor >= paletteSize()) return nullptr;
            ColorChgPopup* popup = ColorChgPopup::createPopup();
            if (popup) popup->setCurrentColor(paletteColor(m_cColor), pictureColor(m_cColor));
            return popup;
        }
        case kPopupTut:
            return TutPopup::createPopup();
        case kPopupEmpty:
            return EmptyPopup::createPopup();
        case kPopupResult: {
            ResultPopup* popup = ResultPopup::createPopup();
            if (popup) {
                popup->setImageData(m_pProgress.data());
                popup->setReplayFile(progressFilePath());
            }
            return popup;
        }
        case kPopupBrush:
            return BrushPopup::createPopup();
        case kPopupSpray: {
            if (m_cColor < 0 || m_cColor >= paletteSize()) return nullptr;
            SprayPopup* popup = SprayPopup::createPopup();
            ui::Button* button = colorButton(m_cColor);
            const Color3B colour = button ? button->getColor() : paletteColor(m_cColor);
            if (popup && !popup->setSprayInfo(colour, m_cColor, m_nSprayCells)) return nullptr;
            return popup;
        }
        default:
            return nullptr;
    }
}

BasePopup* GameLayer::create_popup(char kind) {
    if (m_bLeaving || m_bPictureRefused) return nullptr;
    if (kind == kPopupShop) doAllAdOff();
    if (kind == kPopupGameExit) doMiddleAdOn();
    return m_pPopups->open([this, kind] { return make_popup(kind); });
}

void GameLayer::close_popup() {
    if (PopupStack::isEmpty()) return;
    if (topKind() == kPopupShop) doBannerAdOn();
    m_pPopups->close();
}

// ---------------------------------------------------------------------------
// [SECTION] popup buttons
// ---------------------------------------------------------------------------

void GameLayer::cb_popupbtn_touched(Ref* item) {
    if (m_bLeaving || !item) return;
    const int tag = static_cast<Node*>(item)->getTag();
    if (tag < kTagYes || tag > kTagLast) return;
    BasePopup* top = PopupStack::top();
    const int k = topKind();

    switch (tag) {
        case kTagYes:
            switch (k) {
                case kPopupInit:
                    buttonSound();
                    ex_file_remove(progressFilePath().c_str());
                    ex_file_remove(paintOrderFilePath().c_str());
                    ex_file_remove(board::replayImagePathOf(progressFilePath()).c_str());
                    close_popup();
                    pre_replaceScene();
                    break;
                case kPopupGameExit:
                    buttonSound();
                    quillora_file_write();
                    close_popup();
                    pre_replaceScene();
                    break;
                case kPopupColorChg: {
                    buttonSound();
                    const Color3B colour = static_cast<ColorChgPopup*>(top)->m_newColor;
                    colorBtnColorChange(colour);
                    close_popup();
                    break;
                }
                case kPopupEmpty:
                    close_popup();
                    if (topKind() == kPopupShop) {
                        static_cast<ShopPopup*>(PopupStack::top())->changeGoldShop();
                    } else {
                        create_popup(kPopupShop);
                    }
                    break;
                default:
                    break;
            }
            break;

        case kTagClose:
            buttonSound();
            close_popup();
            if (k == kPopupTut) {
                if (PopupStack::isEmpty()) {
                    doBannerAdOn();
                } else {
                    doMiddleAdOn();
                }
            }
            if (k == kPopupGameExit) doMiddleAdOff();
            break;

        case kTagOk:
            buttonSound();
            if (k == kPopupSpray) {
                spray_use();
            } else if (k == kPopupBrush) {
                brush_use();
            } else if (k == kPopupResult) {
                if (static_cast<ResultPopup*>(top)->patternChanged()) quillora_file_write();
                close_popup();
                pre_replaceScene();
            }
            break;

        case kTagBuyGold:
        case kTagBuyGold + 1:
        case kTagBuyGold + 2:
        case kTagBuyGold + 3:
        case kTagBuyGold + 4:
        case kTagBuyGoldLast:  // the host's store grants the gold later
            if (k != kPopupShop) break;
            buttonSound();
            doCharge(tag - kTagBuyGold);
            break;

        case kTagBuyItem:
        case kTagBuyItem + 1:
        case kTagBuyItem + 2:
        case kTagBuyItemLast:
            if (k == kPopupShop) shop_magic_purchase(tag - kTagBuyItem);
            break;

        case kTagInfo:
            doAllAdOff();
            create_popup(kPopupTut);
            break;

        case kTagShare:
            buttonSound();
            doEtcLink();
            break;

        case kTagRemove:
            create_popup(kPopupInit);
            break;

        default:  // more games: not on the board; the popups consume their own page tags
            break;
    }
}

// A magic-item package paid with gold; gold equal to the price is enough.
void GameLayer::shop_magic_purchase(int package) {
    const int32_t count = ex_nMagicBuyGold[package][0];
    const int32_t price = ex_nMagicBuyGold[package][1];
    if (ex_nGold < price) {
        create_popup(kPopupEmpty);
        return;
    }
    buttonSound();
    ex_nGold -= price;
    ex_nMagicItem = ex_addSaturating(ex_nMagicItem, count);
    ex_itemgoldwrite();
    ex_reportGoldItems();
    if (topKind() == kPopupShop) static_cast<ShopPopup*>(PopupStack::top())->refesh_gold();
    view_magicitem_num();
}

// ---------------------------------------------------------------------------
// [SECTION] back key
// ---------------------------------------------------------------------------

void GameLayer::back_key() {
    if (m_bLeaving || m_bPictureRefused) return;
    BasePopup* top = PopupStack::top();
    if (!top) {
        // Off while loading, while an item works or waits, and once finished.
        if (m_pGameMenu && m_pGameMenu->isEnabled()) create_popup(kPopupGameExit);
        return;
    }
    if (!top->isPopupBtnVisible()) return;
    const int k = top->m_cPopupKind;
    // Closing without acting: no reset, no colour change, no purchase.
    close_popup();
    if (k == kPopupResult) {
        pre_replaceScene();
    } else if (k == kPopupTut) {
        if (PopupStack::isEmpty()) {
            doBannerAdOn();
        } else {
            doMiddleAdOn();
        }
    } else if (k == kPopupGameExit) {
        doMiddleAdOff();
    }
}

// ---------------------------------------------------------------------------
// [SECTION] per-frame purchase check
// ---------------------------------------------------------------------------

// A purchase the host completed shows in the first open shop (from the bottom).
void GameLayer::popup_update() {
    if (ex_cCharge != 1) return;
    ex_cCharge = 0;
    if (BasePopup* shop = PopupStack::find(kPopupShop)) static_cast<ShopPopup*>(shop)->refesh_gold();
}

// ---------------------------------------------------------------------------
// [SECTION] leaving the board
// ---------------------------------------------------------------------------

void GameLayer::pre_replaceScene(bool fullAd) {
    if (m_bLeaving) return;
    m_bLeaving = true;
    ex_reportGoldItems();
    PopupStack::clearAll();

    // The board's buffers go now; the tile and preview sprites keep what they
    // show until the scene is replaced (a tile made again meanwhile shows gray).
    // Tiles off screen let their textures go at once, to make room for the
    // title's atlases, which decode from now on.
    const board::TileView view = tileView();
    for (int t = 0; t < int(m_pTileSprites.size()); ++t)
        if (!board::tileInView(view, t, 0)) tile_evict(t);
    m_pTileSprites.clear();
    m_pPicture.clear();
    m_pPicture.shrink_to_fit();
    for (auto& cache : m_pNumberPixels) std::vector<board::CellImage>().swap(cache);
    std::vector<board::CellImage>().swap(m_pMatchPixels);
    std::vector<board::CellImage>().swap(m_pMismatchPixels);
    m_pPreviewPixels.reset();
    m_pShapePixels.clear();
    m_pShapePixels.shrink_to_fit();
    m_pPainted.clear();
    m_pPainted.shrink_to_fit();
    m_pProgress.clear();
    m_pProgress.shrink_to_fit();

    doAllAdOff();
    if (fullAd) doFullAdOn();

    // No input and no pending timer of the board (a finish timer, say) may run
    // any more: only the replacement below.
    unscheduleAllCallbacks();
    getEventDispatcher()->removeAllEventListeners();
    m_pTouchListener = nullptr;
    m_pKeyListener = nullptr;
    if (m_pGameMenu) m_pGameMenu->setEnabled(false);
    if (m_pPageView) m_pPageView->setEnabled(false);

    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("gfx/ingame.plist");
    TitleLayer::prepareAhead();
    scheduleOnce([this](float dt) { cb_replaceTimer(dt); }, kReplaceDelay, "replace");
}

void GameLayer::cb_replaceTimer(float) {
    Director::getInstance()->replaceScene(TitleLayer::createScene());
}

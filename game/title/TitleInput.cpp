// TitleLayer: touches and swipes, the menu buttons, the sliding panels, the
// back key, the per-frame polling of host flags, and leaving the screen.
//
// Index
//   [SECTION] touches and swipes
//   [SECTION] menu and picture buttons
//   [SECTION] panels
//   [SECTION] back key and polling
//   [SECTION] leaving the screen
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/action/Action.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/GameLayer.h"
#include "game/import/ResultPopup.h"
#include "game/more/MoreLayer.h"
#include "game/more/MoreManager.h"
#include "game/popup/BasePopup.h"
#include "game/popup/PopupStack.h"
#include "game/popup/ShopPopup.h"
#include "game/title/CategoryInfo.h"
#include "game/title/TitleLayer.h"

using namespace eng;

namespace {

// A closed panel has its inner edge exactly on the screen edge, and a slide moves it by this
// distance. Fully open therefore means x = origin + 485 on the left and x = origin + width - 485
// on the right. The tests against + 480 and - 10 in the touch and key handlers rely on this value.
constexpr float kPanelTravel = 485;
constexpr float kPanelSlideSeconds = 0.4f;
constexpr const char* kClick = "snd/button.mp3";

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] touches and swipes
// ---------------------------------------------------------------------------

bool TitleLayer::onTouchBegan(Touch* touch, Event*) {
    // Each touch starts with no swipe recorded and swiping allowed, which also undoes the block
    // that a panel slide leaves behind. Returning true claims the touch, without which
    // onTouchMoved and onTouchEnded would not be called for it.
    m_cSwipe = 0;
    m_bSwipeAllowed = 1;
    m_ptTouchStart = touch->getLocation();
    return true;
}

void TitleLayer::onTouchMoved(Touch* touch, Event*) {
    const Vec2 p = touch->getLocation();
    const Vec2 p0 = m_ptTouchStart;
    // An enabled list means that neither loading nor an open panel holds the screen, so the drag
    // can only be a category swipe. It is merely recorded here; onTouchEnded acts on it.
    if (m_pScrollView->isEnabled()) {
        // The order matters: vertical drift over 100 marks a scroll and cancels the swipe before
        // the horizontal distance is looked at. Horizontal distances from 50 to 200 change
        // nothing, so a drag of 220 to the left that comes back to 120 still counts as 1, while
        // coming back to 30 clears it.
        if (std::fabs(p.y - p0.y) > 100) {
            m_cSwipe = 0;
        } else if (p0.x - p.x > 200) {
            m_cSwipe = 1;
        } else if (p.x - p0.x > 200) {
            m_cSwipe = 2;
        } else if (std::fabs(p.x - p0.x) < 50) {
            m_cSwipe = 0;
        }
        return;
    }
    const float ox = m_visibleOrigin.x, w = m_visibleSize.width;
    // With the list disabled, only a fully open panel reacts, and only to a swipe towards its own
    // edge. The slide starts during the drag, and the slide methods turn this listener off, so
    // further moves of the finger cannot start a second one.
    if (m_pGooSlide->getPositionX() > ox + 480 && p0.x - p.x > 200) {
        goo_slide_move();
    } else if (m_pOptSlide->getPositionX() < ox + w - 10 && p.x - p0.x > 200) {
        opt_slide_move();
    }
}

void TitleLayer::onTouchEnded(Touch*, Event*) {
    if (m_bSwipeAllowed == 1) {
        // Swipe 2 goes to the previous category and 1 to the next, without wrapping round. On
        // category 0 a swipe to the right gives -1 and is dropped, as is 6 on category 5.
        const int category = ex_cGametypeInfo[0];
        if (m_cSwipe == 2 && category - 1 >= 0) {
            type_button_proc(category - 1);
        } else if (m_cSwipe == 1 && category + 1 <= 5) {
            type_button_proc(category + 1);
        }
    }
    m_cSwipe = 0;
    m_bSwipeAllowed = 1;
}

// ---------------------------------------------------------------------------
// [SECTION] menu and picture buttons
// ---------------------------------------------------------------------------

void TitleLayer::cb_mainbtn_touched(Ref* item) {
    // Tags are given in buildMenus, buildCategoryTabs and the two panel builders. Where two tags
    // share a case, one belongs to a header button and the other to its counterpart inside a
    // panel.
    const int tag = static_cast<Node*>(item)->getTag();
    switch (tag) {
        case 1:
            create_popup(kPopupExit);
            break;
        case 2:
            playEffect(kClick);
            goo_slide_move();
            break;
        case 4:
        case 17:
            playEffect(kClick);
            doAchievement();
            break;
        case 5:
        case 18:
            playEffect(kClick);
            doLeaderboards();
            break;
        case 6:
        case 28:
            playEffect(kClick);
            doEtcLink();
            break;
        case 7:
            playEffect(kClick);
            open_more_games();
            break;
        case 8:
            playEffect(kClick);
            opt_slide_move();
            break;
        case 9:
            create_popup(kPopupShop);
            break;
        case 10:
            create_popup(kPopupImport);
            break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            playEffect(kClick);
            // Tabs carry the tags 11 to 16 for categories 0 to 5, so tag 13 shows category 2.
            type_button_proc(tag - 11);
            break;
        case 19:
            playEffect(kClick);
            doLogin();
            break;
        case 20:
            playEffect(kClick);
            doLogout();
            break;
        case 21:
            // The two sound items lie on the same spot and exactly one is visible, so together
            // they act as one toggle. Tag 21 is the item shown while sound is on, and pressing it
            // stores 0.
            ex_cInfo[1] = 0;
            m_pSoundOnItem->setVisible(false);
            m_pSoundOffItem->setVisible(true);
            ex_infowrite();
            break;
        case 22:
            // The flag is set back to 1 before the click is requested; the branch that turns sound
            // off requests none.
            ex_cInfo[1] = 1;
            m_pSoundOnItem->setVisible(true);
            m_pSoundOffItem->setVisible(false);
            ex_infowrite();
            playEffect(kClick);
            break;
        case 23:
            playEffect(kClick);
            doReward();
            break;
        case 24:
            playEffect(kClick);
            doYoutubeVantrel();
            break;
        case 25:
            playEffect(kClick);
            doFacebookVantrel();
            break;
        case 26:
            playEffect(kClick);
            // The mark is written out before the call, so it is already stored whatever that call
            // does to the app.
            ex_cInfo[2] = 2;
            ex_infowrite();
            doGameCall("com.vantrel.quillora");
            break;
        case 27:
            playEffect(kClick);
            doHelp();
            break;
        case 29:
            create_popup(kPopupTut);
            break;
        case 30:
            ump_showPrivacyOptions();
            break;
        default:
            break;
    }
}

// Acts only when the finger lifts, and not if the drag was recorded as a swipe, since the same
// touch may have begun on a picture button.
void TitleLayer::cb_imgbutton_event(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED || m_cSwipe != 0) return;
    const int k = static_cast<Node*>(sender)->getTag();
    const int c = ex_cGametypeInfo[0];
    // State 3 is a finished picture: it opens the result popup instead of the board. The path and
    // the buffer are filled again because loading leaves them holding the last picture read, not
    // the one pressed. If nothing can be read, the press has no effect.
    if (m_cPicState[k] == 3) {
        char baseName[64];
        ex_getBaseName(ex_szCategoryInfo[c][k][1], baseName, sizeof(baseName));
        std::snprintf(m_szProgressPath, sizeof(m_szProgressPath), "%s%s_1.tmp",
                      FileUtils::getInstance()->getWritablePath().c_str(), baseName);
        m_nProgressLen = ex_file_read(m_szProgressPath, m_progressBuf, sizeof(m_progressBuf));
        if (m_nProgressLen > 0) {
            m_cResultIndex = static_cast<signed char>(k);
            open_result_popup();
        }
        return;
    }
    // Element 0 holds the shown category and element 1 + c the last picture opened in category c.
    // update reads it back to scroll the list to that picture, so it is saved before the scene is
    // left.
    ex_cGametypeInfo[1 + c] = static_cast<signed char>(k);
    ex_typeinfowrite();
    replaceGameScene(c, 0, ex_szCategoryInfo[c][k][1]);
}

// Also runs for the category already shown, which then simply reloads. The category must be stored
// before view_imgbutton_proc, as the loading that follows reads it from ex_cGametypeInfo[0].
void TitleLayer::type_button_proc(int category) {
    if (category != ex_cGametypeInfo[0]) {
        ex_cGametypeInfo[0] = static_cast<signed char>(category);
        for (int j = 0; j < 6; ++j) m_pCategoryItem[j]->setEnabled(j != category);
    }
    m_pTouchListener->setEnabled(false);
    // Ends any leftover scrolling motion, so that it does not carry over into the new list, whose
    // position update sets when loading ends.
    m_pScrollView->stopAutoScroll();
    view_imgbutton_proc();
}

// ---------------------------------------------------------------------------
// [SECTION] panels
// ---------------------------------------------------------------------------

bool TitleLayer::goo_panel_open() const {
    // One point of tolerance keeps a rounding error after a slide from making a closed panel at
    // the origin look open.
    return m_pGooSlide->getPositionX() >= m_visibleOrigin.x + 1;
}

bool TitleLayer::opt_panel_open() const {
    return m_pOptSlide->getPositionX() <= m_visibleOrigin.x + m_visibleSize.width - 1;
}

// Toggles the left panel. The direction comes from the current position, and the move is relative,
// so a second slide started halfway would leave the panel off its end positions. Keys, touches and
// the menus that could start one therefore stay off until cb_goo_slide_move_done.
void TitleLayer::goo_slide_move() {
    m_bSwipeAllowed = 0;
    m_pKeyListener->setEnabled(false);
    m_pTouchListener->setEnabled(false);
    m_pGooSlideMenu->setEnabled(false);
    float dx;
    if (goo_panel_open()) {
        // Puts the header button back among the other menus, below the dim, before the panel
        // leaves.
        reorderChild(m_pGooBtnMenu, 1);
        m_pGooBtnMenu->setEnabled(false);
        dx = -kPanelTravel;
    } else {
        set_controls_enabled(false);
        m_pDim->setVisible(true);
        dx = kPanelTravel;
    }
    m_pGooSlide->runAction(Sequence::create({MoveBy::create(kPanelSlideSeconds, Vec2(dx, 0)),
                                             CallFunc::create([this] { cb_goo_slide_move_done(); })}));
}

void TitleLayer::cb_goo_slide_move_done() {
    m_pKeyListener->setEnabled(true);
    m_pTouchListener->setEnabled(true);
    // The final position tells which way the slide went. Closed at the origin, the screen gets its
    // controls back and the dim goes.
    if (m_pGooSlide->getPositionX() < m_visibleOrigin.x + 1) {
        set_controls_enabled(true);
        m_pDim->setVisible(false);
    } else {
        m_pGooSlideMenu->setEnabled(true);
        m_pGooBtnMenu->setEnabled(true);
        // Order 22 lies above the dim at 20 and the panels at 21, so the button that opened the
        // panel stays visible and can close it again. The main menu and the list remain disabled.
        reorderChild(m_pGooBtnMenu, 22);
    }
}

// Mirror image of goo_slide_move: this panel opens by moving left, so the signs and the position
// test are reversed. Both panels share the dim and the controls.
void TitleLayer::opt_slide_move() {
    m_bSwipeAllowed = 0;
    m_pKeyListener->setEnabled(false);
    m_pTouchListener->setEnabled(false);
    m_pOptSlideMenu->setEnabled(false);
    float dx;
    if (opt_panel_open()) {
        reorderChild(m_pOptBtnMenu, 1);
        m_pOptBtnMenu->setEnabled(false);
        dx = kPanelTravel;
    } else {
        set_controls_enabled(false);
        m_pDim->setVisible(true);
        dx = -kPanelTravel;
    }
    m_pOptSlide->runAction(Sequence::create({MoveBy::create(kPanelSlideSeconds, Vec2(dx, 0)),
                                             CallFunc::create([this] { cb_opt_slide_move_done(); })}));
}

void TitleLayer::cb_opt_slide_move_done() {
    m_pKeyListener->setEnabled(true);
    m_pTouchListener->setEnabled(true);
    if (m_pOptSlide->getPositionX() > m_visibleOrigin.x + m_visibleSize.width - 1) {
        set_controls_enabled(true);
        m_pDim->setVisible(false);
    } else {
        m_pOptSlideMenu->setEnabled(true);
        m_pOptBtnMenu->setEnabled(true);
        reorderChild(m_pOptBtnMenu, 22);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] back key and polling
// ---------------------------------------------------------------------------

void TitleLayer::onKeyReleased(KeyCode code, Event*) {
    if (code != KeyCode::Back) return;
    // Back goes to the topmost popup first, then to an open panel, and only then offers to exit. A
    // popup whose buttons are disabled uses up the key without closing.
    if (BasePopup* top = PopupStack::top()) {
        // The kind is copied before close_popup, so the popup is not touched after it has been
        // closed.
        const int kind = top->m_cPopupKind;
        if (!top->isPopupBtnEnabled()) return;
        close_popup();
        if (kind == kPopupReward || kind == kPopupTut) {
            // These popups return to the option panel, whose menus must work again for it to be
            // used or closed.
            m_pOptSlideMenu->setEnabled(true);
            m_pOptBtnMenu->setEnabled(true);
        } else if (kind == kPopupExit) {
            doAllAdOff();
        } else if (kind == kPopupImport) {
            m_pScrollView->setVisible(true);
        }
        return;
    }
    if (!m_pScrollView->isEnabled()) {
        if (m_pGooSlide->getPositionX() > m_visibleOrigin.x + 480) {
            goo_slide_move();
        } else if (m_pOptSlide->getPositionX() < m_visibleOrigin.x + m_visibleSize.width - 10) {
            opt_slide_move();
        }
        return;
    }
    if (m_pMainMenu->isEnabled()) create_popup(kPopupExit);
}

void TitleLayer::poll_host_state() {
    // The flag is used up even when the shop is not the top popup; in that case nothing is
    // refreshed.
    if (ex_cCharge == 1) {
        ex_cCharge = 0;
        BasePopup* top = PopupStack::top();
        if (top && top->m_cPopupKind == kPopupShop) static_cast<ShopPopup*>(top)->refesh_gold();
    }
    if (ex_nRewardGold > 0) {
        // The amount is cleared only after the popup is created, so it is still there during
        // creation. Clearing it keeps the next frame from opening another popup.
        create_popup(kPopupReward);
        ex_nRewardGold = 0;
    }
    // Takes at most one message a frame; others wait for the next. Message 103 carries the sign-in
    // state in its second element, where 1 means signed in, and swaps the two items that share one
    // place in the panel.
    if (getMessageCount() > 0) {
        getMessage();
        if (ex_cServiceMsg[0] == 103) {
            ex_cLogin = static_cast<signed char>(ex_cServiceMsg[1]);
            m_pSignInItem->setVisible(ex_cServiceMsg[1] != 1);
            m_pSignOutItem->setVisible(ex_cServiceMsg[1] == 1);
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] leaving the screen
// ---------------------------------------------------------------------------

void TitleLayer::replaceGameScene(int type, int /*spare*/, const char* path) {
    ex_cGameType = static_cast<signed char>(type);
    std::strncpy(ex_szGamefile, path, sizeof(ex_szGamefile) - 1);
    // strncpy writes no terminator when the path fills the space it is given, so the last byte is
    // set by hand.
    ex_szGamefile[sizeof(ex_szGamefile) - 1] = 0;
    pre_replaceScene();
    set_controls_enabled(false);
    // Below 3 the board opens at once. From 3 on, the full ad is requested first and the scene
    // changes half a second later; the controls are already off, so nothing can be pressed in
    // between.
    if (ex_cInfo[3] < 3) {
        Director::getInstance()->replaceScene(GameLayer::createScene());
    } else {
        doFullAdOn();
        scheduleOnce([this](float dt) { cb_replaceTimer(dt); }, 0.5f, "cb_replaceTimer");
    }
}

void TitleLayer::galleryReplaceScene(int /*slot*/, const char* path) {
    // Type 6 lies outside the tabs' 0 to 5. ex_cGametypeInfo is left alone, so the title screen
    // comes back to the category shown before.
    close_popup();
    replaceGameScene(6, 0, path);
}

void TitleLayer::open_more_games() {
    // The clean-up runs only when the scene is really replaced; with the home page the title
    // screen stays in use.
    if (MoreManager::getInstance()->isMoreViewOk()) {
        pre_replaceScene();
        Director::getInstance()->replaceScene(MoreLayer::scene());
    } else {
        doHomepageCall();
    }
}

void TitleLayer::cb_replaceTimer(float) {
    Director::getInstance()->replaceScene(GameLayer::createScene());
}

// Leaves the layer without popups, polling, listeners or cached frames, so a caller has to replace
// the scene afterwards. Stopping update also keeps poll_host_state from opening a popup during the
// wait for the ad.
void TitleLayer::pre_replaceScene() {
    PopupStack::clearAll();
    unscheduleUpdate();
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("gfx/mainmenu.plist");
    // This finds the frames that init added only if ex_cLanguage has not changed since.
    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(language_atlas());
}

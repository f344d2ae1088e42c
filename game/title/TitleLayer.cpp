// TitleLayer: construction and the one-picture-per-frame loading.
//
// Index
//   [SECTION] creation
//   [SECTION] set-up: background, list, buttons, tabs, panels
//   [SECTION] loading a category
//   [SECTION] picture status and thumbnails
#include "game/title/TitleLayer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/GameLayer.h"
#include "game/board/PictureFile.h"
#include "game/import/PatternedImage.h"
#include "game/popup/PopupStack.h"
#include "game/title/CategoryInfo.h"
#include "game/title/PictureSlot.h"

using namespace eng;

namespace {

// Builds the home screen and then fills its 50 slot buttons with what the progress files say about
// each picture. init creates the children and ends in view_imgbutton_proc, which locks the
// controls and resets the load state. From there update calls view_picture once a frame, and after
// index 49 it scrolls to the category's remembered picture and unlocks the screen. The category
// shown comes from ex_cGametypeInfo[0]. m_szProgressPath and m_progressBuf are single buffers
// reused by each picture, so after a load they describe the last one read, not the one a player
// may pick.
constexpr int kProgressBufSize = 10112;

// Z-orders of the layer's children.
constexpr int kZBackground = 0;
constexpr int kZMenus = 1;
// The dim at 20 covers the background, the list and the menus at 0 and 1, while the panels at 21
// and the loading image at 23 stay bright above it.
constexpr int kZDim = 20;
constexpr int kZPanels = 21;
constexpr int kZLoading = 23;

// The order is the category number: entry j becomes the tab with tag 11 + j. Each name is a stem
// that gets "_1.webp" for the normal image and "_0.webp" for the disabled one.
const char* const kCategoryTabNames[6] = {
    "category_text_one",  "category_text_two",  "category_text_three",
    "category_text_four", "category_text_five", "category_text_six",
};

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] creation
// ---------------------------------------------------------------------------

Scene* TitleLayer::createScene() {
    Scene* scene = Scene::create();
    // Without a layer the scene is still returned, only empty, so the caller gets a scene in both
    // cases.
    if (TitleLayer* layer = TitleLayer::create()) scene->addChild(layer);
    return scene;
}

TitleLayer* TitleLayer::create() {
    return createRef<TitleLayer>();
}

// Both are defaulted here and not in the header, because m_popups is a unique_ptr to PopupStack,
// which the header only declares. Destroying it needs the full type, and this file includes
// PopupStack.h.
TitleLayer::TitleLayer() = default;
TitleLayer::~TitleLayer() = default;

// ---------------------------------------------------------------------------
// [SECTION] set-up: background, list, buttons, tabs, panels
// ---------------------------------------------------------------------------

MenuItemSprite* TitleLayer::make_item(const char* frame, int tag) {
    // Normal and pressed use the same frame, and the gray tint alone shows the press. These items
    // all report to cb_mainbtn_touched, so the tag is what tells them apart and must be unique
    // across the menus, the tabs and both panels (1 to 30 are in use here, without 3).
    Sprite* normal = ex_frameSprite(frame);
    Sprite* pressed = ex_frameSprite(frame);
    pressed->setColor(kGray3B);
    MenuItemSprite* item =
        MenuItemSprite::create(normal, pressed, [this](Ref* sender) { cb_mainbtn_touched(sender); });
    item->setTag(tag);
    return item;
}

// Language 0 takes the Korean sheet and 2 the Japanese one; any other value falls back to English.
// prepareAhead and init both ask here, so the sheet decoded ahead is the one loaded later as long
// as ex_cLanguage does not change in between.
const char* TitleLayer::language_atlas() {
    if (ex_cLanguage == 0) return "gfx/mainmenu_ko.plist";
    if (ex_cLanguage == 2) return "gfx/mainmenu_jp.plist";
    return "gfx/mainmenu_en.plist";
}

// Only a head start: init adds both sheets itself, so a caller that leaves this out loses time but
// no images.
void TitleLayer::prepareAhead() {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->decodeSheetAhead(kAtlas);
    frames->decodeSheetAhead(language_atlas());
}

bool TitleLayer::init() {
    if (!initWithColor(Color4B(235, 235, 235, 255))) return false;

    doAllAdOff();

    // Both sheets must be in the cache before the build steps below, which look their frames up by
    // name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kAtlas);
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(language_atlas());
    // Held for the screen's lifetime, so its thumbnails share the program compiled while the logo showed.
    m_pGrayProgram = ex_getGLProgram();
    m_pFadeProgram = ex_getCrossFadeProgram();  // for the boards it opens

    // The order matters from here on. The build steps read m_visibleSize and m_visibleOrigin, the
    // option panel copies its art from the game-service panel, and view_imgbutton_proc at the end
    // uses the listeners, the list, the menus, the dim and the loading image, so all of them must
    // exist by then.
    buildListeners();
    m_visibleSize = Director::getInstance()->getVisibleSize();
    m_visibleOrigin = Director::getInstance()->getVisibleOrigin();
    buildBackground();
    buildPictureList();
    buildMenus();
    buildDim();
    buildGameServicePanel();
    buildOptionPanel();

    m_pLoading = ex_frameSprite("img_loading.webp");
    m_pLoading->setPosition(m_visibleOrigin.x + m_visibleSize.width / 2,
                            m_visibleOrigin.y + m_visibleSize.height / 2);
    addChild(m_pLoading, kZLoading);

    // Starts the first load; its 50 steps run in update, which scheduleUpdate turns on.
    view_imgbutton_proc();
    scheduleUpdate();
    return true;
}

// The touch and key listeners, both off until the first category has loaded.
void TitleLayer::buildListeners() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    m_pTouchListener = EventListenerTouchOneByOne::create();
    m_pTouchListener->setSwallowTouches(true);
    m_pTouchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    m_pTouchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    m_pTouchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(m_pTouchListener, this);
    // Stays off until update has shown the last picture, so no swipe can start on a half-filled
    // list. The key listener below follows the same rule.
    m_pTouchListener->setEnabled(false);
    m_pKeyListener = EventListenerKeyboard::create();
    m_pKeyListener->onKeyReleased = [this](KeyCode code, Event* e) { onKeyReleased(code, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(m_pKeyListener, this);
    m_pKeyListener->setEnabled(false);
}

// The background art, z-order 0.
void TitleLayer::buildBackground() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float w = m_visibleSize.width, h = m_visibleSize.height;
    const float cx = ox + w / 2;

    // Positions are measured from the visible area's edges: the title hangs from the top, the two
    // bars keep fixed distances below it, and the mode bar stands on the bottom edge.
    const struct {
        const char* frame;
        Vec2 anchor;
        Vec2 position;
    } backgrounds[] = {
        {"title.webp", Vec2(0.5f, 1), Vec2(cx, oy + h)},
        {"menu_common.webp", Vec2(0.5f, 0.5f), Vec2(cx, oy + h - 189)},
        {"category_bar.webp", Vec2(0.5f, 0.5f), Vec2(cx, oy + h - 263.5f)},
        {"menu_mode.webp", Vec2(0.5f, 0), Vec2(cx, oy)},
    };
    for (const auto& b : backgrounds) {
        Sprite* s = ex_frameSprite(b.frame);
        s->setAnchorPoint(b.anchor);
        s->setPosition(b.position);
        addChild(s, kZBackground);
    }
}

// The picture list: 25 rows of 362 points in a 9062-point container.
void TitleLayer::buildPictureList() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float w = m_visibleSize.width;

    m_pScrollView = ui::ScrollView::create();
    m_pScrollView->setDirection(ui::ScrollView::Direction::VERTICAL);
    m_pScrollView->setAnchorPoint(Vec2(0, 0));
    m_pScrollView->setContentSize(Size(720, 869));
    m_pScrollView->setPosition(ox, oy + 108);
    m_pScrollView->setInnerContainerSize(Size(720, 9062));
    // The list passes its touches on, so the layer's own touch listener can also follow a drag
    // that begins over a picture.
    m_pScrollView->setSwallowTouches(false);
    // Hidden until all 50 buttons have been filled.
    m_pScrollView->setVisible(false);
    addChild(m_pScrollView, kZBackground);

    // The tag k is the picture's index in the category, and picture_button relies on it. Even
    // indices go left and odd ones right. Since y grows upwards, row 0 gets the highest place: k =
    // 0 gives y = 24 * 362 + 12 = 8700, and its 350 points end at 9050, 12 below the container's
    // top. k = 49 is row 24, at y = 12.
    for (int k = 49; k >= 0; --k) {
        const int row = k / 2, column = k % 2;
        const float x = ox + w / 4 + (column == 0 ? 0 : 360);
        const float y = float((24 - row) * 362 + 12);
        ui::Button* button = ex_createSlotButton(
            "paper.webp", k, Vec2(x, y),
            [this](Ref* sender, ui::TouchEventType type) { cb_imgbutton_event(sender, type); });
        // A missing frame gives no button. The slot then stays empty, and the code that looks it
        // up later has to accept null.
        if (button) m_pScrollView->addChild(button);
    }
}

// The header and bottom buttons, and the three menus that hold them.
void TitleLayer::buildMenus() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float w = m_visibleSize.width, h = m_visibleSize.height;
    const float cx = ox + w / 2;

    std::vector<MenuItem*> mainItems;
    MenuItemSprite* exitItem = make_item("btn_exit.webp", 1);
    exitItem->setPosition(ox + w - 40, oy + h - 80);
    mainItems.push_back(exitItem);

    MenuItemSprite* gooItem = make_item("menu_google.webp", 2);
    gooItem->setAnchorPoint(Vec2(0, 0.5f));
    gooItem->setPosition(ox + 15, oy + h - 189);
    // This button and the option button have menus of their own, so they can be enabled while the
    // main menu stays off. The popup code does that for the option button when it returns to the
    // open option panel.
    m_pGooBtnMenu = Menu::create({gooItem});
    m_pGooBtnMenu->setPosition(0, 0);
    addChild(m_pGooBtnMenu, kZMenus);

    MenuItemSprite* optItem = make_item("menu_option.webp", 8);
    optItem->setAnchorPoint(Vec2(1, 0.5f));
    optItem->setPosition(ox + w - 15, oy + h - 189);
    m_pOptBtnMenu = Menu::create({optItem});
    m_pOptBtnMenu->setPosition(0, 0);
    addChild(m_pOptBtnMenu, kZMenus);

    const char* headerFrames[4] = {"menu_achieve.webp", "menu_leader.webp", "menu_share.webp",
                                   "menu_more.webp"};
    for (int j = 0; j < 4; ++j) {
        MenuItemSprite* item = make_item(headerFrames[j], 4 + j);
        item->setAnchorPoint(Vec2(1, 0.5f));
        // Right edges stand 70 points apart, from w - 295 to w - 85. The option button at w - 15
        // continues the same row.
        item->setPosition(ox + w - 295 + 70 * j, oy + h - 189);
        mainItems.push_back(item);
    }

    // Category tabs: the shown category is disabled and so drawn with its "_0" image.
    buildCategoryTabs(mainItems);

    MenuItemSprite* shopItem = make_item("btn_shop.webp", 9);
    shopItem->setPosition(cx - 180, oy + 54);
    mainItems.push_back(shopItem);
    MenuItemSprite* importItem = make_item("btn_import.webp", 10);
    importItem->setPosition(cx + 180, oy + 54);
    mainItems.push_back(importItem);

    m_pMainMenu = Menu::createWithArray(mainItems);
    m_pMainMenu->setPosition(0, 0);
    addChild(m_pMainMenu, kZMenus);
}

// The six category tabs, added to the main menu's items.
void TitleLayer::buildCategoryTabs(std::vector<MenuItem*>& items) {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float h = m_visibleSize.height;

    for (int j = 0; j < 6; ++j) {
        // The longest name, "category_text_three_1.webp", has 26 characters and fits with its
        // terminator.
        char name[32];
        std::snprintf(name, sizeof(name), "%s_1.webp", kCategoryTabNames[j]);
        Sprite* normal = ex_frameSprite(name);
        std::snprintf(name, sizeof(name), "%s_0.webp", kCategoryTabNames[j]);
        Sprite* disabled = ex_frameSprite(name);
        MenuItemSprite* tab = MenuItemSprite::create(normal, nullptr, disabled,
                                                     [this](Ref* sender) { cb_mainbtn_touched(sender); });
        tab->setTag(11 + j);
        tab->setPosition(ox + 60 + 120 * j, oy + h - 263.5f);
        // Disabling the shown category's tab also keeps a touch on it from loading the same
        // category again.
        tab->setEnabled(j != ex_cGametypeInfo[0]);
        m_pCategoryItem[j] = tab;
        items.push_back(tab);
    }
}

// Dim over the screen while loading or while a panel is open.
void TitleLayer::buildDim() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float w = m_visibleSize.width, h = m_visibleSize.height;
    const float cx = ox + w / 2;

    m_pDim = ex_frameSprite("pop_back.webp");
    m_pDim->setScale(22.5f, 40);
    m_pDim->setOpacity(150);
    m_pDim->setPosition(cx, oy + h / 2);
    // Visible from the start, because the first load begins as soon as the screen is built.
    m_pDim->setVisible(true);
    addChild(m_pDim, kZDim);
}

// Game-service panel, left of the screen.
void TitleLayer::buildGameServicePanel() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;

    m_pGooSlide = ex_frameSprite("slide.webp");
    // Anchored by its right edge on the screen's left edge, the panel lies just outside the view.
    // This resting place is what enable_after_last_popup reads as closed, so the two must change
    // together.
    m_pGooSlide->setAnchorPoint(Vec2(1, 0));
    m_pGooSlide->setPosition(ox, oy);
    addChild(m_pGooSlide, kZPanels);

    MenuItemSprite* achieve = make_item("slide_achieve.webp", 17);
    achieve->setPosition(242.5f, 900);
    MenuItemSprite* leader = make_item("slide_leader.webp", 18);
    leader->setPosition(242.5f, 770);
    m_pSignInItem = make_item("slide_signin.webp", 19);
    m_pSignInItem->setPosition(242.5f, 120);
    m_pSignOutItem = make_item("slide_signout.webp", 20);
    m_pSignOutItem->setPosition(242.5f, 120);
    // Sign-in and sign-out share one place in the panel, and exactly one of them is visible. Only
    // ex_cLogin == 1 counts as signed in.
    m_pSignInItem->setVisible(ex_cLogin != 1);
    m_pSignOutItem->setVisible(ex_cLogin == 1);
    m_pGooSlideMenu = Menu::create({achieve, leader, m_pSignInItem, m_pSignOutItem});
    m_pGooSlideMenu->setPosition(0, 0);
    m_pGooSlide->addChild(m_pGooSlideMenu);
}

// Option panel, right of the screen: the same panel art.
void TitleLayer::buildOptionPanel() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float w = m_visibleSize.width;

    // Needs buildGameServicePanel to have run. If that sprite has no frame, a plain sprite takes
    // its place, so the menu and labels below still have a parent.
    SpriteFrame* slideFrame = m_pGooSlide->getSpriteFrame();
    m_pOptSlide = slideFrame ? Sprite::createWithSpriteFrame(slideFrame) : Sprite::create();
    m_pOptSlide->setAnchorPoint(Vec2(0, 0));
    // The left edge lies on the screen's right edge, the mirror image of the game-service panel's
    // closed place.
    m_pOptSlide->setPosition(ox + w, oy);
    addChild(m_pOptSlide, kZPanels);

    std::vector<MenuItem*> items;
    m_pSoundOnItem = make_item("pause_btn_sound_on.webp", 21);
    m_pSoundOnItem->setPosition(242.5f, 1000);
    m_pSoundOffItem = make_item("pause_btn_sound_off.webp", 22);
    m_pSoundOffItem->setPosition(242.5f, 1000);
    m_pSoundOnItem->setVisible(ex_cInfo[1] == 1);
    m_pSoundOffItem->setVisible(ex_cInfo[1] != 1);
    items.push_back(m_pSoundOnItem);
    items.push_back(m_pSoundOffItem);

    MenuItemSprite* reward = make_item("slide_reward.webp", 23);
    reward->setPosition(242.5f, 870);
    // An empty id shows no code. Otherwise the id must have its full 36 characters, since the copy
    // reads characters 24 to 35, the group after the last hyphen.
    if (ex_szUuid[0] != 0) {
        char code[13] = {};
        std::memcpy(code, ex_szUuid + 24, 12);  // the last 12 characters; code[12] stays 0
        Label* label = Label::createWithSystemFont(code, "", 24);
        label->setColor(Color3B(90, 90, 90));  // legible on the button's light code field
        label->setPosition(161, 19);
        reward->addChild(label);
    }
    items.push_back(reward);

    // The first title screen of a run shows the video button, later ones alternate.
    ex_cYoutube = ex_cYoutube + 1 < 121 ? ex_cYoutube + 1 : 0;
    // The counter was advanced just above and stays within 0 to 120. An odd value picks the video
    // button and an even one the other, so going from 0 to 1 shows the video button first.
    MenuItemSprite* social = (ex_cYoutube % 2 == 1) ? make_item("slide_connect_youtube.webp", 24)
                                                    : make_item("slide_connect_facebook.webp", 25);
    social->setPosition(242.5f, 740);
    items.push_back(social);

    const struct {
        const char* frame;
        int tag;
        float y;
    } rows[] = {
        {"slide_review.webp", 26, 610},
        {"slide_help.webp", 27, 480},
        {"slide_share.webp", 28, 350},
        {"slide_info.webp", 29, 220},
    };
    for (const auto& row : rows) {
        MenuItemSprite* item = make_item(row.frame, row.tag);
        item->setPosition(242.5f, row.y);
        items.push_back(item);
    }
    // The privacy button exists only when consent handling is on as the panel is built; a later
    // change does not add it to this panel.
    if (ump_getConsentOn()) {
        MenuItemSprite* privacy = make_item("slide_gdpr.webp", 30);
        privacy->setPosition(242.5f, 90);
        items.push_back(privacy);
    }
    m_pOptSlideMenu = Menu::createWithArray(items);
    m_pOptSlideMenu->setPosition(0, 0);
    m_pOptSlide->addChild(m_pOptSlideMenu);

    if (ex_szVername[0] != 0) {
        // Holds "Ver " and 15 characters of version; snprintf cuts a longer one.
        char text[20];
        std::snprintf(text, sizeof(text), "Ver %s", ex_szVername);
        Label* version = Label::createWithSystemFont(text, "", 24);
        version->setColor(kBlack3B);
        version->setPosition(233, 26);
        m_pOptSlide->addChild(version);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] loading a category
// ---------------------------------------------------------------------------

ui::Button* TitleLayer::picture_button(int index) const {
    // The cast is valid because the list's children are all made by buildPictureList as slot
    // buttons. Null means that the slot was never created.
    return static_cast<ui::Button*>(m_pScrollView->getInnerContainer()->getChildByTag(index));
}

// Leaves out the menus inside the two panels and both listeners. Callers that need those switch
// them on their own.
void TitleLayer::set_controls_enabled(bool enabled) {
    m_pMainMenu->setEnabled(enabled);
    m_pGooBtnMenu->setEnabled(enabled);
    m_pOptBtnMenu->setEnabled(enabled);
    m_pScrollView->setEnabled(enabled);
}

// Starts loading the category in ex_cGametypeInfo[0], which must be set before the call. Nothing
// is read here: the old pictures are taken off, the screen is locked, and update does the rest.
void TitleLayer::view_imgbutton_proc() {
    // 1 means not started, and view_picture raises it to 2 for a picture in progress or 3 for a
    // finished one. Resetting all 50 keeps the previous category's states from showing through.
    for (signed char& state : m_cPicState) state = 1;
    m_pKeyListener->setEnabled(false);
    m_pTouchListener->setEnabled(false);
    set_controls_enabled(false);
    for (int k = 0; k < 50; ++k) {
        if (ui::Button* button = picture_button(k)) ex_clearSlotButton(button);
    }
    m_pScrollView->setVisible(false);
    m_pDim->setVisible(true);
    m_pLoading->setVisible(true);
    m_bLoading = 1;
    m_cLoadIndex = 0;
}

// Tells when update has work that no touch starts. When the last picture of the first load is
// done, m_bLoading is 0 but m_bBoardPrepared is still false, which brings the one further frame
// that the atlas request needs.
bool TitleLayer::needsFrames() const {
    // Thumbnails load one a frame; the board's atlas is asked for once they
    // show. Host flags arrive with a frame of their own.
    return m_bLoading == 1 || !m_bBoardPrepared || ex_cCharge == 1 || ex_nRewardGold > 0;
}

void TitleLayer::update(float) {
    // While the player chooses, the board's atlas decodes on a worker and
    // becomes a texture in a later frame: opening a picture decodes nothing.
    // It starts in the frame after the pictures show, not beside that frame's
    // full first draw; once a visit: later category changes find it made.
    if (m_bLoading == 0 && !m_bBoardPrepared) {
        GameLayer::prepareAhead();
        m_bBoardPrepared = true;
    }
    if (m_bLoading == 1 && m_cLoadIndex <= 49) {
        view_picture(m_cLoadIndex);
        ++m_cLoadIndex;
        m_pLoading->setRotation(2.0f * m_cLoadIndex);
        if (m_cLoadIndex == 50) {
            m_bLoading = 0;
            m_cLoadIndex = 0;
            const int c = ex_cGametypeInfo[0];
            const int p = ex_cGametypeInfo[1 + c];
            // p is the picture remembered for this category. The first two rows need no scrolling
            // and the last two show at the bottom end, so only 4 to 45 are worked out.
            if (p < 4) {
                m_pScrollView->jumpToTop();
            } else if (p <= 45) {
                // Must come first, because the shift is added to the position at the top. For p =
                // 10, row 5, the shift is 181 + 4 * 362 = 1629. That row begins 12 + 5 * 362 =
                // 1822 below the container's top, so it appears 193 points down the 869-point view
                // and is seen whole. The largest shift, for p = 45, is 7783, still within the 9062
                // - 869 = 8193 that can be scrolled.
                m_pScrollView->jumpToTop();
                Vec2 inner = m_pScrollView->getInnerContainerPosition();
                inner.y += 181 + (p / 2 - 1) * 362;
                m_pScrollView->setInnerContainerPosition(inner);
            } else {
                m_pScrollView->jumpToBottom();
            }
            m_pLoading->setVisible(false);
            m_pDim->setVisible(false);
            set_controls_enabled(true);
            m_pScrollView->setVisible(true);
            m_pTouchListener->setEnabled(true);
            m_pKeyListener->setEnabled(true);
            // Comes after the controls are switched on, since opening a popup switches them off
            // again. The flag is cleared first, so the request is answered once and not after each
            // later category load.
            if (ex_cReview == 1) {
                ex_cReview = 0;
                create_popup(kPopupReview);
            }
        }
    }
    // Runs on each update, also while pictures are still loading.
    poll_host_state();
}

// ---------------------------------------------------------------------------
// [SECTION] picture status and thumbnails
// ---------------------------------------------------------------------------

void TitleLayer::add_patterned_image(ui::Button* button, const unsigned char* progress, int length) {
    // Byte 0 of the progress data is the picture's side n, which the slot needs to fit the image:
    // n = 20 makes 160 pixels, enlarged to 350 points. length must be above 0, because a negative
    // value would turn into a huge size_t.
    ex_addPatternedImage(button, ex_getPatternedThumImg(progress, size_t(length)), progress[0]);
}

void TitleLayer::add_gray_thumbnail(ui::Button* button, int category, int index) {
    ex_addGrayThumbnail(button, ex_szCategoryInfo[category][index][0], ex_getGLProgram(), 0);
}

void TitleLayer::view_picture(int index) {
    ui::Button* button = picture_button(index);
    if (!button) return;
    const int c = ex_cGametypeInfo[0];
    char baseName[64];
    ex_getBaseName(ex_szCategoryInfo[c][index][1], baseName, sizeof(baseName));
    // The path is kept in the member because default_data_copy_proc writes to it. Entry [1] of the
    // category table names the progress file, entry [0] the thumbnail.
    std::snprintf(m_szProgressPath, sizeof(m_szProgressPath), "%s%s_1.tmp",
                  FileUtils::getInstance()->getWritablePath().c_str(), baseName);
    int n = ex_file_read(m_szProgressPath, m_progressBuf, kProgressBufSize);
    // The buffer is shared by all pictures: a file too short for its header
    // would be judged by the previous picture's bytes. It is not started.
    if (n < 3) n = 0;

    // A single bit is tested, so other status bits may be set as well. A finished picture returns
    // before the gray thumbnail is loaded, as its patterned image takes the whole slot.
    if (n > 0 && (m_progressBuf[1] & board::kStatusFinished)) {
        m_cPicState[index] = 3;
        add_patterned_image(button, m_progressBuf, n);
        ex_addClearMark(button);
        return;
    }
    // The gray image at z 0 is the base for both remaining states; painted cells go over it at z
    // 1.
    add_gray_thumbnail(button, c, index);
    if (n > 0) {
        m_cPicState[index] = 2;
        // The state is set only for a file long enough for its header. A missing or cut-off file
        // leaves the state at 1, and for the first three pictures the bundled default is tried
        // instead.
        add_patterned_image(button, m_progressBuf, n);
    } else if (index <= 2) {
        default_data_copy_proc(button, baseName, index);
    }
}

void TitleLayer::default_data_copy_proc(ui::Button* button, const char* baseName, int index) {
    char defaultPath[64];
    std::snprintf(defaultPath, sizeof(defaultPath), "default/%s_1.tmp", baseName);
    std::vector<uint8_t> data = FileUtils::getInstance()->getDataFromFile(defaultPath, kProgressBufSize);
    // No bundled default: the button keeps its gray thumbnail and the state stays 1.
    if (data.empty()) return;
    // m_szProgressPath must already name this picture's file. Once written, the copy is read as
    // ordinary progress by the next load, so the default is not fetched again. Any short file
    // there is replaced.
    ex_file_write(m_szProgressPath, data.data(), int(data.size()));
    m_cPicState[index] = 2;
    add_patterned_image(button, data.data(), int(data.size()));
}

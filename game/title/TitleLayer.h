// TitleLayer: the home screen. A header with menu buttons, six category
// tabs, the 50 pictures of the shown category in a scrolling list (loaded
// one per frame behind a turning loading image), shop and import buttons,
// and two panels that slide in from the sides (game service on the left,
// options on the right). The screen's popups and their buttons are handled
// in TitlePopups.cpp; building the screen in TitleLayer.cpp; touches,
// buttons, polling and leaving in TitleInput.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Types.h"
#include "engine/event/Event.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Program.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"

namespace eng {
class Scene;
class Sprite;
}  // namespace eng

class BasePopup;
class PopupStack;

class TitleLayer : public eng::LayerColor {
public:
    static eng::Scene* createScene();
    // The atlases the title screen loads: its own, and its texts' for the language.
    static constexpr const char* kAtlas = "gfx/mainmenu.plist";
    static const char* language_atlas();
    // Starts decoding both atlases on workers (the screens that open the
    // title call it while they still show), so that making the title costs
    // no decoding once the director has made them textures.
    static void prepareAhead();
    static TitleLayer* create();
    TitleLayer();
    ~TitleLayer() override;
    bool init() override;

    // ---- loading (TitleLayer.cpp)
    void view_imgbutton_proc();
    void update(float dt) override;
    bool needsFrames() const override;
    void default_data_copy_proc(eng::ui::Button* button, const char* baseName, int index);

    // ---- touches, buttons, panels, leaving (TitleInput.cpp)
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode code, eng::Event* event);
    void cb_mainbtn_touched(eng::Ref* item);
    void cb_imgbutton_event(eng::Ref* button, eng::ui::TouchEventType type);
    void type_button_proc(int category);
    void goo_slide_move();
    void opt_slide_move();
    void cb_goo_slide_move_done();
    void cb_opt_slide_move_done();
    void replaceGameScene(int type, int spare, const char* path);
    void galleryReplaceScene(int slot, const char* path);
    void cb_replaceTimer(float dt);
    void pre_replaceScene();
    // The more-games screen when its catalogue has content, else the maker's home page.
    void open_more_games();

    // ---- popups (TitlePopups.cpp)
    BasePopup* create_popup(int kind);
    void close_popup();
    void create_result_popup(int slot);
    void cb_popupbtn_touched(eng::Ref* item);
    void cb_ExitTimer(float dt);

    // Read by tests and the import popup.
    signed char getPicState(int index) const { return m_cPicState[index]; }
    bool isLoading() const { return m_bLoading != 0; }
    eng::ui::ScrollView* getScrollView() const { return m_pScrollView; }
    eng::Sprite* getGooSlide() const { return m_pGooSlide; }
    eng::Sprite* getOptSlide() const { return m_pOptSlide; }

private:
    PopupStack& popups();
    // Opens the result popup for the progress data in m_progressBuf.
    void open_result_popup();
    // Gives the screen its controls back when its last popup has closed.
    void enable_after_last_popup();
    // The per-frame polling of the host's flags and the service-message queue.
    void poll_host_state();
    // Shows picture `index` of the shown category on its button: status and thumbnail.
    void view_picture(int index);
    // Adds the patterned image of `length` bytes of progress data over button (350 points wide, z 1).
    void add_patterned_image(eng::ui::Button* button, const unsigned char* progress, int length);
    // Adds the gray thumbnail of picture `index` of `category` (z 0).
    void add_gray_thumbnail(eng::ui::Button* button, int category, int index);
    eng::ui::Button* picture_button(int index) const;
    eng::MenuItemSprite* make_item(const char* frame, int tag);
    // The steps of init, in the order the screen is built.
    void buildListeners();
    void buildBackground();
    void buildPictureList();
    void buildMenus();
    void buildCategoryTabs(std::vector<eng::MenuItem*>& items);
    void buildDim();
    void buildGameServicePanel();
    void buildOptionPanel();
    void set_controls_enabled(bool enabled);  // the three menus and the list
    bool goo_panel_open() const;
    bool opt_panel_open() const;

public:
    eng::RefPtr<eng::Program> m_pGrayProgram;
    eng::RefPtr<eng::Program> m_pFadeProgram;
    eng::Size m_visibleSize;
    eng::Vec2 m_visibleOrigin;
    eng::Sprite* m_pDim = nullptr;
    eng::ui::ScrollView* m_pScrollView = nullptr;
    eng::Sprite* m_pLoading = nullptr;
    signed char m_bLoading = 1;
    signed char m_cLoadIndex = 0;
    bool m_bBoardPrepared = false;  // the board's atlas was started decoding ahead
    eng::Sprite* m_pGooSlide = nullptr;
    eng::Sprite* m_pOptSlide = nullptr;
    eng::Vec2 m_ptTouchStart;
    signed char m_bSwipeAllowed = 1;
    eng::Menu* m_pMainMenu = nullptr;
    eng::Menu* m_pGooBtnMenu = nullptr;
    eng::Menu* m_pOptBtnMenu = nullptr;
    eng::Menu* m_pGooSlideMenu = nullptr;
    eng::Menu* m_pOptSlideMenu = nullptr;
    eng::MenuItemSprite* m_pSignInItem = nullptr;
    eng::MenuItemSprite* m_pSignOutItem = nullptr;
    eng::MenuItemSprite* m_pSoundOnItem = nullptr;
    eng::MenuItemSprite* m_pSoundOffItem = nullptr;
    eng::MenuItemSprite* m_pCategoryItem[6] = {};
    unsigned char m_progressBuf[10112] = {};
    signed char m_cPicState[50] = {};
    char m_szProgressPath[256] = {};
    signed char m_cResultIndex = 0;
    int32_t m_nProgressLen = 0;
    eng::EventListenerTouchOneByOne* m_pTouchListener = nullptr;
    signed char m_cSwipe = 0;
    eng::EventListenerKeyboard* m_pKeyListener = nullptr;

private:
    std::unique_ptr<PopupStack> m_popups;
};

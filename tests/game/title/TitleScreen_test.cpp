// Scenario tests of the title screen through the whole app, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/board/GameLayer.h"
#include "game/import/ResultPopup.h"
#include "game/popup/PopupStack.h"
#include "game/title/CategoryInfo.h"
#include "tests/game/title/TitleFixture.h"

using eng::Vec2;

namespace titletest {
namespace {

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

eng::Node* menuItem(eng::Menu* menu, int tag) {
    return menu->getChildByTag(tag);
}

// Every test here starts from a first launch, with the title screen up and its category loaded.
class TitleScreen : public TitleFixture {
protected:
    void SetUp() override {
        boot();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use title()
        // without checking it.
        ASSERT_NE(runToTitle(), nullptr);
    }
    // Byte 0 is the category on show; the bytes after it hold the last picture chosen in each
    // category.
    int shownCategory() const { return ex_cGametypeInfo[0]; }
};

TEST_F(TitleScreen, FirstLaunchShowsCategoryZeroWithDefaultProgressCopied) {
    EXPECT_EQ(shownCategory(), 0);
    EXPECT_FALSE(title()->isLoading());
    EXPECT_TRUE(title()->getScrollView()->isVisible());
    EXPECT_GE(calls("doAllAdOff"), 1u);
    // Pictures 0 to 2 take their packaged default progress when they have one.
    for (int i = 0; i < 3; ++i) {
        char base[64];
        ex_getBaseName(ex_szCategoryInfo[0][i][1], base, sizeof(base));
        // The content is asked which case applies, so the test holds whether or not a picture
        // ships with a default.
        const std::vector<uint8_t> packaged =
            eng::FileUtils::getInstance()->getDataFromFile(std::string("default/") + base + "_1.tmp");
        const std::vector<uint8_t> written = readFile(progressPath(0, i));
        SCOPED_TRACE(i);
        if (packaged.empty()) {
            // Without a default no file may be created, and the picture stays in state 1, not
            // started.
            EXPECT_TRUE(written.empty());
            EXPECT_EQ(title()->getPicState(i), 1);
        } else {
            EXPECT_EQ(written, packaged);
            EXPECT_EQ(title()->getPicState(i), 2);
        }
    }
    // Index 3 and later never get a default copy.
    EXPECT_TRUE(readFile(progressPath(0, 3)).empty());
    EXPECT_EQ(title()->getPicState(3), 1);
}

// One gesture and the category it should lead to. The points between the first and last matter,
// because a swipe can be taken back before release.
struct SwipeCase {
    const char* name;
    std::vector<Vec2> path;  // from the first point, through the others, released at the last
    int startCategory;
    int expectedCategory;
};

// Once the title has loaded, the board's atlas decodes on a worker and is
// uploaded in a later frame; the board opened from the title then takes that
// texture instead of decoding the atlas again.
class TitleWithGL : public TitleFixture {};

TEST_F(TitleWithGL, TheBoardsAtlasIsReadyBeforeAPictureIsChosen) {
    testsupport::AppHarness::Options options;
    options.withGL = true;
    boot(options);
    ASSERT_NE(runToTitle(), nullptr);
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    eng::Texture2D* sheet = nullptr;
    // Ends as soon as the texture is in the cache. Frames have to be stepped as well as time
    // passed, because the upload happens in a frame after the worker is done.
    for (int i = 0; i < 300 && !(sheet = textures->getTextureForKey("gfx/ingame.png")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the worker runs in real time
        m_app->step();
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(GameLayer::kAtlas))
        << "only the texture is made ahead; the frames come with the board";

    tapNode(title()->getScrollView()->getInnerContainer()->getChildByTag(3));
    GameLayer* board = nullptr;
    for (int i = 0; i < 5 && !(board = m_app->layer<GameLayer>()); ++i) m_app->step();
    ASSERT_NE(board, nullptr);
    eng::SpriteFrame* frame =
        eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("ingame_topbar.webp");
    ASSERT_NE(frame, nullptr);
    // The same texture object, not just an equal one, shows that the board did not decode the
    // atlas a second time.
    EXPECT_EQ(frame->getTexture(), sheet);
}

TEST_F(TitleScreen, SwipesChangeCategoryByTheirDistances) {
    const Vec2 start(500, 500);
    // Most cases start in category 2, which has a neighbour on both sides, so a wrong direction
    // would show. The pairs enclose the limits: a drift of 80 passes and 120 does not; coming back
    // to 40 cancels and to 100 does not.
    const SwipeCase cases[] = {
        {"left 250, drift 80: next", {start, start + Vec2(-250, 80)}, 2, 3},
        {"left 250, drift 120: a scroll", {start, start + Vec2(-250, 120)}, 2, 2},
        {"right 250: previous", {start, start + Vec2(250, 0)}, 2, 1},
        {"left 250 then back within 50: cancelled",
         {start, start + Vec2(-250, 0), start + Vec2(-40, 0)},
         2,
         2},
        {"left 250 then back to 100: kept", {start, start + Vec2(-250, 0), start + Vec2(-100, 0)}, 2, 3},
        {"left in the last category: nothing", {start, start + Vec2(-250, 0)}, 5, 5},
        {"right in the first category: nothing", {start, start + Vec2(250, 0)}, 0, 0},
    };
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        title()->type_button_proc(c.startCategory);
        // Touches are off during a load, so a gesture started too early would be lost and the case
        // would prove nothing.
        waitLoaded();
        ASSERT_FALSE(title()->isLoading());
        eng::HeadlessPlatform& p = m_app->platform();
        // The touches are sent by hand because swipe draws one straight line and cannot turn back.
        // A frame after each event lets the screen see every point in order.
        p.touchDown(0, c.path[0]);
        m_app->step();
        for (size_t i = 1; i < c.path.size(); ++i) {
            p.touchMove(0, c.path[i]);
            m_app->step();
        }
        p.touchUp(0, c.path.back());
        m_app->step();
        // The category changes on release, before its pictures have loaded.
        EXPECT_EQ(shownCategory(), c.expectedCategory);
        waitLoaded();
    }
}

TEST_F(TitleScreen, ACategoryChangeReloadsInFiftyFramesWithInputOff) {
    // Category buttons carry the tags from 11 upwards, so category 3 is tag 14.
    tapNode(menuItem(title()->m_pMainMenu, 11 + 3));
    EXPECT_EQ(shownCategory(), 3);
    EXPECT_TRUE(title()->isLoading());
    EXPECT_FALSE(title()->m_pMainMenu->isEnabled());
    EXPECT_FALSE(title()->m_pTouchListener->isEnabled());
    EXPECT_FALSE(title()->m_pKeyListener->isEnabled());
    // The button of the category on show is off by itself, apart from the menu as a whole, while
    // the others remain ready for when the menu comes back.
    EXPECT_FALSE(title()->m_pCategoryItem[3]->isEnabled());
    EXPECT_TRUE(title()->m_pCategoryItem[0]->isEnabled());
    // The tap's own frame loaded the first picture; 49 more finish the category.
    m_app->step(48);
    // One frame from the tap and 48 here make 49, one short of the fifty.
    EXPECT_TRUE(title()->isLoading());
    m_app->step(1);
    EXPECT_FALSE(title()->isLoading());
    EXPECT_TRUE(title()->m_pMainMenu->isEnabled());
    EXPECT_TRUE(title()->m_pTouchListener->isEnabled());
}

// The desktop's wheel over the picture list scrolls it; with a popup open it does not.
TEST_F(TitleScreen, TheWheelScrollsThePictureListUnlessAPopupIsOpen) {
    for (int i = 0; i < 60 && title()->isLoading(); ++i) m_app->step();
    eng::ui::ScrollView* list = title()->getScrollView();
    auto* events = eng::Director::getInstance()->getEventDispatcher();
    // The container's y is lowest at the top of the list and rises as the list moves down, so
    // scrolling down has to increase it.
    const float top = list->getInnerContainerPosition().y;
    events->dispatchScroll(Vec2(360, 600), -3);  // turned down: further down the list
    m_app->step();
    const float scrolled = list->getInnerContainerPosition().y;
    EXPECT_GT(scrolled, top);

    tapNode(menuItem(title()->m_pMainMenu, 9));  // the shop
    ASSERT_FALSE(PopupStack::isEmpty());
    events->dispatchScroll(Vec2(360, 600), -3);
    m_app->step();
    // Compared with the scrolled position, not the top: the popup has to block the wheel without
    // moving the list back.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, scrolled);
}

// Uses no fixture, because each case needs an app of its own, launched with different saved files
// and destroyed before the next one.
TEST(TitleScrollPosition, TheListShowsTheLastChosenPicture) {
    struct Case {
        int picture;
        float innerY;  // the inner container's y after loading
    };
    // Top: 869 - 9062 = -8193. Picture 10 moves it up by 181 + 4 * 362 = 1629.
    const Case cases[] = {{3, -8193}, {10, -8193 + 1629}, {47, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        testsupport::AppHarness::Options options;
        options.launch = false;
        testsupport::AppHarness app(options);
        std::vector<uint8_t> info = {0, 1, 0, 0, 0, 0};
        // Byte 0 selects category 1, so its last picture belongs in byte 1 + 1 = 2.
        std::vector<uint8_t> type = {1, 0, uint8_t(c.picture), 0, 0, 0, 0};
        writeFile(app.writablePath("quillorainfo.dat"), info);
        writeFile(app.writablePath("quilloratype.dat"), type);
        // Launching after both writes matters: the position under test comes from the saved
        // choice, not from a tap.
        app.launch();
        TitleLayer* layer = nullptr;
        for (int i = 0; i < 400 && !(layer = app.layer<TitleLayer>()); ++i) app.step();
        ASSERT_NE(layer, nullptr);
        for (int i = 0; i < 60 && layer->isLoading(); ++i) app.step();
        // Confirms that the saved category was taken up; otherwise the position below could belong
        // to another list.
        EXPECT_EQ(ex_cGametypeInfo[0], 1);
        EXPECT_FLOAT_EQ(layer->getScrollView()->getInnerContainerPosition().y, c.innerY);
    }
}

}  // namespace
}  // namespace titletest

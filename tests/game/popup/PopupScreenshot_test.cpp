// Each popup drawn over a white screen: the dim darkens what lies outside the
// panel, the panel itself is drawn undimmed. With QUILLORA_SCREENSHOT_DIR set,
// the frames are also saved there as PNG files for a person to look at.
#include <gtest/gtest.h>

#include "game/board/TutPopup.h"
#include "game/import/ResultPopup.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/ExitPopup.h"
#include "game/popup/GameExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/ReviewPopup.h"
#include "game/popup/RewardPopup.h"
#include "game/popup/ShopPopup.h"
#include "tests/game/import/PatternFixture.h"
#include "tests/game/popup/PopupTestScreen.h"
#include "tests/support/Screenshots.h"

using namespace eng;
using popuptest::PopupTest;

namespace {

int brightness(const Image& image, const Vec2& p) {
    uint8_t px[4];
    image.pixelAt(int(p.x), int(1280 - p.y), px);
    return (px[0] + px[1] + px[2]) / 3;
}

}  // namespace

TEST_F(PopupTest, EveryPopupDimsTheScreenAroundItsPanel) {
    Sprite* white = Sprite::createWithColor(kWhite3B, Size(720, 1280));
    white->setPosition(360, 640);
    screen->addChild(white, -1);
    const std::vector<unsigned char> progress = popuptest::makeProgress(75, 3);
    std::vector<unsigned char> data = progress;

    struct Case {
        const char* name;
        int language;
        std::function<BasePopup*()> make;
    };
    const std::vector<Case> cases = {
        {"exit_en", 1, [] { return ExitPopup::createPopup(); }},
        {"init_ko", 0, [] { return InitPopup::createPopup(); }},
        {"reward_en", 1,
         [] {
             RewardPopup* p = RewardPopup::createPopup();
             if (p) p->setReward(1500);
             return p;
         }},
        {"gameexit_th", 11, [] { return GameExitPopup::createPopup(); }},
        {"review_ja", 2, [] { return ReviewPopup::createPopup(); }},
        {"empty_hi", 14, [] { return EmptyPopup::createPopup(); }},
        {"tutorial_th", 11, [] { return TutPopup::createPopup(); }},
        {"shop_gold", 1, [] { return ShopPopup::createPopup(); }},
        {"shop_items", 1,
         [] {
             ShopPopup* p = ShopPopup::createPopup();
             if (p) p->changeItemShop();
             return p;
         }},
        {"result_shape3", 1,
         [&data] {
             ResultPopup* p = ResultPopup::createPopup();
             if (p) p->setImageData(data.data());
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ex_cLanguage = static_cast<signed char>(c.language);
        ex_nGold = 123456;
        BasePopup* popup = screen->stack->open(c.make);
        ASSERT_NE(popup, nullptr);
        platform().step(2);
        const Image frame = platform().screenshot();
        ASSERT_EQ(frame.getWidth(), 720);
        testsupport::keepScreenshot(frame, std::string("popup_") + c.name);

        // A corner outside every panel is dimmed, but not hidden.
        const int corner = brightness(frame, Vec2(5, 1275));
        EXPECT_LT(corner, 200);
        EXPECT_GT(corner, 40);
        // The panel is drawn over the dim: the screen is darker around it than
        // the panel's own art is somewhere inside.
        Node* panel = popuptest::panelOf(popup);
        const Rect box = panel->getBoundingBox();
        int brightest = 0;
        for (float fy = 0.2f; fy < 0.85f; fy += 0.1f)
            for (float fx = 0.2f; fx < 0.85f; fx += 0.1f)
                brightest =
                    std::max(brightest, brightness(frame, Vec2(box.getMinX() + box.size.width * fx,
                                                               box.getMinY() + box.size.height * fy)));
        EXPECT_GT(brightest, corner + 30);
        PopupStack::clearAll();
        platform().step(1);
    }
}

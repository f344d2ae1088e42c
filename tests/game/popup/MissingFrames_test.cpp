// A content pack without the popups' art: every popup still opens, carries its
// kind and buttons, and can be closed, so a player is never locked out.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/Sprite.h"
#include "game/board/BrushPopup.h"
#include "game/board/SprayPopup.h"
#include "game/board/TutPopup.h"
#include "game/import/ColorChgPopup.h"
#include "game/import/ImportPopup.h"
#include "game/import/ResultPopup.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/ExitPopup.h"
#include "game/popup/GameExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/PopupProtocol.h"
#include "game/popup/ReviewPopup.h"
#include "game/popup/RewardPopup.h"
#include "game/popup/ShopPopup.h"
#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::PopupTest;

namespace {

// A finished 5 by 5 picture of one colour, for the result popup.
std::vector<unsigned char> finishedProgress() {
    std::vector<unsigned char> p = {5, 0x20, 1, 200, 40, 40};
    // One zero byte for each of the 5 * 5 cells follows the six leading bytes, giving 31 bytes in
    // total.
    p.resize(p.size() + 25, 0);
    return p;
}

struct Case {
    const char* name;
    signed char kind;
    std::function<BasePopup*()> make;
};

const std::vector<Case>& cases() {
    // The result popup receives a bare pointer into this vector. Being static, the bytes outlive
    // every popup, and the lambda below can use them without a capture.
    static std::vector<unsigned char> progress = finishedProgress();
    static const std::vector<Case> table = {
        {"ExitPopup", kPopupExit, [] { return ExitPopup::createPopup(); }},
        {"ShopPopup", kPopupShop, [] { return ShopPopup::createPopup(); }},
        {"InitPopup", kPopupInit, [] { return InitPopup::createPopup(); }},
        {"RewardPopup", kPopupReward, [] { return RewardPopup::createPopup(); }},
        {"GameExitPopup", kPopupGameExit, [] { return GameExitPopup::createPopup(); }},
        {"ColorChgPopup", kPopupColorChg,
         []() -> BasePopup* {
             ColorChgPopup* p = ColorChgPopup::createPopup();
             // The popup gets its two colours inside the factory, so it is fully set up by the
             // time the stack receives it.
             if (p) p->setCurrentColor(Color3B(200, 40, 40), Color3B(40, 200, 40));
             return p;
         }},
        {"ReviewPopup", kPopupReview, [] { return ReviewPopup::createPopup(); }},
        {"TutPopup", kPopupTut, [] { return TutPopup::createPopup(); }},
        {"EmptyPopup", kPopupEmpty, [] { return EmptyPopup::createPopup(); }},
        {"ResultPopup", kPopupResult,
         []() -> BasePopup* {
             ResultPopup* p = ResultPopup::createPopup();
             if (p) p->setImageData(progress.data());
             return p;
         }},
        {"ImportPopup", kPopupImport, [] { return ImportPopup::createPopup(); }},
        {"BrushPopup", kPopupBrush, [] { return BrushPopup::createPopup(); }},
        {"SprayPopup", kPopupSpray,
         []() -> BasePopup* {
             SprayPopup* p = SprayPopup::createPopup();
             // Rejected spray values are turned into a failed creation, so the test stops at its
             // null check. The lambda spells out its return type because nullptr and p would
             // otherwise deduce two different ones.
             if (p && !p->setSprayInfo(Color3B(200, 40, 40), 3, 12)) return nullptr;
             return p;
         }},
    };
    return table;
}

// Runs the usual setup first and then takes the sprite frames away, so the popups are created
// without their art.
class MissingFrames : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("gfx/common.plist");
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("gfx/mainmenu_en.plist");
        // Proves that the removal worked; with the panel frame still cached, the test below would
        // pass without testing anything.
        ASSERT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("pop_back.webp"), nullptr);
    }
};

TEST_F(MissingFrames, EveryPopupStillOpensWithItsKindAndCanBeClosed) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        BasePopup* popup = screen->stack->open(c.make);
        // Missing art must not count as a failed creation, so null is an error for every row.
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->m_cPopupKind, c.kind);
        EXPECT_EQ(PopupStack::top(), popup);
        // The back key closes the top popup only while its buttons are on.
        ASSERT_NE(popup->m_pMenu, nullptr);
        EXPECT_TRUE(popup->isPopupBtnEnabled());
        Menu* menu = popup->m_pMenu;
        // One of these three tags is enough, since the popups differ in which button lets the
        // player leave.
        EXPECT_TRUE(menu->getChildByTag(kTagYes) || menu->getChildByTag(kTagClose) ||
                    menu->getChildByTag(kTagOk));
        // Runs while the popup is still on the screen, so drawing is exercised as well as
        // creation.
        platform().step(1);  // draws with empty images
        screen->stack->close();
        // Closing the single open popup must empty the stack and hand the controls back, which
        // also gives the next case a clean start.
        EXPECT_TRUE(PopupStack::isEmpty());
        EXPECT_TRUE(screen->controlsEnabled());
    }
}

}  // namespace

// The board's item screens as drawn: the brush and spray popups, the
// colour-change popup, the brush mark and the item animations. Each frame is
// checked where the behaviour shows (the dim around a panel, the swatches'
// colours, the animation over the board); with QUILLORA_SCREENSHOT_DIR set
// the frames are also saved there as PNG files for a person to look at.
#include <cstdlib>

#include "engine/anim/SkeletonAnimation.h"
#include "game/import/ColorChgPopup.h"
#include "tests/game/board/BoardPopupFixture.h"
#include "tests/support/Screenshots.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

TestPicture picture() {
    return makePicture(20, {kRed, kGreen, kBlue}, [](int r, int c) { return (r / 4 + c / 5) % 3; });
}

int brightness(const Color3B& c) {
    return (c.r + c.g + c.b) / 3;
}

Color3B at(const eng::Image& image, int x, int yUp) {
    uint8_t p[4];
    image.pixelAt(x, image.getHeight() - 1 - yUp, p);
    return Color3B(p[0], p[1], p[2]);
}

int differingPixels(const eng::Image& a, const eng::Image& b, const eng::Rect& area) {
    int n = 0;
    for (int y = int(area.getMinY()); y < int(area.getMaxY()); y += 2)
        for (int x = int(area.getMinX()); x < int(area.getMaxX()); x += 2) {
            const Color3B p = at(a, x, y), q = at(b, x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++n;
        }
    return n;
}

}  // namespace

class ItemScreensTest : public BoardPopupTest {
protected:
    eng::Image shot(const char* name) {
        platform.step();
        eng::Image frame = platform.screenshot();
        testsupport::keepScreenshot(frame, std::string("board_") + name);
        return frame;
    }
};

TEST_F(ItemScreensTest, ItemPopupsDimTheBoardAroundTheirPanels) {
    ASSERT_NE(openLoaded("screens", picture()), nullptr);
    const eng::Image bare = shot("bare");
    const Vec2 outside(40, 1000);  // on the gray board, outside every panel

    struct Case {
        const char* name;
        signed char used;  // uses already made of the brush and of the spray
        int button;        // the game button that opens the popup
    };
    for (const Case& c : {Case{"brush_free", 0, 3}, Case{"brush_paid", 2, 3}, Case{"spray_free", 0, 4},
                          Case{"spray_paid", 2, 4}}) {
        SCOPED_TRACE(c.name);
        ex_cAdditem[0] = ex_cAdditem[1] = c.used;
        tapGameButton(c.button);
        const eng::Image frame = shot(c.name);
        EXPECT_LT(brightness(pixel(frame, outside.x, outside.y)),
                  brightness(pixel(bare, outside.x, outside.y)) - 40);
        // The panel's middle is not dimmed: it stays brighter than the dim around it.
        EXPECT_GT(brightness(pixel(frame, 90, 560)), brightness(pixel(frame, outside.x, outside.y)) + 40);
        backKey();
    }
}

TEST_F(ItemScreensTest, TheColourChangePopupShowsBothSwatchesAndTheWheel) {
    ASSERT_NE(openLoaded("screens", picture()), nullptr);
    tapColourButton(2);
    tapGameButton(7);
    auto* popup = topAs<ColorChgPopup>();
    ASSERT_NE(popup, nullptr);
    const eng::Rect wheel = popup->m_pWheel->getBoundingBox();
    platform.tap(Vec2(wheel.getMidX() + 150, wheel.getMidY() + 120));
    const eng::Image frame = shot("colour_change");
    // Swatches at (W/2 - 65.5, 185) and (W/2 + 185.5, 185) in the 716 x 1000 panel centred at (360, 640).
    const float panelX = 360 - 358, panelY = 640 - 500;
    EXPECT_TRUE(near(pixel(frame, panelX + 358 - 65.5f, panelY + 185), kBlue, 6));
    EXPECT_TRUE(near(pixel(frame, panelX + 358 + 185.5f, panelY + 185), popup->m_newColor, 6));
    // The wheel is drawn as it is read.
    Color3B at;
    const Vec2 probe(wheel.getMidX() - 100, wheel.getMidY() - 60);
    ASSERT_TRUE(popup->getPointColor(probe, at));
    EXPECT_TRUE(near(pixel(frame, probe.x, probe.y), at, 6));
}

TEST_F(ItemScreensTest, TheBrushMarkAndTheItemAnimationsDrawOverTheBoard) {
    ASSERT_NE(openLoaded("screens", picture()), nullptr);
    const eng::Image bare = shot("board");
    tapGameButton(3);
    tapPopupButton(3);
    const eng::Image waiting = shot("brush_waiting");
    EXPECT_GT(differingPixels(bare, waiting, eng::Rect(120, 960, 480, 96)), 100) << "the brush mark shows";

    platform.touchDown(0, cellPoint(10, 10));
    platform.touchUp(0, cellPoint(10, 10));
    platform.step(10);
    const eng::Image brushing = shot("brush_animation");
    EXPECT_GT(differingPixels(waiting, brushing, eng::Rect(160, 493, 400, 400)), 100)
        << "the animation draws around the home position";
    finishItem();

    tapColourButton(1);
    tapGameButton(4);
    tapPopupButton(3);
    const eng::Image before = shot("spray_start");
    platform.step(20);
    const eng::Image spraying = shot("spray_animation");
    EXPECT_GT(differingPixels(before, spraying, eng::Rect(160, 493, 400, 400)), 100) << "the animation moves";
    finishItem();
    EXPECT_EQ(layer->m_pPainted[1], layer->cellCount(1));
}

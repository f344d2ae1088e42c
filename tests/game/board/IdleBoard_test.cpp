// The idle board draws no frame once it has loaded and settled, and one
// frame for a painted cell.
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60);

// Measures by the director's own counter: it is read before and after stepping, so a frame stepped
// without drawing adds nothing to the result.
unsigned drawnOver(eng::HeadlessPlatform& platform, int frames) {
    const unsigned before = eng::Director::getInstance()->getDrawnFrames();
    platform.step(frames);
    return eng::Director::getInstance()->getDrawnFrames() - before;
}

TEST_F(BoardTest, IdleBoardDrawsNothingAtEveryScaleUntilACellIsPainted) {
    ASSERT_NE(openLoaded("idle", makePicture(10, {kRed, kGreen}, [](int r, int c) { return (r + c) % 2; })),
              nullptr);
    settle();
    platform.step(60);
    EXPECT_EQ(drawnOver(platform, 120), 0u) << "smallest scale";

    layer->cb_gamebtn_touched(layer->m_pGameMenu->getChildByTag(6));  // zoom in
    platform.step(60);
    settle();
    platform.step(60);
    EXPECT_EQ(drawnOver(platform, 120), 0u) << "zoomed in";

    // Cell (0, 0) holds colour (0 + 0) % 2 = 0, so the tap below paints it right. Selecting the
    // colour and settling first keeps those redraws out of the count that follows.
    layer->setBtnColor(0);
    platform.step(60);
    settle();
    const eng::Image before = platform.screenshot();
    platform.tap(cellPoint(0, 0));
    EXPECT_GT(drawnOver(platform, 60), 0u);
    // Equal images encode to equal bytes, so a difference here means the tap changed pixels, not
    // just that frames were drawn.
    EXPECT_NE(platform.screenshot().encodePNG(false), before.encodePNG(false));
    platform.step(120);
    settle();
    EXPECT_EQ(drawnOver(platform, 60), 0u) << "after painting";
}

}  // namespace

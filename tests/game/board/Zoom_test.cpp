// Zoom and pan: scales, the cross-fade, pinch with its anchor, the clamp and
// the zoom buttons.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/event/Event.h"
#include "tests/game/board/BoardFixture.h"
#include "tests/support/PixelRuns.h"

using namespace boardtest;
using eng::Color3B;

namespace {

// Neighbouring cells always differ in colour, and a cell whose row and column add up to an even
// number has colour 0, such as (25, 25).
TestPicture checker(int N) {
    return makePicture(N, {Color3B(200, 40, 40), Color3B(40, 160, 60)},
                       [](int r, int c) { return (r + c) % 2; });
}

}  // namespace

class ZoomTest : public BoardTest {
protected:
    // The board's resting centre, which the view returns to at the smallest scale. It is also the
    // middle of the clamp's limits: 150 and 570 across, 448 and 938 up.
    const Vec2 home{360, 693};

    void drag(const Vec2& from, const Vec2& to) {
        platform.drag(0, from, to, 10);
        platform.step();
    }
    float scale() const { return layer->m_pBoardNode->getScale(); }
    // Tag 5 is the zoom-out button and tag 6 the zoom-in button.
    bool enabled(int tag) const { return gameItem(tag)->isEnabled(); }
    // The tiles are checked one by one because the board node's own opacity does not show what its
    // children carry. A failed ASSERT leaves only this helper, and the calling test goes on.
    void expectTilesOpacity(int opacity) const {
        for (eng::Node* tile : layer->m_pBoardNode->getChildren()) ASSERT_EQ(tile->getOpacity(), opacity);
    }
};

// A cell is 76 points wide at scale 1, so 50 cells make 3800 points. The smallest scale fits the
// board to 600 points for N = 50 and 75, and to 720 for N = 100. The preview's scale is 9.5 times
// the board's in all three cases, which makes both appear equally large.
TEST_F(ZoomTest, SmallestAndPreviewScalesFollowTheGridSide) {
    struct Case {
        int N;
        float minScale, previewScale;
    };
    for (const Case& k :
         {Case{50, 600.0f / 3800, 1.5f}, Case{75, 600.0f / 5700, 1.0f}, Case{100, 720.0f / 7600, 0.9f}}) {
        SCOPED_TRACE(k.N);
        writePicture("s" + std::to_string(k.N), checker(k.N));
        ASSERT_NE(open("s" + std::to_string(k.N)), nullptr);
        EXPECT_FLOAT_EQ(layer->m_fMinScale, k.minScale);
        EXPECT_FLOAT_EQ(layer->m_fPreviewScale, k.previewScale);
        restart();
    }
    EXPECT_NEAR(600.0f / 3800, 0.1579f, 1e-4);
    EXPECT_NEAR(720.0f / 7600, 0.0947f, 1e-4);
}

TEST_F(ZoomTest, PinchDoublingFromTheSmallestScaleCrossFades) {
    ASSERT_NE(openLoaded("fade", checker(50)), nullptr);
    EXPECT_FALSE(enabled(5));
    EXPECT_TRUE(enabled(6));
    // The scale changes by the ratio of the finger distances, here 400 / 200 = 2.
    pinch(200, 400);
    EXPECT_NEAR(scale(), 0.3158f, 1e-4);
    EXPECT_TRUE(layer->m_pBoardNode->isVisible());
    // During the cross-fade the board's opacity is 255 times its scale, rounded down: 255 * 0.3158
    // = 80.5 gives 80. The preview gets the remainder, 255 - 80 = 175, and keeps the board's size
    // with 9.5 * 0.3158 = 3.0.
    EXPECT_EQ(layer->m_pBoardNode->getOpacity(), 80);
    expectTilesOpacity(80);
    EXPECT_TRUE(layer->m_pPreview->isVisible());
    EXPECT_EQ(layer->m_pPreview->getOpacity(), 175);
    EXPECT_NEAR(layer->m_pPreview->getScale(), 3.0f, 1e-4);
    EXPECT_EQ(layer->m_pPreview->getPosition(), layer->m_pBoardNode->getPosition());
    EXPECT_TRUE(enabled(5));
    EXPECT_TRUE(enabled(6));

    // A tile redrawn during the cross-fade keeps the board's opacity.
    pinch(200, 248);  // 0.3158 * 1.24 = 0.3916: cells 29.8 points, opacity 99
    const uint8_t o = layer->m_pBoardNode->getOpacity();
    ASSERT_EQ(o, 99);
    // The further pinch was needed because cells under 25 points wide are not painted, and at
    // 0.3158 they measure only 24.
    layer->gridColorChange(cellPoint(25, 25));
    ASSERT_EQ(state(25, 25), 0);
    // A tile covers 5 x 5 cells and a row holds 10 tiles, so cell (25, 25) lies in tile row 5,
    // column 5, which has tag 55.
    EXPECT_EQ(layer->m_pBoardNode->getChildByTag(5 * 10 + 5)->getOpacity(), o);
}

TEST_F(ZoomTest, PinchBeyondHalfShowsOnlyTheBoardAndBelowTheSmallestReturnsToThePreview) {
    ASSERT_NE(openLoaded("pinch", checker(50)), nullptr);
    pinch(200, 700);  // 0.1579 * 3.5 = 0.5526
    EXPECT_NEAR(scale(), 0.5526f, 1e-4);
    EXPECT_FALSE(layer->m_pPreview->isVisible());
    EXPECT_EQ(layer->m_pBoardNode->getOpacity(), 255);
    expectTilesOpacity(255);

    pinch(300, 900);  // above 1
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_TRUE(enabled(5));
    EXPECT_FALSE(enabled(6));

    // Without this drag the board would already be at home, and the position check after the next
    // pinch would prove nothing.
    drag(Vec2(300, 700), Vec2(500, 800));  // move away from home first
    pinch(400, 50);                        // 1 / 8: below the smallest scale
    EXPECT_FLOAT_EQ(scale(), layer->m_fMinScale);
    EXPECT_FALSE(layer->m_pBoardNode->isVisible());
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), home);
    EXPECT_TRUE(layer->m_pPreview->isVisible());
    EXPECT_EQ(layer->m_pPreview->getOpacity(), 255);
    EXPECT_FLOAT_EQ(layer->m_pPreview->getScale(), 1.5f);
    EXPECT_EQ(layer->m_pPreview->getPosition(), home);
    EXPECT_FALSE(enabled(5));
    EXPECT_TRUE(enabled(6));
    // The zoom anchor must end far off the screen, so that no point from this pinch is left in it.
    EXPECT_LE(layer->m_ptZoomAnchor.x, -9900);
}

// One pinch event from the smallest scale straight past 1 must not leave the
// board hidden behind a preview of the wrong size.
TEST_F(ZoomTest, PinchFromTheSmallestScalePastOneShowsTheBoard) {
    ASSERT_NE(openLoaded("jump", checker(50)), nullptr);
    pinch(50, 400);  // 8 x 0.1579 = 1.26
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_TRUE(layer->m_pBoardNode->isVisible());
    EXPECT_EQ(layer->m_pBoardNode->getOpacity(), 255);
    expectTilesOpacity(255);
    EXPECT_FALSE(layer->m_pPreview->isVisible());
}

TEST_F(ZoomTest, PinchKeepsTheBoardPointUnderTheHomePosition) {
    ASSERT_NE(openLoaded("anchor", checker(50)), nullptr);
    tapGameButton(6);
    drag(Vec2(300, 600), Vec2(380, 650));  // the board is now off centre
    const float s0 = scale();
    const Vec2 p0 = layer->m_pBoardNode->getPosition();
    // This is the board point at home, measured from the board's centre in unscaled points. If the
    // centre were 80 right of home at scale 0.5, the point would lie 160 left of the centre; at
    // 0.8 the centre would have to move to 128 right of home to keep it there.
    const Vec2 under0((home.x - p0.x) / s0, (home.y - p0.y) / s0);
    pinch(200, 320, Vec2(300, 500));  // 0.5 -> 0.8, fingers away from home
    ASSERT_NEAR(scale(), 0.8f, 1e-5);
    const Vec2 p1 = layer->m_pBoardNode->getPosition();
    EXPECT_NEAR((home.x - p1.x) / scale(), under0.x, 0.01);
    EXPECT_NEAR((home.y - p1.y) / scale(), under0.y, 0.01);
}

TEST_F(ZoomTest, PanDoesNothingAtTheSmallestScaleAndIsClampedAtScaleOne) {
    ASSERT_NE(openLoaded("pan", checker(50)), nullptr);
    drag(Vec2(300, 600), Vec2(400, 700));
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), home);
    EXPECT_EQ(layer->m_pPreview->getPosition(), home);

    tapGameButton(6);
    tapGameButton(6);
    ASSERT_FLOAT_EQ(scale(), 1);
    // Each drag asks for 600 points both ways. Crossing from one limit to the other takes 3380
    // points across and 3310 up, so twelve drags run well into the clamp.
    for (int i = 0; i < 12; ++i) drag(Vec2(100, 400), Vec2(700, 1000));  // far right and up
    Vec2 p = layer->m_pBoardNode->getPosition();
    // At scale 1 the board reaches 1900 points to each side of its centre, so subtracting 1900
    // gives the left and bottom edges and adding it gives the right and top ones.
    EXPECT_FLOAT_EQ(p.x - 1900, 150) << "left edge no further right than 150";
    EXPECT_FLOAT_EQ(p.y - 1900, 448);
    EXPECT_EQ(layer->m_pPreview->getPosition(), p);
    for (int i = 0; i < 12; ++i) drag(Vec2(700, 1000), Vec2(100, 400));  // far left and down
    p = layer->m_pBoardNode->getPosition();
    EXPECT_FLOAT_EQ(p.x + 1900, 570) << "right edge no further left than 570";
    EXPECT_FLOAT_EQ(p.y + 1900, 938);
}

TEST_F(ZoomTest, ZoomButtonsStepThroughTheSmallestScaleHalfAndOne) {
    ASSERT_NE(openLoaded("btn", checker(50)), nullptr);
    tapGameButton(6);
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), home);
    EXPECT_TRUE(layer->m_pBoardNode->isVisible());
    EXPECT_FALSE(layer->m_pPreview->isVisible());
    EXPECT_TRUE(enabled(5));
    EXPECT_TRUE(enabled(6));

    tapGameButton(6);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_FALSE(enabled(6));
    EXPECT_TRUE(enabled(5));

    drag(Vec2(300, 700), Vec2(400, 800));
    const Vec2 moved = layer->m_pBoardNode->getPosition();
    // Unlike a pinch, the button keeps the board's centre in place and not the point under home.
    tapGameButton(5);
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), moved)
        << "the board's centre stays where it was (inside the clamp)";
    EXPECT_TRUE(enabled(6));

    tapGameButton(5);
    EXPECT_FLOAT_EQ(scale(), layer->m_fMinScale);
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), home);
    EXPECT_FALSE(layer->m_pBoardNode->isVisible());
    EXPECT_TRUE(layer->m_pPreview->isVisible());
    EXPECT_FALSE(enabled(5));

    tapGameButton(6);
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), home) << "re-centred on the home position";
    EXPECT_EQ(layer->m_pBoardNode->getOpacity(), 255);
    expectTilesOpacity(255);

    const size_t clicks = std::count_if(
        eng::AudioEngine::getInstance()->played().begin(), eng::AudioEngine::getInstance()->played().end(),
        [](const eng::PlayedEffect& e) { return e.path.find("button.mp3") != std::string::npos; });
    // One click for each of the five button taps above; the pans add none.
    EXPECT_EQ(clicks, 5u);
}

// The desktop's wheel and zoom keys go through the pinch's scale path.
TEST_F(ZoomTest, WheelZoomsAtThePointerAndKeysAroundTheHomePosition) {
    ASSERT_NE(openLoaded("wheel", checker(50)), nullptr);
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    // One line of scrolling multiplies the scale by 1.25, and fractions of a line count too. A
    // negative number zooms out.
    const auto wheel = [&](const Vec2& at, float lines) {
        dispatcher->dispatchScroll(at, lines);
        platform.step();
    };
    const auto key = [&](eng::KeyCode code) {
        dispatcher->dispatchKey(code, true);
        dispatcher->dispatchKey(code, false);
        platform.step();
    };

    // From the smallest scale into the cross-fade: 0.1579 x 1.25^3 = 0.3084.
    wheel(home, 3);
    EXPECT_NEAR(scale(), layer->m_fMinScale * 1.953125f, 1e-4);
    EXPECT_EQ(layer->m_pBoardNode->getOpacity(), 78);
    EXPECT_TRUE(layer->m_pPreview->isVisible());
    EXPECT_TRUE(enabled(5));
    EXPECT_TRUE(enabled(6));

    // The board point under the pointer stays under it (away from the clamp).
    wheel(home, 2);  // 0.48
    // The pointer is kept away from home so that zooming around home by mistake would fail the
    // checks.
    const Vec2 pointer(420, 600);
    const auto boardPointUnder = [&](const Vec2& p) {
        return (p - layer->m_pBoardNode->getPosition()) * (1 / scale());
    };
    // The point has to be taken before the wheel turns, since the lambda reads the board's current
    // position and scale.
    const Vec2 under = boardPointUnder(pointer);
    wheel(pointer, 1.5f);
    EXPECT_NEAR(scale(), layer->m_fMinScale * std::pow(1.25f, 6.5f), 1e-4);
    EXPECT_FALSE(layer->m_pPreview->isVisible());
    EXPECT_NEAR(boardPointUnder(pointer).x, under.x, 0.01);
    EXPECT_NEAR(boardPointUnder(pointer).y, under.y, 0.01);

    // Past 1 it stops there, with the pinch's button states.
    wheel(pointer, 20);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_FALSE(enabled(6));
    EXPECT_TRUE(enabled(5));

    // Minus zooms out around the home position.
    const Vec2 atHome = boardPointUnder(home);
    key(eng::KeyCode::Minus);
    // A key press equals one line of the wheel: 1 / 1.25 = 0.8, and plus leads back to 1.
    EXPECT_FLOAT_EQ(scale(), 0.8f);
    EXPECT_NEAR(boardPointUnder(home).x, atHome.x, 0.01);
    EXPECT_NEAR(boardPointUnder(home).y, atHome.y, 0.01);
    key(eng::KeyCode::Plus);
    EXPECT_FLOAT_EQ(scale(), 1);

    // Turned below the smallest scale: the preview, as a pinch leaves it.
    wheel(pointer, -30);
    EXPECT_FLOAT_EQ(scale(), layer->m_fMinScale);
    EXPECT_FALSE(layer->m_pBoardNode->isVisible());
    EXPECT_EQ(layer->m_pBoardNode->getPosition(), home);
    EXPECT_FALSE(enabled(5));
    EXPECT_TRUE(enabled(6));

    // Outside the touch band, or with a popup open, the wheel does nothing.
    wheel(Vec2(360, 200), 3);
    EXPECT_FLOAT_EQ(scale(), layer->m_fMinScale);
    tapGameButton(7);  // the colour-change popup
    ASSERT_FALSE(layer->m_pTouchListener->isEnabled());
    wheel(home, 3);
    key(eng::KeyCode::Plus);
    EXPECT_FLOAT_EQ(scale(), layer->m_fMinScale);
}

// At the smallest scale a 10 x 10 picture's preview is 7.5 times its own size:
// its cells stay sharp blocks.
TEST_F(ZoomTest, TheEnlargedPreviewKeepsSharpCells) {
    // The colour depends on the column alone, so a pixel row through the picture alternates at
    // every cell border.
    const auto stripes = [](int, int c) { return c % 2; };
    ASSERT_NE(openLoaded("sharp", makePicture(10, {Color3B(20, 20, 20), Color3B(240, 240, 240)}, stripes)),
              nullptr);
    ASSERT_FLOAT_EQ(layer->m_pPreview->getScale(), 7.5f);
    platform.step();
    // Screenshot rows count from the top and points from the bottom, hence the subtraction from
    // 1280. Home lies on the border between two rows of 60-point cells, and 30 points higher is
    // the middle of one.
    const int row = 1280 - 1 - int(home.y + 30);  // through the middle of a row of cells
    // The preview spans x 60 to 660. Leaving out 2 pixels at either end shortens the outer cells
    // to 58, which is the smallest run allowed below; blurred borders would break up the runs.
    const testsupport::RowRuns runs = testsupport::rowRuns(platform.screenshot(), row, 62, 658);
    EXPECT_EQ(runs.count, 10) << "one run per column of cells";
    EXPECT_GE(runs.shortest, 58);
}

// Touches at points that are no numbers (a broken input driver or host) on a
// zoomed board change nothing: each run ends as the same run without them
// (an end there ends its touch where it was last), and the picture stays drawn.
TEST_F(ZoomTest, TouchesAtPointsThatAreNoNumbersChangeNothingOnAZoomedBoard) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    struct Event {
        eng::TouchPhase phase;
        int id;
        Vec2 at;
        bool finite;  // kept in the run without the bad points
    };
    using P = eng::TouchPhase;
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    const std::vector<Case> cases = {
        {"a pan move to x = NaN",
         {{P::Began, 0, {360, 700}, true},
          {P::Moved, 0, {nan, 700}, false},
          {P::Moved, 0, {300, 650}, true},
          {P::Ended, 0, {300, 650}, true}}},
        {"a pan move to y = infinity",
         {{P::Began, 0, {360, 700}, true},
          {P::Moved, 0, {360, inf}, false},
          {P::Moved, 0, {420, 760}, true},
          {P::Ended, 0, {420, 760}, true}}},
        {"a touch that begins at -infinity",
         {{P::Began, 0, {-inf, 700}, false},
          {P::Moved, 0, {300, 650}, false},
          {P::Ended, 0, {300, 650}, false}}},
        {"a pan that ends at NaN",
         {{P::Began, 0, {360, 700}, true},
          {P::Moved, 0, {330, 680}, true},
          {P::Ended, 0, {nan, nan}, false},
          {P::Ended, 0, {330, 680}, true}}},
        {"a pinch with one finger at NaN",
         {{P::Began, 0, {300, 600}, true},
          {P::Began, 1, {420, 800}, true},
          {P::Moved, 1, {nan, 900}, false},
          {P::Moved, 1, {460, 860}, true},
          {P::Ended, 0, {300, 600}, true},
          {P::Ended, 1, {460, 860}, true}}},
    };
    auto play = [&](const Case& c, bool withBad) {
        restart();
        ASSERT_NE(openLoaded("bad" + std::to_string(withBad), checker(50)), nullptr);
        tapGameButton(6);  // zoomed in
        tapGameButton(6);
        for (int i = 0; i < 60; ++i) platform.step();
        auto* events = eng::Director::getInstance()->getEventDispatcher();
        for (const Event& e : c.events) {
            // Without the bad points, an end at one is the end where the touch was.
            if (!withBad && !e.finite) continue;
            events->dispatchTouch(e.phase, e.id, e.at);
            platform.step();
        }
        for (int i = 0; i < 60; ++i) platform.step();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c, false);
        const Vec2 expectedAt = layer->m_pBoardNode->getPosition();
        const float expectedScale = scale();
        const eng::Image expected = platform.screenshot();
        play(c, true);
        EXPECT_EQ(layer->m_pBoardNode->getPosition(), expectedAt);
        EXPECT_EQ(scale(), expectedScale);
        EXPECT_TRUE(layer->m_pBoardNode->isVisible());
        const eng::Image shown = platform.screenshot();
        ASSERT_EQ(shown.getDataLen(), expected.getDataLen());
        EXPECT_TRUE(std::equal(shown.getData(), shown.getData() + shown.getDataLen(), expected.getData()))
            << "the board is drawn differently";
    }
}

// The result popup: the shape strip's scale-and-select pass, dragging,
// snapping and sliding back, redrawing only on a new shape, and writing the
// chosen shape back into the progress data.
#include "game/import/ResultPopup.h"

#include <gtest/gtest.h>

#include "engine/event/Event.h"
#include "game/popup/InitPopup.h"
#include "tests/game/import/PatternFixture.h"
#include "tests/game/popup/PopupTestScreen.h"
#include "tests/support/PixelRuns.h"

using namespace eng;

namespace {

// Scene height of the strip's band centre.
constexpr float kBandY = 345;

class ResultPopupTest : public popuptest::PopupTest {
protected:
    ResultPopup* openWithShape(int shape, int n = 75) {
        progress = popuptest::makeProgress(n, shape);
        return static_cast<ResultPopup*>(screen->stack->open([this] {
            ResultPopup* p = ResultPopup::createPopup();
            if (p) p->setImageData(progress.data());
            return p;
        }));
    }
    float stripX(ResultPopup* p) const { return p->m_pShapeStrip->getPositionX(); }
    float scaleOf(ResultPopup* p, int shape) const {
        return p->m_pShapeStrip->getChildByTag(shape)->getScale();
    }

    // A drag along the band in `steps` moves, then release.
    void drag(float dx, int steps = 6, float y = kBandY) {
        platform().drag(0, Vec2(360, y), Vec2(360 + dx, y), steps);
        platform().step(1);
    }

    std::vector<unsigned char> progress;
};

}  // namespace

TEST_F(ResultPopupTest, ShapeThreeOpensUnderTheCursor) {
    ResultPopup* popup = openWithShape(3);
    ASSERT_NE(popup, nullptr);
    EXPECT_FLOAT_EQ(stripX(popup), -45);
    EXPECT_EQ(popup->m_cSelShape, 3);
    EXPECT_EQ(popup->m_cDrawnShape, 3);
    const struct {
        int shape;
        float scale;
    } scales[] = {{3, 1.5f}, {2, 1.25f}, {4, 1.25f}, {1, 1.0f}, {5, 1.0f}, {0, 1.0f}, {14, 1.0f}};
    for (const auto& s : scales) EXPECT_FLOAT_EQ(scaleOf(popup, s.shape), s.scale) << s.shape;

    // The picture: 600 points wide, drawn with shape 3.
    ASSERT_NE(popup->m_pImageSprite, nullptr);
    EXPECT_FLOAT_EQ(popup->m_pImageSprite->getContentSize().width * popup->m_pImageSprite->getScale(), 600);
    EXPECT_EQ(popup->m_pImageSprite->getPosition(), Vec2(360, 625));
    ShapeStamp three;
    ASSERT_TRUE(ex_captureShapeStamp(3, three));
    // Cell (0, 0) has colour 0: its pixels carry shape 3's alpha.
    const int side = 8 * 75;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(popup->m_pImageBuf[(size_t(y) * side + x) * 4 + 3], popuptest::stampAlpha(three, x, y));
    EXPECT_EQ(popup->m_nImageDraws, 1);
}

TEST_F(ResultPopupTest, ASixtyPointDragSelectsNothingAndSnapsBack) {
    for (float dx : {60.0f, -60.0f}) {
        SCOPED_TRACE(dx);
        ResultPopup* popup = openWithShape(3);
        ASSERT_NE(popup, nullptr);
        platform().touchDown(0, Vec2(360, kBandY));
        for (int i = 1; i <= 6; ++i) {
            platform().touchMove(0, Vec2(360 + dx * i / 6, kBandY));
            platform().step(1);
        }
        EXPECT_FLOAT_EQ(stripX(popup), -45 + dx);
        // 60 from shape 3 and 65 from its neighbour: no shape is selected.
        EXPECT_EQ(popup->m_cSelShape, 3);
        EXPECT_EQ(popup->m_nImageDraws, 1);
        EXPECT_FLOAT_EQ(scaleOf(popup, 3), 1.5f - 0.002f * 60);
        platform().touchUp(0, Vec2(360 + dx, kBandY));
        platform().step(1);
        EXPECT_FLOAT_EQ(stripX(popup), -45);
        EXPECT_FLOAT_EQ(scaleOf(popup, 3), 1.5f);
        EXPECT_EQ(popup->m_nImageDraws, 1);
        EXPECT_FALSE(popup->patternChanged());
        EXPECT_EQ(progress[1], 0x23);
        PopupStack::clearAll();
    }
}

TEST_F(ResultPopupTest, ReleasingSnapsToTheNearestShape) {
    const struct {
        float dx;
        float x;  // where the strip settles, from shape 3 at -45
        int shape;
    } cases[] = {{-63, -170, 4}, {-100, -170, 4}, {-187, -170, 4},   {-189, -295, 5},
                 {63, 80, 2},    {125, 80, 2},    {-2000, -1420, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        ResultPopup* popup = openWithShape(3);
        ASSERT_NE(popup, nullptr);
        if (c.dx < -1000) {
            // Past the last shape: the strip slides back to it.
            drag(-1000, 10);
            drag(-1000, 10);
            platform().step(10);
        } else {
            drag(c.dx);
        }
        EXPECT_FLOAT_EQ(stripX(popup), c.x);
        EXPECT_EQ(popup->m_cSelShape, c.shape);
        EXPECT_EQ(popup->m_cDrawnShape, c.shape);
        EXPECT_FLOAT_EQ(scaleOf(popup, c.shape), 1.5f);
        PopupStack::clearAll();
    }
}

TEST_F(ResultPopupTest, ThePictureIsRedrawnOnlyWhenTheSelectedShapeChanges) {
    ResultPopup* popup = openWithShape(0);
    ASSERT_NE(popup, nullptr);
    // A long slow drag over shapes 1, 2 and 3: one drawing per shape reached.
    drag(-375, 75);
    EXPECT_EQ(popup->m_cSelShape, 3);
    EXPECT_EQ(popup->m_nImageDraws, 4);
    // Back and forth within shape 3's reach: nothing new is drawn.
    drag(30, 5);
    drag(-30, 5);
    EXPECT_EQ(popup->m_nImageDraws, 4);
    ShapeStamp three;
    ASSERT_TRUE(ex_captureShapeStamp(3, three));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(popup->m_pImageBuf[(size_t(y) * 600 + x) * 4 + 3], popuptest::stampAlpha(three, x, y));
}

TEST_F(ResultPopupTest, DraggingPastTheFirstShapeSlidesBackWhileTouchesAreIgnored) {
    ResultPopup* popup = openWithShape(0);
    ASSERT_NE(popup, nullptr);
    platform().drag(0, Vec2(200, kBandY), Vec2(300, kBandY), 4);
    EXPECT_GT(stripX(popup), 330);
    EXPECT_EQ(popup->m_cAutoScroll, 1);
    EXPECT_FALSE(popup->m_pTouchListener->isEnabled());

    // A drag during the slide does not move the strip.
    platform().drag(1, Vec2(360, kBandY), Vec2(100, kBandY), 2);
    platform().step(8);  // the 0.1 s slide, then one frame to settle
    EXPECT_NEAR(stripX(popup), 330, 0.01);
    EXPECT_EQ(popup->m_cAutoScroll, 0);
    EXPECT_TRUE(popup->m_pTouchListener->isEnabled());
    EXPECT_EQ(popup->m_cSelShape, 0);
    EXPECT_FLOAT_EQ(scaleOf(popup, 0), 1.5f);
}

TEST_F(ResultPopupTest, TouchesOutsideTheStripBandLeaveItAlone) {
    ResultPopup* popup = openWithShape(3);
    ASSERT_NE(popup, nullptr);
    for (float y : {274.0f, 416.0f, 640.0f}) {
        drag(-200, 6, y);
        EXPECT_FLOAT_EQ(stripX(popup), -45) << y;
    }
    drag(-125, 6, 275);  // the band's edges belong to it
    EXPECT_FLOAT_EQ(stripX(popup), -170);
}

TEST_F(ResultPopupTest, PatternChangedWritesTheNewShapeWithTheFinishedBit) {
    ResultPopup* popup = openWithShape(3);
    ASSERT_NE(popup, nullptr);
    progress[1] |= 0x40;  // another flag bit, dropped on a change
    EXPECT_FALSE(popup->patternChanged());
    EXPECT_EQ(progress[1], 0x63);
    drag(-125);
    ASSERT_EQ(popup->m_cSelShape, 4);
    EXPECT_TRUE(popup->patternChanged());
    EXPECT_EQ(progress[1], 0x24);
    EXPECT_FALSE(popup->patternChanged());
}

TEST_F(ResultPopupTest, APopupOverTheResultTurnsItsStripOff) {
    ResultPopup* popup = openWithShape(3);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(screen->stack->open([] { return InitPopup::createPopup(); }), nullptr);
    EXPECT_FALSE(popup->m_pTouchListener->isEnabled());
    EXPECT_FALSE(popup->isPopupBtnEnabled());
    drag(-125);
    EXPECT_FLOAT_EQ(stripX(popup), -45);
    screen->stack->close();
    EXPECT_TRUE(popup->m_pTouchListener->isEnabled());
    drag(-125);
    EXPECT_FLOAT_EQ(stripX(popup), -170);
}

TEST_F(ResultPopupTest, TheStripStaysOffUntilThePictureIsGiven) {
    auto* popup = static_cast<ResultPopup*>(screen->stack->open([] { return ResultPopup::createPopup(); }));
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->m_pTouchListener->isEnabled());
    drag(-125);
    EXPECT_EQ(popup->m_pImageSprite, nullptr);
}

TEST_F(ResultPopupTest, ItsButtonsReachTheScreen) {
    ResultPopup* popup = openWithShape(1);
    ASSERT_NE(popup, nullptr);
    screen->onButton = [](Ref*) {};
    for (int tag : {20, 21, 3}) tapButton(popup, tag);
    platform().step(1);
    EXPECT_EQ(screen->tags, std::vector<int>({20, 21, 3}));
}

TEST_F(ResultPopupTest, DataShorterThanItsHeaderIsRefused) {
    progress = popuptest::makeProgress(50, 3);
    auto* popup = static_cast<ResultPopup*>(screen->stack->open([] { return ResultPopup::createPopup(); }));
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->setImageData(progress.data(), progress.size() - 1));
    EXPECT_EQ(popup->m_pImageSprite, nullptr);
    EXPECT_FALSE(popup->m_pTouchListener->isEnabled());
    EXPECT_TRUE(popup->setImageData(progress.data(), progress.size()));
    EXPECT_NE(popup->m_pImageSprite, nullptr);
    EXPECT_TRUE(popup->m_pTouchListener->isEnabled());
}

// A small grid is drawn 7.5 times enlarged: every picture pixel must show as
// a sharp block of 7 or 8 screen pixels, not a smooth ramp into the next.
TEST_F(ResultPopupTest, AnEnlargedPictureKeepsSharpPixels) {
    ResultPopup* popup = openWithShape(3, 10);
    ASSERT_NE(popup, nullptr);
    ASSERT_FLOAT_EQ(popup->m_pImageSprite->getScale(), 7.5f);
    platform().step(2);
    const Image frame = platform().screenshot();
    const Vec2 centre = popup->m_pImageSprite->convertToWorldSpace(Vec2(40, 40));
    const int row = 1280 - 1 - int(centre.y + 3);
    const testsupport::RowRuns runs =
        testsupport::rowRuns(frame, row, int(centre.x - 300) + 2, int(centre.x + 300) - 2);
    ASSERT_GT(runs.count, 3) << "the row crosses several picture pixels";
    EXPECT_GE(runs.shortest, 7) << "a picture pixel was smeared into its neighbour";
}

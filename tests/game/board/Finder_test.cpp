// The remaining-cell finder: when the arrow shows and where it points, that
// touching it glides the board to the cell at a paintable scale without
// painting anything, and that the board's own steps stay as they were.
#include <cmath>

#include "game/board/CellFinder.h"
#include "tests/game/board/BoardPopupFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

// 50 x 50: colour 0 only in the 2 x 2 block at the top-left corner, colour 2
// in the 2 x 2 block at the bottom-right corner, colour 1 everywhere else.
TestPicture corners() {
    return makePicture(50, {kRed, kGreen, kBlue}, [](int r, int c) {
        if (r < 2 && c < 2) return 0;
        if (r >= 48 && c >= 48) return 2;
        return 1;
    });
}

// Degrees of the arrow's clockwise rotation for a direction in a y-up space.
float rotationToward(const Vec2& d) {
    return -std::atan2(d.y, d.x) * 180.0f / 3.14159265f;
}

}  // namespace

class FinderTest : public BoardPopupTest {
protected:
    float scale() const { return layer->m_pBoardNode->getScale(); }
    bool arrowShown() const { return layer->m_pFinderArrow->isVisible(); }
    // Scale 1 around the home position, by the zoom-in button twice.
    void zoomToOne() {
        tapGameButton(6);
        tapGameButton(6);
        platform.step();
    }
    // A legal place of the board (inside the clamp), as a pan would leave it.
    void placeBoard(const Vec2& p) {
        layer->m_pBoardNode->setPosition(p);
        platform.step();
    }
    std::vector<uint8_t> states() const {
        const int K = layer->paletteSize();
        const uint8_t* s = layer->m_pProgress.data() + board::progressCellsOffset(K);
        return std::vector<uint8_t>(s, s + layer->gridSide() * layer->gridSide());
    }
    void tapArrow() {
        platform.tap(layer->m_pFinderArrow->getPosition());
        platform.step();
    }
};

TEST_F(FinderTest, TheArrowShowsOnlyWhenNoCellLeftOfTheColourIsReadable) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool shown;
        Vec2 toward;  // the cell the arrow points at (row, column) when shown
    };
    const Case cases[] = {
        {"smallest scale: cells too small to read", [] {}, true, Vec2(1, 1)},
        {"scale 1 at home: the corner is off screen", [this] { zoomToOne(); }, true, Vec2(1, 1)},
        {"scale 1 panned to the top-left corner",
         [this] {
             zoomToOne();
             placeBoard(Vec2(2050, -962));  // the clamp's limits: top-left corner in view
         },
         false, Vec2()},
        {"colour 1 selected: its cells fill the screen",
         [this] {
             zoomToOne();
             tapColourButton(1);
         },
         false, Vec2()},
        {"colour 2 selected at scale 1: the bottom-right corner",
         [this] {
             zoomToOne();
             tapColourButton(2);
         },
         true, Vec2(48, 48)},
        {"a popup open", [this] { tapGameButton(7); }, false, Vec2()},
        {"the magic item selected",
         [this] {
             ex_nMagicItem = 3;
             tapGameButton(2);
         },
         false, Vec2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openLoaded("corners", corners()), nullptr);
        settle();
        c.arrange();
        platform.step();
        ASSERT_EQ(arrowShown(), c.shown);
        if (c.shown) {
            const int N = layer->gridSide();
            // The nearest cell left of the colour, seen from the home position.
            EXPECT_EQ(layer->finderCell(), int(c.toward.x) * N + int(c.toward.y));
            const board::BoardView view{scale(), layer->m_pBoardNode->getPosition(), N};
            // It points at the cell, wherever the cell is.
            const Vec2 d = view.cellCentre(layer->finderCell()) - layer->m_pFinderArrow->getPosition();
            EXPECT_NEAR(layer->m_pFinderArrow->getRotation(), rotationToward(d), 0.01f);
            // On the border of the view, clear of the top bar and the palette.
            const Vec2 p = layer->m_pFinderArrow->getPosition();
            EXPECT_GE(p.y, 308 + 30);
            EXPECT_LE(p.y, 1062 - 30);
            EXPECT_GE(p.x, 30);
            EXPECT_LE(p.x, 690);
            const bool onBorder = std::abs(p.x - 44) < 0.5f || std::abs(p.x - 676) < 0.5f ||
                                  std::abs(p.y - 352) < 0.5f || std::abs(p.y - 1018) < 0.5f;
            EXPECT_TRUE(onBorder) << p.x << ", " << p.y;
        }
        restart();
    }
}

TEST_F(FinderTest, AFinishedColourHasNoArrow) {
    const TestPicture p = corners();
    std::vector<uint8_t> s = freshStates(p);
    for (size_t i = 0; i < s.size(); ++i)
        if (p.cells[i] == 0) s[i] = 0;
    writePicture("done0", p);
    writeFile(progressPath("done0"), progressBytes(p, s));
    ASSERT_NE(openLoaded("done0", p), nullptr);
    settle();
    EXPECT_EQ(layer->m_cColor, 0);
    EXPECT_FALSE(arrowShown());
    tapColourButton(2);
    EXPECT_TRUE(arrowShown());
}

TEST_F(FinderTest, ACellPaintedWrongIsStillLeftToFind) {
    const TestPicture p = corners();
    std::vector<uint8_t> s = freshStates(p);
    s[0] = s[1] = s[50] = 0;  // three of colour 0's four cells right
    s[51] = 1;                // the fourth, (1, 1), painted colour 1 by mistake
    writePicture("wrong", p);
    writeFile(progressPath("wrong"), progressBytes(p, s));
    ASSERT_NE(openLoaded("wrong", p), nullptr);
    settle();
    zoomToOne();
    ASSERT_TRUE(arrowShown());
    EXPECT_EQ(layer->finderCell(), 51);
    placeBoard(Vec2(2050, -962));  // the corner in view: the wrong cell can be seen there
    EXPECT_FALSE(arrowShown());
}

TEST_F(FinderTest, TouchingTheArrowGlidesToThePaintableCellAndPaintsNothing) {
    for (bool fromOne : {false, true}) {
        SCOPED_TRACE(fromOne ? "from scale 1, over cells of colour 1" : "from the smallest scale");
        ASSERT_NE(openLoaded("glide", corners()), nullptr);
        settle();
        if (fromOne) zoomToOne();
        ASSERT_TRUE(arrowShown());
        const float before = scale();
        const std::vector<uint8_t> statesBefore = states();
        const int target = layer->finderCell();

        tapArrow();
        // The glide takes about 0.3 s; nothing was painted, not even the cell under the arrow.
        EXPECT_FALSE(arrowShown());
        platform.step(6);
        EXPECT_EQ(eng::Director::getInstance()->secondsUntilNextFrame(), 0)
            << "a view drawing on demand glides on";
        if (!fromOne) {
            EXPECT_GT(scale(), before);
            EXPECT_LT(scale(), 0.5f);
        }
        platform.step(20);
        EXPECT_EQ(states(), statesBefore);
        EXPECT_EQ(hostCallCount("doVibrator"), 0);
        const board::BoardView view{scale(), layer->m_pBoardNode->getPosition(), layer->gridSide()};
        EXPECT_TRUE(view.paintable()) << scale();
        EXPECT_FLOAT_EQ(scale(), fromOne ? 1.0f : 0.5f);
        const Vec2 cell = view.cellCentre(target);
        EXPECT_TRUE(layer->finderView().containsPoint(cell)) << cell.x << ", " << cell.y;
        // The zoom clamp holds: the board covers x 150..570 and y 448..938.
        const Vec2 c = layer->m_pBoardNode->getPosition();
        const float half = scale() * 76 * 50 / 2;
        EXPECT_LE(c.x - half, 150.01f);
        EXPECT_GE(c.x + half, 569.99f);
        EXPECT_LE(c.y - half, 448.01f);
        EXPECT_GE(c.y + half, 937.99f);
        EXPECT_NE(layer->getChildByName(GameLayer::kFinderRingName), nullptr) << "the cell is ringed";
        // The cell is now on screen: no arrow, and a tap on it paints it right.
        EXPECT_FALSE(arrowShown());
        platform.tap(cell);
        platform.step();
        EXPECT_EQ(layer->cellState(target), 0);
        platform.step(90);
        EXPECT_EQ(layer->getChildByName(GameLayer::kFinderRingName), nullptr) << "the ring goes";
        restart();
    }
}

TEST_F(FinderTest, AZoomButtonDuringTheGlideTakesTheBoardBack) {
    ASSERT_NE(openLoaded("button", corners()), nullptr);
    settle();
    tapArrow();
    platform.step(4);
    ASSERT_GT(scale(), layer->m_fMinScale);
    layer->cb_gamebtn_touched(gameItem(5));  // zoom out: back to the smallest scale
    platform.step(30);
    EXPECT_FLOAT_EQ(scale(), layer->m_fMinScale);
    EXPECT_FALSE(layer->m_pBoardNode->isVisible());
    EXPECT_EQ(layer->getChildByName(GameLayer::kFinderRingName), nullptr);
    EXPECT_TRUE(arrowShown()) << "the colour is still to find";
}

TEST_F(FinderTest, TheArrowHidesUnderAPopupAndComesBackAfterIt) {
    ASSERT_NE(openLoaded("popup", corners()), nullptr);
    settle();
    ASSERT_TRUE(arrowShown());
    layer->create_popup(kPopupGameExit);
    platform.step();
    EXPECT_FALSE(arrowShown());
    // A touch where the arrow was reaches the popup's side, not the finder.
    layer->close_popup();
    platform.step();
    EXPECT_TRUE(arrowShown());
}

TEST_F(FinderTest, SelectingTheSelectedColourAgainChangesNothing) {
    ASSERT_NE(openLoaded("again", corners()), nullptr);
    settle();
    const Vec2 place = layer->m_pFinderArrow->getPosition();
    const float rotation = layer->m_pFinderArrow->getRotation();
    const std::vector<uint8_t> before = states();
    tapColourButton(0);
    platform.step();
    EXPECT_EQ(layer->m_cColor, 0);
    EXPECT_EQ(layer->m_cPrevColor, -1);
    EXPECT_EQ(layer->m_pFinderArrow->getPosition(), place);
    EXPECT_EQ(layer->m_pFinderArrow->getRotation(), rotation);
    EXPECT_EQ(states(), before);
}

TEST(CellFinderPlan, TheArrowSitsOnTheInsetBorderAlongTheLineToTheCell) {
    const eng::Rect view(0, 308, 720, 754);
    struct Case {
        Vec2 target;
        Vec2 position;
        float rotation;
    };
    // Off screen along the line from the focus; on screen from the nearest border, toward it.
    for (const Case& c :
         {Case{Vec2(2000, 693), Vec2(676, 693), 0}, Case{Vec2(360, -500), Vec2(360, 352), 90},
          Case{Vec2(-1000, 693), Vec2(44, 693), -180}, Case{Vec2(360, 5000), Vec2(360, 1018), -90},
          Case{Vec2(-1000, 1693), Vec2(44, 925.353f), -143.673f}, Case{Vec2(300, 700), Vec2(44, 700), 0},
          Case{Vec2(380, 980), Vec2(380, 1018), 90}}) {
        const board::ArrowPlace place = board::arrowPlace(view, 44, Vec2(360, 693), c.target);
        EXPECT_NEAR(place.position.x, c.position.x, 0.01f);
        EXPECT_NEAR(place.position.y, c.position.y, 0.01f);
        EXPECT_NEAR(std::fmod(place.rotation + 360, 360), std::fmod(c.rotation + 360, 360), 0.01f);
    }
}

// Colouring by touch: taps, long press and continuous colouring, the magic
// item's charges, counting, progress and finishing.
#include <set>

#include "engine/render/Label.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

// 50 x 50: tile 0 blank, a 3 x 3 blank block at rows/columns 24..26, colour 2
// only at (20, 20) and (20, 21), the rest colours 0 and 1 in a checkerboard.
TestPicture touchPicture() {
    return makePicture(50, {kRed, kGreen, kBlue}, [](int r, int c) {
        if (r < 5 && c < 5) return 32;
        if (r >= 24 && r <= 26 && c >= 24 && c <= 26) return 32;
        if (r == 20 && (c == 20 || c == 21)) return 2;
        return (r + c) % 2;
    });
}

}  // namespace

class TouchTest : public BoardTest {
protected:
    // One finger: down, optional move, up, a frame after each.
    void touch(const Vec2& down, const Vec2* move, const Vec2& up) {
        platform.touchDown(0, down);
        platform.step();
        if (move) {
            platform.touchMove(0, *move);
            platform.step();
        }
        platform.touchUp(0, up);
        platform.step();
    }
    std::pair<int, int> cellAt(const Vec2& p) const {
        const float s = layer->m_pBoardNode->getScale();
        const Vec2 b = layer->m_pBoardNode->getPosition();
        const float half = s * 76 * layer->gridSide() / 2;
        return {int((b.y + half - p.y) / (76 * s)), int((p.x - (b.x - half)) / (76 * s))};
    }
    size_t uploaded() const { return layer->tileUploadBytes(); }
};

TEST_F(TouchTest, TableOfTapsAtHalfScale) {
    ASSERT_NE(openLoaded("taps", touchPicture()), nullptr);
    tapGameButton(6);
    ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 0.5f);

    struct Tap {
        const char* name;
        int colour;      // selected before the touch
        int r, c;        // the cell aimed at
        Vec2 move;       // movement before release (zero: none)
        int expected;    // its state afterwards
        int rightDelta;  // change of the painted counters' sum
        bool pans;       // the movement pans the board
        bool drawsNone;  // no tile is redrawn
    };
    const std::vector<Tap> taps = {
        {"a tap paints the cell under it", 0, 16, 16, {}, 0, 1, false, false},
        {"10 points of movement is still a tap", 0, 16, 18, Vec2(10, 0), 0, 1, false, false},
        {"10 points diagonally is still a tap", 0, 18, 16, Vec2(6, 8), 0, 1, false, false},
        {"10.5 points of movement pans and paints nothing", 0, 16, 20, Vec2(10.5f, 0), 33, 0, true, false},
        {"a blank cell stays blank", 0, 25, 25, {}, 32, 0, false, true},
        {"a right cell never changes", 1, 16, 16, {}, 0, 0, false, true},
        {"a wrong colour is painted wrong and not counted", 1, 17, 17, {}, 1, 0, false, false},
        {"the same wrong colour again does nothing", 1, 17, 17, {}, 1, 0, false, true},
        {"another wrong colour replaces a wrong one", 2, 17, 17, {}, 2, 0, false, false},
        {"the right colour replaces a wrong one", 0, 17, 17, {}, 0, 1, false, false},
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.name);
        if (layer->m_cColor != tap.colour) tapColourButton(tap.colour);
        ASSERT_EQ(layer->m_cColor, tap.colour);
        int before = 0;
        for (int16_t n : layer->m_pPainted) before += n;
        settle();
        const Vec2 boardBefore = layer->m_pBoardNode->getPosition();
        const size_t uploadsBefore = uploaded();

        const Vec2 down = cellPoint(tap.r, tap.c);
        const Vec2 up = down + tap.move;
        touch(down, tap.move == Vec2() ? nullptr : &up, up);

        EXPECT_EQ(state(tap.r, tap.c), tap.expected);
        int after = 0;
        for (int16_t n : layer->m_pPainted) after += n;
        EXPECT_EQ(after - before, tap.rightDelta);
        EXPECT_EQ(layer->m_cTouchState, 0);
        if (tap.pans) {
            EXPECT_EQ(layer->m_pBoardNode->getPosition(), boardBefore + tap.move)
                << "the move panned the board";
        }
        if (tap.drawsNone) {
            EXPECT_EQ(uploaded(), uploadsBefore) << "no tile was redrawn";
        }
    }
}

TEST_F(TouchTest, TouchBandAndReleaseOutsideIt) {
    ASSERT_NE(openLoaded("band", touchPicture()), nullptr);
    tapGameButton(6);

    // A touch that begins below the band is ignored altogether.
    const Vec2 below(200, 297);
    const auto [rb, cb] = cellAt(below);
    tapColourButton(layer->pictureCell(rb * 50 + cb));
    touch(below, nullptr, below);
    EXPECT_EQ(state(rb, cb), 33);

    // Begun inside (y 300), released outside (y 296, 4 points away): the
    // release point paints the cell under it.
    const Vec2 down(200, 300), up(200, 296);
    const auto [ru, cu] = cellAt(up);
    tapColourButton(layer->pictureCell(ru * 50 + cu));
    touch(down, &up, up);
    EXPECT_EQ(state(ru, cu), layer->pictureCell(ru * 50 + cu));

    // Above the band (y 1089) nothing either.
    const Vec2 above(200, 1089);
    const auto [ra, ca] = cellAt(above);
    tapColourButton(layer->pictureCell(ra * 50 + ca));
    touch(above, nullptr, above);
    EXPECT_EQ(state(ra, ca), 33);
}

TEST_F(TouchTest, FinishedColourAndTooSmallCellsPaintNothing) {
    ASSERT_NE(openLoaded("limits", touchPicture()), nullptr);
    // Too far zoomed out: at the smallest scale of N = 50 a cell is 12 points wide.
    ASSERT_LT(76 * layer->m_pBoardNode->getScale(), 25);
    touch(cellPoint(16, 16), nullptr, cellPoint(16, 16));
    EXPECT_EQ(state(16, 16), 33);

    tapGameButton(6);
    tapColourButton(2);
    EXPECT_TRUE(layer->m_pSprayItem->isEnabled());
    touch(cellPoint(20, 20), nullptr, cellPoint(20, 20));
    touch(cellPoint(20, 21), nullptr, cellPoint(20, 21));
    ASSERT_TRUE(layer->isColorFinished(2));
    // The finished colour's button shows the cleared mark instead of its digit,
    // and the spray is off while it is selected.
    eng::ui::Button* button = colourButton(2);
    EXPECT_EQ(button->getChildByTag(10), nullptr);
    EXPECT_FALSE(layer->m_pSprayItem->isEnabled());
    touch(cellPoint(18, 18), nullptr, cellPoint(18, 18));
    EXPECT_EQ(state(18, 18), 33) << "a finished colour paints nothing, not even wrong";
}

TEST_F(TouchTest, ScaleThresholdForPainting) {
    ASSERT_NE(openLoaded("thr", touchPicture()), nullptr);
    tapGameButton(6);  // board visible at 0.5, home position
    struct Case {
        float scale;
        bool paints;
    };
    for (const Case& k : {Case{0.328f, false}, Case{0.33f, true}}) {
        SCOPED_TRACE(k.scale);
        layer->m_pBoardNode->setScale(k.scale);
        const int cell = k.paints ? 22 : 21;
        touch(cellPoint(cell, cell), nullptr, cellPoint(cell, cell));
        EXPECT_EQ(state(cell, cell), k.paints ? 0 : 33);
    }
}

TEST_F(TouchTest, LongPressVibratesAfterHalfASecondAndPaintsEveryCellCrossed) {
    ASSERT_NE(openLoaded("long", touchPicture()), nullptr);
    tapGameButton(6);
    ASSERT_EQ(layer->m_cColor, 0);
    const Vec2 start = cellPoint(16, 16);
    platform.touchDown(0, start);
    platform.step(30);  // exactly 0.5 s
    EXPECT_EQ(layer->m_cTouchState, 1);
    EXPECT_EQ(state(16, 16), 33);
    EXPECT_EQ(hostCallCount("doVibrator"), 0);
    platform.step();  // the first frame after 0.5 s
    EXPECT_EQ(layer->m_cTouchState, 3);
    EXPECT_EQ(hostCallCount("doVibrator"), 1);
    EXPECT_EQ(state(16, 16), 0);

    // Dragging on paints every cell crossed, whatever its number.
    for (int c = 17; c <= 20; ++c) {
        platform.touchMove(0, cellPoint(16, c));
        platform.step();
    }
    platform.touchUp(0, cellPoint(16, 20));
    platform.step();
    EXPECT_EQ(state(16, 17), 0) << "number 2 painted with colour 0: wrong";
    EXPECT_EQ(state(16, 18), 0);
    EXPECT_EQ(state(16, 19), 0);
    EXPECT_EQ(state(16, 20), 0);
    EXPECT_EQ(layer->m_pPainted[0], 3);
    EXPECT_EQ(layer->m_cTouchState, 0);
    EXPECT_EQ(hostCallCount("doVibrator"), 1);
}

// Fast fingers deliver sparse move events: a drag of several cells per event
// paints every cell the finger's path crosses, and nothing beside it.
TEST_F(TouchTest, FastDragPaintsEveryCellItsPathCrosses) {
    // Every cell but one number 1, painted with colour 0: each crossed cell turns wrong (0).
    const auto colourOf = [](int r, int c) { return r + c == 0 ? 0 : 1; };
    ASSERT_NE(openLoaded("drag", makePicture(50, {kRed, kGreen}, colourOf)), nullptr);
    tapColourButton(0);

    struct Drag {
        const char* name;
        float dc, dr;  // cells per move event, right and down
        int moves;
    };
    const std::vector<Drag> drags = {
        {"horizontal, 1 cell a move", 1, 0, 6},     {"horizontal, 3 cells a move", 3, 0, 2},
        {"horizontal, 6 cells a move", 6, 0, 1},    {"vertical, 1 cell a move", 0, 1, 6},
        {"vertical, 3 cells a move", 0, 3, 2},      {"vertical, 6 cells a move", 0, 6, 1},
        {"diagonal, 1 cell a move", 1, 1, 6},       {"diagonal, 3 cells a move", 3, 3, 2},
        {"diagonal, 6 cells a move", 6, 6, 1},      {"shallow, 6 by 3 cells", 6, 3, 1},
        {"up and left, 3 cells a move", -3, -2, 2},
    };
    for (float scale : {0.5f, 1.0f}) {
        tapGameButton(6);
        ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), scale);
        const float cell = 76 * scale;
        for (const Drag& drag : drags) {
            SCOPED_TRACE(std::string(drag.name) + (scale == 1 ? " at scale 1" : " at scale 0.5"));
            for (int i = 1; i < 2500; ++i) layer->cellState(i) = 33;

            // A start off the cell centre, so that the path is not symmetric.
            const Vec2 start = drag.dr < 0 ? Vec2(600, 500) : Vec2(100, 900);
            const Vec2 step(drag.dc * cell, -drag.dr * cell);
            platform.touchDown(0, start);
            platform.step(31);
            ASSERT_EQ(layer->m_cTouchState, 3);
            for (int m = 1; m <= drag.moves; ++m) {
                platform.touchMove(0, start + step * float(m));
                platform.step();
            }
            platform.touchUp(0, start + step * float(drag.moves));
            platform.step();

            // The cells under densely sampled points of the path.
            std::set<std::pair<int, int>> crossed;
            const Vec2 end = start + step * float(drag.moves);
            for (int k = 0; k <= 4000; ++k) crossed.insert(cellAt(start + (end - start) * (k / 4000.0f)));
            int painted = 0;
            for (int r = 0; r < 50; ++r) {
                for (int c = r == 0 ? 1 : 0; c < 50; ++c) {
                    const bool onPath = crossed.count({r, c}) > 0;
                    EXPECT_EQ(state(r, c), onPath ? 0 : 33) << "cell (" << r << ", " << c << ")";
                    painted += state(r, c) == 0;
                }
            }
            EXPECT_GE(painted, int(std::max(std::abs(drag.dc), std::abs(drag.dr)) * drag.moves) + 1);
        }
    }
}

TEST_F(TouchTest, SecondAndThirdFingersPinchAndBlockTheTap) {
    ASSERT_NE(openLoaded("fingers", touchPicture()), nullptr);
    tapGameButton(6);
    platform.touchDown(0, cellPoint(16, 16));
    platform.touchDown(1, Vec2(500, 800));
    EXPECT_EQ(layer->m_cTouchState, 4);
    platform.touchDown(2, Vec2(520, 820));
    EXPECT_EQ(layer->m_ptTouch2, Vec2(520, 820)) << "a third finger is taken as the second";
    platform.touchUp(2, Vec2(520, 820));
    platform.touchUp(1, Vec2(500, 800));
    EXPECT_EQ(layer->m_cTouchState, 4) << "the first finger is still down";
    platform.touchUp(0, cellPoint(16, 16));
    platform.step();
    EXPECT_EQ(layer->m_cTouchState, 0);
    EXPECT_EQ(state(16, 16), 33) << "lifting after a pinch is not a tap";

    // A second finger during continuous colouring does not start a pinch.
    platform.touchDown(0, cellPoint(18, 18));
    platform.step(31);
    ASSERT_EQ(layer->m_cTouchState, 3);
    platform.touchDown(1, Vec2(500, 800));
    EXPECT_EQ(layer->m_cTouchState, 3);
    platform.touchUp(1, Vec2(500, 800));
    platform.touchUp(0, cellPoint(18, 18));
    platform.step();
    EXPECT_EQ(layer->m_cTouchState, 0);
}

TEST_F(TouchTest, MagicItemPaintsRightUntilTheChargesRunOutThenBlinks) {
    ASSERT_NE(openLoaded("magic", touchPicture()), nullptr);
    tapGameButton(6);
    ex_nMagicItem = 3;
    layer->setBtnColor(board::kMagicColor);  // as the magic-item button selects it
    for (auto [r, c] : {std::pair{16, 16}, std::pair{16, 17}, std::pair{20, 20}}) {
        touch(cellPoint(r, c), nullptr, cellPoint(r, c));
        EXPECT_EQ(state(r, c), layer->pictureCell(r * 50 + c)) << r << "," << c;
    }
    EXPECT_EQ(ex_nMagicItem, 0);
    // The tap that used the last charge already tells that none is left.
    EXPECT_EQ(layer->m_pColorCursor->getNumberOfRunningActions(), 1u);
    platform.step(40);
    ASSERT_EQ(layer->m_pColorCursor->getNumberOfRunningActions(), 0u);
    touch(cellPoint(16, 18), nullptr, cellPoint(16, 18));
    EXPECT_EQ(state(16, 18), 33);
    EXPECT_EQ(layer->m_pColorCursor->getNumberOfRunningActions(), 1u) << "the cursor blinks";
    platform.step(40);  // three fades out and in of 0.1 s each
    EXPECT_EQ(layer->m_pColorCursor->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(layer->m_pColorCursor->getOpacity(), 255);
}

TEST_F(TouchTest, ProgressShowsWholePercentAndFill) {
    // 40 cells to paint, 37 of them right in the saved state.
    TestPicture p = makePicture(10, {kRed, kGreen}, [](int r, int c) { return r < 4 ? c % 2 : 32; });
    std::vector<uint8_t> progress{10, 0, 2};
    for (const Color3B& c : p.palette) progress.insert(progress.end(), {c.r, c.g, c.b});
    for (int i = 0; i < 100; ++i) progress.push_back(i >= 40 ? 32 : i < 37 ? p.cells[i] : 33);
    writePicture("pct", p);
    writeFile(progressPath("pct"), progress);
    ASSERT_NE(openLoaded("pct", p), nullptr);
    EXPECT_EQ(layer->m_nPercent, 92);
    EXPECT_EQ(layer->m_pProgressLabel->getString(), "92 %");
    EXPECT_FLOAT_EQ(layer->m_pProgressFill->getScaleX(), 0.92f);
}

TEST_F(TouchTest, LastRightCellSavesFinishedAndOpensTheResultHalfASecondLater) {
    // Four cells to paint: colour 0 at (0, 0) and (0, 1), colour 1 at (5, 5) and (9, 9).
    TestPicture p = makePicture(10, {kRed, kGreen}, [](int r, int c) {
        if (r == 0 && c <= 1) return 0;
        if ((r == 5 && c == 5) || (r == 9 && c == 9)) return 1;
        return 32;
    });
    ex_inforead();  // gives the info file its path in this writable directory
    ASSERT_NE(openLoaded("fin", p), nullptr);
    // At N = 10 the smallest scale leaves cells 60 points wide: they can be painted.
    touch(cellPoint(0, 0), nullptr, cellPoint(0, 0));
    touch(cellPoint(0, 1), nullptr, cellPoint(0, 1));
    EXPECT_EQ(layer->m_pProgressLabel->getString(), "50 %");
    tapColourButton(1);
    touch(cellPoint(5, 5), nullptr, cellPoint(5, 5));
    EXPECT_EQ(layer->m_pProgressLabel->getString(), "75 %");
    EXPECT_FALSE(std::filesystem::exists(progressPath("fin"))) << "painting alone writes nothing";

    platform.touchDown(0, cellPoint(9, 9));
    platform.touchUp(0, cellPoint(9, 9));
    // Saved at once with the finished bit, every control off.
    std::vector<uint8_t> expected{10, 0x20, 2, 200, 40, 40, 40, 160, 60};
    expected.insert(expected.end(), p.cells.begin(), p.cells.end());
    EXPECT_EQ(readFile(progressPath("fin")), expected);
    EXPECT_EQ(layer->m_pProgressLabel->getString(), "100 %");
    EXPECT_FALSE(layer->m_pGameMenu->isEnabled());
    EXPECT_FALSE(layer->m_pTouchListener->isEnabled());
    EXPECT_FALSE(layer->m_pKeyListener->isEnabled());
    EXPECT_FALSE(layer->m_pPageView->isEnabled());

    platform.step(29);
    EXPECT_EQ(hostCallCount("doPicDone"), 0);
    platform.step();  // 0.5 s
    EXPECT_EQ(hostCallCount("doPicDone"), 1);
    EXPECT_EQ(hostCallCount("doAllAdOff"), 1);
    EXPECT_EQ(ex_cInfo[2], 1);
    EXPECT_EQ(ex_cInfo[3], 1);
    EXPECT_EQ(ex_cReview, 1);
    EXPECT_EQ(readFile(tmp.path() + "quillorainfo.dat"), (std::vector<uint8_t>{0, 1, 1, 1, 0, 0}));
    EXPECT_TRUE(layer->m_pKeyListener->isEnabled());
}

TEST_F(TouchTest, FinishingWithFullCountersChangesNoInfoAndWritesNoInfoFile) {
    TestPicture p = makePicture(10, {kRed}, [](int r, int c) { return r == 0 && c == 0 ? 0 : 32; });
    ex_inforead();
    ex_cInfo[2] = 2;
    ex_cInfo[3] = 3;
    ASSERT_NE(openLoaded("fin2", p), nullptr);
    touch(cellPoint(0, 0), nullptr, cellPoint(0, 0));
    platform.step(30);
    EXPECT_EQ(hostCallCount("doPicDone"), 1);
    EXPECT_EQ(ex_cReview, 0);
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "quillorainfo.dat"));
}

TEST_F(TouchTest, ACancelledTouchIsNoTap) {
    ASSERT_NE(openLoaded("cancel", touchPicture()), nullptr);
    tapGameButton(6);
    const Vec2 at = cellPoint(16, 16);
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchTouch(eng::TouchPhase::Began, 0, at);
    platform.step();
    dispatcher->dispatchTouch(eng::TouchPhase::Cancelled, 0, at);
    platform.step(40);
    EXPECT_EQ(state(16, 16), 33);
    EXPECT_EQ(layer->m_cTouchState, 0);
    EXPECT_EQ(hostCallCount("doVibrator"), 0);
}

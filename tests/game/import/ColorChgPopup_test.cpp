// The colour-change popup opened by the board's colour-change button: reading
// the wheel at its edges, the exact and the tolerant search with their
// fall-back, the refresh button and the touches on the wheel.
//
// The searches and edge reads run over a wheel image made by the test (the
// popup's m_pWheelImage replaced), so that every pixel's place is known from
// its colour; the touches use the packaged wheel.
#include "game/import/ColorChgPopup.h"

#include "tests/game/board/BoardPopupFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

constexpr int kWheelW = 622, kWheelH = 627;

// Pixel (row, column) of the coded wheel tells its own place.
Color3B code(int row, int column) {
    return Color3B(uint8_t(column & 255), uint8_t(row & 255), uint8_t((column >> 8) | ((row >> 8) << 4)));
}
std::pair<int, int> decode(const Color3B& c) {
    return {c.g + 256 * (c.b >> 4), c.r + 256 * (c.b & 15)};
}

eng::Image wheelImage(const std::function<Color3B(int, int)>& pixel) {
    std::vector<uint8_t> px(size_t(kWheelW) * kWheelH * 4);
    for (int r = 0; r < kWheelH; ++r)
        for (int c = 0; c < kWheelW; ++c) {
            const Color3B p = pixel(r, c);
            uint8_t* d = &px[(size_t(r) * kWheelW + c) * 4];
            d[0] = p.r;
            d[1] = p.g;
            d[2] = p.b;
            d[3] = 255;
        }
    return eng::Image(kWheelW, kWheelH, 4, std::move(px));
}

TestPicture twoColours() {
    return makePicture(10, {Color3B(200, 40, 40), Color3B(40, 160, 60)}, [](int, int c) { return c % 2; });
}

}  // namespace

class ColorChgTest : public BoardPopupTest {
protected:
    ColorChgPopup* openPopup() {
        if (!openLoaded("wheel", twoColours())) return nullptr;
        tapGameButton(7);
        return topAs<ColorChgPopup>();
    }
    eng::Rect wheelBox(ColorChgPopup* p) const { return p->m_pWheel->getBoundingBox(); }
};

TEST_F(ColorChgTest, TheWheelIsCapturedOnceAtItsPlaceUnderThePanelTop) {
    ColorChgPopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_pWheelImage.getWidth(), kWheelW);
    EXPECT_EQ(popup->m_pWheelImage.getHeight(), kWheelH);
    const eng::Rect box = wheelBox(popup);
    // The panel (1000 high) is centred at y 640: its top at 1140, the wheel's 90 below.
    EXPECT_FLOAT_EQ(box.getMaxY(), 1050);
    EXPECT_FLOAT_EQ(box.getMinX(), 49);
    EXPECT_EQ(popup->m_pWheel->getParent(), popup);
    EXPECT_EQ(popup->m_pWheel->getLocalZOrder(), 2);
    EXPECT_EQ(popup->m_pCursor->getLocalZOrder(), 3);
}

TEST_F(ColorChgTest, TouchesOnTheWheelEdgesReadItsFirstAndLastRowsAndColumns) {
    ColorChgPopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    popup->m_pWheelImage = wheelImage(code);
    const eng::Rect b = wheelBox(popup);
    struct Case {
        const char* name;
        Vec2 point;
        int row, column;  // -1: not on the wheel
    };
    const std::vector<Case> cases = {
        {"top-left corner", Vec2(b.getMinX(), b.getMaxY()), 0, 0},
        {"bottom-right corner: 627 and 622 are limited", Vec2(b.getMaxX(), b.getMinY()), 626, 621},
        {"just under the top edge", Vec2(b.getMinX() + 10.7f, b.getMaxY() - 0.2f), 0, 10},
        {"just above the bottom edge", Vec2(b.getMinX() + 0.5f, b.getMinY() + 0.5f), 626, 0},
        {"just left of the right edge", Vec2(b.getMaxX() - 0.5f, b.getMaxY() - 100.5f), 100, 621},
        {"the middle", Vec2(b.getMinX() + 311, b.getMaxY() - 313), 313, 311},
        {"left of the wheel", Vec2(b.getMinX() - 0.5f, b.getMidY()), -1, -1},
        {"above the wheel", Vec2(b.getMidX(), b.getMaxY() + 0.5f), -1, -1},
        {"below the wheel", Vec2(b.getMidX(), b.getMinY() - 0.5f), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Color3B colour;
        const bool on = popup->getPointColor(c.point, colour);
        ASSERT_EQ(on, c.row >= 0);
        if (on) {
            EXPECT_EQ(decode(colour), std::make_pair(c.row, c.column));
        }
    }
}

TEST_F(ColorChgTest, TheSearchesFindTheFirstExactThenTheFirstNearPixelElseTheCentre) {
    ColorChgPopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    const Color3B exact(10, 200, 30), near(12, 180, 45);
    const Color3B centre(77, 66, 55);
    popup->m_pWheelImage = wheelImage([&](int r, int c) {
        if ((r == 400 && c == 50) || (r == 500 && c == 10)) return exact;
        if (r == 5 && c == 5) return Color3B(28, 205, 18);    // within 20 of exact, but earlier
        if (r == 100 && c == 3) return Color3B(33, 180, 45);  // 21 off near in red: too far
        if (r == 300 && c == 7) return Color3B(32, 160, 65);  // 20 off near in every channel
        if (r == 450 && c == 0) return Color3B(12, 181, 45);
        if (r == 313 && c == 311) return centre;
        return Color3B(100, 100, 100);
    });
    const float top = 1050;  // the wheel's top edge
    struct Case {
        const char* name;
        Color3B target;
        int row, column;
        Color3B found;
    };
    const std::vector<Case> cases = {
        {"exact: the first in row-major order", exact, 400, 50, exact},
        {"near: the first within 20 per channel, inclusive", near, 300, 7, Color3B(32, 160, 65)},
        {"nothing near: the wheel's centre", Color3B(250, 0, 250), 313, 311, centre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popup->setCurrentColor(c.target, Color3B(1, 2, 3));
        EXPECT_EQ(popup->m_curColor, c.target);
        EXPECT_EQ(popup->m_pCurView->getColor(), c.target);
        EXPECT_EQ(popup->m_newColor, c.found) << "the pixel's colour, not the target";
        EXPECT_EQ(popup->m_pNewView->getColor(), c.found);
        EXPECT_EQ(popup->m_pCursor->getPosition(), Vec2(49.0f + c.column, top - c.row));
        EXPECT_TRUE(popup->m_pCursor->isVisible());
    }
    EXPECT_EQ(popup->m_pCursor->getPosition(), Vec2(360, top - 313));

    // Refresh goes back to the picture's colour: both swatches follow it.
    popup->setCurrentColor(Color3B(250, 0, 250), exact);
    tapPopupButton(18);
    EXPECT_EQ(kinds(), std::vector<int>{6}) << "refresh is handled inside the popup";
    EXPECT_EQ(popup->m_curColor, exact);
    EXPECT_EQ(popup->m_pCurView->getColor(), exact);
    EXPECT_EQ(popup->m_newColor, exact);
    EXPECT_EQ(popup->m_pCursor->getPosition(), Vec2(99, top - 400));
}

TEST_F(ColorChgTest, TheBoardOpensItOnTheEntrysColoursAndTouchesPickFromTheWheel) {
    // A saved palette whose entry 1 differs from the picture's.
    const TestPicture p = twoColours();
    std::vector<Color3B> saved = p.palette;
    saved[1] = Color3B(1, 2, 250);
    writePicture("wheel", p);
    writeFile(progressPath("wheel"), progressBytes(p, freshStates(p), 0, &saved));
    ColorChgPopup* popup = nullptr;
    ASSERT_NE(open("wheel"), nullptr);
    finishLoading();
    tapColourButton(1);
    tapGameButton(7);
    popup = topAs<ColorChgPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_curColor, saved[1]);
    EXPECT_EQ(popup->m_picColor, p.palette[1]);

    const eng::Rect b = wheelBox(popup);
    const Vec2 on(b.getMidX() - 120, b.getMidY() + 80), off(b.getMidX(), b.getMinY() - 40);
    Color3B expected;
    ASSERT_TRUE(popup->getPointColor(on, expected));
    platform.touchDown(0, on);
    platform.step();
    EXPECT_EQ(popup->m_newColor, expected);
    EXPECT_EQ(popup->m_pNewView->getColor(), expected);
    EXPECT_EQ(popup->m_pCursor->getPosition(), on);
    platform.touchMove(0, off);
    platform.touchUp(0, off);
    platform.step();
    EXPECT_EQ(popup->m_newColor, expected) << "dragged off the wheel: the last colour stays";
    EXPECT_EQ(popup->m_pCursor->getPosition(), on);
    EXPECT_EQ(layer->paletteColor(1), saved[1]) << "the popup itself changes nothing";

    // A touch that begins off the wheel reaches the buttons.
    tapPopupButton(1);
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(layer->paletteColor(1), expected);
}

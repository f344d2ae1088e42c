// The detail levels of the board's tiles and the box filter that makes their reduced pixels.
#include "game/board/TileLevels.h"

#include <gtest/gtest.h>

#include <algorithm>

using board::PixelBuffer;

TEST(TileLevelsTest, EachScaleGetsTheLevelWithAtLeastOneTexelPerPixel) {
    const struct {
        float scale;
        int level;
    } cases[] = {{1.0f, 0}, {0.5f, 0}, {0.4999f, 1}, {0.25f, 1}, {0.2499f, 2}, {0.0947f, 2}};
    for (const auto& c : cases) EXPECT_EQ(board::tileLevelForScale(c.scale), c.level) << c.scale;
}

// Each channel of an output texel is the rounded mean of its own channel in
// the 2 x 2 texels it covers.
TEST(TileLevelsTest, HalvingAveragesEachChannelOverTwoByTwoTexelsRounded) {
    // Per channel the four texels sum to 1, 2, 3 and 1019: means 0.25, 0.5, 0.75, 254.75.
    const PixelBuffer square = {0, 0, 0, 255, 0, 0, 1, 255, 0, 1, 1, 254, 1, 1, 1, 255};
    EXPECT_EQ(board::halveRGBA(square.data(), 2), (PixelBuffer{0, 1, 1, 255}));

    // 4 x 4 texels, rows from the top: output texel q (row-major) covers the
    // square whose texels are 10 q plus 0, 1 (top row) and 2, 3 (bottom row).
    PixelBuffer grid(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 4; ++ch)
                grid[(y * 4 + x) * 4 + ch] = uint8_t(10 * (2 * (y / 2) + x / 2) + x % 2 + 2 * (y % 2) + ch);
    PixelBuffer expected;
    for (int q = 0; q < 4; ++q)
        for (int ch = 0; ch < 4; ++ch)
            expected.push_back(uint8_t(10 * q + 2 + ch));  // (4 (10 q + ch) + 6 + 2) / 4
    EXPECT_EQ(board::halveRGBA(grid.data(), 4), expected);
}

TEST(TileLevelsTest, ACellImageHoldsEachLevelHalvedFromTheOneAbove) {
    PixelBuffer full(size_t(76) * 76 * 4);
    for (size_t i = 0; i < full.size(); ++i) full[i] = uint8_t(i * 7 % 251);
    const board::CellImage image(full, 76);
    const PixelBuffer half = board::halveRGBA(full.data(), 76);
    const PixelBuffer quarter = board::halveRGBA(half.data(), 38);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), image.pixels(0)));
    EXPECT_TRUE(std::equal(half.begin(), half.end(), image.pixels(1)));
    EXPECT_TRUE(std::equal(quarter.begin(), quarter.end(), image.pixels(2)));
    EXPECT_EQ(quarter.size(), size_t(19) * 19 * 4);
}

// Progress data of a finished picture for the patterned-image and result
// popup tests: N by N cells in diagonal bands of the three palette colours,
// blank cells (32) and not yet painted cells (33).
#pragma once

#include <cstdint>
#include <vector>

#include "game/import/PatternedImage.h"

namespace popuptest {

inline constexpr unsigned char kPalette[3][3] = {{230, 30, 40}, {20, 180, 60}, {30, 60, 240}};

// Diagonal bands, so that swapped rows or columns show.
inline int cellValue(int /*n*/, int r, int c) {
    const int v = (3 * r + c) % 5;
    return v < 3 ? v : (v == 3 ? 32 : 33);
}

inline std::vector<unsigned char> makeProgress(int n, int shape) {
    std::vector<unsigned char> data(3 + 9 + size_t(n) * n);
    data[0] = static_cast<unsigned char>(n);
    data[1] = static_cast<unsigned char>(0x20 | shape);
    data[2] = 3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) data[3 + 3 * i + j] = kPalette[i][j];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) data[12 + r * n + c] = static_cast<unsigned char>(cellValue(n, r, c));
    return data;
}

// The alpha of shape `shape`'s stamp at (x, y).
inline uint8_t stampAlpha(const ShapeStamp& stamp, int x, int y) {
    return stamp[(y * kStampSide + x) * 4 + 3];
}

}  // namespace popuptest

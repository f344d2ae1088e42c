/*
 * Chooses a detail level from the drawing scale and builds a cell's reduced pixels, each level
 * halved from the one before it.
 */
#include "game/board/TileLevels.h"

#include <utility>

namespace board {

int tileLevelForScale(float scale) {
    if (scale >= 0.5f) return 0;
    return scale >= 0.25f ? 1 : 2;
}

PixelBuffer halveRGBA(const uint8_t* pixels, int side) {
    const int half = side / 2;
    const size_t stride = size_t(side) * 4;
    PixelBuffer out(size_t(half) * half * 4);
    for (int y = 0; y < half; ++y) {
        const uint8_t* top = pixels + size_t(2 * y) * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* row = out.data() + size_t(y) * half * 4;
        for (int x = 0; x < half * 4; ++x) {
            // For x = 5, channel 1 of output texel 1, i is 9: channel 1 of source texel 2, with
            // texel 3 at i + 4.
            const int i = (x / 4) * 8 + x % 4;  // channel x % 4 of the left texel of the pair
            // Adding 2 rounds to nearest: a sum of 10 gives 3, not 2.
            row[x] = uint8_t((top[i] + top[i + 4] + bottom[i] + bottom[i + 4] + 2) / 4);
        }
    }
    return out;
}

CellImage::CellImage(PixelBuffer full, int side) {
    m_levels[0] = std::move(full);
    // Side 76 gives 38, then 19; each side halved here must be even.
    for (int level = 1; level < kTileLevels; ++level)
        m_levels[level] = halveRGBA(m_levels[level - 1].data(), side >> (level - 1));
}

}  // namespace board

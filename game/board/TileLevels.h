// TileLevels: the board's detail levels and the reduced pixels they use.
//
// A tile is drawn from a texture of 380 >> level pixels square: level 0 is
// the full tile (from scale 0.5 up, pixel for pixel what the cell images
// give), level 1 half as wide (from 0.25) and level 2 a quarter (below).
// Reduced pixels are the full ones halved once per level by a 2 x 2 box
// filter, each channel the rounded mean of its four texels. Since every cell
// starts on a multiple of 4 pixels, a reduced tile composed from reduced
// cell images is exactly the full tile halved the same number of times.
//
// Not here: choosing which tiles hold a texture (TileStreamer.h).
#pragma once

#include <array>
#include <cstdint>

#include "game/board/PixelSprite.h"
#include "game/board/TileGrid.h"

namespace board {

constexpr int kTileLevels = 3;

// The level whose texels come closest to one per screen pixel at `scale`
// without going below it.
int tileLevelForScale(float scale);

// `pixels` (side x side RGBA, side even) halved by the 2 x 2 box filter.
PixelBuffer halveRGBA(const uint8_t* pixels, int side);

// A cell's image at every level: the full pixels (side 76) and their reduced copies.
class CellImage {
public:
    CellImage() = default;
    CellImage(PixelBuffer full, int side);
    bool empty() const { return m_levels[0].empty(); }
    // (side >> level)^2 RGBA pixels.
    const uint8_t* pixels(int level) const { return m_levels[level].data(); }

private:
    std::array<PixelBuffer, kTileLevels> m_levels;
};

}  // namespace board

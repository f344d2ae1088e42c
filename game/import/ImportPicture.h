// The photo import's picture building: the mosaic of a 600 by 600 photo, the
// cells taken from the quantizer's indices, and the picture file of an
// imported picture.
//
// A photo becomes 75 by 75 blocks of 8 by 8 pixels. Each block takes the
// colour of the photo's pixel at its top-left corner; after the colour
// reduction each block takes the palette colour its top-left pixel was
// mapped to, and that index is the block's cell.
//
// The picture file is N = 75, 75, K, K palette colours, K cell counts
// (16-bit little-endian), then the 5625 cells. Only colours that have cells
// are written: a palette entry without cells is dropped and the cells after
// it are renumbered, so every cell is below K and the counts add up to 5625.
//
// Pure functions on caller-owned buffers; no engine objects, no files.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {
class Image;
}

inline constexpr int kImportSide = 600;                               // photo side in pixels
inline constexpr int kImportCells = 75;                               // grid side in cells
inline constexpr int kImportBlock = kImportSide / kImportCells;       // 8 pixels a cell
inline constexpr int kImportCellCount = kImportCells * kImportCells;  // 5625
inline constexpr int kImportPixels = kImportSide * kImportSide;       // 360,000
inline constexpr int kImportOutdataBytes = kImportPixels * 3;         // 1,080,000
inline constexpr int kImportMaxColors = 16;
inline constexpr int kImportPaletteBytes = kImportMaxColors * 3;  // 48

// Fills `outdata` (600 x 600 RGB, rows from the top) with the mosaic of
// `image`. False (and `outdata` untouched) unless the image is exactly 600
// by 600 pixels with 3 or 4 channels.
bool ex_buildMosaic(const eng::Image& image, unsigned char* outdata);

// The cell pass: the index of each block's top-left pixel in `pixelIdx`
// becomes the cell (row-major), is counted in `counts` (16 counters, set
// here), and the block's 64 pixels of `outdata` get that palette colour.
// False when an index is not below `colorCount` (1 to 16); the buffers are
// then in no useful state.
bool ex_buildCells(const unsigned char* pixelIdx, const unsigned char* palette, int colorCount,
                   unsigned char* cells, uint16_t* counts, unsigned char* outdata);

// The picture file of an imported picture (5628 + 5K bytes), from the 16
// palette entries and the 5625 cells (each below 16, as the cell pass makes
// them; empty when one is not). The counts are taken from the cells.
std::vector<unsigned char> ex_makeImportPictureFile(const unsigned char* palette, const unsigned char* cells);

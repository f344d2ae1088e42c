// A picture as cells and palette, and everything the pack holds for it: the
// picture file (img/D/D_S_NNN.dat), the picture image of 8 pixels per cell
// (img/D/D_S_NNN.webp), the 200 x 200 thumbnail (thum/D/S_NNN.webp) and, for
// the pictures that have one, the partly painted default progress file
// (default/D_S_NNN_1.tmp). Generated and studio pictures are both written
// through here, so both follow the same layouts byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/contentgen/Canvas.h"
#include "tools/contentgen/PictureCatalogue.h"

namespace contentgen {

constexpr uint8_t kBlank = 32;  // a cell that is not part of the picture
constexpr int kPixelsPerCell = 8;
constexpr int kMaxPaletteColours = 32;

using Rgb = std::array<uint8_t, 3>;

struct Grid {
    int n = 0;
    std::vector<uint8_t> cells;  // palette index or kBlank, row by row from the top
    std::vector<Rgb> palette;
};

// Cells per palette entry.
std::vector<int> colourCounts(const Grid& g);
// Reorders the palette so that the most used colour comes first (stable: equal
// counts keep their order) and renumbers the cells.
void orderByUse(Grid& g);

std::vector<uint8_t> pictureFile(const Grid& g);
Pixels pictureImage(const Grid& g);
Pixels thumbnail(const Pixels& pictureImage);
// index 0 has its main colour painted, index 1 the cells of its upper third.
std::vector<uint8_t> defaultProgress(const Grid& g, int index);

// Writes the picture's files under outDir; fills `thumb` with its thumbnail.
bool writePictureFiles(const PictureSpec& spec, const Grid& g, const std::string& outDir, Pixels& thumb);

}  // namespace contentgen

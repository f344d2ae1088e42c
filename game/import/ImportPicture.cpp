/*
 * Reduces a square picture to blocks of one colour and packs the outcome as a picture file.
 * ex_buildMosaic takes block colours straight from the image, while ex_buildCells takes them from
 * palette indices and also yields the cells and their counts. ex_makeImportPictureFile then needs
 * only the palette and the cells. Nothing is kept between calls: results go into the caller's
 * buffers or a returned vector.
 */
#include "game/import/ImportPicture.h"

#include <array>
#include <cstring>

#include "engine/image/Image.h"

namespace {

// Paints block (i, j) of a 600 x 600 RGB buffer in one colour.
void fillBlock(unsigned char* outdata, int i, int j, const unsigned char rgb[3]) {
    for (int y = 0; y < kImportBlock; ++y) {
        // With blocks of 8 pixels, block (2, 3) starts at row 16, column 24, which is byte (16 *
        // 600 + 24) * 3 = 28872.
        unsigned char* row =
            outdata + (size_t(kImportBlock * i + y) * kImportSide + size_t(kImportBlock * j)) * 3;
        for (int x = 0; x < kImportBlock; ++x, row += 3) std::memcpy(row, rgb, 3);
    }
}

}  // namespace

bool ex_buildMosaic(const eng::Image& image, unsigned char* outdata) {
    if (image.getWidth() != kImportSide || image.getHeight() != kImportSide) return false;
    const int p = image.getBitPerPixel() / 8;
    // The exact length proves that rows are packed without padding, which the offsets below rely
    // on. A fourth channel is allowed and ignored, as fillBlock copies three bytes. Both refusals
    // come before outdata is touched.
    if (p < 3 || image.getDataLen() != size_t(kImportPixels) * size_t(p)) return false;
    const unsigned char* src = image.getData();
    for (int i = 0; i < kImportCells; ++i) {
        for (int j = 0; j < kImportCells; ++j) {
            const unsigned char* pixel =
                src + (size_t(kImportBlock * i) * kImportSide + size_t(kImportBlock * j)) * size_t(p);
            fillBlock(outdata, i, j, pixel);
        }
    }
    return true;
}

bool ex_buildCells(const unsigned char* pixelIdx, const unsigned char* palette, int colorCount,
                   unsigned char* cells, uint16_t* counts, unsigned char* outdata) {
    // Clears the full kImportMaxColors entries whatever colorCount is, so counts must have room
    // for them all, and it is zeroed even when colorCount is refused.
    std::memset(counts, 0, sizeof(uint16_t) * kImportMaxColors);
    if (colorCount < 1 || colorCount > kImportMaxColors) return false;
    for (int i = 0; i < kImportCells; ++i) {
        for (int j = 0; j < kImportCells; ++j) {
            // Only the block's top-left pixel decides; the quantizer's choice
            // for the other 63 is dropped, so every block stays one colour.
            const unsigned char f =
                pixelIdx[size_t(kImportBlock * i) * kImportSide + size_t(kImportBlock * j)];
            // Keeps f inside both counts and the palette. Stopping here leaves the blocks already
            // handled in cells, counts and outdata, so the caller must discard them after false.
            if (f >= colorCount) return false;
            ++counts[f];
            cells[i * kImportCells + j] = f;
            fillBlock(outdata, i, j, palette + 3 * f);
        }
    }
    return true;
}

std::vector<unsigned char> ex_makeImportPictureFile(const unsigned char* palette,
                                                    const unsigned char* cells) {
    // The counts are taken from the cells themselves, so they cannot disagree with them.
    std::array<int, kImportMaxColors> counts{};
    for (int c = 0; c < kImportCellCount; ++c) {
        // An empty vector is the sign of failure; a successful result holds at least its header.
        if (cells[c] >= kImportMaxColors) return {};
        ++counts[cells[c]];
    }

    // New number of each palette entry; entries without cells get none.
    std::array<int, kImportMaxColors> renumbered;
    // Used entries keep their order and close the gaps: if only 0, 2 and 5 have cells, they become
    // 0, 1 and 2, and k is 3.
    renumbered.fill(-1);
    int k = 0;
    for (int e = 0; e < kImportMaxColors; ++e)
        if (counts[size_t(e)] > 0) renumbered[size_t(e)] = k++;

    // Each kept entry takes five bytes, three of colour and two of count, so k = 3 puts the cells
    // at offset 18.
    std::vector<unsigned char> file(size_t(3 + 5 * k + kImportCellCount));
    file[0] = kImportCells;
    file[1] = kImportCells;
    file[2] = static_cast<unsigned char>(k);
    for (int e = 0; e < kImportMaxColors; ++e) {
        const int n = renumbered[size_t(e)];
        if (n < 0) continue;
        const int count = counts[size_t(e)];
        std::memcpy(&file[size_t(3 + 3 * n)], palette + 3 * e, 3);
        // Low byte first: a count of 300 is stored as 44, then 1.
        file[size_t(3 + 3 * k + 2 * n)] = static_cast<unsigned char>(count & 0xff);
        file[size_t(3 + 3 * k + 2 * n + 1)] = static_cast<unsigned char>(count >> 8);
    }
    unsigned char* out = &file[size_t(3 + 5 * k)];
    // The -1 mark cannot be written here, because every value found in cells was counted above and
    // so has a number.
    for (int c = 0; c < kImportCellCount; ++c) out[c] = static_cast<unsigned char>(renumbered[cells[c]]);
    return file;
}

// Building an imported picture: the mosaic of a photo, the cells from the
// quantizer's indices, and the picture file with only the colours in use.
#include "game/import/ImportPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "engine/image/Image.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A 600 x 600 photo whose every pixel has its own colour (x, y and channels mixed).
eng::Image numberedPhoto(int channels) {
    Bytes px(size_t(kImportPixels) * size_t(channels));
    for (int y = 0; y < kImportSide; ++y)
        for (int x = 0; x < kImportSide; ++x) {
            // Red and green wrap at 256, so colours repeat at that distance, but inside one 8 x 8
            // block every pixel still differs, and a sample taken from the wrong pixel of a block
            // shows up.
            unsigned char* p = &px[(size_t(y) * kImportSide + size_t(x)) * size_t(channels)];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x * 7 + y * 3);
            if (channels == 4) p[3] = static_cast<unsigned char>(y);  // alpha plays no part
        }
    return eng::Image(kImportSide, kImportSide, channels, std::move(px));
}

// Strides by three bytes whatever the photo had, because the mosaic output is RGB even for a
// four-channel source.
const unsigned char* pixel(const Bytes& rgb, int x, int y) {
    return &rgb[(size_t(y) * kImportSide + size_t(x)) * 3];
}

// Counts follow the k palette colours as 16-bit values, low byte first. With k = 3, entry 1 is
// read from bytes 14 and 15: 3 header bytes, 9 palette bytes, then 2 for entry 0.
uint16_t countAt(const Bytes& file, int k, int entry) {
    return uint16_t(file[size_t(3 + 3 * k + 2 * entry)] | (file[size_t(3 + 3 * k + 2 * entry + 1)] << 8));
}

}  // namespace

// Runs with three and four channels, since the source stride changes with the channel count while
// the output must not.
TEST(ImportMosaic, EveryBlockTakesTheColourOfItsTopLeftPixel) {
    for (int channels : {3, 4}) {
        const eng::Image photo = numberedPhoto(channels);
        Bytes out(kImportOutdataBytes);
        ASSERT_TRUE(ex_buildMosaic(photo, out.data())) << channels;
        for (int y = 0; y < kImportSide; ++y)
            for (int x = 0; x < kImportSide; ++x) {
                // Four bytes leave room for an alpha value; only the first three are compared.
                uint8_t src[4];
                // Rounds down to the block's corner: x = 13 gives 8, so columns 8 to 15 all expect
                // the colour of column 8.
                photo.pixelAt(x - x % 8, y - y % 8, src);
                const unsigned char* got = pixel(out, x, y);
                ASSERT_EQ(got[0], src[0]) << x << "," << y;
                ASSERT_EQ(got[1], src[1]) << x << "," << y;
                ASSERT_EQ(got[2], src[2]) << x << "," << y;
            }
    }
}

TEST(ImportMosaic, OnlyA600By600PhotoIsAccepted) {
    // One side short in each direction, one pixel too many on both, an exact multiple of the side,
    // and a single block: neither divisibility by 8 nor a square shape is enough.
    for (auto [w, h] : {std::pair{600, 599}, {599, 600}, {601, 601}, {1200, 1200}, {8, 8}}) {
        // The photo is filled with 9 and the output with 0, so a refusal that had already written
        // something would be seen.
        const eng::Image photo(w, h, 3, Bytes(size_t(w) * size_t(h) * 3, 9));
        Bytes out(kImportOutdataBytes, 0);
        EXPECT_FALSE(ex_buildMosaic(photo, out.data())) << w << "x" << h;
        EXPECT_EQ(out, Bytes(kImportOutdataBytes, 0));
    }
    EXPECT_FALSE(ex_buildMosaic(eng::Image(), Bytes(kImportOutdataBytes).data()));
}

TEST(ImportCells, TheTopLeftIndexOfEachBlockIsItsCellAndColour) {
    // Indices that differ inside a block: only the top-left one may count.
    Bytes idx(kImportPixels);
    // At a block's left column x % 8 is 0, which leaves (column + 2 * row) % 5; block row 1,
    // column 2 gives 4. The next pixel to the right already gives 0.
    for (int y = 0; y < kImportSide; ++y)
        for (int x = 0; x < kImportSide; ++x)
            idx[size_t(y) * kImportSide + size_t(x)] =
                static_cast<unsigned char>((x / 8 + 2 * (y / 8) + x % 8) % 5);
    Bytes palette(kImportPaletteBytes, 0xEE);
    for (int i = 0; i < 5; ++i) {
        palette[size_t(3 * i)] = static_cast<unsigned char>(10 + i);
        palette[size_t(3 * i + 1)] = static_cast<unsigned char>(50 * i);
        palette[size_t(3 * i + 2)] = static_cast<unsigned char>(255 - i);
    }
    // The buffers start with values that no correct result holds, so a cell or count left
    // unwritten fails the comparison.
    Bytes cells(kImportCellCount, 0xAA), out(kImportOutdataBytes, 0);
    std::array<uint16_t, kImportMaxColors> counts;
    counts.fill(999);
    ASSERT_TRUE(ex_buildCells(idx.data(), palette.data(), 5, cells.data(), counts.data(), out.data()));

    std::array<int, kImportMaxColors> expected{};
    for (int i = 0; i < kImportCells; ++i)
        for (int j = 0; j < kImportCells; ++j) {
            const int f = (j + 2 * i) % 5;
            ++expected[size_t(f)];
            ASSERT_EQ(cells[size_t(i * kImportCells + j)], f);
            for (int y = 8 * i; y < 8 * i + 8; ++y)
                for (int x = 8 * j; x < 8 * j + 8; ++x)
                    ASSERT_TRUE(
                        std::equal(palette.begin() + 3 * f, palette.begin() + 3 * f + 3, pixel(out, x, y)))
                        << x << "," << y;
        }
    // Goes past the five colours made: the unused entries must be set to 0, not left at 999.
    for (int f = 0; f < kImportMaxColors; ++f) EXPECT_EQ(counts[size_t(f)], expected[size_t(f)]) << f;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), kImportCellCount);
}

TEST(ImportCells, AnIndexBeyondThePaletteIsRefused) {
    Bytes idx(kImportPixels, 0), palette(kImportPaletteBytes, 0), cells(kImportCellCount),
        out(kImportOutdataBytes);
    std::array<uint16_t, kImportMaxColors> counts{};
    // This is pixel row 80, column 160, the top-left of its block and so the one index that is
    // read there.
    idx[size_t(8 * 600 * 10 + 8 * 20)] = 3;  // block (10, 20) with only 3 colours made
    EXPECT_FALSE(ex_buildCells(idx.data(), palette.data(), 3, cells.data(), counts.data(), out.data()));
    EXPECT_TRUE(ex_buildCells(idx.data(), palette.data(), 4, cells.data(), counts.data(), out.data()));
    // With no colours made, even index 0 is out of range.
    EXPECT_FALSE(ex_buildCells(idx.data(), palette.data(), 0, cells.data(), counts.data(), out.data()));
}

TEST(ImportPictureFile, ASingleColourGivesOneEntryAnd5633Bytes) {
    Bytes palette(kImportPaletteBytes, 0);
    palette[0] = 200, palette[1] = 100, palette[2] = 50;
    const Bytes cells(kImportCellCount, 0);
    const Bytes file = ex_makeImportPictureFile(palette.data(), cells.data());
    // 3 header bytes, 3 for the colour, 2 for its count and 5625 cells.
    ASSERT_EQ(file.size(), 5633u);
    EXPECT_EQ(file[0], 75);
    EXPECT_EQ(file[1], 75);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 6), (Bytes{200, 100, 50}));
    // 5625 is 21 * 256 + 249, so both count bytes have to be right.
    EXPECT_EQ(countAt(file, 1, 0), 5625);
    EXPECT_EQ(Bytes(file.begin() + 8, file.end()), cells);
}

TEST(ImportPictureFile, ColoursWithoutCellsAreDroppedAndTheCellsRenumbered) {
    // Entries 0..15 have colour (e, 2e, 3e). Cells use entries 1, 4 and 15 only.
    Bytes palette(kImportPaletteBytes);
    for (int e = 0; e < 16; ++e)
        for (int c = 0; c < 3; ++c) palette[size_t(3 * e + c)] = static_cast<unsigned char>(e * (c + 1));
    Bytes cells(kImportCellCount, 4);
    // Entry 15 comes first in the cells and entry 1 second, so numbering by first appearance would
    // give a different order from numbering by palette position.
    for (int c = 0; c < 100; ++c) cells[size_t(c)] = 15;
    for (int c = 100; c < 110; ++c) cells[size_t(c)] = 1;

    const Bytes file = ex_makeImportPictureFile(palette.data(), cells.data());
    ASSERT_EQ(file.size(), size_t(5628 + 5 * 3));
    ASSERT_EQ(file[2], 3);
    // Palette order is kept: old 1, 4, 15 become 0, 1, 2.
    EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 12), (Bytes{1, 2, 3, 4, 8, 12, 15, 30, 45}));
    EXPECT_EQ(countAt(file, 3, 0), 10);
    EXPECT_EQ(countAt(file, 3, 1), 5625 - 110);
    EXPECT_EQ(countAt(file, 3, 2), 100);
    // The cells start after the header and five bytes per kept colour, three of palette and two of
    // count.
    const unsigned char* written = &file[3 + 5 * 3];
    int total = 0;
    for (int c = 0; c < kImportCellCount; ++c) {
        const int expected = c < 100 ? 2 : c < 110 ? 0 : 1;
        ASSERT_EQ(written[c], expected) << c;
        total += written[c] < 3;
    }
    EXPECT_EQ(total, kImportCellCount);
}

TEST(ImportPictureFile, SixteenColoursInUseAreAllWritten) {
    Bytes palette(kImportPaletteBytes);
    // Gives 48 different bytes, so a swapped channel or entry cannot go unnoticed.
    std::iota(palette.begin(), palette.end(), 0);
    Bytes cells(kImportCellCount);
    for (int c = 0; c < kImportCellCount; ++c) cells[size_t(c)] = static_cast<unsigned char>(c % 16);
    const Bytes file = ex_makeImportPictureFile(palette.data(), cells.data());
    ASSERT_EQ(file.size(), size_t(5628 + 5 * 16));
    EXPECT_EQ(file[2], 16);
    EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 51), palette);
    int sum = 0;
    for (int e = 0; e < 16; ++e) sum += countAt(file, 16, e);
    EXPECT_EQ(sum, 5625);
    // With every entry in use the renumbering changes nothing, and the cells come out as they went
    // in.
    EXPECT_EQ(Bytes(file.begin() + 3 + 80, file.end()), cells);
}

TEST(ImportPictureFile, CellsBeyondSixteenEntriesAreRefused) {
    const Bytes palette(kImportPaletteBytes, 0);
    Bytes cells(kImportCellCount, 0);
    // Valid entries are 0 to 15, so 16 is the first bad value; a single such cell makes the whole
    // result empty rather than a partial file.
    cells[77] = 16;
    EXPECT_TRUE(ex_makeImportPictureFile(palette.data(), cells.data()).empty());
}

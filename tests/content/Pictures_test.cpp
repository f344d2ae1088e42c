// The 300 built-in pictures: names by category, size group and number; the
// picture file's layout and invariants; the picture images and thumbnails;
// the default progress files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/content/ContentFixture.h"

namespace contenttest {
namespace {

// Rebuilds the list of expected pictures from a table of group sizes and checks the packaged files
// against it. Each Entry carries the paths and the pixel size of one picture; readPicture turns
// the matching data file into a Picture, or explains which rule it breaks. The tests then compare
// that Picture with the rendered image and with the default progress file. readPicture must
// succeed before its output is used, which is why its calls sit in ASSERT_TRUE.
struct Entry {
    int category, index, size, number;
    std::string thumb, base;
};

// The catalogue by its naming rule: per category the pictures of the 400,
// 600 and 800 groups in that order, numbered from 001 within each group.
std::vector<Entry> catalogue() {
    // One row per category, one column per size group. Each row adds up to 50, which gives 6 * 50
    // = 300 pictures.
    const int groups[6][3] = {{18, 18, 14}, {17, 17, 16}, {16, 17, 17},
                              {16, 16, 18}, {16, 16, 18}, {17, 16, 17}};
    std::vector<Entry> out;
    for (int c = 0; c < 6; ++c) {
        // Runs on through the three groups of a category while n restarts at 1. The first 600
        // picture of category 0 thus has index 18 and number 1.
        int index = 0;
        for (int g = 0; g < 3; ++g)
            for (int n = 1; n <= groups[c][g]; ++n, ++index) {
                char thumb[64], base[64];
                std::snprintf(thumb, sizeof thumb, "thum/%d/%d_%.3d.webp", c + 1, 400 + 200 * g, n);
                // Categories count from 0 in Entry but from 1 in paths: that same picture gets the
                // base img/1/1_600_001.
                std::snprintf(base, sizeof base, "img/%d/%d_%d_%.3d", c + 1, c + 1, 400 + 200 * g, n);
                out.push_back({c, index, 400 + 200 * g, n, thumb, base});
            }
    }
    return out;
}

// n is the side of the square grid and k the number of colours. A cell holds an index into
// palette, or 32 for blank; cells run row by row.
struct Picture {
    int n = 0, k = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<int> counts;
    std::vector<uint8_t> cells;
};

// Checks the layout and invariants of a picture file; fills `out`.
::testing::AssertionResult readPicture(const std::vector<uint8_t>& f, int expectedN, Picture& out) {
    if (f.size() < 3) return ::testing::AssertionFailure() << "too short";
    out.n = f[0];
    out.k = f[2];
    if (out.n != expectedN) return ::testing::AssertionFailure() << "N " << out.n << ", want " << expectedN;
    if (f[1] != f[0]) return ::testing::AssertionFailure() << "rows " << int(f[1]) << " differ from N";
    // With at most 32 colours the indices end at 31, so 32 stays free to mark a blank cell.
    if (out.k < 1 || out.k > 32) return ::testing::AssertionFailure() << "K " << out.k;
    const size_t n2 = size_t(out.n) * out.n;
    // Three header bytes, three palette bytes and two count bytes per colour, then one byte per
    // cell. N = 50 and K = 10 give 3 + 50 + 2500 = 2553. The exact match also keeps all the reads
    // below within the file.
    if (f.size() != 3 + 5 * size_t(out.k) + n2)
        return ::testing::AssertionFailure() << "size " << f.size() << ", want " << 3 + 5 * out.k + n2;
    out.palette.clear();
    for (int i = 0; i < out.k; ++i) out.palette.push_back({f[3 + 3 * i], f[4 + 3 * i], f[5 + 3 * i]});
    out.counts.clear();
    for (int i = 0; i < out.k; ++i) {
        const size_t at = 3 + 3 * size_t(out.k) + 2 * size_t(i);
        // Counts are little-endian: the bytes 0x2C 0x01 make 300.
        out.counts.push_back(int16_t(uint16_t(f[at] | (f[at + 1] << 8))));
    }
    out.cells.assign(f.begin() + ptrdiff_t(3 + 5 * out.k), f.end());
    std::vector<int> real(size_t(out.k), 0);
    for (uint8_t v : out.cells) {
        if (v == 32) continue;
        if (v >= out.k)
            return ::testing::AssertionFailure() << "cell value " << int(v) << " with K " << out.k;
        ++real[v];
    }
    for (int i = 0; i < out.k; ++i) {
        if (out.counts[size_t(i)] != real[size_t(i)])
            return ::testing::AssertionFailure()
                   << "count " << i << " is " << out.counts[size_t(i)] << ", cells " << real[size_t(i)];
        if (real[size_t(i)] == 0) return ::testing::AssertionFailure() << "colour " << i << " has no cells";
    }
    // Equal colours collapse into one element of the set, so a smaller set means a duplicate.
    if (std::set<std::array<uint8_t, 3>>(out.palette.begin(), out.palette.end()).size() != out.palette.size())
        return ::testing::AssertionFailure() << "duplicate palette colours";
    return ::testing::AssertionSuccess();
}

class Pictures : public ContentTest {};

TEST_F(Pictures, EveryPictureFileHoldsItsInvariants) {
    int checked = 0;
    for (const Entry& e : catalogue()) {
        SCOPED_TRACE(e.base);
        Picture p;
        // Eight pixels per cell: sizes 400, 600 and 800 give grids of 50, 75 and 100.
        ASSERT_TRUE(readPicture(asset(e.base + ".dat"), e.size / 8, p));
        ++checked;
    }
    EXPECT_EQ(checked, 300);
}

TEST_F(Pictures, ImagesShowTheCellsAtEightPixelsAndThumbnailsAre200Square) {
    for (const Entry& e : catalogue()) {
        SCOPED_TRACE(e.base);
        Picture p;
        ASSERT_TRUE(readPicture(asset(e.base + ".dat"), e.size / 8, p));
        const eng::Image img = image(e.base + ".webp");
        ASSERT_EQ(img.getWidth(), e.size);
        ASSERT_EQ(img.getHeight(), e.size);
        // The middle pixel of every cell: its palette colour, or clear when blank.
        for (int r = 0; r < p.n; ++r)
            for (int c = 0; c < p.n; ++c) {
                uint8_t px[4];
                // Row 2, column 3 is sampled at x = 28, y = 20. Colours are compared exactly
                // below, so a lossy image that shifts a channel by one would fail.
                img.pixelAt(8 * c + 4, 8 * r + 4, px);
                const uint8_t v = p.cells[size_t(r) * p.n + c];
                if (v == 32) {
                    ASSERT_EQ(px[3], 0) << "cell " << r << "," << c;
                } else {
                    ASSERT_EQ(px[3], 255) << "cell " << r << "," << c;
                    ASSERT_EQ((std::array<uint8_t, 3>{px[0], px[1], px[2]}), p.palette[v])
                        << "cell " << r << "," << c;
                }
            }
        const eng::Image thumb = image(e.thumb);
        EXPECT_EQ(thumb.getWidth(), 200);
        EXPECT_EQ(thumb.getHeight(), 200);
    }
}

TEST_F(Pictures, DefaultProgressFilesArePartlyPaintedProgressOfTheirPicture) {
    int found = 0;
    for (const Entry& e : catalogue()) {
        // Turns img/1/1_400_001 into 1_400_001, whose progress file is default/1_400_001_1.tmp.
        const std::string name = e.base.substr(e.base.find_last_of('/') + 1);
        const std::vector<uint8_t> progress = asset("default/" + name + "_1.tmp");
        // Most pictures have no default progress; the check of found at the end keeps the test
        // from passing when none was read.
        if (progress.empty()) continue;
        SCOPED_TRACE(name);
        EXPECT_LE(e.index, 2) << "default progress only for the first three pictures";
        ++found;
        Picture p;
        ASSERT_TRUE(readPicture(asset(e.base + ".dat"), e.size / 8, p));
        // Progress files have no count table, so their cells start at 3 + 3K instead of 3 + 5K.
        ASSERT_EQ(progress.size(), 3 + 3 * size_t(p.k) + size_t(p.n) * p.n);
        EXPECT_EQ(progress[0], p.n);
        EXPECT_EQ(progress[1] & 0x20, 0) << "not finished";
        EXPECT_EQ(progress[2], p.k);
        for (int i = 0; i < p.k; ++i)
            EXPECT_EQ((std::array<uint8_t, 3>{progress[3 + 3 * i], progress[4 + 3 * i], progress[5 + 3 * i]}),
                      p.palette[size_t(i)]);
        int painted = 0, open = 0;
        for (size_t i = 0; i < p.cells.size(); ++i) {
            const uint8_t s = progress[3 + 3 * size_t(p.k) + i], v = p.cells[i];
            if (v == 32) {
                ASSERT_EQ(s, 32) << "cell " << i;
                continue;
            }
            // 33 marks a cell still open. A colour index may differ from the picture's own, but
            // only matching cells count as painted.
            ASSERT_TRUE(s == 33 || s < p.k) << "cell " << i << " state " << int(s);
            if (s == 33) ++open;
            if (s == v) ++painted;
        }
        EXPECT_GT(painted, 0);
        EXPECT_GT(open, 0);
    }
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace contenttest

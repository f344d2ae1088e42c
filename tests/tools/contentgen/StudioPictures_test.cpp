// A studio's picture folder: pixel art taken cell for cell, larger images
// reduced by area averaging, palettes of at most 32 colours, and the checks
// that name the file. Every fixture image is written by the test itself.
#include "tools/contentgen/StudioPictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/quantize/PerceptualSpace.h"
#include "tests/support/TempDir.h"
#include "tools/contentgen/PictureGrid.h"

namespace contentgen {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Rows run from the top, four bytes a pixel. The default fill has alpha 0, so a test that draws
// nothing on a cell leaves it blank.
Pixels canvas(int side, Rgba fill = {0, 0, 0, 0}) {
    Pixels p{side, side, {}};
    for (int i = 0; i < side * side; ++i) p.rgba.insert(p.rgba.end(), fill.begin(), fill.end());
    return p;
}

// x and y must lie inside the picture. In a picture 50 wide, (45, 45) starts at byte (45 * 50 +
// 45) * 4 = 9180.
void put(Pixels& p, int x, int y, Rgba c) {
    std::copy(c.begin(), c.end(), p.rgba.begin() + (ptrdiff_t(y) * p.width + x) * 4);
}

// x1 and y1 are exclusive: 0, 30, 50, 35 fills 50 columns by 5 rows, which is 250 cells.
void fillRect(Pixels& p, int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) put(p, x, y, c);
}

// Each pixel becomes a scale x scale block.
Pixels enlarged(const Pixels& p, int scale) {
    // canvas() makes a square from the width alone, so p must be square too.
    Pixels out = canvas(p.width * scale);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::copy_n(&p.rgba[(size_t(y / scale) * p.width + size_t(x / scale)) * 4], 4,
                        &out.rgba[(size_t(y) * out.width + size_t(x)) * 4]);
    return out;
}

constexpr Rgba kRed{200, 30, 40, 255}, kBlue{20, 60, 200, 255}, kGreen{40, 180, 60, 255};

// 50 x 50 pixel art: a blue band of 250 cells, a red block of 200, one green
// cell, the rest transparent.
Pixels threeColours() {
    // The shapes do not overlap, and their counts 250, 200 and 1 all differ, so the order of the
    // palette by use has no ties.
    Pixels p = canvas(50);
    fillRect(p, 0, 30, 50, 35, kBlue);
    fillRect(p, 10, 10, 30, 20, kRed);
    put(p, 45, 45, kGreen);
    return p;
}

// The picture file of threeColours(), written out by hand: most used colour first.
std::vector<uint8_t> threeColoursFile() {
    // Width, height and number of colours come first, then three RGB triples, then a count of two
    // bytes, low byte first, for each colour. That makes 3 + 9 + 6 = 18 bytes before the cells. A
    // cell holds its palette index, or 32 when blank.
    std::vector<uint8_t> f = {50, 50, 3, 20, 60, 200, 200, 30, 40, 40, 180, 60, 250, 0, 200, 0, 1, 0};
    std::vector<uint8_t> cells(2500, 32);
    for (int c = 0; c < 50; ++c)
        for (int r = 30; r < 35; ++r) cells[size_t(r) * 50 + c] = 0;
    for (int r = 10; r < 20; ++r)
        for (int c = 10; c < 30; ++c) cells[size_t(r) * 50 + c] = 1;
    cells[45 * 50 + 45] = 2;
    f.insert(f.end(), cells.begin(), cells.end());
    return f;
}

// GoogleTest makes a new fixture object for each test, so no test sees another's files. path()
// serves two ends: it names the files to write, and it puts the folder in front of expected
// messages, which begin with the full path of the file.
class StudioFolderTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path() + name; }
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    void png(const std::string& name, const Pixels& p) { ASSERT_TRUE(writePng(path(name), p)); }
    void bytes(const std::string& name, const std::string& data) {
        std::ofstream(path(name), std::ios::binary) << data;
    }
    StudioFolder read() const { return readStudioFolder(dir.path(), catalogue()); }

    testsupport::TempDir dir;
};

// All cases use one file name and differ in the image drawn. The whole encoded file is compared,
// so palette order, counts and cells must all match.
TEST_F(StudioFolderTest, PixelArtAndReducedImagesGiveTheirPictureFiles) {
    struct Case {
        const char* what;
        std::function<Pixels()> image;
        std::vector<uint8_t> file;
        std::string note;  // empty: none expected
    };
    const std::string note =
        "1_400_004.png: 2 semi-transparent pixels: 1 with alpha 128 or more taken as "
        "opaque cells in their own colour, 1 below 128 as blank cells";
    std::vector<uint8_t> withSemi = threeColoursFile();
    withSemi[18 + 0 * 50 + 0] = 1;  // the opaque one, red, at the top left
    // The counts start at 3 + 9 = 12 and red is the second colour, so byte 14 is the low byte of
    // its count. 201 still fits there, and the high byte stays 0.
    withSemi[14] = 201;             // red's count
    const Case cases[] = {
        {"exact pixel art with transparent blanks", threeColours, threeColoursFile(), ""},
        {"pixel art drawn four times larger is reduced to the same cells",
         [] { return enlarged(threeColours(), 4); }, threeColoursFile(), ""},
        {"semi-transparent pixels: opaque from alpha 128, blank below",
         [] {
             Pixels p = threeColours();
             // With its alpha left aside this is exactly kRed, so it joins the existing palette
             // entry instead of adding a fourth colour.
             put(p, 0, 0, {200, 30, 40, 200});
             // Alpha 60 is below 128, so the cell stays blank and the blue count stays 250.
             put(p, 1, 0, {20, 60, 200, 60});
             return p;
         },
         withSemi, note},
        {"near-identical colours merge into the more used one",
         [] {
             Pixels p = threeColours();
             // This replaces one cell of the red block, leaving 199 red ones. The merge brings the
             // count back to 200, so the expected file does not change.
             put(p, 10, 10, {202, 31, 37, 255});  // within 4 levels of red
             return p;
         },
         threeColoursFile(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a write that fails would leave the previous case's image to be read. In
        // the first case there is no file yet, so the result is not checked.
        std::remove(path("1_400_004.png").c_str());
        png("1_400_004.png", c.image());
        const StudioFolder folder = read();
        ASSERT_TRUE(folder.problems.empty()) << folder.problems.front();
        ASSERT_EQ(folder.pictures.size(), 1u);
        EXPECT_EQ(folder.pictures[0].spec.base, "img/1/1_400_004");
        EXPECT_EQ(pictureFile(folder.pictures[0].grid), c.file);
        const std::vector<std::string> notes =
            c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{path(c.note)};
        EXPECT_EQ(folder.notes, notes);
    }
}

// Layout and invariants of a picture file; every cell's colour is the palette
// colour nearest to `want(cell)` in the quantizer's perceptual space (so the
// cells were mapped without dithering).
void expectCleanPicture(const std::vector<uint8_t>& f, int n, const std::function<Rgba(int)>& want) {
    ASSERT_GE(f.size(), 3u);
    const int k = f[2];
    ASSERT_EQ(f[0], n);
    ASSERT_EQ(f[1], n);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 32);
    // With n = 50 and 32 colours this is 3 + 160 + 2500 = 2663 bytes. The loops below index f
    // without further checks and rely on it.
    ASSERT_EQ(f.size(), 3 + 5 * size_t(k) + size_t(n) * n);
    std::vector<Rgb> palette;
    for (int i = 0; i < k; ++i) palette.push_back({f[3 + 3 * i], f[4 + 3 * i], f[5 + 3 * i]});
    EXPECT_EQ(std::set<Rgb>(palette.begin(), palette.end()).size(), palette.size()) << "duplicates";
    std::vector<int> counts(size_t(k), 0);
    for (int i = 0; i < n * n; ++i) {
        const uint8_t v = f[3 + 5 * size_t(k) + size_t(i)];
        const Rgba w = want(i);
        if (w[3] < 128) {
            // A palette has at most 32 entries, so indices end at 31 and 32 is free to mean blank.
            ASSERT_EQ(v, 32) << "cell " << i;
            continue;
        }
        ASSERT_LT(v, k) << "cell " << i;
        ++counts[v];
        const auto& space = eng::quant::perceptualSpace();
        const auto target = space.fromRgb(w[0], w[1], w[2]);
        // The v inside the lambda is the candidate's converted colour and hides the cell value v;
        // palette[v] in the loop below uses the cell value.
        auto dist = [&](const Rgb& p) {
            const auto v = space.fromRgb(p[0], p[1], p[2]);
            return (v[0] - target[0]) * (v[0] - target[0]) + (v[1] - target[1]) * (v[1] - target[1]) +
                   (v[2] - target[2]) * (v[2] - target[2]);
        };
        // An equally near entry is accepted, so a tie between two palette colours does not fail.
        for (const Rgb& p : palette) ASSERT_LE(dist(palette[v]), dist(p)) << "cell " << i << " not nearest";
    }
    for (int i = 0; i < k; ++i) {
        EXPECT_GT(counts[size_t(i)], 0) << "empty palette entry " << i;
        // The count is put together from its low and high bytes: 232 and 3 give 232 + 3 * 256 =
        // 1000.
        EXPECT_EQ(f[3 + 3 * size_t(k) + 2 * size_t(i)] | (f[4 + 3 * size_t(k) + 2 * size_t(i)] << 8),
                  counts[size_t(i)]);
        if (i > 0) {
            EXPECT_GE(counts[size_t(i) - 1], counts[size_t(i)]) << "most used first";
        }
    }
}

TEST_F(StudioFolderTest, FortyColoursOfPixelArtAreQuantizedToThirtyTwoWithANote) {
    // 40 colours far apart, in stripes of 25 cells, the lower half transparent.
    Pixels p = canvas(50);
    // Four reds, five greens and two blues give 4 * 5 * 2 = 40 different colours. For i = 23 the
    // result is red 220, green 20, blue 220.
    auto colour = [](int i) {
        return Rgba{uint8_t(40 + (i % 4) * 60), uint8_t(20 + ((i / 4) % 5) * 50), uint8_t(i < 20 ? 30 : 220),
                    255};
    };
    // Two stripes share a row, so the colours fill rows 0 to 19. Stripe 23 lies in row 11, columns
    // 25 to 49.
    for (int i = 0; i < 40; ++i) fillRect(p, (i % 2) * 25, i / 2, (i % 2) * 25 + 25, i / 2 + 1, colour(i));
    png("2_400_003.png", p);
    const StudioFolder folder = read();
    ASSERT_TRUE(folder.problems.empty()) << folder.problems.front();
    ASSERT_EQ(folder.pictures.size(), 1u);
    EXPECT_EQ(folder.pictures[0].grid.palette.size(), 32u);
    expectCleanPicture(pictureFile(folder.pictures[0].grid), 50, [&](int i) {
        const int r = i / 50, c = i % 50;
        // This undoes the stripe layout: row 11, column 30 gives 11 * 2 + 1 = 23.
        return r < 20 ? colour(r * 2 + c / 25) : Rgba{0, 0, 0, 0};
    });
    EXPECT_EQ(folder.notes, std::vector<std::string>{path("2_400_003.png: 40 colours left after merging "
                                                          "near-identical ones, more than 32; the quantizer "
                                                          "reduced them to 32")});
}

TEST_F(StudioFolderTest, APhotoLikeGradientIsReducedToFiftyCellsBySquareAreas) {
    Pixels p = canvas(600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            put(p, x, y, {uint8_t(x * 255 / 599), uint8_t(y * 255 / 599), 128, 255});
    png("3_400_010.png", p);
    const StudioFolder folder = read();
    ASSERT_TRUE(folder.problems.empty()) << folder.problems.front();
    ASSERT_EQ(folder.pictures.size(), 1u);
    EXPECT_TRUE(folder.pictures[0].reduced);
    EXPECT_TRUE(folder.notes.empty()) << "quantizing a photo is the normal road";
    // Each cell stands for a 12 x 12 block: its mean colour.
    expectCleanPicture(pictureFile(folder.pictures[0].grid), 50, [](int i) {
        // Red changes only with x and green only with y, so 12 samples along one axis give the
        // mean of all 144 pixels of the block.
        const int r = i / 50, c = i % 50;
        int sr = 0, sg = 0;
        for (int k = 0; k < 12; ++k) {
            sr += (12 * c + k) * 255 / 599;
            sg += (12 * r + k) * 255 / 599;
        }
        // Adding 6 before dividing by 12 rounds to the nearest value. In column 0 the red samples
        // sum to 22, a mean of 1.83, and (22 + 6) / 12 gives 2 where plain division would give 1.
        return Rgba{uint8_t((sr + 6) / 12), uint8_t((sg + 6) / 12), 128, 255};
    });
}

TEST_F(StudioFolderTest, EveryBadFileIsNamedWithItsProblemInOneRun) {
    png("1_400_001.png", canvas(40, kRed));                // wrong size
    png("1_400_019.png", threeColours());                  // past the end of its group
    png("7_400_001.png", threeColours());                  // no such category
    png("4_600_002.png", canvas(75));                      // all transparent
    // Alpha 100 is below the limit of 128 everywhere, so averaging cannot lift a cell above it.
    png("4_800_001.png", canvas(300, {10, 10, 10, 100}));  // all faint: blank after reduction
    bytes("5_400_001.png", "a text file");                 // not an image
    // These eight bytes are the PNG signature. They get the file recognised as a PNG, so it is
    // reported as damaged and not as another kind of file.
    bytes("5_400_002.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    png("6_400_001.png", threeColours());
    ASSERT_TRUE(writeWebpLossless(path("6_400_001.webp"), threeColours()));  // the same picture twice
    png("6_400_002.png", threeColours());                                    // fine
    bytes(".DS_Store", "skipped");

    const StudioFolder folder = read();
    // The order counts, since the lists are compared index by index: the problems of single files
    // come by name, and the clash between two files of one picture comes last.
    const std::vector<std::string> want = {
        path("1_400_001.png: is 40 x 40 pixels; 1_400_001 has 50 x 50 cells: give pixel art of exactly "
             "50 x 50 pixels or a square image of at least 100 x 100 to be reduced"),
        path("1_400_019.png: no catalogue picture is named 1_400_019; the 400 group of category 1 has "
             "1_400_001 to 1_400_018"),
        path("4_600_002.png: has no paintable cell: every cell is blank (transparent)"),
        path(
            "4_800_001.png: has no paintable cell: every cell is blank (transparent over half or more of its "
            "area)"),
        path("5_400_001.png: is not a PNG or WebP image"),
        path("5_400_002.png: is a damaged PNG image"),
        path("7_400_001.png: no catalogue picture is named 7_400_001; names are D_S_NNN: category D 1 to 6, "
             "size group S 400, 600 or 800, number NNN from 001"),
        path("6_400_001.webp: ") + path("6_400_001.png is also 6_400_001; keep one of them"),
    };
    // The sizes must agree before the loop, which indexes both lists.
    ASSERT_EQ(folder.problems.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // libpng's own words follow the damaged-file message.
        EXPECT_EQ(folder.problems[i].substr(0, want[i].size()), want[i]);
    }
    // Problems do not hold back the good pictures. 6_400_001 is still returned once although it
    // was given twice. From here on the local name read hides the fixture's read().
    std::set<std::string> read;
    for (const StudioPicture& p : folder.pictures) read.insert(p.spec.name());
    EXPECT_EQ(read, (std::set<std::string>{"6_400_001", "6_400_002"}));
}

TEST_F(StudioFolderTest, AOneColourFirstPictureGetsADefaultProgressThatIsNotComplete) {
    Pixels p = canvas(50);
    // 10 x 10 cells in a single colour: the 100 cells that the counts at the end must add up to.
    fillRect(p, 20, 20, 30, 30, kGreen);
    png("2_400_001.png", p);
    const StudioFolder folder = read();
    ASSERT_EQ(folder.pictures.size(), 1u);
    ASSERT_TRUE(folder.pictures[0].spec.hasDefaultProgress());
    Pixels thumb;
    ASSERT_TRUE(
        writePictureFiles(folder.pictures[0].spec, folder.pictures[0].grid, dir.path() + "pack", thumb));
    // If the file is missing the vector comes out empty, and the size check stops the test before
    // any byte is indexed.
    std::ifstream in(dir.path() + "pack/default/2_400_001_1.tmp", std::ios::binary);
    const std::vector<uint8_t> progress((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(progress.size(), 3 + 3 + 2500u);
    EXPECT_EQ(progress[1], 0);
    int painted = 0, open = 0;
    for (size_t i = 6; i < progress.size(); ++i) {
        // Each comparison adds 0 or 1. Cells start at byte 6; 0 marks a painted cell and 33 one
        // still open, so 99 and 1 leave exactly one green cell to paint.
        painted += progress[i] == 0;
        open += progress[i] == 33;
    }
    EXPECT_EQ(painted, 99);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(thumb.width, 200);
}

// A FIFO would block the build and a link to a device never end: both are
// named as problems without being read.
TEST_F(StudioFolderTest, AFifoOrALinkToADeviceIsNamedWithoutBeingRead) {
    ASSERT_EQ(::mkfifo(path("2_400_001.png").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", path("2_400_002.png"));
    // An ordinary picture beside the two special files: exactly two problems below means that it
    // is not reported with them.
    png("2_400_003.png", threeColours());
    const StudioFolder folder = read();
    ASSERT_EQ(folder.problems.size(), 2u);
    EXPECT_EQ(folder.problems[0], path("2_400_001.png: is not a regular file"));
    EXPECT_EQ(folder.problems[1], path("2_400_002.png: is not a regular file"));
}

}  // namespace
}  // namespace contentgen

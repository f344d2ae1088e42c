// The board model read from the picture and progress files: fresh, saved,
// wrong-colour and recoloured states; refused pictures; damaged progress.
#include "engine/render/Label.h"
#include "engine/ui/Widget.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

// 10 x 10, three colours, the top-right tile blank: 75 cells to paint.
TestPicture modelPicture() {
    return makePicture(10, {Color3B(200, 40, 40), Color3B(40, 160, 60), Color3B(40, 60, 200)},
                       [](int r, int c) { return r < 5 && c >= 5 ? 32 : (r * 10 + c) % 3; });
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(BoardTest, FreshPictureStartsUnpaintedAndWritesNothing) {
    const TestPicture p = modelPicture();
    writePicture("fresh", p);
    ASSERT_NE(open("fresh"), nullptr);
    ASSERT_FALSE(layer->isPictureRefused());

    EXPECT_EQ(layer->m_nCellTotal, 75);
    EXPECT_EQ(layer->m_nProgressSize, 3 + 3 * 3 + 100);
    EXPECT_EQ(layer->m_pPainted, std::vector<int16_t>(3, 0));
    EXPECT_EQ(layer->m_pProgress, progressBytes(p, freshStates(p)));
    EXPECT_STREQ(layer->m_szPicName, "fresh");
    finishLoading();
    EXPECT_FALSE(std::filesystem::exists(progressPath("fresh")));
}

TEST_F(BoardTest, SavedStateCountsRightCellsOnlyAndKeepsWrongIndices) {
    const TestPicture p = modelPicture();
    std::vector<uint8_t> states = freshStates(p);
    states[0] = p.cells[0];  // right (colour 0)
    states[1] = p.cells[1];  // right (colour 1)
    states[2] = 0;           // colour 2 painted with 0: wrong
    states[3] = p.cells[3];  // right (colour 0)
    writePicture("saved", p);
    writeFile(progressPath("saved"), progressBytes(p, states));

    ASSERT_NE(open("saved"), nullptr);
    EXPECT_EQ(layer->m_nCellTotal, 75);
    EXPECT_EQ(layer->m_pPainted, (std::vector<int16_t>{2, 1, 0}));
    EXPECT_EQ(state(0, 2), 0) << "the wrong index is kept";
    EXPECT_EQ(layer->m_nPercent, 4);  // 3 of 75
    EXPECT_EQ(layer->m_pProgressLabel->getString(), "4 %");
}

TEST_F(BoardTest, SavedPaletteIsUsedForButtonsWithoutChangingCounts) {
    const TestPicture p = modelPicture();
    std::vector<Color3B> recoloured = p.palette;
    recoloured[1] = Color3B(250, 250, 10);
    std::vector<uint8_t> states = freshStates(p);
    states[1] = 1;  // a right cell of the recoloured colour
    writePicture("recol", p);
    writeFile(progressPath("recol"), progressBytes(p, states, 0, &recoloured));

    ASSERT_NE(openLoaded("recol", p), nullptr);
    EXPECT_EQ(layer->paletteColor(1), Color3B(250, 250, 10));
    EXPECT_EQ(layer->pictureColor(1), p.palette[1]);
    EXPECT_EQ(colourButton(1)->getColor(), Color3B(250, 250, 10));
    EXPECT_EQ(layer->m_pPainted, (std::vector<int16_t>{0, 1, 0}));
    EXPECT_EQ(tilePixel(0, 1), Color3B(250, 250, 10)) << "the right cell is drawn in the saved colour";
}

// A picture file that cannot be trusted builds no board, writes nothing and
// asks to leave in the next frame.
TEST_F(BoardTest, RefusedPicturesBuildNothingWriteNothingAndLeave) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const TestPicture good = modelPicture();
    const size_t cells = 3 + 5 * 3;
    const std::vector<Case> cases = {
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(3); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"N not a multiple of 5", [](std::vector<uint8_t>& b) { b[0] = 12; }},
        {"N above 100",
         [](std::vector<uint8_t>& b) {
             b[0] = 105;
             b.resize(3 + 15 + 105 * 105, 32);
         }},
        {"N zero", [](std::vector<uint8_t>& b) { b[0] = 0; }},
        {"K above 32", [](std::vector<uint8_t>& b) { b[2] = 33; }},
        {"K zero", [](std::vector<uint8_t>& b) { b[2] = 0; }},
        {"cell value equal to K", [&](std::vector<uint8_t>& b) { b[cells + 0] = 3; }},
        {"cell value 33", [&](std::vector<uint8_t>& b) { b[cells + 0] = 33; }},
        {"counts that do not match", [](std::vector<uint8_t>& b) { b[3 + 9] += 1; }},
        {"nothing to paint",
         [&](std::vector<uint8_t>& b) {
             std::fill(b.begin() + cells, b.end(), 32);
             std::fill(b.begin() + 12, b.begin() + 18, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good.bytes();
        c.damage(bytes);
        writeFile(base("bad") + ".dat", bytes);
        ASSERT_TRUE(good.image().saveToPNG(base("bad") + ".png", true));
        const std::vector<std::string> before = listDir(tmp.path());

        ASSERT_NE(open("bad"), nullptr);
        EXPECT_TRUE(layer->isPictureRefused());
        EXPECT_FALSE(layer->isLeaveRequested());
        EXPECT_EQ(layer->m_pBoardNode, nullptr);
        platform.step();
        EXPECT_TRUE(layer->isLeaveRequested());
        // Touches and keys on the refused board reach nothing.
        platform.tap(Vec2(360, 693));
        platform.backKey();
        platform.step(10);
        EXPECT_EQ(listDir(tmp.path()), before) << "no file written";
        restart();
    }
}

TEST_F(BoardTest, MissingPictureFileAndOverlongNameAreRefused) {
    ASSERT_NE(open("absent"), nullptr);
    EXPECT_TRUE(layer->isPictureRefused());
    platform.step(3);
    EXPECT_TRUE(layer->isLeaveRequested());

    restart();
    const std::string longName(32, 'a');
    writePicture(longName, modelPicture());
    ASSERT_NE(open(longName), nullptr);
    EXPECT_TRUE(layer->isPictureRefused())
        << "a base name above 31 characters does not fit the progress name";
}

// A progress file that does not belong to its picture is treated as missing;
// it stays on disk untouched until the next write replaces it.
TEST_F(BoardTest, DamagedProgressStartsFreshAndIsReplacedOnlyAtTheNextWrite) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const TestPicture p = modelPicture();
    const std::vector<Case> cases = {
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t>& b) { b.push_back(33); }},
        {"wrong N", [](std::vector<uint8_t>& b) { b[0] = 15; }},
        {"wrong K", [](std::vector<uint8_t>& b) { b[2] = 4; }},
        {"one byte only", [](std::vector<uint8_t>& b) { b.resize(1); }},
    };
    writePicture("dmg", p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> saved = freshStates(p);
        saved[0] = p.cells[0];  // one right cell that must not be counted
        std::vector<uint8_t> bytes = progressBytes(p, saved);
        c.damage(bytes);
        writeFile(progressPath("dmg"), bytes);

        ASSERT_NE(openLoaded("dmg", p), nullptr);
        EXPECT_EQ(layer->m_pProgress, progressBytes(p, freshStates(p)));
        EXPECT_EQ(layer->m_pPainted, std::vector<int16_t>(3, 0));
        EXPECT_EQ(layer->m_nCellTotal, 75);
        EXPECT_EQ(readFile(progressPath("dmg")), bytes) << "the damaged file is left as it was";

        layer->quillora_file_write();
        EXPECT_EQ(readFile(progressPath("dmg")), progressBytes(p, freshStates(p)));
        restart();
    }
}

// A file of the right size, N and K keeps every sound cell: a damaged state
// becomes unpainted (or blank where the picture is blank), and the counters
// come from the mended cells.
TEST_F(BoardTest, DamagedCellStatesAreMendedAndTheRestIsKept) {
    struct Case {
        const char* name;
        size_t cell;
        uint8_t state;     // the damaged byte
        uint8_t expected;  // what the board holds instead
    };
    const std::vector<Case> cases = {
        {"state 40", 0, 40, 33},
        {"state 255", 0, 255, 33},
        {"state equal to K", 0, 3, 33},
        {"blank state on a cell to paint", 0, 32, 33},
        {"painted state on a blank cell", 5, 0, 32},
        {"unpainted state on a blank cell", 5, 33, 32},
    };
    const TestPicture p = modelPicture();
    writePicture("salvage", p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> saved = freshStates(p);
        saved[1] = p.cells[1];  // right, colour 1
        saved[2] = p.cells[2];  // right, colour 2
        saved[3] = 1;           // wrong colour on a cell of colour 0
        std::vector<uint8_t> damaged = saved;
        damaged[c.cell] = c.state;
        writeFile(progressPath("salvage"), progressBytes(p, damaged, 0));

        ASSERT_NE(openLoaded("salvage", p), nullptr);
        std::vector<uint8_t> mended = saved;
        mended[c.cell] = c.expected;
        EXPECT_EQ(layer->m_pProgress, progressBytes(p, mended));
        EXPECT_EQ(layer->m_pPainted, (std::vector<int16_t>{0, 1, 1}));
        EXPECT_EQ(layer->m_nCellTotal, 75);
        restart();
    }
}

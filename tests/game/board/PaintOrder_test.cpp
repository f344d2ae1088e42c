// The paint order file beside the progress file: its layout read back, its
// damaged forms refused, written whenever the progress file is, resumed on
// reopening, and never a cause of change to the progress file.
#include "game/board/PaintOrder.h"

#include "game/import/ResultPopup.h"
#include "tests/game/board/BoardPopupFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

// Two colours are enough here: the order file depends on cell indices, N and K, never on the
// shades.
const Color3B kRed(200, 40, 40), kGreen(40, 160, 60);

// 10 x 10, six cells to paint on row 4: colour 0 at columns 2..4, colour 1 at 5..7.
TestPicture sixCells() {
    // State 32 marks a blank cell, so the six taps on row 4 finish the picture. On a side of 10,
    // row 4 column c is cell 40 + c, which gives the indices 42 to 47 used below.
    return makePicture(10, {kRed, kGreen}, [](int r, int c) {
        if (r != 4 || c < 2 || c > 7) return 32;
        return c < 5 ? 0 : 1;
    });
}

// Finished progress data of N = 5, K = 2: every cell coloured.
std::vector<uint8_t> finishedProgress() {
    // The header is N, a flag byte and K, then three bytes for each of the two colours: 9 bytes
    // before the first cell state.
    std::vector<uint8_t> p = {5, 0x20, 2, 200, 40, 40, 40, 160, 60};
    // Both states 0 and 1 are below K = 2, so all 25 cells count as painted and a sound order has
    // to name each of them once.
    for (int i = 0; i < 25; ++i) p.push_back(uint8_t(i % 2));
    return p;
}

// The order of the list is the order of painting. Indices go in unchecked, which lets the tests
// below build orders that the parser must refuse.
board::PaintOrder orderOf(const std::vector<int>& cells) {
    board::PaintOrder order;
    for (int cell : cells) order.record(cell);
    return order;
}

// Descending order differs from row order, so a reader that sorted the cells or rebuilt them from
// the progress data would fail the comparison.
std::vector<int> allCellsReversed() {
    std::vector<int> cells;
    for (int i = 24; i >= 0; --i) cells.push_back(i);
    return cells;
}

}  // namespace

TEST(PaintOrderFile, ASoundFileReadsBackInItsOrder) {
    const std::vector<uint8_t> progress = finishedProgress();
    const std::vector<int> cells = allCellsReversed();
    const std::vector<uint8_t> bytes = orderOf(cells).bytes(5, 2);
    // An 8-byte header, two bytes for each cell and a 4-byte checksum: 62 bytes for 25 cells.
    EXPECT_EQ(bytes.size(), 8 + 2 * 25 + 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QPO1");
    std::vector<uint16_t> read;
    ASSERT_TRUE(board::parsePaintOrder(bytes.data(), bytes.size(), progress.data(), read));
    EXPECT_EQ(std::vector<int>(read.begin(), read.end()), cells);
}

TEST(PaintOrderFile, DamagedOrForeignFilesAreRefused) {
    const std::vector<uint8_t> progress = finishedProgress();
    const std::vector<uint8_t> sound = orderOf(allCellsReversed()).bytes(5, 2);
    std::vector<int> duplicate = allCellsReversed();
    // The last entry was cell 0, so now 24 stands twice and 0 is absent. The length is still
    // right, and only a check of the cells themselves can catch it.
    duplicate.back() = 24;
    std::vector<int> missing = allCellsReversed();
    missing.pop_back();
    std::vector<int> outside = allCellsReversed();
    // Valid indices on a side of 5 are 0 to 24, so 25 is the first one outside.
    outside.back() = 25;
    // XOR always changes the byte. Offset 20 lies in the seventh cell entry, since (20 - 8) / 2 =
    // 6, and size - 2 lies in the closing checksum.
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> b = sound;
        b[at] ^= 0x10;
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cases built through bytes() are well formed in themselves. They are refused for not
    // matching the progress data, not for damage to their bytes.
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(sound.begin(), sound.begin() + 8)},
        {"one byte short", std::vector<uint8_t>(sound.begin(), sound.end() - 1)},
        {"one byte long",
         [&] {
             std::vector<uint8_t> b = sound;
             b.push_back(0);
             return b;
         }()},
        {"a cell changed", flipped(20)},
        {"the checksum changed", flipped(sound.size() - 2)},
        {"another magic", flipped(0)},
        {"another grid side", orderOf(allCellsReversed()).bytes(10, 2)},
        {"another palette size", orderOf(allCellsReversed()).bytes(5, 3)},
        {"a cell twice", orderOf(duplicate).bytes(5, 2)},
        {"a cell missing", orderOf(missing).bytes(5, 2)},
        {"a cell outside the grid", orderOf(outside).bytes(5, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> read = {7};
        EXPECT_FALSE(board::parsePaintOrder(c.bytes.data(), c.bytes.size(), progress.data(), read));
    }
}

TEST(PaintOrderFile, ItsPathIsBesideTheProgressFile) {
    // Only the last "_1" before the extension is replaced; the "_001" ahead of it stays.
    EXPECT_EQ(board::paintOrderPathOf("/data/x/1_400_001_1.tmp"), "/data/x/1_400_001_order.tmp");
    EXPECT_EQ(board::replayImagePathOf("/data/x/importimg_03_1.tmp"), "/data/x/importimg_03_replay.webp");
}

class PaintOrderTest : public BoardPopupTest {
protected:
    std::string orderPath(const std::string& name) const { return tmp.path() + name + "_order.tmp"; }
    static bool fileExists(const std::string& path) {
        // Saves go through a writer that may still hold them, so it is flushed first. Otherwise a
        // file could seem absent merely because its write was pending.
        eng::SaveWriter::getInstance()->flush();
        return std::filesystem::exists(path);
    }
    // The order file's cells, or {} when it does not read back for the finished picture.
    std::vector<int> orderCells(const std::string& name, const std::vector<uint8_t>& progress) {
        const std::vector<uint8_t> bytes = readFile(orderPath(name));
        std::vector<uint16_t> cells;
        if (!board::parsePaintOrder(bytes.data(), bytes.size(), progress.data(), cells)) return {};
        return std::vector<int>(cells.begin(), cells.end());
    }
    void paint(int colour, const std::vector<int>& columns) {
        if (layer->m_cColor != colour) tapColourButton(colour);
        // Each tap gets its own frame, so the cells enter the order exactly as the columns are
        // listed.
        for (int c : columns) {
            platform.tap(cellPoint(4, c));
            platform.step();
        }
    }
    void saveAndLeave() {
        layer->cb_gamebtn_touched(gameItem(1));
        platform.step();
        tapPopupButton(kTagYes);
    }
    // Steps until the result popup is open.
    ResultPopup* waitForResult() {
        // Gives up after 60 frames and then returns null, so callers assert on the result before
        // using it.
        for (int i = 0; i < 60 && !topAs<ResultPopup>(); ++i) platform.step();
        return topAs<ResultPopup>();
    }
};

TEST_F(PaintOrderTest, TheOrderIsWrittenWithTheProgressAndResumedOnReopening) {
    ASSERT_NE(openLoaded("order", sixCells()), nullptr);
    paint(0, {4, 2});
    paint(1, {7});
    platform.tap(cellPoint(4, 3));  // colour 1 on a colour-0 cell: wrong, not in the order
    platform.step();
    EXPECT_FALSE(fileExists(orderPath("order"))) << "painting alone writes nothing";
    saveAndLeave();
    const std::vector<uint8_t> progress = readFile(progressPath("order"));
    ASSERT_EQ(progress.size(), 3 + 6 + 100u);
    const std::vector<uint8_t> bytes = readFile(orderPath("order"));
    const board::PaintOrder expected = [] {
        board::PaintOrder o;
        for (int cell : {44, 42, 47}) o.record(cell);
        return o;
    }();
    // The wrongly painted cell 43 is absent, and the whole file is compared, header and checksum
    // included.
    EXPECT_EQ(bytes, expected.bytes(10, 2));

    restart();
    ASSERT_NE(openLoaded("order", sixCells()), nullptr);
    EXPECT_TRUE(layer->paintOrder().known());
    paint(0, {3});  // the wrong cell painted right
    paint(1, {5, 6});
    ResultPopup* result = waitForResult();
    ASSERT_NE(result, nullptr);
    const std::vector<uint8_t> finished = readFile(progressPath("order"));
    EXPECT_EQ(finished[1] & 0x20, 0x20);
    // Cell 43 takes its place when it is painted right, after the three resumed cells, not when it
    // was first touched.
    EXPECT_EQ(orderCells("order", finished), (std::vector<int>{44, 42, 47, 43, 45, 46}));
    EXPECT_TRUE(result->m_pReplayItem->isVisible());
    EXPECT_TRUE(result->m_pExportItem->isVisible());
}

TEST_F(PaintOrderTest, ADamagedOrderFileCostsTheReplayOnlyNeverTheProgress) {
    const TestPicture p = sixCells();
    std::vector<uint8_t> states = freshStates(p);
    states[42] = 0;
    states[47] = 1;
    writePicture("damaged", p);
    const std::vector<uint8_t> saved = progressBytes(p, states);
    writeFile(progressPath("damaged"), saved);
    // Undamaged, this order would match the two right cells in the progress file, so the flipped
    // bit is the sole reason it is refused.
    std::vector<uint8_t> order = orderOf({42, 47}).bytes(10, 2);
    order[9] ^= 0x01;  // one bit of a cell index
    writeFile(orderPath("damaged"), order);

    open("damaged");
    finishLoading();
    EXPECT_EQ(layer->m_pProgress, saved);
    EXPECT_EQ(layer->m_pPainted[0] + layer->m_pPainted[1], 2);
    EXPECT_FALSE(layer->paintOrder().known());
    paint(0, {3, 4});
    paint(1, {5, 6});
    ResultPopup* result = waitForResult();
    ASSERT_NE(result, nullptr);
    std::vector<uint8_t> expected = saved;
    expected[1] = 0x20;
    // The cell states start at 3 + 6 = 9 and row 4 begins 40 further on, so column 2 is byte 51.
    for (int c = 2; c <= 7; ++c) expected[3 + 6 + 40 + c] = c < 5 ? 0 : 1;
    EXPECT_EQ(readFile(progressPath("damaged")), expected);
    EXPECT_EQ(readFile(orderPath("damaged")), order) << "an unknown order is not written";
    EXPECT_FALSE(result->m_pReplayItem->isVisible());
    EXPECT_FALSE(result->m_pExportItem->isVisible());
}

TEST_F(PaintOrderTest, CellsPaintedBeforeOrdersWereKeptComeFirstInRowOrder) {
    const TestPicture p = sixCells();
    std::vector<uint8_t> states = freshStates(p);
    // No order file is written for this picture. Cell 46 is set before 43 here, yet 43 must come
    // first below, because cells of unknown order are taken by index.
    states[46] = 1;
    states[43] = 0;
    writePicture("old", p);
    writeFile(progressPath("old"), progressBytes(p, states));
    ASSERT_NE(openLoaded("old", p), nullptr);
    paint(1, {7, 5});
    paint(0, {2, 4});
    ASSERT_NE(waitForResult(), nullptr);
    EXPECT_EQ(orderCells("old", readFile(progressPath("old"))), (std::vector<int>{43, 46, 47, 45, 42, 44}));
}

TEST_F(PaintOrderTest, ResettingThePictureRemovesItsOrderAndExport) {
    ASSERT_NE(openLoaded("reset", sixCells()), nullptr);
    // The picture has to be finished, since the reset is reached from the result popup.
    paint(0, {2, 3, 4});
    paint(1, {5, 6, 7});
    ASSERT_NE(waitForResult(), nullptr);
    ASSERT_TRUE(fileExists(orderPath("reset")));
    const std::string exported = tmp.path() + "reset_replay.webp";
    writeFile(exported, {1, 2, 3});  // as an export of its replay leaves it
    tapPopupButton(kTagRemove);
    tapPopupButton(kTagYes);
    eng::SaveWriter::getInstance()->flush();
    EXPECT_FALSE(fileExists(progressPath("reset")));
    EXPECT_FALSE(fileExists(orderPath("reset")));
    EXPECT_FALSE(fileExists(exported));
}

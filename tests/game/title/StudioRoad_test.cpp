// The main road on a studio's pictures: a small pack of replaced pictures is
// made by the content generator from a folder of images, searched before the
// build's pack; each replaced picture is chosen on the title screen, opened
// on the board, painted to its last cell, closed from the result popup and
// shown finished.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "game/board/GameLayer.h"
#include "game/popup/PopupStack.h"
#include "game/title/CategoryInfo.h"
#include "tests/game/title/TitleFixture.h"

namespace titletest {
namespace {

using Rgba = std::array<uint8_t, 4>;

struct StudioImage {
    int side = 0;
    std::vector<uint8_t> rgba;
    explicit StudioImage(int s) : side(s), rgba(size_t(s) * s * 4, 0) {}
    void put(int x, int y, Rgba c) {
        std::copy(c.begin(), c.end(), rgba.begin() + (ptrdiff_t(y) * side + x) * 4);
    }
    void fill(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, c);
    }
    bool save(const std::string& path) const { return eng::Image(side, side, 4, rgba).saveToPNG(path, true); }
};

struct Replaced {
    const char* name;  // base name, also the file name without ".png"
    int category, index;
    bool ownProgress;  // false: the title screen copies the default progress
    StudioImage (*draw)();
};

const Replaced kReplaced[] = {
    // Pixel art of 50 cells with transparent blanks, shown on the first screen of category 1.
    {"1_400_004", 0, 3, true,
     [] {
         StudioImage p(50);
         p.fill(5, 5, 45, 20, {230, 80, 60, 255});
         p.fill(5, 20, 45, 45, {40, 120, 200, 255});
         for (int i = 5; i < 45; ++i) p.put(i, i, {250, 220, 60, 255});
         p.fill(22, 2, 28, 5, {30, 30, 30, 255});
         return p;
     }},
    // A few cells in the first picture of category 2, which has a default progress.
    {"2_400_001", 1, 0, false,
     [] {
         StudioImage p(50);
         p.fill(20, 20, 26, 21, {200, 40, 90, 255});
         p.fill(20, 22, 24, 23, {60, 160, 90, 255});
         p.fill(20, 24, 22, 25, {240, 200, 40, 255});
         return p;
     }},
    // A 600 x 600 drawing with soft edges, reduced to 75 cells.
    {"3_600_002", 2, 17, true,
     [] {
         StudioImage p(600);
         p.fill(0, 0, 600, 600, {150, 200, 240, 255});
         for (int y = 0; y < 600; ++y)
             for (int x = 0; x < 600; ++x) {
                 const int dx = x - 300, dy = y - 260;
                 if (dx * dx + dy * dy < 190 * 190) p.put(x, y, {250, 150, 40, 255});
             }
         p.fill(37, 470, 563, 563, {70, 60, 50, 255});
         p.fill(0, 0, 600, 20, {0, 0, 0, 0});
         return p;
     }},
    // Pixel art of 100 cells, the first of the 800 group of category 6.
    {"6_800_001", 5, 33, true,
     [] {
         StudioImage p(100);
         for (int by = 1; by < 9; ++by)
             for (int bx = 1; bx < 9; ++bx)
                 p.fill(10 * bx, 10 * by, 10 * bx + 10, 10 * by + 10,
                        (bx + by) % 2 ? Rgba{20, 20, 20, 255} : Rgba{240, 240, 230, 255});
         p.fill(45, 45, 55, 55, {220, 30, 30, 255});
         return p;
     }},
};

class StudioRoad : public TitleFixture {
protected:
    // The folder of images and the pack made from it, once for the suite.
    static void SetUpTestSuite() {
#ifdef QUILLORA_CONTENTGEN
        s_folder = std::make_unique<testsupport::TempDir>();
        s_pack = std::make_unique<testsupport::TempDir>();
        for (const Replaced& r : kReplaced) ASSERT_TRUE(r.draw().save(s_folder->path() + r.name + ".png"));
        const std::string command = std::string("'") + QUILLORA_CONTENTGEN + "' --pictures '" +
                                    s_folder->path() + "' --pictures-only --out '" + s_pack->path() + "pack'";
        s_status = std::system(command.c_str());
#endif
    }
    static void TearDownTestSuite() {
        s_pack.reset();
        s_folder.reset();
    }
    static std::string packDir() {
        return s_pack->path() + "pack";
    }

    static std::unique_ptr<testsupport::TempDir> s_folder, s_pack;
    static int s_status;
};
std::unique_ptr<testsupport::TempDir> StudioRoad::s_folder, StudioRoad::s_pack;
int StudioRoad::s_status = -1;

TEST_F(StudioRoad, EveryReplacedPictureIsChosenPaintedToTheEndAndShownFinished) {
#ifndef QUILLORA_CONTENTGEN
    GTEST_SKIP() << "this build has no content generator";
#endif
    ASSERT_EQ(s_status, 0) << "contentgen failed on the studio folder";
    for (const Replaced& r : kReplaced) {
        SCOPED_TRACE(r.name);
        const std::string base = ex_szCategoryInfo[r.category][r.index][1];
        ASSERT_EQ(base.substr(base.find_last_of('/') + 1), r.name);
        const std::string studioFile = packDir() + "/" + base + ".dat";
        std::vector<uint8_t> picture = readFile(studioFile);
        ASSERT_GE(picture.size(), 3u);
        ASSERT_NE(picture, readFile(testsupport::contentDir() + "/" + base + ".dat")) << "not replaced";

        m_app.reset();
        testsupport::AppHarness::Options options;
        options.withGL = true;
        options.launch = false;
        options.contentBefore = {packDir()};
        boot(options);
        // Not the first launch; the list shows this category at this picture.
        std::ofstream(m_app->writablePath("quillorainfo.dat"), std::ios::binary).write("\0\1\0\0\0\0", 6);
        std::array<char, 7> type{};
        type[0] = char(r.category);
        type[size_t(1 + r.category)] = char(r.index);
        std::ofstream(m_app->writablePath("quilloratype.dat"), std::ios::binary).write(type.data(), 7);
        if (r.ownProgress) {
            // Every cell right but the first of each colour.
            const int n = picture[0], k = picture[2];
            std::vector<uint8_t> progress(3 + 3 * size_t(k) + size_t(n) * n);
            progress[0] = uint8_t(n);
            progress[2] = uint8_t(k);
            std::copy_n(picture.begin() + 3, 3 * k, progress.begin() + 3);
            std::vector<bool> opened(size_t(k), false);
            for (int i = 0; i < n * n; ++i) {
                const uint8_t v = picture[3 + 5 * size_t(k) + size_t(i)];
                const bool open = v != 32 && !opened[v];
                if (open) opened[v] = true;
                progress[3 + 3 * size_t(k) + size_t(i)] = open ? 33 : v;
            }
            std::ofstream(progressPath(r.category, r.index), std::ios::binary)
                .write(reinterpret_cast<const char*>(progress.data()), std::streamsize(progress.size()));
        }
        m_app->launch();
        ASSERT_NE(runToTitle(), nullptr);
        EXPECT_EQ(title()->getPicState(r.index), 2);
        const std::string thumb = ex_szCategoryInfo[r.category][r.index][0];
        EXPECT_EQ(eng::FileUtils::getInstance()->fullPathForFilename(thumb), packDir() + "/" + thumb);
        if (!r.ownProgress) {
            EXPECT_EQ(readFile(progressPath(r.category, r.index)),
                      readFile(packDir() + "/default/" + std::string(r.name) + "_1.tmp"));
        }

        tapNode(title()->getScrollView()->getInnerContainer()->getChildByTag(r.index));
        GameLayer* board = nullptr;
        for (int i = 0; i < 5 && !(board = m_app->layer<GameLayer>()); ++i) m_app->step();
        ASSERT_NE(board, nullptr);
        for (int i = 0; i < 600 && board->m_bLoading; ++i) m_app->step();
        ASSERT_FALSE(board->m_bLoading);
        ASSERT_FALSE(board->isPictureRefused());
        ASSERT_EQ(board->m_pPicture, picture) << "the board holds the studio's picture";

        // Paint every open cell with its own colour, by touch.
        zoomIn(board, 2);
        const int n = board->gridSide();
        int painted = 0;
        for (int i = 0; i < n * n; ++i) {
            if (board->pictureCell(i) == 32 || board->cellState(i) != 33) continue;
            const int colour = board->pictureCell(i);
            if (board->m_cColor != colour) board->setBtnColor(static_cast<char>(colour));
            tapCell(board, i);
            ASSERT_EQ(board->cellState(i), colour) << "cell " << i;
            ++painted;
        }
        EXPECT_GT(painted, 0);
        std::vector<uint8_t> saved = readFile(progressPath(r.category, r.index));
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved[1] & 0x20, 0x20) << "finished";
        m_app->step(31);
        ASSERT_FALSE(PopupStack::isEmpty());
        ASSERT_EQ(PopupStack::top()->m_cPopupKind, 10);
        tapNode(findTag(PopupStack::top(), 3));
        m_app->step(25);
        ASSERT_NE(runToTitle(), nullptr);
        EXPECT_EQ(title()->getPicState(r.index), 3);
    }
    m_app.reset();
}

}  // namespace
}  // namespace titletest

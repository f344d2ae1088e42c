// The photo import through the real popup and the real worker: what it
// writes for a photo, how it fails, how it is cancelled, and how the popup
// is locked while it runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>

#include "engine/io/FileUtils.h"
#include "tests/game/import/ImportFixture.h"

namespace importtest {
namespace {

using ImportPipelineThreads = ImportFixture;

struct PictureFile {
    int n = 0, rows = 0, k = 0;
    std::vector<Rgb> palette;
    std::vector<int> counts;
    Bytes cells;
};

PictureFile parse(const Bytes& file) {
    PictureFile p;
    if (file.size() < 3) return p;
    p.n = file[0], p.rows = file[1], p.k = file[2];
    for (int i = 0; i < p.k; ++i)
        p.palette.push_back({file[size_t(3 + 3 * i)], file[size_t(4 + 3 * i)], file[size_t(5 + 3 * i)]});
    for (int i = 0; i < p.k; ++i)
        p.counts.push_back(file[size_t(3 + 3 * p.k + 2 * i)] | (file[size_t(4 + 3 * p.k + 2 * i)] << 8));
    p.cells.assign(file.begin() + 3 + 5 * p.k, file.end());
    return p;
}

eng::Image loadPng(const std::string& path) {
    eng::Image image;
    EXPECT_TRUE(image.initWithImageFile(path)) << image.error();
    return image;
}

}  // namespace

TEST_F(ImportPipelineThreads, ASingleColourPhotoGivesOneColourAnd5633Bytes) {
    ASSERT_NE(openPopup(), nullptr);
    importInto(7, photoPng(600, 600, [](int, int) { return Rgb{200, 120, 40}; }));

    const Bytes file = readFile(path("importimg_07.dat"));
    ASSERT_EQ(file.size(), 5633u);
    const PictureFile p = parse(file);
    EXPECT_EQ(p.n, 75);
    EXPECT_EQ(p.rows, 75);
    EXPECT_EQ(p.k, 1);
    EXPECT_EQ(p.palette, (std::vector<Rgb>{{200, 120, 40}}));
    EXPECT_EQ(p.counts, (std::vector<int>{5625}));
    EXPECT_EQ(p.cells, Bytes(5625, 0));

    // Slot 7's three files; the previews are RGB PNGs of 600 and 200 pixels.
    const eng::Image full = loadPng(path("importimg_07.png")), thumb = loadPng(path("importimg_thum_07.png"));
    EXPECT_EQ(full.getWidth(), 600);
    EXPECT_EQ(full.getHeight(), 600);
    EXPECT_EQ(full.getChannels(), 3);
    EXPECT_EQ(thumb.getWidth(), 200);
    EXPECT_EQ(thumb.getHeight(), 200);
    EXPECT_EQ(thumb.getChannels(), 3);
    uint8_t px[4];
    thumb.pixelAt(100, 100, px);
    EXPECT_EQ(Rgb({px[0], px[1], px[2]}), (Rgb{200, 120, 40}));

    // The slot now counts as imported; nothing was said to the player, and
    // the delivered photo is gone.
    EXPECT_FALSE(fileExists(ImportPopup::tempPhotoPath(7)));
    EXPECT_EQ(popup()->m_cSlotState[7], 1);
    EXPECT_EQ(toasts(), 0u);
    EXPECT_EQ(app().host().logLines().back(), "doGalleryCall 7");
    EXPECT_EQ(ex_cImgproc.load(), -1);
    EXPECT_EQ(ex_cImportIdx, -1);
    EXPECT_EQ(g_pOutdata, nullptr);
    EXPECT_TRUE(popup()->isPopupBtnEnabled());
}

TEST_F(ImportPipelineThreads, EveryBlockOfThePictureIsThePaletteColourOfItsCell) {
    ASSERT_NE(openPopup(), nullptr);
    importInto(12, gradientPhoto());

    const PictureFile p = parse(readFile(path("importimg_12.dat")));
    ASSERT_GE(p.k, 2);
    ASSERT_LE(p.k, 16);
    ASSERT_EQ(p.cells.size(), 5625u);
    ASSERT_EQ(readFile(path("importimg_12.dat")).size(), size_t(5628 + 5 * p.k));
    EXPECT_EQ(std::accumulate(p.counts.begin(), p.counts.end(), 0), 5625);
    std::vector<int> counted(size_t(p.k), 0);
    for (uint8_t cell : p.cells) {
        ASSERT_LT(cell, p.k);
        ++counted[cell];
    }
    EXPECT_EQ(counted, p.counts);
    for (int c : p.counts) EXPECT_GT(c, 0);  // only colours in use are written

    const eng::Image full = loadPng(path("importimg_12.png"));
    ASSERT_EQ(full.getWidth(), 600);
    for (int i = 0; i < 75; ++i)
        for (int j = 0; j < 75; ++j) {
            const Rgb expected = p.palette[p.cells[size_t(i * 75 + j)]];
            for (int y = 8 * i; y < 8 * i + 8; ++y)
                for (int x = 8 * j; x < 8 * j + 8; ++x) {
                    const uint8_t* px = full.getData() + (size_t(y) * 600 + size_t(x)) * 3;
                    ASSERT_EQ(Rgb({px[0], px[1], px[2]}), expected) << "block " << i << "," << j;
                }
        }
}

TEST_F(ImportPipelineThreads, APhotoThatCannotBeUsedFailsAndLeavesNoFiles) {
    Bytes corrupt = gradientPhoto();
    corrupt.resize(corrupt.size() / 2);
    // A valid PNG header announcing 20000 x 20000 pixels, and nothing after it.
    const Bytes huge = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,
                        0x0D, 'I',  'H', 'D', 'R',  0,    0,    0x4E, 0x20, 0,    0,
                        0x4E, 0x20, 8,   2,   0,    0,    0,    0x6C, 0x12, 0xD1, 0x6E};
    int w = 0, h = 0;
    ASSERT_TRUE(eng::Image::peekSize(huge.data(), huge.size(), w, h));
    ASSERT_EQ(w, 20000);
    const struct {
        const char* what;
        Bytes photo;
    } cases[] = {
        {"599 x 600", photoPng(599, 600,
                               [](int, int) {
                                   return Rgb{1, 2, 3};
                               })},
        {"1200 x 1200", photoPng(1200, 1200,
                                 [](int, int) {
                                     return Rgb{1, 2, 3};
                                 })},
        {"corrupt PNG", corrupt},
        {"not an image", {'J', 'F', 'I', 'F', 0, 1, 2, 3}},
        {"huge PNG", huge},
    };
    ASSERT_NE(openPopup(), nullptr);
    size_t expectedToasts = 0;
    for (const auto& c : cases) {
        importInto(3, c.photo);
        EXPECT_EQ(toasts(), ++expectedToasts) << c.what;
        EXPECT_EQ(app().host().logLines().back(), "doToastMessage \"Import Error\"") << c.what;
        EXPECT_EQ(slotFiles(3), (std::vector<bool>{false, false, false, false})) << c.what;
        EXPECT_EQ(popup()->m_cSlotState[3], 0) << c.what;
        EXPECT_TRUE(popup()->isPopupBtnEnabled()) << c.what;
        EXPECT_EQ(g_pOutdata, nullptr) << c.what;
    }
}

// The import writes its picture image, thumbnail and picture file; any step
// of any of these writes failing (a full disk) fails the whole import, which
// says so and leaves none of the slot's files.
TEST_F(ImportPipelineThreads, AFailingWriteOfAnyImportFileFailsTheImportWhole) {
    ASSERT_NE(openPopup(), nullptr);
    size_t expectedToasts = 0;
    for (const auto step : {eng::FileUtils::WriteStep::Write, eng::FileUtils::WriteStep::Fsync,
                            eng::FileUtils::WriteStep::Rename, eng::FileUtils::WriteStep::DirFsync}) {
        for (int nth = 1; nth <= 3; ++nth) {
            SCOPED_TRACE("step " + std::to_string(int(step)) + " write " + std::to_string(nth));
            tapSlot(6);
            ASSERT_EQ(popup()->m_cPhase, 2);
            deliver(6, gradientPhoto());
            eng::FileUtils::injectWriteFault({step, nth, ENOSPC, false});
            finishImport();
            eng::FileUtils::clearWriteFault();
            EXPECT_EQ(toasts(), ++expectedToasts);
            EXPECT_EQ(slotFiles(6), (std::vector<bool>{false, false, false, false}));
            EXPECT_EQ(popup()->m_cSlotState[6], 0);
        }
    }
    // With the disk back, the same slot imports.
    importInto(6, gradientPhoto());
    EXPECT_EQ(toasts(), expectedToasts);
    EXPECT_EQ(slotFiles(6), (std::vector<bool>{false, true, true, true}));
}

TEST_F(ImportPipelineThreads, CancellingTheGalleryEndsSilently) {
    ASSERT_NE(openPopup(), nullptr);
    tapSlot(5);
    EXPECT_EQ(popup()->m_cPhase, 2);
    EXPECT_FALSE(popup()->isPopupBtnEnabled());
    app().callback([] { galleryCancel(); });
    finishImport();
    EXPECT_EQ(popup()->m_cPhase, 0);
    EXPECT_EQ(toasts(), 0u);
    EXPECT_EQ(slotFiles(5), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(popup()->m_cSlotState[5], 0);
    EXPECT_TRUE(popup()->isPopupBtnEnabled());
    EXPECT_TRUE(popup()->m_pScrollView->isEnabled());
    EXPECT_EQ(popup()->m_pBackSprite->getLocalZOrder(), 0);
    EXPECT_FALSE(popup()->m_pLoading->isVisible());
    EXPECT_EQ(ex_cImgproc.load(), -1);
}

TEST_F(ImportPipelineThreads, APhotoForAnotherSlotIsRefused) {
    // Slot 9 holds a picture the player did not choose to replace.
    ASSERT_NE(openPopup(), nullptr);
    importInto(9, photoPng(600, 600, [](int, int) { return Rgb{9, 9, 9}; }));
    const Bytes before = readFile(path("importimg_09.dat"));
    tapSlot(4);
    deliver(9, gradientPhoto());
    finishImport();
    EXPECT_EQ(toasts(), 1u);
    EXPECT_EQ(readFile(path("importimg_09.dat")), before);
    EXPECT_FALSE(fileExists(ImportPopup::tempPhotoPath(9)));
    EXPECT_EQ(slotFiles(4), (std::vector<bool>{false, false, false, false}));
}

TEST_F(ImportPipelineThreads, AnEmptySlotStartsAnImportThatLocksThePopup) {
    ASSERT_NE(openPopup(), nullptr);
    writeFile(ImportPopup::tempPhotoPath(21), {1, 2, 3});  // left over from an earlier import
    tapSlot(21);
    EXPECT_EQ(app().host().logLines().back(), "doGalleryCall 21");
    EXPECT_EQ(popup()->m_cPhase, 2);
    EXPECT_FALSE(fileExists(ImportPopup::tempPhotoPath(21)));
    EXPECT_FALSE(popup()->isPopupBtnEnabled());
    EXPECT_FALSE(popup()->m_pScrollView->isEnabled());
    EXPECT_EQ(popup()->m_pBackSprite->getLocalZOrder(), 2);
    EXPECT_TRUE(popup()->m_pLoading->isVisible());

    // While the gallery is open nothing counts, and the back key cannot close the popup.
    app().step(ImportPopup::kImportFrameLimit + 1);
    EXPECT_EQ(popup()->m_nFrameCount, 0);
    app().platform().backKey();
    app().step();
    EXPECT_EQ(PopupStack::top(), popup());

    // After the import the slot shows its gray thumbnail at once, and opens on the board.
    deliver(21, gradientPhoto());
    finishImport();
    EXPECT_EQ(popup()->m_cSlotState[21], 1);
    EXPECT_EQ(popup()->slotButton(21)->getChildrenCount(), 2u);  // its own image and the thumbnail
    tapSlot(21);
    EXPECT_EQ(std::string(ex_szGamefile), path("importimg_21"));
}

}  // namespace importtest

// A GL context lost and replaced (as a phone may while the game is in the
// background) on the title screen and its popups: every screen is drawn the
// same in the new context, pixel for pixel, and a trim of memory changes
// nothing that is seen.
#include <gtest/gtest.h>

#include "game/import/ResultPopup.h"
#include "tests/game/import/ImportFixture.h"

namespace importtest {
namespace {

class ContextLoss : public ImportFixture {
protected:
    // An imported picture in `slot` with its first `paintedRows` rows painted
    // (status `flags`), so the slot shows a patterned thumbnail.
    void makeImported(int slot, int flags, int paintedRows) {
        Bytes palette(kImportPaletteBytes, 0);
        const Rgb a{10, 200, 30}, b{240, 220, 0};
        std::copy(a.begin(), a.end(), palette.begin());
        std::copy(b.begin(), b.end(), palette.begin() + 3);
        Bytes cells(kImportCellCount);
        for (int i = 0; i < kImportCellCount; ++i)
            cells[size_t(i)] = uint8_t(((i / 75) / 5 + (i % 75) / 5) % 2);
        writeFile(ImportPopup::slotPath(slot, ".dat"),
                  ex_makeImportPictureFile(palette.data(), cells.data()));
        writeFile(ImportPopup::slotPath(slot, ".png"),
                  photoPng(600, 600, [&](int x, int y) { return ((y / 40) + (x / 40)) % 2 ? b : a; }));
        writeFile(ImportPopup::thumbnailPath(slot), photoPng(200, 200, [](int x, int) {
                      return Rgb{uint8_t(x), 90, 200};
                  }));
        Bytes p = {75, uint8_t(flags), 2};
        p.insert(p.end(), a.begin(), a.end());
        p.insert(p.end(), b.begin(), b.end());
        for (int i = 0; i < kImportCellCount; ++i) p.push_back(i / 75 < paintedRows ? cells[size_t(i)] : 33);
        writeFile(ImportPopup::slotPath(slot, "_1.tmp"), p);
    }

    void toTitle() {
        app().launch();
        for (int i = 0; i < 600 && !title(); ++i) app().step();
        ASSERT_NE(title(), nullptr);
        for (int i = 0; i < 200 && title()->isLoading(); ++i) app().step();
        app().step(30);
    }

    void expectSameAfterReplacement(const char* what) {
        SCOPED_TRACE(what);
        eng::HeadlessPlatform& platform = app().platform();
        app().step();
        const eng::Image before = platform.screenshot();
        ASSERT_TRUE(platform.replaceContext());
        const eng::Image after = platform.screenshot();
        ASSERT_EQ(after.pixels().size(), before.pixels().size());
        size_t differing = 0;
        for (size_t i = 0; i < before.pixels().size(); ++i)
            differing += before.pixels()[i] != after.pixels()[i];
        EXPECT_EQ(differing, 0u) << "bytes that differ in the new context";
        if (differing) {
            before.saveToPNG(path(std::string(what) + "-before.png"), false);
            after.saveToPNG(path(std::string(what) + "-after.png"), false);
        }
    }
    void expectSameAfterTrim(const char* what) {
        SCOPED_TRACE(what);
        eng::HeadlessPlatform& platform = app().platform();
        app().step();
        const eng::Image before = platform.screenshot();
        platform.trimMemory();
        app().step();
        EXPECT_TRUE(platform.screenshot().pixels() == before.pixels());
    }
};

}  // namespace

TEST_F(ContextLoss, TheTitleAndItsPopupsAreDrawnTheSameInANewContext) {
    makeImported(0, 0, 30);
    makeImported(3, 0x20 | 2, 75);
    toTitle();
    expectSameAfterReplacement("title");
    expectSameAfterTrim("title");

    title()->create_popup(2);
    app().step(60);
    expectSameAfterReplacement("shop");
    app().platform().backKey();
    app().step(60);

    m_popup = dynamic_cast<ImportPopup*>(title()->create_popup(11));
    ASSERT_NE(m_popup, nullptr);
    app().step(ImportPopup::kSlotCount + 30);
    showSlot(0);
    app().step(2);
    expectSameAfterReplacement("import popup with imported slots");
    expectSameAfterTrim("import popup with imported slots");

    tapSlot(3);  // finished: the result popup
    app().step(60);
    ASSERT_NE(dynamic_cast<ResultPopup*>(PopupStack::top()), nullptr);
    expectSameAfterReplacement("result popup");
}

}  // namespace importtest

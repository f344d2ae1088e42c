// The import popup on the title screen: its list built one slot per frame,
// the four slot states and their thumbnails, and what a touch on a slot
// does (an import, the board, the result popup), with the title screen's
// answers to the result popup for imported pictures.
#include <gtest/gtest.h>

#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/board/GameLayer.h"
#include "game/import/ResultPopup.h"
#include "tests/game/import/ImportFixture.h"

namespace importtest {
namespace {

// Two colours in a checkerboard of 5 x 5 cell squares.
const Rgb kColourA{10, 200, 30}, kColourB{240, 220, 0};
Bytes checkerCells() {
    Bytes cells(kImportCellCount);
    for (int r = 0; r < 75; ++r)
        for (int c = 0; c < 75; ++c) cells[size_t(r * 75 + c)] = uint8_t(((r / 5) + (c / 5)) % 2);
    return cells;
}

class ImportSlots : public ImportFixture {
protected:
    // The files of an imported picture in `slot`: picture file, picture
    // image and a thumbnail of one plain red (so its gray is easy to tell).
    void makeImported(int slot) {
        Bytes palette(kImportPaletteBytes, 0);
        std::copy(kColourA.begin(), kColourA.end(), palette.begin());
        std::copy(kColourB.begin(), kColourB.end(), palette.begin() + 3);
        writeFile(ImportPopup::slotPath(slot, ".dat"),
                  ex_makeImportPictureFile(palette.data(), checkerCells().data()));
        writeFile(ImportPopup::slotPath(slot, ".png"), photoPng(600, 600, [](int x, int y) {
                      return ((y / 40) + (x / 40)) % 2 ? kColourB : kColourA;
                  }));
        writeFile(ImportPopup::thumbnailPath(slot), photoPng(200, 200, [](int, int) {
                      return Rgb{255, 0, 0};
                  }));
    }
    // A progress file for `slot`: cells in rows [0, paintedRows) painted right, the rest not yet painted.
    Bytes progress(int slot, int flags, int paintedRows) {
        const Bytes cells = checkerCells();
        Bytes p = {75, uint8_t(flags), 2};
        p.insert(p.end(), kColourA.begin(), kColourA.end());
        p.insert(p.end(), kColourB.begin(), kColourB.end());
        for (int i = 0; i < kImportCellCount; ++i) p.push_back(i / 75 < paintedRows ? cells[size_t(i)] : 33);
        writeFile(ImportPopup::slotPath(slot, "_1.tmp"), p);
        return p;
    }
    // The children added over a slot button's own image.
    static std::vector<eng::Node*> added(eng::ui::Button* button) {
        std::vector<eng::Node*> nodes;
        for (eng::Node* child : button->getChildren())
            if (child != button->getNormalImage()) nodes.push_back(child);
        return nodes;
    }
    static eng::Sprite* spriteOfFrame(eng::ui::Button* button, const std::string& frame) {
        eng::SpriteFrame* wanted = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        for (eng::Node* child : added(button)) {
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            if (sprite && wanted && sprite->getSpriteFrame() == wanted) return sprite;
        }
        return nullptr;
    }
    // Pixel of cell (r, c) in a capture of the 350-point slot button.
    static Rgb cellPixel(const eng::Image& capture, int r, int c) {
        uint8_t px[4];
        capture.pixelAt(int((c + 0.5f) * 350 / 75), int((r + 0.5f) * 350 / 75), px);
        return {px[0], px[1], px[2]};
    }
};

}  // namespace

TEST_F(ImportSlots, AFreshListIsBuiltOneSlotPerFrameBehindTheLoadingSprite) {
    ASSERT_NE(openPopup(false), nullptr);
    EXPECT_EQ(popup()->m_cPopupKind, 11);
    EXPECT_FALSE(title()->getScrollView()->isVisible());  // the title hides its own list
    for (int frame = 1; frame <= 50; ++frame) {
        app().step();
        ASSERT_EQ(popup()->m_pScrollView->getChildrenCount(), size_t(frame));
        ASSERT_EQ(popup()->m_pBoard->isVisible(), frame == 50) << frame;
        ASSERT_EQ(popup()->m_pLoading->isVisible(), frame < 50) << frame;
        ASSERT_FLOAT_EQ(popup()->m_pLoading->getRotation(), 2.0f * frame);
    }
    EXPECT_EQ(popup()->m_cPhase, 0);
    eng::SpriteFrame* add =
        eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("import_add_stage.webp");
    ASSERT_NE(add, nullptr);
    for (int s = 0; s < 50; ++s) {
        eng::ui::Button* button = popup()->slotButton(s);
        ASSERT_NE(button, nullptr) << s;
        EXPECT_EQ(popup()->m_cSlotState[s], 0);
        EXPECT_EQ(static_cast<eng::Sprite*>(button->getNormalImage())->getSpriteFrame(), add) << s;
        EXPECT_FALSE(button->isSwallowTouches());
        EXPECT_FLOAT_EQ(button->getPositionX(), 180 + 360 * (s % 2)) << s;
        EXPECT_FLOAT_EQ(button->getPositionY(), 362 * (s / 2) + 12) << s;
    }

    // The close button gives the title its list back.
    popup()->cb_popupmenu_touched(popup()->m_pMenu->getChildByTag(2));
    app().step();
    EXPECT_TRUE(PopupStack::isEmpty());
    EXPECT_TRUE(title()->getScrollView()->isVisible());
}

TEST_F(ImportSlots, DraggingOnASlotScrollsTheListAndStartsNothing) {
    ASSERT_NE(openPopup(), nullptr);
    const float before = popup()->m_pScrollView->getInnerContainerPosition().y;
    // The list opens at its top rows; the finger pushes it up from slot 46 to show later rows.
    app().platform().drag(0, eng::Vec2(180, 400), eng::Vec2(180, 900), 10);
    app().step(30);
    EXPECT_GT(popup()->m_pScrollView->getInnerContainerPosition().y, before + 100);
    EXPECT_EQ(popup()->m_cPhase, 0);
    EXPECT_EQ(app().host().callCount("doGalleryCall"), 0u);
}

TEST_F(ImportSlots, EachSlotShowsItsState) {
    makeImported(1);
    makeImported(2);
    progress(2, 0x00, 30);
    makeImported(3);
    progress(3, 0x20 | 4, 75);
    makeImported(4);
    writeFile(ImportPopup::slotPath(4, "_1.tmp"), {75, 0x20, 200});  // damaged: far too short
    ASSERT_NE(openPopup(), nullptr);

    EXPECT_EQ(popup()->m_cSlotState[0], 0);
    EXPECT_EQ(popup()->m_cSlotState[1], 1);
    EXPECT_EQ(popup()->m_cSlotState[2], 2);
    EXPECT_EQ(popup()->m_cSlotState[3], 3);
    EXPECT_EQ(popup()->m_cSlotState[4], 2);
    EXPECT_EQ(added(popup()->slotButton(1)).size(), 1u);  // the gray thumbnail
    EXPECT_EQ(added(popup()->slotButton(2)).size(), 2u);  // and the progress overlay
    EXPECT_EQ(added(popup()->slotButton(4)).size(), 1u);  // no overlay from a damaged file
    ASSERT_EQ(added(popup()->slotButton(3)).size(), 2u);  // patterned image and clear mark
    EXPECT_NE(spriteOfFrame(popup()->slotButton(3), "stage_img_clear.webp"), nullptr);

    // The gray thumbnail is drawn gray; the completed slot shows its cells in colour.
    const eng::Image gray = eng::captureNode(popup()->slotButton(1));
    const Rgb g = cellPixel(gray, 40, 40);
    EXPECT_TRUE(g[0] == g[1] && g[1] == g[2]) << int(g[0]) << "," << int(g[1]) << "," << int(g[2]);
    EXPECT_GT(g[0], 20);
    const eng::Image done = eng::captureNode(popup()->slotButton(3));
    int coloured = 0;
    for (int r = 0; r < 75; r += 7)
        for (int c = 0; c < 75; c += 7) coloured += cellPixel(done, r, c)[1] >= 200;
    EXPECT_GT(coloured, 60);
}

TEST_F(ImportSlots, ASlotInProgressShowsExactlyItsColouredCells) {
    makeImported(6);
    progress(6, 0x00, 30);  // rows 0..29 painted
    ASSERT_NE(openPopup(), nullptr);
    ASSERT_EQ(popup()->m_cSlotState[6], 2);
    const eng::Image capture = eng::captureNode(popup()->slotButton(6));
    ASSERT_EQ(capture.getWidth(), 350);
    const Bytes cells = checkerCells();
    for (int r = 0; r < 75; ++r)
        for (int c = 0; c < 75; ++c) {
            const Rgb px = cellPixel(capture, r, c);
            if (r < 30) {
                ASSERT_EQ(px, cells[size_t(r * 75 + c)] ? kColourB : kColourA) << r << "," << c;
            } else {
                ASSERT_TRUE(px[0] == px[1] && px[1] == px[2]) << r << "," << c << ": not the gray thumbnail";
            }
        }
}

TEST_F(ImportSlots, AFinishedSlotOpensTheResultPopup) {
    makeImported(3);
    const Bytes saved = progress(3, 0x20 | 2, 75);
    ASSERT_NE(openPopup(), nullptr);
    tapSlot(3);
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 10);
    auto* result = static_cast<ResultPopup*>(PopupStack::top());
    EXPECT_EQ(result->m_cSelShape, 2);
    EXPECT_FALSE(popup()->isPopupBtnEnabled());
    EXPECT_FALSE(popup()->m_pScrollView->isEnabled());

    // OK with another shape: the progress file takes it and the slot is redrawn, still finished.
    result->m_cSelShape = 7;
    result->cb_popupmenu_touched(result->m_pMenu->getChildByTag(3));
    app().step();
    EXPECT_EQ(PopupStack::top(), popup());
    EXPECT_EQ(readFile(ImportPopup::slotPath(3, "_1.tmp"))[1], 0x27);
    EXPECT_EQ(readFile(ImportPopup::slotPath(3, "_1.tmp")).size(), saved.size());
    EXPECT_EQ(popup()->m_cSlotState[3], 3);
    EXPECT_EQ(added(popup()->slotButton(3)).size(), 2u);
    EXPECT_NE(spriteOfFrame(popup()->slotButton(3), "stage_img_clear.webp"), nullptr);
    EXPECT_TRUE(popup()->isPopupBtnEnabled());
    EXPECT_TRUE(popup()->m_pScrollView->isEnabled());
}

TEST_F(ImportSlots, ResettingAFinishedImportKeepsTheImportPopupOpen) {
    makeImported(0);
    progress(0, 0x20, 75);
    ASSERT_NE(openPopup(), nullptr);
    eng::ui::Button* picture0 = dynamic_cast<eng::ui::Button*>(title()->getScrollView()->getChildByTag(0));
    ASSERT_NE(picture0, nullptr);
    const size_t pictureChildren = picture0->getChildrenCount();
    const signed char pictureState = title()->getPicState(0);

    tapSlot(0);
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 10);
    PopupStack::top()->cb_popupmenu_touched(PopupStack::top()->m_pMenu->getChildByTag(21));  // remove
    ASSERT_EQ(PopupStack::top()->m_cPopupKind, 3);
    PopupStack::top()->cb_popupmenu_touched(PopupStack::top()->m_pMenu->getChildByTag(1));  // yes
    app().step();

    EXPECT_EQ(PopupStack::top(), popup());
    EXPECT_FALSE(fileExists(ImportPopup::slotPath(0, "_1.tmp")));
    EXPECT_EQ(popup()->m_cSlotState[0], 1);
    EXPECT_EQ(added(popup()->slotButton(0)).size(), 1u);
    EXPECT_TRUE(popup()->isPopupBtnEnabled());
    // The title's own picture 0 is another picture and stays as it was.
    EXPECT_EQ(picture0->getChildrenCount(), pictureChildren);
    EXPECT_EQ(title()->getPicState(0), pictureState);
}

TEST_F(ImportSlots, AFinishedSlotWhoseProgressHasGoneBecomesImported) {
    makeImported(8);
    progress(8, 0x20, 75);
    ASSERT_NE(openPopup(), nullptr);
    std::remove(ImportPopup::slotPath(8, "_1.tmp").c_str());
    tapSlot(8);
    EXPECT_EQ(PopupStack::top(), popup());
    EXPECT_EQ(popup()->m_cSlotState[8], 1);
    EXPECT_TRUE(popup()->m_pScrollView->isEnabled());
}

TEST_F(ImportSlots, AnImportedSlotOpensOnTheBoard) {
    makeImported(2);
    progress(2, 0x00, 10);
    ASSERT_NE(openPopup(), nullptr);
    tapSlot(2);
    EXPECT_EQ(ex_cGameType, 6);
    EXPECT_EQ(std::string(ex_szGamefile), path("importimg_02"));
    EXPECT_TRUE(PopupStack::isEmpty());
    app().step(2);
    EXPECT_NE(app().layer<GameLayer>(), nullptr);
}

}  // namespace importtest

// The items through a real board: the magic item's count, selection and
// charges; the brush popup, its price, its target and its 15 x 15 block; the
// spray popup, its price and its colour; and the item animation that comes
// before each.
#include <filesystem>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "game/board/SprayPopup.h"
#include "game/popup/ShopPopup.h"
#include "tests/game/board/BoardPopupFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

eng::SpriteFrame* frame(const char* name) {
    return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

// The normal image's frame of a popup's button.
eng::SpriteFrame* buttonFrame(BasePopup* popup, int tag) {
    // The cast is unchecked, so the tag must belong to a sprite menu item. A missing item, or a
    // normal image that is not a sprite, gives null.
    auto* item = static_cast<eng::MenuItemSprite*>(BoardPopupTest::findItem(popup, tag));
    auto* image = item ? dynamic_cast<eng::Sprite*>(item->getNormalImage()) : nullptr;
    return image ? image->getSpriteFrame() : nullptr;
}

// The text of the first label among a node's children, "" when none.
std::string labelIn(eng::Node* node) {
    // Only direct children are searched, in child order. The tests rely on the empty result to
    // tell a free button from one that shows a price.
    for (eng::Node* child : node->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) return label->getString();
    return "";
}

// 20 x 20, every cell to paint: colour (r + c) % 2.
TestPicture checker20() {
    return makePicture(20, {kRed, kGreen}, [](int r, int c) { return (r + c) % 2; });
}

}  // namespace

class ItemsTest : public BoardPopupTest {
protected:
    // The base fixture comes first, then the reads. The tests below compare the bytes of both
    // files, so the paths must be set before an item is used.
    void SetUp() override {
        BoardPopupTest::SetUp();
        ex_itemgoldread();  // the item and add-item files get their paths here
        ex_additemread();
    }
    // Press and release each get a frame of their own, so the board handles them as two separate
    // events.
    void tapCell(int r, int c) {
        platform.touchDown(0, cellPoint(r, c));
        platform.step();
        platform.touchUp(0, cellPoint(r, c));
        platform.step();
    }
    // Looks among the layer's direct children. Null means that no item animation has started, or
    // that it has already removed itself.
    eng::SkeletonAnimation* runningAnimation() const {
        for (eng::Node* child : layer->getChildren())
            if (auto* a = dynamic_cast<eng::SkeletonAnimation*>(child)) return a;
        return nullptr;
    }
    std::vector<uint8_t> itemFile() const { return readFile(tmp.path() + "quilloraitem.dat"); }
    std::vector<uint8_t> addItemFile() const { return readFile(tmp.path() + "quilloraaddi.dat"); }
    // The expected content of the item file: gold, then the item count, each as four bytes with
    // the lowest first. Gold 100 gives 100, 0, 0, 0. Going through uint32_t lets a negative count
    // such as -3 keep its bit pattern in the shifts.
    static std::vector<uint8_t> goldAndItems(int32_t gold, int32_t items) {
        std::vector<uint8_t> out(8);
        for (int i = 0; i < 4; ++i) {
            out[i] = uint8_t(uint32_t(gold) >> (8 * i));
            out[4 + i] = uint8_t(uint32_t(items) >> (8 * i));
        }
        return out;
    }
};

TEST_F(ItemsTest, TheMagicItemCountShowsPlusUnitsOrThousandsAndIsSaved) {
    ASSERT_NE(openLoaded("count", checker20()), nullptr);
    struct Case {
        int32_t items;
        const char* text;
        float scale;
    };
    // Zero and negative counts share the enlarged plus. From 1000 on the count is cut to whole
    // thousands, not rounded: 1500 gives 1k and 999999 gives 999k. The last case is the largest
    // int32_t.
    const std::vector<Case> cases = {
        {0, "+", 1.5f},    {-3, "+", 1.5f},   {1, "x 1", 1},         {999, "x 999", 1},
        {1000, "x 1k", 1}, {1500, "x 1k", 1}, {999999, "x 999k", 1}, {2147483647, "x 2147483k", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        ex_nMagicItem = c.items;
        layer->view_magicitem_num();
        EXPECT_EQ(layer->m_pMagicLabel->getString(), c.text);
        EXPECT_FLOAT_EQ(layer->m_pMagicLabel->getScale(), c.scale);
        // The file is compared after every case, so showing a count also saves it, the negative
        // one unchanged, with the gold beside it.
        EXPECT_EQ(itemFile(), goldAndItems(ex_nGold, c.items));
    }
}

TEST_F(ItemsTest, TheMagicItemButtonSelectsItsThreeChargesThenTheFourthTapBlinks) {
    ex_nMagicItem = 3;
    ASSERT_NE(openLoaded("magic", checker20()), nullptr);
    EXPECT_EQ(layer->m_pMagicLabel->getString(), "x 3");
    tapGameButton(2);
    EXPECT_EQ(layer->m_cColor, board::kMagicColor);
    eng::Sprite* cursor = layer->m_pColorCursor;
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getParent(), layer) << "the cursor frames the magic-item button";
    EXPECT_EQ(cursor->getPosition(), Vec2(15, 265));
    EXPECT_FLOAT_EQ(cursor->getScaleX(), 1.2f);
    EXPECT_FLOAT_EQ(cursor->getScaleY(), 0.6f);
    EXPECT_EQ(cursor->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(cursor->getLocalZOrder(), 7);
    // The magic item is not a palette colour, so the buttons that work on the selected colour,
    // colour change (7) and spray (4), are off until a palette colour is chosen.
    EXPECT_FALSE(gameItem(7)->isEnabled());
    EXPECT_FALSE(gameItem(4)->isEnabled());
    tapGameButton(2);  // again: already selected
    EXPECT_EQ(layer->m_pColorCursor, cursor);

    // Zoomed to half size, so that cells can be aimed at; three cells of both numbers.
    tapGameButton(6);
    // The sums 16, 17 and 18 give the colours 0, 1 and 0, so one selection has to paint cells of
    // both numbers. Each cell takes one of the three charges, and the label drops from 3 to the
    // plus.
    const std::vector<std::pair<int, int>> cells = {{8, 8}, {8, 9}, {9, 9}};
    const std::vector<std::string> labels = {"x 2", "x 1", "+"};
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto [r, c] = cells[i];
        tapCell(r, c);
        // A painted cell holds the index of its paint, so equality with the cell's own colour
        // means it was painted right.
        EXPECT_EQ(state(r, c), (r + c) % 2) << "painted right whatever its number";
        EXPECT_EQ(layer->m_pMagicLabel->getString(), labels[i]);
    }
    EXPECT_EQ(ex_nMagicItem, 0);
    EXPECT_EQ(itemFile(), goldAndItems(100, 0));
    // The blink must have run out here; otherwise the single running action expected after the
    // fourth tap could be left over from the third.
    platform.step(40);  // the blink of the last charge is over
    ASSERT_EQ(cursor->getNumberOfRunningActions(), 0u);

    tapCell(10, 10);
    // 33 is the unpainted state: with no charge left, the tap changes no cell.
    EXPECT_EQ(state(10, 10), 33);
    EXPECT_EQ(cursor->getNumberOfRunningActions(), 1u) << "the fourth tap blinks the cursor";

    // A palette colour takes the cursor back.
    tapColourButton(1);
    EXPECT_EQ(layer->m_cColor, 1);
    EXPECT_EQ(layer->m_pColorCursor->getParent(), colourButton(1));
    EXPECT_TRUE(gameItem(7)->isEnabled());
    EXPECT_TRUE(gameItem(4)->isEnabled());
}

TEST_F(ItemsTest, TheBrushIsFreeTwiceThenCosts450Gold) {
    struct Case {
        const char* name;
        signed char used;
        int32_t gold;
        const char* frameName;
        bool opensNoGold;
        int32_t goldAfter;
        signed char usedAfter;
    };
    // Two uses are free, so a count of 2 is the first that pays. 449 and 450 stand on either side
    // of the price, and a paid use leaves the count at 2.
    const std::vector<Case> cases = {
        {"first free use", 0, 100, "item_use_btn_0.webp", false, 100, 1},
        {"second free use", 1, 100, "item_use_btn_0.webp", false, 100, 2},
        {"449 gold is not enough", 2, 449, "item_use_btn_1.webp", true, 449, 2},
        {"450 gold is just enough", 2, 450, "item_use_btn_1.webp", false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ex_cAdditem[0] = c.used;
        ex_nGold = c.gold;
        ASSERT_NE(openLoaded("brush", checker20()), nullptr);
        // Read once the board is open, so the later comparison covers only what the popup does to
        // the file.
        const std::vector<uint8_t> itemsBefore = itemFile();
        tapGameButton(3);
        // The list holds the open popups from the bottom up: 14 is the brush popup, and 9 is the
        // one for too little gold that opens over it.
        ASSERT_EQ(kinds(), std::vector<int>{14});
        EXPECT_EQ(top()->getLocalZOrder(), 20);
        EXPECT_EQ(buttonFrame(top(), 3), frame(c.frameName));
        EXPECT_EQ(labelIn(findItem(top(), 3)), c.used >= 2 ? "450" : "");
        EXPECT_EQ(top()->m_pLabel->getString(), "It fills the large area with a color.");

        tapPopupButton(3);
        EXPECT_EQ(ex_nGold, c.goldAfter);
        EXPECT_EQ(ex_cAdditem[0], c.usedAfter);
        if (c.opensNoGold) {
            EXPECT_EQ(kinds(), (std::vector<int>{14, 9}));
            EXPECT_EQ(layer->m_pBrushMark, nullptr);
            EXPECT_EQ(itemFile(), itemsBefore) << "nothing paid";
        } else {
            EXPECT_TRUE(kinds().empty());
            ASSERT_NE(layer->m_pBrushMark, nullptr);
            EXPECT_EQ(layer->m_pBrushMark->getPosition(), Vec2(360, 1280 - 272));
            EXPECT_EQ(layer->m_pBrushMark->getOpacity(), 200);
            EXPECT_EQ(layer->m_pBrushMark->getLocalZOrder(), 150);
            // Only touches on the board work while the brush waits.
            EXPECT_EQ(controls(), (Controls{false, true, false, false}));
            if (c.used >= 2) {
                // A paid use saves the gold, 450 - 450 = 0, with the item count unchanged. A free
                // use saves the use counters instead, in the other file.
                EXPECT_EQ(itemFile(), goldAndItems(0, ex_nMagicItem));
            } else {
                // The first byte counts the brush's uses and the second the spray's, which stays 0
                // here.
                EXPECT_EQ(addItemFile(), (std::vector<uint8_t>{uint8_t(c.usedAfter), 0}));
            }
        }
        // Each case needs a new director and platform, because the board of the last one is still
        // open. The sprite frames are loaded again so that frame() can find them in the next case.
        eng::Director::destroyInstance();
        platform.setUp({testsupport::contentDir()}, tmp.path());
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist"));
    }
}

TEST_F(ItemsTest, TheBrushAtTheCornerCellPaintsTheEightByEightBlockAfterItsAnimation) {
    ASSERT_NE(openLoaded("corner", checker20()), nullptr);
    tapColourButton(1);
    // Cell (1, 1) holds (1 + 1) % 2 = 0, so paint 1 is wrong there. The block has to repaint it as
    // well as fill the empty cells.
    tapCell(1, 1);  // colour 1 on a cell of colour 0: wrong, the brush repaints it
    ASSERT_EQ(state(1, 1), 1);
    tapGameButton(3);
    tapPopupButton(3);

    // The press alone fixes the target and starts the animation. The touch listener goes off at
    // once, so a second touch cannot choose another target.
    platform.touchDown(0, cellPoint(0, 0));
    EXPECT_EQ(layer->m_ptBrush, cellPoint(0, 0));
    EXPECT_FALSE(layer->m_pTouchListener->isEnabled());
    eng::SkeletonAnimation* animation = runningAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getCurrentAnimation(), "brush");
    EXPECT_EQ(animation->getPosition(), Vec2(360, 693));
    EXPECT_EQ(animation->getLocalZOrder(), 20);
    // The flag tells which item the animation belongs to: 0 for the brush, 1 for the spray.
    EXPECT_EQ(g_cItemAniFlag, 0);
    platform.touchUp(0, cellPoint(0, 0));
    EXPECT_EQ(state(0, 0), 33) << "nothing is painted before the animation has ended";

    const int frames = finishItem();
    EXPECT_LT(frames, 600);
    EXPECT_EQ(runningAnimation(), nullptr) << "the animation node removed itself";
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c) {
            // The 15 x 15 block reaches 7 cells each way from its centre. Around (0, 0) it would
            // cover -7 to 7, and the board's edge leaves rows and columns 0 to 7. Each cell gets
            // its own colour, not the selected one.
            const int expected = r <= 7 && c <= 7 ? (r + c) % 2 : 33;
            ASSERT_EQ(state(r, c), expected) << r << "," << c;
        }
    }
    // The counters hold right cells only, so a total of 8 x 8 = 64 shows that (1, 1) was corrected
    // too. 64 of 400 cells is 16 %.
    EXPECT_EQ(layer->m_pPainted[0] + layer->m_pPainted[1], 64);
    EXPECT_EQ(layer->m_pProgressLabel->getString(), "16 %");
    EXPECT_EQ(tilePixel(7, 7), layer->paletteColor(0));
    EXPECT_EQ(tilePixel(1, 1), layer->paletteColor(0)) << "the wrong cell is right now";
    EXPECT_EQ(layer->m_pBrushMark, nullptr);
    EXPECT_EQ(controls(), (Controls{true, true, true, true}));
    EXPECT_FALSE(std::filesystem::exists(progressPath("corner"))) << "an item saves nothing by itself";
}

TEST_F(ItemsTest, TheBrushIgnoresPointsWhereItsBlockIsBlankOrOffTheBoard) {
    // 20 x 20 with colour only in rows and columns 15..19.
    const TestPicture p =
        makePicture(20, {kRed, kGreen}, [](int r, int c) { return r >= 15 && c >= 15 ? (r + c) % 2 : 32; });
    ASSERT_NE(openLoaded("blank", p), nullptr);
    tapGameButton(3);
    tapPopupButton(3);
    // From (0, 0) the block ends at row and column 7, and from (7, 7) at 14, one short of the
    // first coloured cell at 15. The last two are plain screen points, not cell centres.
    for (const Vec2& point : {cellPoint(0, 0), cellPoint(7, 7), Vec2(20, 693), Vec2(360, 1000)}) {
        SCOPED_TRACE(point.x);
        platform.touchDown(0, point);
        platform.step();
        platform.touchUp(0, point);
        platform.step();
        EXPECT_NE(layer->m_pBrushMark, nullptr) << "the brush keeps waiting";
        EXPECT_TRUE(layer->m_pTouchListener->isEnabled());
        EXPECT_EQ(runningAnimation(), nullptr);
    }
    // (8, 8) reaches (15, 15) at the block's corner.
    EXPECT_TRUE(layer->is_brush_touch_enable(cellPoint(8, 8)));
    platform.touchDown(0, cellPoint(8, 8));
    platform.touchUp(0, cellPoint(8, 8));
    finishItem();
    // Around (8, 8) the block covers rows and columns 1 to 15. (15, 15) is its only coloured cell
    // and gets (15 + 15) % 2 = 0, while column 16 lies just outside.
    EXPECT_EQ(state(15, 15), 0);
    EXPECT_EQ(state(15, 16), 33);
}

TEST_F(ItemsTest, ASprayOf37CellsCosts74GoldAndFinishesItsColour) {
    // Colour 0 has 40 cells; the saved state has 3 of them right and 2 painted wrong.
    const TestPicture p = makePicture(10, {kRed, kGreen, kBlue}, [](int r, int) {
        return r < 4 ? 0 : r < 7 ? 1 : 2;
    });
    std::vector<uint8_t> states = freshStates(p);
    // Rows 0 to 3 are cells 0 to 39, all of colour 0. Three are right and two hold colour 1. Wrong
    // cells still need spraying, so 40 - 3 = 37 are left.
    states[0] = states[1] = states[2] = 0;
    states[3] = states[4] = 1;
    writePicture("spray", p);
    writeFile(progressPath("spray"), progressBytes(p, states));
    // Both free uses are gone, so the popup must show a price: 2 gold for each of the 37 cells, 74
    // in all.
    ex_cAdditem[1] = 2;
    ex_nGold = 100;
    ASSERT_NE(openLoaded("spray", p), nullptr);
    host.clearCalls();

    tapGameButton(4);
    EXPECT_EQ(layer->m_nSprayCells, 37);
    ASSERT_EQ(kinds(), std::vector<int>{15});
    auto* popup = topAs<SprayPopup>();
    EXPECT_EQ(buttonFrame(popup, 3), frame("item_use_btn_1.webp"));
    EXPECT_EQ(labelIn(findItem(popup, 3)), "74");
    EXPECT_EQ(popup->m_pLabel->getString(), "Fills all the colors for\n37 blocks.");
    // The colour chip: the colour and its number 1.
    eng::Sprite* chip = nullptr;
    // The chip is recognised by its sprite frame among the board's direct children.
    for (eng::Node* child : popup->m_pBoard->getChildren()) {
        auto* s = dynamic_cast<eng::Sprite*>(child);
        if (s && s->getSpriteFrame() == frame("pallet_color.webp")) chip = s;
    }
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->getColor(), kRed);
    EXPECT_EQ(chip->getPosition(), Vec2(300, 340));
    ASSERT_EQ(chip->getChildrenCount(), 1u);
    EXPECT_EQ(static_cast<eng::Sprite*>(chip->getChildren()[0])->getSpriteFrame(),
              frame("pallet_num_01.webp"));

    tapPopupButton(3);
    EXPECT_EQ(ex_nGold, 26);
    EXPECT_EQ(itemFile(), goldAndItems(26, ex_nMagicItem));
    // Paying uses up the pending count. When the gold is too little it stays, as the next test
    // shows.
    EXPECT_EQ(layer->m_nSprayCells, 0);
    EXPECT_TRUE(kinds().empty());
    // The spray needs no target, so every control goes off, unlike the waiting brush, which leaves
    // board touches on.
    EXPECT_EQ(controls(), (Controls{false, false, false, false}));
    ASSERT_NE(runningAnimation(), nullptr);
    EXPECT_EQ(runningAnimation()->getCurrentAnimation(), "spray");
    EXPECT_EQ(g_cItemAniFlag, 1);

    finishItem();
    // All 40 cells must hold 0, including cells 3 and 4, which were saved as 1.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(layer->cellState(i), 0) << i;
    EXPECT_EQ(layer->m_pPainted[0], 40);
    // Cell 40 is (4, 0), the first cell of colour 1.
    EXPECT_EQ(layer->cellState(40), 33) << "other colours are untouched";
    EXPECT_EQ(colourButton(0)->getChildByTag(10), nullptr) << "the digits gave way to the cleared mark";
    bool cleared = false;
    for (eng::Node* child : colourButton(0)->getChildren()) {
        auto* s = dynamic_cast<eng::Sprite*>(child);
        cleared = cleared || (s && s->getSpriteFrame() == frame("pallet_clear.webp"));
    }
    EXPECT_TRUE(cleared);
    // Colour 0 is finished and still selected, so the spray has nothing to fill and its button
    // stays off although the other controls are back.
    EXPECT_FALSE(gameItem(4)->isEnabled());
    EXPECT_EQ(controls(), (Controls{true, true, true, true}));
    EXPECT_EQ(tilePixel(0, 3), kRed) << "a wrong cell repainted right";
}

TEST_F(ItemsTest, TheSprayIsFreeTwiceAndNotEnoughGoldChangesNothing) {
    // Rows 0 to 4 hold colour 0 and rows 5 to 9 colour 1, 50 cells each.
    const TestPicture p = makePicture(10, {kRed, kGreen}, [](int r, int) { return r < 5 ? 0 : 1; });
    ex_cAdditem[1] = 1;
    ASSERT_NE(openLoaded("free", p), nullptr);
    tapGameButton(4);
    EXPECT_EQ(buttonFrame(top(), 3), frame("item_use_btn_0.webp"));
    EXPECT_EQ(labelIn(findItem(top(), 3)), "");
    tapPopupButton(3);
    EXPECT_EQ(ex_nGold, 100);
    // The spray's counter, the second byte, goes from 1 to 2. The brush's stays 0.
    EXPECT_EQ(addItemFile(), (std::vector<uint8_t>{0, 2}));
    finishItem();
    EXPECT_EQ(layer->m_pPainted[0], 50);

    // The third spray, for 50 cells of colour 1, costs 100 gold: 99 is too little.
    tapColourButton(1);
    // One gold below the price of 50 x 2 = 100, so the use must be refused.
    ex_nGold = 99;
    tapGameButton(4);
    EXPECT_EQ(labelIn(findItem(top(), 3)), "100");
    tapPopupButton(3);
    EXPECT_EQ(kinds(), (std::vector<int>{15, 9}));
    EXPECT_EQ(ex_nGold, 99);
    // The refused use keeps its cell count, because the spray popup is still open under the other
    // one.
    EXPECT_EQ(layer->m_nSprayCells, 50);
    EXPECT_EQ(runningAnimation(), nullptr);
    // Button 2 closes only the top popup and brings the spray popup back to the front.
    tapPopupButton(2);
    EXPECT_EQ(kinds(), std::vector<int>{15});
}

TEST_F(ItemsTest, AnItemThatFinishesThePictureLeavesTheControlsOffUntilTheResultPopup) {
    // Only the diagonal has colour: 10 cells of colour 0, with 32 marking the rest as blank. One
    // spray therefore finishes the whole picture.
    const TestPicture p = makePicture(10, {kRed}, [](int r, int c) { return r == c ? 0 : 32; });
    ASSERT_NE(openLoaded("last", p), nullptr);
    tapGameButton(4);
    tapPopupButton(3);
    // The animation ends, the spray paints every cell and finishes the picture.
    while (layer->m_pPainted[0] < 10) platform.step();
    // An ordinary item leaves the progress file alone, but the one that finishes the picture has
    // already written it by the time the last cell is counted.
    EXPECT_EQ(readFile(progressPath("last"))[1], 0x20);
    // The controls do not come back as they do after other items, so the back key below has no
    // effect.
    EXPECT_EQ(controls(), (Controls{false, false, false, false}));
    backKey();
    EXPECT_TRUE(kinds().empty()) << "no dialog can open before the result";
    // The loop's last step painted the cells. With the 28 here and the single step below, that
    // makes 30 frames, half a second at 60 frames a second. Checking at 28 as well shows that the
    // popup does not come early.
    platform.step(28);
    EXPECT_TRUE(kinds().empty());
    platform.step();  // 0.5 s after the last cell
    EXPECT_EQ(kinds(), std::vector<int>{10});
}

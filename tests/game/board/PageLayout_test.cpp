// Which page and slot each tile gets: pages by level, the first usable page
// with room, a new page at the end, a page gone with its last tile.
#include "game/board/PageLayout.h"

#include <gtest/gtest.h>

#include "engine/render/Texture2D.h"

using board::PageLayout;

TEST(PageLayoutTest, SlotsAreTheTileAndItsBorderInWholeOpacityBlocksOnPagesWithin1024Texels) {
    const struct {
        int level, tile, slot, across, page;
    } cases[] = {{0, 380, 384, 2, 768}, {1, 190, 192, 5, 960}, {2, 95, 112, 9, 1008}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PageLayout::tileSide(c.level), c.tile);
        EXPECT_EQ(PageLayout::slotSide(c.level), c.slot);
        EXPECT_EQ(PageLayout::slotSide(c.level) % eng::Texture2D::kOpacityBlock, 0);
        EXPECT_EQ(PageLayout::slotsAcross(c.level), c.across);
        EXPECT_EQ(PageLayout::pageSide(c.level), c.page);
        EXPECT_EQ(PageLayout::pageBytes(c.level), size_t(c.page) * c.page * 4);
    }
}

// Level-0 pages hold 4 tiles, level-1 pages 25.
TEST(PageLayoutTest, ATileTakesTheFirstFreeSlotOfTheFirstUsablePageOfItsLevel) {
    struct Step {
        int tile, level;
        bool made;  // a new page was added for it
        int page, slot;
    };
    const Step steps[] = {
        {0, 0, true, 0, 0},  {1, 0, false, 0, 1}, {2, 1, true, 1, 0},  {3, 0, false, 0, 2},
        {4, 0, false, 0, 3}, {5, 0, true, 2, 0},  {6, 1, false, 1, 1},
    };
    PageLayout layout(8);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tile);
        EXPECT_EQ(layout.place(s.tile, s.level), s.made);
        EXPECT_EQ(layout.page(s.tile), s.page);
        EXPECT_EQ(layout.slot(s.tile), s.slot);
        EXPECT_EQ(layout.level(s.tile), s.level);
    }
    EXPECT_EQ(layout.pages().size(), 3u);
    EXPECT_EQ(layout.usableBytes(), 2 * PageLayout::pageBytes(0) + PageLayout::pageBytes(1));

    // A freed slot is taken again before the page's later ones.
    layout.release(1);
    EXPECT_FALSE(layout.place(7, 0));
    EXPECT_EQ(layout.page(7), 0);
    EXPECT_EQ(layout.slot(7), 1);
}

TEST(PageLayoutTest, APageThatLostItsTextureTakesNoTileAndItsBytesDoNotCount) {
    PageLayout layout(4);
    layout.place(0, 0);
    layout.setUsable(0, false);
    EXPECT_FALSE(layout.isUsable(0));
    EXPECT_EQ(layout.usableBytes(), 0u);
    EXPECT_EQ(layout.pageWithRoom(0), -1);
    EXPECT_TRUE(layout.place(1, 0));
    EXPECT_EQ(layout.page(1), 1);
    EXPECT_TRUE(layout.isUsable(1));
    EXPECT_EQ(layout.usableBytes(), PageLayout::pageBytes(0));
}

TEST(PageLayoutTest, APageGoesWithItsLastTileAndLaterPagesMoveDown) {
    PageLayout layout(6);
    layout.place(0, 1);  // page 0
    layout.place(1, 0);  // page 1
    layout.place(2, 0);
    layout.place(3, 2);  // page 2
    EXPECT_EQ(layout.release(1), -1) << "tile 2 is still in page 1";
    EXPECT_EQ(layout.release(0), 0);
    ASSERT_EQ(layout.pages().size(), 2u);
    EXPECT_EQ(layout.page(2), 0);
    EXPECT_EQ(layout.slot(2), 1);
    EXPECT_EQ(layout.page(3), 1);
    EXPECT_EQ(layout.page(0), -1);
    EXPECT_EQ(layout.level(0), -1);
    EXPECT_EQ(layout.release(0), -1) << "a tile without a slot";

    // Placed at another level, a tile leaves its slot first: alone in its
    // page, the page goes, and the tile starts a page of its new level.
    EXPECT_TRUE(layout.place(3, 1));
    EXPECT_EQ(layout.pages().size(), 2u);
    EXPECT_EQ(layout.level(3), 1);
    EXPECT_EQ(layout.page(3), 1);
    EXPECT_EQ(layout.usableBytes(), PageLayout::pageBytes(0) + PageLayout::pageBytes(1));
}

TEST(PageLayoutTest, ATileNeedsATextureWithoutAUsableOneOrWithACoarserOne) {
    const struct {
        const char* name;
        int has;  // its level, -1 without a slot
        bool usable;
        int wanted;
        bool needs;
    } cases[] = {
        {"no slot", -1, true, 2, true},        {"a coarser one", 2, true, 0, true},
        {"the same level", 1, true, 1, false}, {"a finer one", 0, true, 1, false},
        {"a lost page's", 1, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageLayout layout(2);
        if (c.has >= 0) {
            layout.place(1, c.has);
            layout.setUsable(0, c.usable);
        }
        EXPECT_EQ(layout.needsTexture(1, c.wanted), c.needs);
    }
}

// TilePages: tiles in slots of shared textures, each inside a border of its
// own edge texels, opaque where written, composed afresh when GL loses a page.
#include "game/board/TilePages.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

using board::PageLayout;
using board::TilePages;
using eng::Color3B;

namespace {

constexpr std::array<uint8_t, 4> kGround = {235, 235, 235, 255};
constexpr int kSmall = 2;  // the level whose tiles are 95 texels a side

class TilePagesTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    eng::HeadlessPlatform platform;
    uint8_t blue = 0;  // the blue channel tiles are composed with
    int composed = 0;  // tiles composed so far
    std::unique_ptr<TilePages> pages;

    void SetUp() override {
        platform.setUp({}, tmp.path());
        eng::Director::getInstance()->runWithScene(eng::Scene::create());
        if (!platform.hasGL()) GTEST_SKIP() << "needs the headless GL context";
        // Texel (x, y) of tile t is (x, y + 8 t, blue), so every texel tells where it is.
        pages = std::make_unique<TilePages>(
            8,
            [this](int t, int level, uint8_t* out, size_t stride) {
                ++composed;
                const int side = PageLayout::tileSide(level);
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        uint8_t* p = out + y * stride + x * 4;
                        p[0] = uint8_t(x);
                        p[1] = uint8_t(y + 8 * t);
                        p[2] = blue;
                        p[3] = 255;
                    }
                }
            },
            kGround);
    }
    void TearDown() override {
        pages.reset();
        eng::Director::destroyInstance();
    }

    // The texels of `texture` in `rect` (texels, y from the top), as drawn
    // one to one: row 0 of the image is the rectangle's top.
    static eng::Image texels(eng::Texture2D* texture, const eng::Rect& rect) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(texture, rect);
        return eng::captureNode(sprite, 1.0f);
    }
    // Tile t's slot: its texels with the border around them.
    eng::Image slotOf(int t) {
        const eng::Rect r = pages->rect(t);
        return texels(pages->texture(t),
                      eng::Rect(r.origin.x - 1, r.origin.y - 1, r.size.width + 2, r.size.height + 2));
    }
    static Color3B at(const eng::Image& image, int x, int y) {
        uint8_t p[4];
        image.pixelAt(x, y, p);
        return Color3B(p[0], p[1], p[2]);
    }
};

}  // namespace

TEST_F(TilePagesTest, APlacedTileShowsItsTexelsInsideABorderOfItsOwnEdgeAndIsOpaque) {
    blue = 50;
    ASSERT_TRUE(pages->place(3, kSmall));
    EXPECT_TRUE(pages->isResident(3));
    EXPECT_EQ(pages->level(3), kSmall);
    const eng::Image slot = slotOf(3);
    ASSERT_EQ(slot.getWidth(), 97);
    const int last = 94;  // the tile's last texel; the border is at -1 and 95
    const struct {
        const char* where;
        int x, y;          // in the slot image (the border at 0 and 96)
        int tileX, tileY;  // the tile's texel it shows
    } cases[] = {
        {"inside", 41, 17, 40, 16},
        {"the top border", 11, 0, 10, 0},
        {"the left border", 0, 31, 0, 30},
        {"the right border", 96, 31, last, 30},
        {"the bottom border", 11, 96, 10, last},
        {"the top-left corner", 0, 0, 0, 0},
        {"the bottom-right corner", 96, 96, last, last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(at(slot, c.x, c.y), Color3B(uint8_t(c.tileX), uint8_t(c.tileY + 24), 50));
    }
    // The slot is written whole, in squares the texture knows to be opaque.
    const eng::Rect r = pages->rect(3);
    const float side = float(PageLayout::pageSide(kSmall));
    EXPECT_TRUE(pages->texture(3)->isOpaqueIn(r.origin.x / side, r.origin.y / side, r.getMaxX() / side,
                                              r.getMaxY() / side));
}

TEST_F(TilePagesTest, AWrittenCellChangesItsOwnBlockAndTheBorderBesideIt) {
    ASSERT_TRUE(pages->place(0, kSmall));
    const int cell = board::kCellSide >> kSmall;  // 19 texels
    std::vector<uint8_t> red(size_t(cell) * cell * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    pages->writeCell(0, 0, 4, red.data());  // the top-right cell
    const eng::Image slot = slotOf(0);
    const Color3B kRed(255, 0, 0);
    const int right = 1 + 4 * cell;  // the cell's first column in the slot image
    EXPECT_EQ(at(slot, right, 1), kRed);
    EXPECT_EQ(at(slot, right + cell - 1, cell), kRed);
    EXPECT_EQ(at(slot, right + 5, 0), kRed) << "the border above it";
    EXPECT_EQ(at(slot, 96, 5), kRed) << "the border right of it";
    EXPECT_EQ(at(slot, right - 1, 1), Color3B(uint8_t(right - 2), 0, 0)) << "the cell to its left";
    EXPECT_EQ(at(slot, right, cell + 1), Color3B(uint8_t(right - 1), uint8_t(cell), 0)) << "the cell below";
}

TEST_F(TilePagesTest, TilesOfALevelShareAPageThatGoesWithItsLastTile) {
    for (int t = 0; t < 5; ++t) ASSERT_TRUE(pages->place(t, 0));  // four slots a level-0 page
    EXPECT_EQ(pages->texture(0), pages->texture(3));
    EXPECT_NE(pages->texture(0), pages->texture(4));
    const size_t page0 = PageLayout::pageBytes(0);
    EXPECT_EQ(pages->residentBytes(), 2 * page0);
    EXPECT_EQ(pages->madeBytes(), 2 * page0);

    pages->drop(4);
    EXPECT_EQ(pages->level(4), -1);
    EXPECT_EQ(pages->texture(4), nullptr);
    EXPECT_EQ(pages->residentBytes(), page0);
    EXPECT_EQ(pages->madeBytes(), 2 * page0) << "what was made stays counted";

    // Another level is another page; placing a tile again leaves its slot.
    ASSERT_TRUE(pages->place(0, 1));
    EXPECT_EQ(pages->level(0), 1);
    EXPECT_NE(pages->texture(0), pages->texture(1));
    EXPECT_EQ(pages->residentBytes(), page0 + PageLayout::pageBytes(1));
    EXPECT_EQ(pages->layout().pages().size(), 2u);
}

TEST_F(TilePagesTest, APageGLLostIsComposedAfreshWithTheGroundInItsFreeSlots) {
    blue = 10;
    ASSERT_TRUE(pages->place(0, kSmall));
    ASSERT_TRUE(pages->place(1, kSmall));
    pages->drop(1);  // slot 1 is free now
    eng::Texture2D* texture = pages->texture(0);
    const unsigned frame = 1000;
    eng::Texture2D::dropUnused(frame);
    EXPECT_FALSE(pages->isResident(0));
    EXPECT_FALSE(pages->layout().isUsable(0));
    EXPECT_EQ(pages->residentBytes(), 0u);

    blue = 99;  // the board changed meanwhile
    const int before = composed;
    texture->prepareForDraw(frame);  // drawn: made again
    EXPECT_TRUE(pages->isResident(0));
    EXPECT_EQ(composed, before + 1) << "one tile in the page";
    EXPECT_EQ(at(slotOf(0), 30, 30), Color3B(29, 29, 99));
    const int slot = PageLayout::slotSide(kSmall);
    const eng::Image free = texels(texture, eng::Rect(float(slot), 0, float(slot), float(slot)));
    EXPECT_EQ(at(free, 20, 20), Color3B(kGround[0], kGround[1], kGround[2]));
}

TEST_F(TilePagesTest, ATextureThatOutlivesItsPagesRefillsNothing) {
    ASSERT_TRUE(pages->place(0, kSmall));
    const eng::RefPtr<eng::Texture2D> texture = pages->texture(0);
    pages.reset();
    const unsigned frame = 1000;
    eng::Texture2D::dropUnused(frame);
    const int before = composed;
    texture->prepareForDraw(frame);
    EXPECT_EQ(composed, before);
}

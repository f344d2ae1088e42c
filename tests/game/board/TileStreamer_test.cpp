// The tile streamer's plan of one draw: which tiles are seen and drawn,
// which get a texture at which level, what the per-draw budget lets start,
// and which far tiles let theirs go.
#include "game/board/TileStreamer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using board::PageLayout;
using board::StreamBudget;
using board::TilePlan;
using board::TileState;
using board::TileStep;
using board::TileView;
using eng::Rect;
using Kind = board::TileStep::Kind;

namespace {

// A board of 20 x 20 cells: 4 x 4 tiles, its lower-left corner at the
// screen's origin, so tile 12 is the bottom-left one.
constexpr int kTiles = 16;
constexpr uint32_t kDraw = 20;
const StreamBudget kRoomy{size_t(1) << 30, size_t(1) << 30, 2};

TileView viewOf(float scale, const Rect& screen) {
    TileView view;
    view.board.N = 20;
    view.board.scale = scale;
    const float half = scale * 76 * 20 / 2;
    view.board.centre = eng::Vec2(half, half);
    view.screen = screen;
    return view;
}

// A screen strictly inside tile t (at `scale`), touching no other tile.
TileView insideTile(int t, float scale = 1) {
    const float side = 380 * scale;
    const float x = float(t % 4) * side, y = float(3 - t / 4) * side;
    return viewOf(scale, Rect(x + side / 4, y + side / 4, side / 2, side / 2));
}

// The whole board on screen at scale 1.
TileView wholeBoard() {
    return viewOf(1, Rect(1, 1, 1518, 1518));
}

std::vector<TileState> allTiles() {
    std::vector<TileState> tiles(kTiles);
    for (TileState& t : tiles) t.exists = true;
    return tiles;
}

TileStep evict(int t) {
    return {Kind::Evict, t, 0};
}
TileStep place(int t, int level) {
    return {Kind::Place, t, level};
}
TileStep highlight(int t) {
    return {Kind::Highlight, t, 0};
}

std::string describe(const std::vector<TileStep>& steps) {
    std::string s;
    for (const TileStep& step : steps) {
        s += step.kind == Kind::Evict ? " evict " : step.kind == Kind::Place ? " place " : " highlight ";
        s += std::to_string(step.tile);
        if (step.kind == Kind::Place) s += "@" + std::to_string(step.level);
    }
    return s;
}

}  // namespace

TEST(TileStreamerTest, TilesNearTheScreenAreSeenAndOnlyThoseOnItAreDrawn) {
    struct Case {
        const char* name;
        TileView view;
        int missing;  // a tile without a sprite, or -1
        std::vector<int> seen, drawn;
    };
    TileView hidden = insideTile(12);
    hidden.shown = false;
    TileView unculled = insideTile(12);
    unculled.cull = false;
    std::vector<int> every;
    for (int t = 0; t < kTiles; ++t) every.push_back(t);
    const Case cases[] = {
        {"a corner tile and its ring", insideTile(12), -1, {8, 9, 12, 13}, {12}},
        {"a middle tile and its ring", insideTile(5), -1, {0, 1, 2, 4, 5, 6, 8, 9, 10}, {5}},
        {"the ring at a quarter of the scale", insideTile(12, 0.25f), -1, {8, 9, 12, 13}, {12}},
        {"a tile without a sprite is neither", insideTile(12), 9, {8, 12, 13}, {12}},
        {"a hidden board has none", hidden, -1, {}, {}},
        {"without culling every tile is on screen", unculled, -1, every, every},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TileState> tiles = allTiles();
        if (c.missing >= 0) tiles[c.missing].exists = false;
        const TilePlan plan = board::planTiles(c.view, tiles, PageLayout(kTiles), kRoomy, kDraw);
        EXPECT_EQ(plan.seen, c.seen);
        EXPECT_EQ(plan.drawn, c.drawn);
    }
}

// The tile on screen is tile 12; it may already hold a texture.
TEST(TileStreamerTest, ATileOnScreenGetsATextureAtTheScalesLevelWhenItsOwnIsCoarserOrTooFine) {
    struct Case {
        const char* name;
        float scale;
        int has;      // the level of its texture, -1 without
        bool usable;  // its page holds a GL texture
        size_t keepBytes;
        std::vector<TileStep> steps;
    };
    const Case cases[] = {
        {"none at scale 1", 1, -1, true, kRoomy.keepBytes, {place(12, 0)}},
        {"none at scale 0.3", 0.3f, -1, true, kRoomy.keepBytes, {place(12, 1)}},
        {"none at scale 0.2", 0.2f, -1, true, kRoomy.keepBytes, {place(12, 2)}},
        {"a coarser one", 1, 2, true, kRoomy.keepBytes, {place(12, 0)}},
        {"the scale's own", 0.3f, 1, true, kRoomy.keepBytes, {}},
        {"a finer one within the budget stays", 0.3f, 0, true, kRoomy.keepBytes, {}},
        {"a finer one over the budget is replaced", 0.3f, 0, true, 0, {place(12, 1)}},
        {"one whose page lost its texture", 1, 0, false, kRoomy.keepBytes, {place(12, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageLayout pages(kTiles);
        if (c.has >= 0) {
            pages.place(12, c.has);
            pages.setUsable(0, c.usable);
        }
        const StreamBudget budget{c.keepBytes, kRoomy.bytesPerDraw, kRoomy.pageCost};
        const TilePlan plan = board::planTiles(insideTile(12, c.scale), allTiles(), pages, budget, kDraw);
        EXPECT_EQ(plan.steps, c.steps) << describe(plan.steps);
    }
}

// All 16 tiles on screen, none with a texture: tiles are placed in order
// while the draw's work is below its budget.
TEST(TileStreamerTest, TheDrawsBudgetCountsEachTileAndEachNewPageAtItsCost) {
    const size_t tile = board::tileBytes(0), page = PageLayout::pageBytes(0);
    struct Case {
        const char* name;
        size_t bytesPerDraw, pageCost;
        int placed;
        size_t work;
    };
    const Case cases[] = {
        {"pages free: three tiles", 3 * tile, 0, 3, 3 * tile},
        {"a page at its bytes: two tiles", page + 2 * tile, 1, 2, page + 2 * tile},
        {"a page at twice its bytes: one tile", page + 2 * tile, 2, 1, 2 * page + tile},
        {"the first tile always starts", 1, 2, 1, 2 * page + tile},
        {"a second page counts when it is made", 2 * page + 5 * tile, 1, 5, 2 * page + 5 * tile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamBudget budget{kRoomy.keepBytes, c.bytesPerDraw, c.pageCost};
        const TilePlan plan = board::planTiles(wholeBoard(), allTiles(), PageLayout(kTiles), budget, kDraw);
        std::vector<TileStep> expected;
        for (int t = 0; t < c.placed; ++t) expected.push_back(place(t, 0));
        EXPECT_EQ(plan.steps, expected) << describe(plan.steps);
        EXPECT_EQ(plan.workBytes, c.work);
    }
}

// Tile 0 holds a texture with 3 cells of its highlight to write; tile 1 has
// none. The highlight is written whatever the budget, and its cells count.
TEST(TileStreamerTest, AHighlightIsWrittenOnScreenAndCountsAgainstTheDrawsBudget) {
    const size_t cells = 3 * board::cellBytes(0);
    struct Case {
        const char* name;
        size_t bytesPerDraw;
        std::vector<TileStep> steps;
    };
    const Case cases[] = {
        {"no room left after it", cells, {highlight(0)}},
        {"room for one tile after it", cells + 1, {highlight(0), place(1, 0)}},
        {"no room even for it", 0, {highlight(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageLayout pages(kTiles);
        pages.place(0, 0);
        for (int t = 2; t < kTiles; ++t) pages.place(t, 0);  // the rest are ready
        std::vector<TileState> tiles = allTiles();
        tiles[0].highlight = true;
        tiles[0].highlightCells = 3;
        const StreamBudget budget{kRoomy.keepBytes, c.bytesPerDraw, 0};
        const TilePlan plan = board::planTiles(wholeBoard(), tiles, pages, budget, kDraw);
        EXPECT_EQ(plan.steps, c.steps) << describe(plan.steps);
    }
}

TEST(TileStreamerTest, AFarTileWhosePageLostItsTextureLeavesItsSlotANearOneIsMadeAgain) {
    PageLayout pages(kTiles);
    pages.place(0, 0);   // far from tile 12: page 0
    pages.place(8, 1);   // near, off screen: page 1
    pages.place(12, 2);  // on screen: page 2
    for (int p = 0; p < 3; ++p) pages.setUsable(p, false);
    const TilePlan plan = board::planTiles(insideTile(12), allTiles(), pages, kRoomy, kDraw);
    EXPECT_EQ(plan.steps, (std::vector<TileStep>{evict(0), place(12, 0)})) << describe(plan.steps);
}

// Far tiles 0..3 share a level-0 page, 4, 5 and the near tile 8 a level-1
// page; tile 12 is on screen without a texture. Over the keep budget the far
// tiles go, least recently seen first, until the pages that are left fit:
// a page's bytes go only with its last tile, and a tile near the screen stays.
TEST(TileStreamerTest, OverTheKeepBudgetFarTilesGoLeastRecentlySeenFirstUntilThePagesFit) {
    const size_t level0 = PageLayout::pageBytes(0), level1 = PageLayout::pageBytes(1);
    struct Case {
        const char* name;
        size_t keepBytes;
        std::vector<TileStep> steps;
    };
    const Case cases[] = {
        {"both pages fit", level0 + level1, {place(12, 0)}},
        {"one page too many: the first page's tiles",
         level1,
         {evict(3), evict(1), evict(2), evict(0), place(12, 0)}},
        {"the smaller page alone does not fit either",
         level0,
         {evict(3), evict(1), evict(2), evict(0), evict(5), evict(4), place(12, 0)}},
        {"nothing fits: every far tile",
         0,
         {evict(3), evict(1), evict(2), evict(0), evict(5), evict(4), place(12, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageLayout pages(kTiles);
        for (int t : {0, 1, 2, 3}) pages.place(t, 0);
        for (int t : {4, 5, 8}) pages.place(t, 1);
        std::vector<TileState> tiles = allTiles();
        const uint32_t lastSeen[] = {4, 2, 3, 1, 11, 10};
        for (int t = 0; t < 6; ++t) tiles[t].lastSeen = lastSeen[t];
        const StreamBudget budget{c.keepBytes, kRoomy.bytesPerDraw, kRoomy.pageCost};
        const TilePlan plan = board::planTiles(insideTile(12), tiles, pages, budget, kDraw);
        EXPECT_EQ(plan.steps, c.steps) << describe(plan.steps);
    }
}

// The streamer remembers, draw by draw, when it last saw each tile: tiles
// 15, 3 and 0 are each on screen in one draw, at a level of their own (a
// page each); then, over the keep budget, the one seen longest ago goes
// first, whatever its number.
TEST(TileStreamerTest, TheStreamerRemembersTheDrawThatLastSawEachTile) {
    board::TileStreamer streamer(kTiles, StreamBudget{PageLayout::pageBytes(2), kRoomy.bytesPerDraw, 2});
    PageLayout pages(kTiles);
    const auto draw = [&](const TileView& view) {
        const TilePlan plan = streamer.nextDraw(view, allTiles(), pages);
        for (const TileStep& step : plan.steps) {
            if (step.kind == Kind::Evict) pages.release(step.tile);
            if (step.kind == Kind::Place) pages.place(step.tile, step.level);
        }
        return plan.steps;
    };
    EXPECT_EQ(draw(insideTile(15, 1)), (std::vector<TileStep>{place(15, 0)}));
    EXPECT_EQ(draw(insideTile(3, 0.3f)), (std::vector<TileStep>{place(3, 1)}));
    EXPECT_EQ(draw(insideTile(0, 0.2f)), (std::vector<TileStep>{evict(15), place(0, 2)}))
        << "two pages are over the budget: the tile seen longest ago goes";
    const std::vector<TileStep> last = draw(insideTile(12, 1));
    EXPECT_EQ(last, (std::vector<TileStep>{evict(3), place(12, 0)})) << describe(last);
}

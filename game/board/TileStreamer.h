// TileStreamer: which of the board's tiles get a texture, at which detail
// level, and which let theirs go, draw by draw.
//
// Before each draw of the board, planTiles takes where the board is (the
// view and its scale), where the tiles' textures are (a PageLayout) and the
// budget, and returns the steps that bring the tiles up to date, in the
// order they are to be done, and the tiles to draw:
//   - a tile near the screen (touching it grown by one tile on every side)
//     is seen in this draw;
//   - a tile not near it whose page lost its GL texture (a trim of memory, a
//     new context) leaves its slot: nothing of it is worth keeping;
//   - while the pages hold more than keepBytes, tiles not seen in this draw
//     leave their slots, the least recently seen first (a page goes with
//     its last tile);
//   - each tile on screen without a texture, with one coarser than the
//     scale's level, or with a finer one while the pages hold more than
//     keepBytes, gets one at the scale's level while the work of this draw
//     is below bytesPerDraw: a tile counts its level's bytes, a new page
//     pageCost times its own, a highlight written its cells' bytes. The rest
//     waits for the next draws (a coarser texture, the board's gray, or the
//     preview under a fading board shows there meanwhile);
//   - a tile on screen that keeps its texture and whose highlight changed
//     gets its highlighted cells written;
//   - only the tiles on screen are drawn.
// The plan is a pure function of its inputs: the board carries it out with
// TilePages and draws the tiles it names. A TileStreamer keeps what the plan
// needs from earlier draws (their count, when each tile was last seen):
//
//     TilePlan plan = streamer.nextDraw(view, tiles, pages.layout());  // before each draw
//
// Not here: composing and sending pixels (GameLayer_Tiles.cpp, TilePages.h),
// the ring's tiles made in the time left over (GameLayer::background_step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Types.h"
#include "game/board/CellFinder.h"  // Required for: BoardView
#include "game/board/PageLayout.h"
#include "game/board/TileGrid.h"

namespace board {

// The board as it is placed, and the screen it is seen on.
struct TileView {
    BoardView board;    // its scale, centre and side in cells
    eng::Rect screen;   // the part of the screen it may show, in points
    bool shown = true;  // the board is visible
    bool cull = true;   // false: every tile counts as on screen (a benchmark's switch)
};

// Tile t touches the screen grown by `margin` tiles on every side; no tile
// does while the board is hidden, every tile does without culling.
bool tileInView(const TileView& view, int t, int margin);

// What the board knows of one tile beside its slot.
struct TileState {
    bool exists = false;     // the tile has a sprite (an all-blank tile has none)
    uint32_t lastSeen = 0;   // the last draw that had it near the screen
    bool highlight = false;  // colours whose cells await their highlight image
    int highlightCells = 0;  // how many cells writing the highlight writes
};

struct StreamBudget {
    size_t keepBytes = 0;     // tile pages beyond the screen's ring stay while all pages hold no more
    size_t bytesPerDraw = 0;  // tile work one draw may start while it has done less
    size_t pageCost = 1;      // a new page counts this many times its bytes
};

struct TileStep {
    enum class Kind { Evict, Place, Highlight };
    Kind kind = Kind::Evict;
    int tile = 0;
    int level = 0;  // Place: the detail level
    bool operator==(const TileStep& o) const { return kind == o.kind && tile == o.tile && level == o.level; }
};

struct TilePlan {
    std::vector<int> seen;        // tiles near the screen, by number
    std::vector<TileStep> steps;  // in order
    std::vector<int> drawn;       // tiles on screen, by number: the only ones drawn
    size_t workBytes = 0;         // the work of the steps, as the budget counts it
};

// The bytes of a tile's texture at `level`, and of one cell's.
constexpr size_t tileBytes(int level) {
    return size_t(kTileSide) * kTileSide * 4 >> (2 * level);
}
constexpr size_t cellBytes(int level) {
    return size_t(kCellSide >> level) * size_t(kCellSide >> level) * 4;
}

// The plan for draw number `draw` (counting from 1) of the board.
TilePlan planTiles(const TileView& view, const std::vector<TileState>& tiles, PageLayout pages,
                   const StreamBudget& budget, uint32_t draw);

// One board's streamer: counts its draws and remembers when each tile was
// last seen, so that each draw's plan is planTiles of that moment.
class TileStreamer {
public:
    TileStreamer() = default;
    TileStreamer(int tileCount, const StreamBudget& budget);
    // The plan of the next draw; the tiles' lastSeen is the streamer's own.
    TilePlan nextDraw(const TileView& view, std::vector<TileState> tiles, const PageLayout& pages);

private:
    StreamBudget m_budget;
    std::vector<uint32_t> m_lastSeen;  // by tile: the last draw that had it near the screen
    uint32_t m_draws = 0;
};

}  // namespace board

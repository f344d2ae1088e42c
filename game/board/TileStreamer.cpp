// TileStreamer: the plan of one draw, played forward on a copy of the pages.
#include "game/board/TileStreamer.h"

#include <algorithm>

#include "game/board/TileLevels.h"

namespace board {

bool tileInView(const TileView& view, int t, int margin) {
    if (!view.cull) return true;
    if (!view.shown) return false;
    const float s = view.board.scale;
    const float half = s * kCellSide * view.board.N / 2;
    const float left = view.board.centre.x - half, bottom = view.board.centre.y - half, side = kTileSide * s;
    const int D = view.board.N / kCellsPerTile;
    const eng::Rect& on = view.screen;
    // The margin is counted in tiles, so 1 widens the screen by one tile's side in each direction.
    const eng::Rect screen(on.origin.x - margin * side, on.origin.y - margin * side,
                           on.size.width + 2 * margin * side, on.size.height + 2 * margin * side);
    // Tiles are numbered from the top row but y grows upward, hence the flip: with D = 2, tile 0
    // gets row 1 (upper) and tile 3 gets row 0.
    return eng::Rect(left + (t % D) * side, bottom + (D - 1 - t / D) * side, side, side)
        .intersectsRect(screen);
}

// Because `pages` is a copy, the real pages are untouched here. Each step assumes the earlier ones
// were done, so the caller must carry them out in order.
TilePlan planTiles(const TileView& view, const std::vector<TileState>& tiles, PageLayout pages,
                   const StreamBudget& budget, uint32_t draw) {
    TilePlan plan;
    const int count = std::min(int(tiles.size()), pages.tileCount());
    const int level = tileLevelForScale(view.board.scale);
    const auto evict = [&](int t) {
        pages.release(t);
        plan.steps.push_back({TileStep::Kind::Evict, t, 0});
    };

    std::vector<uint32_t> lastSeen(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
        lastSeen[size_t(t)] = tiles[size_t(t)].lastSeen;
        if (!tiles[size_t(t)].exists) continue;
        // One tile of margin keeps near neighbours from being evicted for the budget, though they
        // are neither drawn nor placed yet.
        if (tileInView(view, t, 1)) {
            lastSeen[size_t(t)] = draw;
            plan.seen.push_back(t);
        } else if (pages.page(t) >= 0 && !pages.isUsable(t)) {
            evict(t);
        }
    }

    size_t bytes = pages.usableBytes();
    if (bytes > budget.keepBytes) {
        std::vector<int> away;
        for (int t = 0; t < count; ++t) {
            if (tiles[size_t(t)].exists && pages.isUsable(t) && lastSeen[size_t(t)] != draw)
                away.push_back(t);
        }
        // Longest unseen go first.
        std::sort(away.begin(), away.end(),
                  [&](int a, int b) { return lastSeen[size_t(a)] < lastSeen[size_t(b)]; });
        for (int t : away) {
            if (bytes <= budget.keepBytes) break;
            evict(t);
            // Counted again because memory is held by whole pages: evicting one tile may free
            // nothing until its page is empty.
            bytes = pages.usableBytes();
        }
    }

    for (int t = 0; t < count; ++t) {
        const TileState& tile = tiles[size_t(t)];
        if (!tile.exists || !tileInView(view, t, 0)) continue;
        plan.drawn.push_back(t);
        const bool usable = pages.isUsable(t);
        // Lower levels are finer. A tile at level 0 when level 1 would do is replaced just while
        // memory is over budget.
        const bool tooFine = usable && pages.level(t) < level && bytes > budget.keepBytes;
        // The budget is tested before the work is added, so the last placement may overshoot it.
        // Tiles refused here stay in `drawn` and are considered again next draw.
        if ((pages.needsTexture(t, level) || tooFine) && plan.workBytes < budget.bytesPerDraw) {
            const bool made = pages.place(t, level);
            plan.workBytes += tileBytes(level) + (made ? budget.pageCost * PageLayout::pageBytes(level) : 0);
            plan.steps.push_back({TileStep::Kind::Place, t, level});
            bytes = pages.usableBytes();
        } else if (usable && tile.highlight) {
            // Highlight work counts towards the budget but is not refused by it; its cost follows
            // the level the tile has, not the one wanted.
            plan.workBytes += size_t(tile.highlightCells) * cellBytes(pages.level(t));
            plan.steps.push_back({TileStep::Kind::Highlight, t, 0});
        }
    }
    return plan;
}

TileStreamer::TileStreamer(int tileCount, const StreamBudget& budget)
    : m_budget(budget), m_lastSeen(size_t(std::max(tileCount, 0)), 0) {}

TilePlan TileStreamer::nextDraw(const TileView& view, std::vector<TileState> tiles, const PageLayout& pages) {
    // Counting starts at 1, so a lastSeen of 0 means not seen yet and sorts as oldest.
    ++m_draws;
    // Overwrites whatever lastSeen the caller passed in; the streamer's own record decides.
    for (size_t t = 0; t < tiles.size() && t < m_lastSeen.size(); ++t) tiles[t].lastSeen = m_lastSeen[t];
    TilePlan plan = planTiles(view, tiles, pages, m_budget, m_draws);
    for (int t : plan.seen) {
        if (t < int(m_lastSeen.size())) m_lastSeen[size_t(t)] = m_draws;
    }
    return plan;
}

}  // namespace board

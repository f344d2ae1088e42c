// CellFinder: where the selected colour's cells left to paint are, for the
// board's finder arrow. Pure planning over the board model and the view; the
// board draws the arrow and glides (GameLayer_Finder.cpp).
//
// A cell is readable when it is wide enough to be painted (76 s >= 25
// points) and its centre lies in the view, the part of the screen between
// the palette and the top bar. The arrow shows only when no cell of the
// colour left to paint (unpainted, or painted wrong) is readable; it sits on the edge of the view, inset by
// its own size, and points at the such cell nearest to the view's focus (the home position).
//
// Not here: which moments hide the arrow (popups, items, the magic item, a
// finished colour); the board decides those.
//
//     const BoardView view = {scale, boardCentre, N};
//     int cell = nearestLeftToPaint(cells, states, N, colour, view.boardPointAt(focus));
#pragma once

#include <cstdint>

#include "engine/base/Types.h"
#include "game/board/TileGrid.h"  // Required for: kCellSide

namespace board {

inline constexpr float kPaintableCell = 25;  // narrower cells cannot be painted
inline constexpr float kFinderScale = 0.5f;  // where the finder brings a cell too small to paint
inline constexpr float kFinderGlide = 0.3f;  // seconds of the glide

// The board as it is placed: its scale and the screen point of its centre.
struct BoardView {
    float scale = 1;
    eng::Vec2 centre;
    int N = 0;

    float cellPoints() const { return kCellSide * scale; }
    bool paintable() const { return cellPoints() >= kPaintableCell; }
    // The screen point at the centre of cell `cell` (row-major from the top).
    eng::Vec2 cellCentre(int cell) const;
    // The board point (unscaled, origin at the lower-left corner) under a screen point.
    eng::Vec2 boardPointAt(const eng::Vec2& screen) const;
};

// A cell of picture colour `colour` is left to paint while its state is not
// `colour`: unpainted (33), or painted another colour by mistake.
//
// The cell of `colour` left to paint nearest to the board point `from`
// (unscaled board coordinates); -1 when there is none. `cells` are the
// picture's values, `states` the progress cell states.
int nearestLeftToPaint(const uint8_t* cells, const uint8_t* states, int N, int colour, const eng::Vec2& from);

// True when a cell of `colour` left to paint is readable in `view` on screen.
bool anyLeftToPaintReadable(const uint8_t* cells, const uint8_t* states, int colour, const BoardView& board,
                            const eng::Rect& view);

// Where the arrow goes to point toward `target` (screen points), on the
// border of `view` inset by `inset`: where the line from `focus` to an off
// screen target leaves it, or the border's point nearest to a target on
// screen (too small to read). Its rotation turns a frame drawn pointing to
// the right toward the target (clockwise degrees).
struct ArrowPlace {
    eng::Vec2 position;
    float rotation = 0;
};
ArrowPlace arrowPlace(const eng::Rect& view, float inset, const eng::Vec2& focus, const eng::Vec2& target);

// The board point to keep under the focus after the finder's glide toward
// `cell`: the cell's centre in unscaled board coordinates.
eng::Vec2 cellBoardPoint(int cell, int N);

}  // namespace board

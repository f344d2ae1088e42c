// TileGrid: how the board's cells group into tiles.
//
// The board is N x N cells (N a multiple of kCellsPerTile), numbered row by
// row from the top left; it is drawn as (N / kCellsPerTile)^2 tiles of
// kCellsPerTile x kCellsPerTile cells, numbered the same way. A cell is
// kCellSide points square on the board at scale 1 (and as many pixels in
// its full image), a tile kTileSide.
//
// Not here: the tiles' pixels and textures (TileLevels.h, TilePages.h).
#pragma once

namespace board {

constexpr int kCellsPerTile = 5;                      // cells along a tile's side
constexpr int kCellSide = 76;                         // a cell's side in points and full pixels
constexpr int kTileSide = kCellsPerTile * kCellSide;  // a tile's side, likewise

// The tile that holds cell `cell` of a board of `gridSide` cells a side.
constexpr int tileOfCell(int gridSide, int cell) {
    const int tilesPerRow = gridSide / kCellsPerTile;
    return (cell / gridSide) / kCellsPerTile * tilesPerRow + (cell % gridSide) / kCellsPerTile;
}

// Calls visit(cell, i, j) for each cell of tile `t` of a board of `gridSide`
// cells a side, row by row from the tile's top left: `cell` is the board's
// cell number, i and j the row and column inside the tile.
template <typename Visit>
void forEachCellOfTile(int gridSide, int t, Visit&& visit) {
    const int tilesPerRow = gridSide / kCellsPerTile;
    const int row0 = kCellsPerTile * (t / tilesPerRow), col0 = kCellsPerTile * (t % tilesPerRow);
    for (int i = 0; i < kCellsPerTile; ++i) {
        for (int j = 0; j < kCellsPerTile; ++j) visit((row0 + i) * gridSide + col0 + j, i, j);
    }
}

}  // namespace board

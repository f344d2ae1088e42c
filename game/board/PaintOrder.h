// PaintOrder: the order in which a picture's cells were painted right, kept
// beside its progress file so that a finished picture can replay itself.
//
// Order file ("<base>_order.tmp" beside the progress file "<base>_1.tmp";
// little-endian):
//   0  4 bytes  "QPO1"
//   4  1        N, the grid side
//   5  1        K, the palette size
//   6  2        count of cells
//   8  2*count  cell indices (row-major from the top), first painted first
//   .. 4        CRC-32 (zlib) of every byte before it
// The file is only ever an extra: one that is missing, short, damaged or
// does not match the progress file means no replay, and the progress file
// is read and written exactly as without it.
//
// Pure functions over bytes (no file access, no engine); the board reads and
// writes the file through the save helpers (GameLayer_Order.cpp).
//
//     PaintOrder order = PaintOrder::resume(picture, progress, fileBytes);   // empty: no file
//     order.record(cell);                       // each cell that becomes right
//     if (order.known()) write(order.bytes(N, K));
//     std::vector<uint16_t> cells;
//     if (parsePaintOrder(bytes, size, progress, cells)) ...   // a finished picture's replay
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board/PictureFile.h"  // Required for: kMaxGrid

namespace board {

// The largest sound order file (N = 100, every cell), in bytes.
inline constexpr size_t kMaxPaintOrderFile = 8 + 2 * size_t(kMaxGrid) * kMaxGrid + 4;

// The order file beside progress file `progressPath` ("<dir><base>_1.tmp"
// gives "<dir><base>_order.tmp").
std::string paintOrderPathOf(const std::string& progressPath);
// Where the replay of that picture is exported ("<dir><base>_replay.webp").
std::string replayImagePathOf(const std::string& progressPath);

class PaintOrder {
public:
    // The order of a board model: empty when no cell is right yet; without
    // a file (`file` empty: a picture painted before orders were kept, or a
    // partly painted start) the right cells row by row; the file's order when
    // it is sound and names exactly the right cells (state equal to the
    // picture's value); otherwise (a damaged file) unknown for good: no
    // order is written and the picture gets no replay.
    static PaintOrder resume(const uint8_t* picture, const uint8_t* progress,
                             const std::vector<uint8_t>& file);

    // A cell has just become right.
    void record(int cell);
    bool known() const { return m_bKnown; }
    const std::vector<uint16_t>& cells() const { return m_cells; }
    // The order file's bytes for a grid of side N and K colours.
    std::vector<uint8_t> bytes(int N, int K) const;

private:
    std::vector<uint16_t> m_cells;
    bool m_bKnown = true;
};

// The cells of order file `bytes` when it is sound for progress data
// `progress` (N, K and the cells as the progress file has them) and names
// every coloured cell (state below K) exactly once; false otherwise.
bool parsePaintOrder(const uint8_t* bytes, size_t size, const uint8_t* progress,
                     std::vector<uint16_t>& cells);

}  // namespace board

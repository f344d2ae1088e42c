// Picture and progress files: layout constants and the checks that decide
// whether a file read from disk can be trusted by the board.
//
// Picture file ("<base>.dat"): N, rows, K, K RGB palette entries, K signed
// 16-bit little-endian cell counts, then N*N cell values (32 blank, else a
// palette index below K), row by row from the top.
// Progress file ("<base>_1.tmp" in the writable directory): N, status byte
// (0x20 finished, low four bits the result shape), K, the current palette,
// then N*N cell states (32 blank, 33 unpainted, else the painted index).
//
// The checks are pure functions over bytes: no file access, no engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace board {

inline constexpr uint8_t kCellBlank = 32;
inline constexpr uint8_t kCellUnpainted = 33;
inline constexpr signed char kMagicColor = 34;  // the magic item as the selected colour
inline constexpr uint8_t kStatusFinished = 0x20;
inline constexpr int kMaxGrid = 100;
inline constexpr int kMaxPalette = 32;

// Offsets inside a picture file of palette size K.
inline constexpr size_t pictureCountsOffset(int K) {
    return 3 + 3 * size_t(K);
}
inline constexpr size_t pictureCellsOffset(int K) {
    return 3 + 5 * size_t(K);
}
inline constexpr size_t pictureFileSize(int N, int K) {
    return pictureCellsOffset(K) + size_t(N) * N;
}
// Offsets inside a progress file of palette size K.
inline constexpr size_t progressCellsOffset(int K) {
    return 3 + 3 * size_t(K);
}
inline constexpr size_t progressFileSize(int N, int K) {
    return progressCellsOffset(K) + size_t(N) * N;
}

// The cell count of colour i as stored (signed 16-bit little-endian).
int16_t pictureCellCount(const uint8_t* picture, int K, int i);

// Why a picture file was refused; empty when it is sound. A sound picture
// has N a multiple of 5 from 5 to 100, K from 1 to 32, all its bytes, only
// cell values 32 or below K, counts that match its cells, and at least one
// cell to paint.
std::string checkPictureFile(const uint8_t* data, size_t size);

// Why a progress file does not belong to the (sound) picture; empty when it
// does. It must be exactly the progress size of the picture and carry the
// same N and K. Its cells are then mended in place, so that one bad byte
// does not cost the picture's progress: a cell the picture has blank becomes
// 32, a cell whose state is neither 33 nor an index below K (or is 32 where
// the picture has a cell) becomes 33, unpainted. `mended`, when given, is
// the number of cells changed.
std::string salvageProgressFile(uint8_t* progress, size_t size, const uint8_t* picture,
                                int* mended = nullptr);

}  // namespace board

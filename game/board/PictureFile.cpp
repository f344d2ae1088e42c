/*
 * Vets a picture's bytes, then repairs progress bytes against that picture. Both checks return an
 * empty string on success and a reason otherwise. The picture must pass checkPictureFile first,
 * because salvageProgressFile gets no picture size and reads N, K and N*N cells from it as they
 * stand.
 */
#include "game/board/PictureFile.h"

#include <array>

#include "game/board/TileGrid.h"  // Required for: kCellsPerTile

namespace board {

int16_t pictureCellCount(const uint8_t* picture, int K, int i) {
    // With K = 2 the counts start at byte 9, so colour 1 is read from bytes 11 and 12.
    const uint8_t* p = picture + pictureCountsOffset(K) + 2 * size_t(i);
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

std::string checkPictureFile(const uint8_t* data, size_t size) {
    if (size < 3) return "shorter than its header";
    const int N = data[0];
    const int K = data[2];
    if (N == 0 || N % kCellsPerTile != 0 || N > kMaxGrid)  // the board is drawn in whole tiles
        return "grid side " + std::to_string(N) + " is not 5..100 in steps of 5";
    if (K == 0 || K > kMaxPalette) return "palette size " + std::to_string(K) + " is not 1..32";
    // N and K are bounded before they size anything; from here on, the reads below stay inside the
    // data. Extra bytes at the end are accepted.
    if (size < pictureFileSize(N, K)) return "shorter than its header says";

    std::array<int, kMaxPalette> counted{};
    int total = 0;
    const uint8_t* cells = data + pictureCellsOffset(K);
    for (int i = 0; i < N * N; ++i) {
        const uint8_t v = cells[i];
        if (v == kCellBlank) continue;
        // This also keeps v a valid index into counted.
        if (v >= K)
            return "cell " + std::to_string(i) + " holds " + std::to_string(v) + ", not blank nor below K";
        ++counted[v];
        ++total;
    }
    for (int i = 0; i < K; ++i) {
        if (pictureCellCount(data, K, i) != counted[i])
            return "cell count of colour " + std::to_string(i) + " does not match its cells";
    }
    if (total == 0) return "no cell to paint";
    return {};
}

std::string salvageProgressFile(uint8_t* progress, size_t size, const uint8_t* picture, int* mended) {
    const int N = picture[0];
    const int K = picture[2];
    if (mended) *mended = 0;
    if (size != progressFileSize(N, K)) return "size " + std::to_string(size) + " does not match the picture";
    if (progress[0] != N || progress[2] != K) return "N or K does not match the picture";
    uint8_t* states = progress + progressCellsOffset(K);
    const uint8_t* cells = picture + pictureCellsOffset(K);
    int changed = 0;
    for (int i = 0; i < N * N; ++i) {
        uint8_t& s = states[i];
        const bool blank = cells[i] == kCellBlank;
        // A painted index below K is kept even if it differs from the picture's colour: a wrongly
        // painted cell is legitimate progress.
        const bool valid = blank ? s == kCellBlank : (s == kCellUnpainted || s < K);
        if (valid) continue;
        s = blank ? kCellBlank : kCellUnpainted;
        ++changed;
    }
    if (mended) *mended = changed;
    return {};
}

}  // namespace board

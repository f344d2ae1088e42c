// BenchPictures: made-up bench pictures (see BenchPictures.h).
#include "bench/BenchPictures.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/image/Image.h"

#ifndef QUILLORA_CONTENT_DIR
// Builds a test picture in memory and writes it twice from the same cells and palette: as a binary
// .dat and as a PNG. The colour callback is asked once per cell, and its stored answers feed both
// the .dat body and the pixels, so the two outputs agree. A ready-made callback and a lookup of
// the content folder, with this macro as the fallback, complete the set.
#define QUILLORA_CONTENT_DIR "build/content"
#endif

namespace benchpics {

void writeBenchPicture(const std::string& base, int N, const std::function<int(int, int)>& colourOf) {
    std::vector<uint8_t> cells(size_t(N) * N);
    std::vector<int> counts(kColours, 0);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            const int v = colourOf(r, c);
            cells[size_t(r) * N + c] = uint8_t(v);
            // Any value but 32 indexes counts directly, so the callback must stay within 0 to 29.
            if (v != 32) ++counts[v];
        }
    // The side takes one byte, so N must not exceed 255.
    std::vector<uint8_t> bytes{uint8_t(N), uint8_t(N), uint8_t(kColours)};
    std::vector<uint8_t> rgb;
    for (int i = 0; i < kColours; ++i)
        rgb.insert(rgb.end(), {uint8_t(30 + 7 * i), uint8_t(220 - 6 * i), uint8_t((90 + 37 * i) % 256)});
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    // Low byte first: a count of 334 is stored as 78, 1.
    for (int n : counts) bytes.insert(bytes.end(), {uint8_t(n & 0xff), uint8_t(n >> 8)});
    bytes.insert(bytes.end(), cells.begin(), cells.end());
    std::ofstream(base + ".dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const int side = 8 * N;
    std::vector<uint8_t> px(size_t(side) * side * 4, 0);  // blank cells stay transparent
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint8_t v = cells[size_t(y / 8) * N + x / 8];
            if (v == 32) continue;
            uint8_t* p = &px[(size_t(y) * side + x) * 4];
            p[0] = rgb[3 * v];
            p[1] = rgb[3 * v + 1];
            p[2] = rgb[3 * v + 2];
            p[3] = 255;
        }
    eng::Image(side, side, 4, std::move(px)).saveToPNG(base + ".png", true);
}

int fullGridColour(int row, int column) {
    // Row 10, column 9 gives 3 * 7 + 2 * 3 + 90 % 5 = 27.
    return ((row / 3) * 7 + (column / 4) * 3 + (row * column) % 5) % kColours;
}

std::string benchContentDir() {
    const char* env = std::getenv("QUILLORA_CONTENT");
    // A variable that is set but empty counts as unset.
    return env && *env ? env : QUILLORA_CONTENT_DIR;
}

}  // namespace benchpics

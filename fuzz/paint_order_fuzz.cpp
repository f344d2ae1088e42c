// The paint order file: any bytes are refused, or name every coloured cell
// of the finished picture exactly once; as the file of a half-painted
// picture they resume an order of exactly its right cells, or none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/board/PaintOrder.h"
#include "game/board/PictureFile.h"

namespace {

constexpr int N = 10, K = 3;

// Cell i of the picture: blank on the first row, else colour i % K.
uint8_t cellOf(int i) {
    return i < N ? board::kCellBlank : uint8_t(i % K);
}

std::vector<uint8_t> picture() {
    std::vector<uint8_t> p = {N, N, K, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::vector<int> counts(K, 0);
    for (int i = 0; i < N * N; ++i)
        if (cellOf(i) != board::kCellBlank) ++counts[cellOf(i)];
    for (int c : counts) p.insert(p.end(), {uint8_t(c), uint8_t(c >> 8)});
    for (int i = 0; i < N * N; ++i) p.push_back(cellOf(i));
    return p;
}

// Progress of the picture: cells below `painted` right, the rest unpainted.
std::vector<uint8_t> progress(int painted) {
    std::vector<uint8_t> p = {N, uint8_t(painted >= N * N ? 0x20 : 0), K, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    for (int i = 0; i < N * N; ++i)
        p.push_back(cellOf(i) == board::kCellBlank ? board::kCellBlank
                    : i < painted                  ? cellOf(i)
                                                   : board::kCellUnpainted);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> pic = picture();
    static const std::vector<uint8_t> finished = progress(N * N), half = progress(N * N / 2);

    std::vector<uint16_t> cells;
    if (board::parsePaintOrder(data, size, finished.data(), cells)) {
        fuzz::require(cells.size() == size_t(N * N - N), "an accepted order names every coloured cell");
        std::vector<bool> seen(N * N, false);
        for (uint16_t c : cells) {
            fuzz::require(c < N * N && cellOf(c) != board::kCellBlank && !seen[c], "each coloured cell once");
            seen[c] = true;
        }
    }

    const std::vector<uint8_t> file(data, data + size);
    const board::PaintOrder order = board::PaintOrder::resume(pic.data(), half.data(), file);
    if (order.known() && !file.empty()) {
        fuzz::require(order.cells().size() == size_t(N * N / 2 - N), "a resumed order has the right cells");
        for (uint16_t c : order.cells()) fuzz::require(c < N * N / 2 && c >= N, "only right cells");
    }
    return 0;
}

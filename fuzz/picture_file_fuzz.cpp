// The picture and progress file checks: any bytes are refused with a reason
// or accepted; an accepted picture's progress (the rest of the input) is
// refused for size, N or K, or mended so that every cell is valid.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/board/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace board;
    if (!checkPictureFile(data, size).empty()) return 0;
    const int N = data[0], K = data[2];
    const size_t pictureSize = pictureFileSize(N, K);
    std::vector<uint8_t> progress(data + pictureSize, data + size);
    int mended = 0;
    if (!salvageProgressFile(progress.data(), progress.size(), data, &mended).empty()) return 0;
    fuzz::require(progress.size() == progressFileSize(N, K), "accepted progress has the picture's size");
    const uint8_t* cells = data + pictureCellsOffset(K);
    const uint8_t* states = progress.data() + progressCellsOffset(K);
    for (int i = 0; i < N * N; ++i) {
        if (cells[i] == kCellBlank) {
            fuzz::require(states[i] == kCellBlank, "a blank cell stays blank");
        } else {
            fuzz::require(states[i] == kCellUnpainted || states[i] < K, "a cell is unpainted or a colour");
        }
    }
    return 0;
}

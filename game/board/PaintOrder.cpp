/*
 * Turns a sequence of painted cells into checksummed bytes and back, and accepts stored bytes only
 * when they name exactly the cells the progress data calls for. Both readers first mark the
 * expected cells in a row-major mask, then hand it to one shared parser. They differ in the mask:
 * resuming compares each state with the picture's value, while the replay reader has no picture
 * and goes by the state alone. After a failed resume the order stays unknown, and later cells are
 * dropped.
 */
#include "game/board/PaintOrder.h"

#include <zlib.h>  // Required for: crc32()

#include <cstring>

#include "game/board/PictureFile.h"

namespace board {

namespace {

constexpr char kMagic[4] = {'Q', 'P', 'O', '1'};
constexpr size_t kHeader = 8;
constexpr size_t kCrc = 4;

uint32_t crcOf(const uint8_t* data, size_t size) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
}

// The file's cells when it is sound for N and K and names exactly the cells
// `wanted` marks (each once); false otherwise.
bool parse(const uint8_t* bytes, size_t size, int N, int K, const std::vector<bool>& wanted,
           size_t wantedCount, std::vector<uint16_t>& cells) {
    // The size test must come first, since the header and the trailing checksum are read at fixed
    // offsets.
    if (!bytes || size < kHeader + kCrc || std::memcmp(bytes, kMagic, 4) != 0) return false;
    if (bytes[4] != N || bytes[5] != K) return false;
    const size_t count = size_t(bytes[6]) | size_t(bytes[7]) << 8;
    // An exact size keeps the reads below in bounds: 3 cells need 8 + 6 + 4 = 18 bytes.
    if (size != kHeader + 2 * count + kCrc || count != wantedCount) return false;
    const uint8_t* crc = bytes + size - kCrc;
    const uint32_t stored =
        uint32_t(crc[0]) | uint32_t(crc[1]) << 8 | uint32_t(crc[2]) << 16 | uint32_t(crc[3]) << 24;
    if (stored != crcOf(bytes, size - kCrc)) return false;

    std::vector<bool> seen(wanted.size(), false);
    std::vector<uint16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t cell = uint16_t(bytes[kHeader + 2 * i] | bytes[kHeader + 2 * i + 1] << 8);
        // With the count already equal to the number of marked cells, refusing unmarked and
        // repeated ones proves that none is missing.
        if (cell >= wanted.size() || !wanted[cell] || seen[cell]) return false;
        seen[cell] = true;
        out[i] = cell;
    }
    // Assigned only after every check, so a refused file leaves the caller's vector untouched.
    cells = std::move(out);
    return true;
}

// "<dir><base>" of "<dir><base>_1.tmp".
std::string pictureBaseOf(const std::string& progressPath) {
    static const std::string kProgressSuffix = "_1.tmp";
    std::string base = progressPath;
    // A path without the suffix is kept whole, and the new ending is simply added to it.
    if (base.size() >= kProgressSuffix.size() &&
        base.compare(base.size() - kProgressSuffix.size(), kProgressSuffix.size(), kProgressSuffix) == 0)
        base.resize(base.size() - kProgressSuffix.size());
    return base;
}

}  // namespace

std::string paintOrderPathOf(const std::string& progressPath) {
    return pictureBaseOf(progressPath) + "_order.tmp";
}

std::string replayImagePathOf(const std::string& progressPath) {
    return pictureBaseOf(progressPath) + "_replay.webp";
}

PaintOrder PaintOrder::resume(const uint8_t* picture, const uint8_t* progress,
                              const std::vector<uint8_t>& file) {
    // N and K come from the picture and also locate the states, so the progress data must have the
    // same grid and palette size.
    const int N = picture[0], K = picture[2];
    const uint8_t* values = picture + pictureCellsOffset(K);
    const uint8_t* states = progress + progressCellsOffset(K);
    std::vector<bool> right(size_t(N) * N, false);
    size_t rightCount = 0;
    for (size_t i = 0; i < right.size(); ++i) {
        if (values[i] != kCellBlank && states[i] == values[i]) {
            right[i] = true;
            ++rightCount;
        }
    }
    PaintOrder order;
    // The order is still known here, so recording starts afresh from the first right cell.
    if (rightCount == 0) return order;  // nothing painted yet: whatever the file says is stale
    if (file.empty()) {
        // Painted before orders were kept (or a partly painted start): those
        // cells come first, row by row; what is painted from now on follows.
        for (size_t i = 0; i < right.size(); ++i)
            if (right[i]) order.m_cells.push_back(uint16_t(i));
        return order;
    }
    order.m_bKnown = parse(file.data(), file.size(), N, K, right, rightCount, order.m_cells);
    if (!order.m_bKnown) order.m_cells.clear();
    return order;
}

void PaintOrder::record(int cell) {
    if (m_bKnown) m_cells.push_back(uint16_t(cell));
}

std::vector<uint8_t> PaintOrder::bytes(int N, int K) const {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    const size_t count = m_cells.size();
    // Low byte first, as the parser reads it: 10000 cells (0x2710) are stored as 0x10, 0x27.
    out.insert(out.end(), {uint8_t(N), uint8_t(K), uint8_t(count & 0xff), uint8_t(count >> 8)});
    for (uint16_t cell : m_cells) out.insert(out.end(), {uint8_t(cell & 0xff), uint8_t(cell >> 8)});
    // Taken before its own four bytes are appended, matching the range the parser checks.
    const uint32_t crc = crcOf(out.data(), out.size());
    out.insert(out.end(), {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)});
    return out;
}

bool parsePaintOrder(const uint8_t* bytes, size_t size, const uint8_t* progress,
                     std::vector<uint16_t>& cells) {
    if (!progress) return false;
    const int N = progress[0], K = progress[2];
    const uint8_t* states = progress + progressCellsOffset(K);
    std::vector<bool> coloured(size_t(N) * N, false);
    size_t count = 0;
    for (size_t i = 0; i < coloured.size(); ++i) {
        // A wrongly coloured cell counts here too, so an order that lists only right cells is
        // refused while one remains.
        if (states[i] < K) {
            coloured[i] = true;
            ++count;
        }
    }
    return parse(bytes, size, N, K, coloured, count, cells);
}

}  // namespace board

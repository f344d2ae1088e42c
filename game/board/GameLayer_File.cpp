// GameLayer: the picture file and the progress file (the board model).
//
// Index
//   [SECTION] reading the board model
//   [SECTION] writing the progress file
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"

using namespace eng;
using namespace board;

// ---------------------------------------------------------------------------
// [SECTION] reading the board model
// ---------------------------------------------------------------------------

bool GameLayer::quillora_file_read() {
    // Base name: the part after the last '/', which must fit the 32-byte
    // field (a shortened name could collide with another picture's progress).
    const char* slash = strrchr(ex_szGamefile, '/');
    const char* base = slash ? slash + 1 : ex_szGamefile;
    if (strlen(base) > 31 || strlen(ex_szGamefile) > 251) {
        logf(LogLevel::Warn, "board", "picture name too long: %s", ex_szGamefile);
        return false;
    }
    snprintf(m_szPicName, sizeof m_szPicName, "%s", base);

    char path[256];
    snprintf(path, sizeof path, "%s.dat", ex_szGamefile);
    m_pPicture = FileUtils::getInstance()->getDataFromFile(path, 1u << 20);
    const std::string pictureFault = checkPictureFile(m_pPicture.data(), m_pPicture.size());
    if (!pictureFault.empty()) {
        logf(LogLevel::Warn, "board", "picture %s refused: %s", path, pictureFault.c_str());
        m_pPicture.clear();
        return false;
    }

    const int N = gridSide();
    const int K = paletteSize();
    m_pPainted.assign(K, 0);
    m_nProgressSize = int16_t(progressFileSize(N, K));
    m_nCellTotal = 0;
    m_pProgress.assign(m_nProgressSize, 0);

    // One byte more than expected, so that a longer file shows as a mismatch.
    std::vector<uint8_t> saved(size_t(m_nProgressSize) + 1);
    const std::string progressPath = progressFilePath();
    const int count = ex_file_read(progressPath.c_str(), saved.data(), int(saved.size()));
    if (count != 0) {
        int mended = 0;
        const std::string fault =
            salvageProgressFile(saved.data(), size_t(count), m_pPicture.data(), &mended);
        if (fault.empty()) {
            if (mended > 0)
                logf(LogLevel::Warn, "board", "progress %s: %d damaged cells set unpainted",
                     progressPath.c_str(), mended);
            memcpy(m_pProgress.data(), saved.data(), m_nProgressSize);
            m_savedProgress = m_pProgress;
            for (int i = 0; i < N * N; ++i) {
                const uint8_t v = pictureCell(i);
                if (v == kCellBlank) continue;
                ++m_nCellTotal;
                if (cellState(i) == v) ++m_pPainted[v];
            }
            return true;
        }
        // A foreign or truncated file: start unpainted; it is replaced at the next write.
        logf(LogLevel::Warn, "board", "progress %s ignored: %s", progressPath.c_str(), fault.c_str());
    }

    m_pProgress[0] = uint8_t(N);
    m_pProgress[1] = 0;
    m_pProgress[2] = uint8_t(K);
    memcpy(m_pProgress.data() + 3, m_pPicture.data() + 3, 3 * size_t(K));
    for (int i = 0; i < N * N; ++i) {
        if (pictureCell(i) == kCellBlank) {
            cellState(i) = kCellBlank;
        } else {
            cellState(i) = kCellUnpainted;
            ++m_nCellTotal;
        }
    }
    // Nothing painted yet is nothing to save: an unplayed picture stays unplayed.
    m_savedProgress = m_pProgress;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] writing the progress file
// ---------------------------------------------------------------------------

void GameLayer::quillora_file_write() {
    if (m_pProgress.empty()) return;
    ex_file_write(progressFilePath().c_str(), m_pProgress.data(), m_nProgressSize);
    paint_order_write();  // the replay's order goes with every save of the progress
    m_savedProgress = m_pProgress;
}

void GameLayer::saveProgressIfChanged() {
    if (m_bLeaving || m_pProgress == m_savedProgress) return;
    quillora_file_write();
}

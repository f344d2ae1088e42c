// GameLayer: the paint order file, kept beside the progress file.
//
// The order of the cells painted right is read when the board is made,
// grows as cells become right, and is written (through the same atomic save
// path) every time the progress file is; resetting the picture removes it
// with the progress file. It never changes what the progress file holds:
// a damaged order file only means that the picture gets no replay.
#include <vector>

#include "game/app/GameData.h"
#include "game/board/GameLayer.h"

using namespace board;

std::string GameLayer::paintOrderFilePath() const {
    return paintOrderPathOf(progressFilePath());
}

void GameLayer::paint_order_read() {
    // One byte more than the largest sound file, so that a longer one shows as damaged.
    std::vector<uint8_t> file(kMaxPaintOrderFile + 1);
    const int count = ex_file_read(paintOrderFilePath().c_str(), file.data(), int(file.size()));
    file.resize(size_t(count));
    m_paintOrder = PaintOrder::resume(m_pPicture.data(), m_pProgress.data(), file);
}

void GameLayer::paint_order_write() {
    if (!m_paintOrder.known()) return;
    const std::vector<uint8_t> bytes = m_paintOrder.bytes(gridSide(), paletteSize());
    ex_file_write(paintOrderFilePath().c_str(), bytes.data(), int(bytes.size()));
}

// TilePages: slots in shared textures, each tile with a border of its own edge.
#include "game/board/TilePages.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"

using namespace eng;

namespace board {

namespace {

// The top-left texel of slot `index` in a page of `level`.
struct Texel {
    int x, y;
};
Texel slotOrigin(int level, int index) {
    const int across = PageLayout::slotsAcross(level), slot = PageLayout::slotSide(level);
    return {index % across * slot, index / across * slot};
}

// Repeats the outermost texels of the region (x, y, w, h) of an RGBA image
// `width` x `height` outward to the image's edges.
void extendEdges(uint8_t* p, int width, int height, int x, int y, int w, int h) {
    const size_t stride = size_t(width) * 4;
    for (int r = y; r < y + h; ++r) {
        uint8_t* row = p + r * stride;
        for (int c = 0; c < x; ++c) memcpy(row + c * 4, row + x * 4, 4);
        for (int c = x + w; c < width; ++c) memcpy(row + c * 4, row + (x + w - 1) * 4, 4);
    }
    for (int r = 0; r < y; ++r) memcpy(p + r * stride, p + y * stride, stride);
    for (int r = y + h; r < height; ++r) memcpy(p + r * stride, p + (y + h - 1) * stride, stride);
}

}  // namespace

TilePages::TilePages(int tileCount, Compose compose, std::array<uint8_t, 4> ground)
    : m_compose(std::move(compose)),
      m_ground(ground),
      m_layout(tileCount),
      m_self(std::make_shared<TilePages*>(this)) {}

TilePages::~TilePages() = default;

void TilePages::syncUsable() {
    for (size_t i = 0; i < m_textures.size(); ++i) m_layout.setUsable(int(i), m_textures[i]->isResident());
}

const PageLayout& TilePages::layout() {
    syncUsable();
    return m_layout;
}

// Writes every slot of the page that holds `texture` (made again with
// undefined texels): its tiles composed afresh, the free slots ground.
void TilePages::refill(const Texture2D& texture) {
    const auto it = std::find_if(m_textures.begin(), m_textures.end(),
                                 [&](const RefPtr<Texture2D>& t) { return t.get() == &texture; });
    if (it == m_textures.end()) return;  // its page went meanwhile
    const int page = int(it - m_textures.begin());
    const std::vector<int>& tiles = m_layout.pages()[size_t(page)].tiles;
    for (int i = 0; i < int(tiles.size()); ++i) {
        if (tiles[size_t(i)] >= 0) {
            writeSlot(page, i);
        } else {
            writeFreeSlot(page, i);
        }
    }
}

// The tile of slot `index`, composed inside its border, sent whole.
void TilePages::writeSlot(int page, int index) {
    const int level = m_layout.pages()[size_t(page)].level;
    const int slot = PageLayout::slotSide(level), side = PageLayout::tileSide(level);
    m_scratch.resize(size_t(slot) * slot * 4);
    const size_t stride = size_t(slot) * 4;
    m_compose(m_layout.pages()[size_t(page)].tiles[size_t(index)], level, m_scratch.data() + stride + 4,
              stride);
    extendEdges(m_scratch.data(), slot, slot, 1, 1, side, side);
    const Texel at = slotOrigin(level, index);
    m_textures[size_t(page)]->updateSubData(at.x, at.y, slot, slot, m_scratch.data());
}

void TilePages::writeFreeSlot(int page, int index) {
    const int level = m_layout.pages()[size_t(page)].level;
    const int slot = PageLayout::slotSide(level);
    m_scratch.resize(size_t(slot) * slot * 4);
    for (size_t i = 0; i < m_scratch.size(); i += 4) memcpy(&m_scratch[i], m_ground.data(), 4);
    const Texel at = slotOrigin(level, index);
    m_textures[size_t(page)]->updateSubData(at.x, at.y, slot, slot, m_scratch.data());
}

// A new page is a texture of undefined texels: every slot is written whole
// before a tile in it is drawn, so nothing is sent for the free ones.
bool TilePages::place(int t, int level) {
    if (t < 0 || t >= m_layout.tileCount() || level < 0 || level >= kTileLevels) return false;
    drop(t);
    syncUsable();
    if (m_layout.place(t, level)) {
        const int side = PageLayout::pageSide(level);
        const std::weak_ptr<TilePages*> self = m_self;
        RefPtr<Texture2D> texture = Texture2D::createRefillable(
            nullptr, 0, Texture2D::PixelFormat::RGBA8888, side, side, [self](Texture2D& remade) {
                if (const std::shared_ptr<TilePages*> pages = self.lock()) (*pages)->refill(remade);
            });
        if (!texture) {
            logf(LogLevel::Error, "board", "no tile page of %dx%d", side, side);
            m_layout.release(t);  // the new page goes with it
            return false;
        }
        m_textures.push_back(std::move(texture));
        m_madeBytes += PageLayout::pageBytes(level);
    }
    writeSlot(m_layout.page(t), m_layout.slot(t));
    return true;
}

void TilePages::drop(int t) {
    const int gone = m_layout.release(t);
    if (gone >= 0) m_textures.erase(m_textures.begin() + gone);
}

bool TilePages::isResident(int t) const {
    const int page = m_layout.page(t);
    return page >= 0 && m_textures[size_t(page)]->isResident();
}

int TilePages::level(int t) const {
    return m_layout.level(t);
}

Texture2D* TilePages::texture(int t) const {
    const int page = m_layout.page(t);
    return page < 0 ? nullptr : m_textures[size_t(page)].get();
}

Rect TilePages::rect(int t) const {
    const int l = level(t);
    if (l < 0) return Rect();
    const Texel at = slotOrigin(l, m_layout.slot(t));
    const float side = float(PageLayout::tileSide(l));
    return Rect(float(at.x + 1), float(at.y + 1), side, side);
}

// The cell's texels are sent with the border (and the slot's rest beyond
// it) that they make where the cell lies on the tile's edge.
void TilePages::writeCell(int t, int i, int j, const uint8_t* pixels) {
    const int l = level(t);
    constexpr int last = kCellsPerTile - 1;
    if (l < 0 || !pixels || i < 0 || i > last || j < 0 || j > last) return;
    const int cell = kCellSide >> l, slot = PageLayout::slotSide(l), side = PageLayout::tileSide(l);
    const int left = j == 0 ? 1 : 0, top = i == 0 ? 1 : 0;
    const int right = j == last ? slot - 1 - side : 0, bottom = i == last ? slot - 1 - side : 0;
    const int w = left + cell + right, h = top + cell + bottom;
    m_scratch.resize(size_t(w) * h * 4);
    for (int y = 0; y < cell; ++y)
        memcpy(&m_scratch[(size_t(y + top) * w + left) * 4], pixels + size_t(y) * cell * 4, size_t(cell) * 4);
    extendEdges(m_scratch.data(), w, h, left, top, cell, cell);
    const Texel at = slotOrigin(l, m_layout.slot(t));
    m_textures[size_t(m_layout.page(t))]->updateSubData(at.x + 1 + j * cell - left, at.y + 1 + i * cell - top,
                                                        w, h, m_scratch.data());
}

size_t TilePages::residentBytes() const {
    size_t bytes = 0;
    for (const RefPtr<Texture2D>& texture : m_textures) {
        if (texture->isResident()) bytes += size_t(texture->getPixelsWide()) * texture->getPixelsHigh() * 4;
    }
    return bytes;
}

}  // namespace board

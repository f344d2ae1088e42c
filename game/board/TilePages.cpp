// TilePages: slots in shared textures, each tile with a border of its own edge.
#include "game/board/TilePages.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"

using namespace eng;

namespace board {

namespace {

// Slots across a page, by level: pages of 768, 960 and 1008 texels square
// (2.4, 3.7 and 4.1 MB), within the 1024 that even the oldest GL ES 2 phones
// allow. A level-0 tile is big; the reduced levels draw many tiles at once,
// so their pages hold more.
constexpr std::array<int, kTileLevels> kSlotsAcross = {2, 5, 9};

int tileSide(int level) {
    return kTileSide >> level;
}

// A slot's side: the tile and its border, rounded up to whole squares of 16
// texels (the squares whose opacity a texture knows).
int slotSide(int level) {
    return (tileSide(level) + 2 + 15) / 16 * 16;
}

int pageSide(int level) {
    return kSlotsAcross[level] * slotSide(level);
}

// The top-left texel of slot `index` in a page of `level`.
struct Texel {
    int x, y;
};
Texel slotOrigin(int level, int index) {
    const int across = kSlotsAcross[level], slot = slotSide(level);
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
    : m_compose(std::move(compose)), m_ground(ground), m_slots(size_t(std::max(tileCount, 0))) {}

TilePages::~TilePages() = default;

// A page of undefined texels: every slot is written whole before a tile in
// it is drawn, so nothing is sent for the free ones.
std::shared_ptr<TilePages::Page> TilePages::makePage(int level) {
    auto page = std::make_shared<Page>();
    page->level = level;
    page->tiles.assign(size_t(kSlotsAcross[level]) * kSlotsAcross[level], -1);
    const std::weak_ptr<Page> weak = page;
    const int side = pageSide(level);
    page->texture = Texture2D::createRefillable(nullptr, 0, Texture2D::PixelFormat::RGBA8888, side, side,
                                                [this, weak](Texture2D&) {
                                                    // A page outlives nothing of this: it is gone with it.
                                                    if (std::shared_ptr<Page> alive = weak.lock())
                                                        refill(*alive);
                                                });
    if (!page->texture) {
        logf(LogLevel::Error, "board", "no tile page of %dx%d", side, side);
        return nullptr;
    }
    m_pages.push_back(page);
    m_madeBytes += size_t(side) * side * 4;
    return page;
}

void TilePages::refill(Page& page) {
    for (int i = 0; i < int(page.tiles.size()); ++i) {
        if (page.tiles[i] >= 0) {
            writeSlot(page, i);
        } else {
            writeFreeSlot(page, i);
        }
    }
}

// The tile of slot `index`, composed inside its border, sent whole.
void TilePages::writeSlot(Page& page, int index) {
    const int slot = slotSide(page.level), side = tileSide(page.level);
    m_scratch.resize(size_t(slot) * slot * 4);
    const size_t stride = size_t(slot) * 4;
    m_compose(page.tiles[index], page.level, m_scratch.data() + stride + 4, stride);
    extendEdges(m_scratch.data(), slot, slot, 1, 1, side, side);
    const Texel at = slotOrigin(page.level, index);
    page.texture->updateSubData(at.x, at.y, slot, slot, m_scratch.data());
}

void TilePages::writeFreeSlot(Page& page, int index) {
    const int slot = slotSide(page.level);
    m_scratch.resize(size_t(slot) * slot * 4);
    for (size_t i = 0; i < m_scratch.size(); i += 4) memcpy(&m_scratch[i], m_ground.data(), 4);
    const Texel at = slotOrigin(page.level, index);
    page.texture->updateSubData(at.x, at.y, slot, slot, m_scratch.data());
}

bool TilePages::place(int t, int level) {
    if (t < 0 || t >= int(m_slots.size()) || level < 0 || level >= kTileLevels) return false;
    Slot& slot = m_slots[t];
    drop(t);
    std::shared_ptr<Page> page;
    for (const auto& p : m_pages) {
        if (p->level == level && p->used < int(p->tiles.size()) && p->texture->isResident()) {
            page = p;
            break;
        }
    }
    if (!page) page = makePage(level);
    if (!page) return false;
    const int index = int(std::find(page->tiles.begin(), page->tiles.end(), -1) - page->tiles.begin());
    page->tiles[index] = t;
    ++page->used;
    slot.page = page;
    slot.index = index;
    writeSlot(*page, index);
    return true;
}

void TilePages::drop(int t) {
    if (t < 0 || t >= int(m_slots.size()) || !m_slots[t].page) return;
    Slot& slot = m_slots[t];
    std::shared_ptr<Page> page = std::move(slot.page);
    page->tiles[slot.index] = -1;
    slot.index = -1;
    if (--page->used == 0) m_pages.erase(std::find(m_pages.begin(), m_pages.end(), page));
}

bool TilePages::isResident(int t) const {
    return t >= 0 && t < int(m_slots.size()) && m_slots[t].page && m_slots[t].page->texture->isResident();
}

int TilePages::level(int t) const {
    return t >= 0 && t < int(m_slots.size()) && m_slots[t].page ? m_slots[t].page->level : -1;
}

Texture2D* TilePages::texture(int t) const {
    return level(t) < 0 ? nullptr : m_slots[t].page->texture.get();
}

Rect TilePages::rect(int t) const {
    const int l = level(t);
    if (l < 0) return Rect();
    const Texel at = slotOrigin(l, m_slots[t].index);
    return Rect(float(at.x + 1), float(at.y + 1), float(tileSide(l)), float(tileSide(l)));
}

// The cell's texels are sent with the border (and the slot's rest beyond
// it) that they make where the cell lies on the tile's edge.
void TilePages::writeCell(int t, int i, int j, const uint8_t* pixels) {
    const int l = level(t);
    if (l < 0 || !pixels || i < 0 || i > 4 || j < 0 || j > 4) return;
    const int cell = kCellSide >> l, slot = slotSide(l), side = tileSide(l);
    const int left = j == 0 ? 1 : 0, top = i == 0 ? 1 : 0;
    const int right = j == 4 ? slot - 1 - side : 0, bottom = i == 4 ? slot - 1 - side : 0;
    const int w = left + cell + right, h = top + cell + bottom;
    m_scratch.resize(size_t(w) * h * 4);
    for (int y = 0; y < cell; ++y)
        memcpy(&m_scratch[(size_t(y + top) * w + left) * 4], pixels + size_t(y) * cell * 4, size_t(cell) * 4);
    extendEdges(m_scratch.data(), w, h, left, top, cell, cell);
    const Texel at = slotOrigin(l, m_slots[t].index);
    m_slots[t].page->texture->updateSubData(at.x + 1 + j * cell - left, at.y + 1 + i * cell - top, w, h,
                                            m_scratch.data());
}

size_t TilePages::residentBytes() const {
    size_t bytes = 0;
    for (const auto& page : m_pages) {
        if (page->texture->isResident()) bytes += size_t(pageSide(page->level)) * pageSide(page->level) * 4;
    }
    return bytes;
}

}  // namespace board

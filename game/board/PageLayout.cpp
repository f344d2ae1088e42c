// PageLayout: slots in pages by level, and the rule that picks a tile's page.
#include "game/board/PageLayout.h"

#include <algorithm>
#include <array>

#include "engine/render/Texture2D.h"  // Required for: kOpacityBlock
#include "game/board/TileLevels.h"

namespace board {

namespace {

// Slots across a page, by level: pages of 768, 960 and 1008 texels square
// (2.4, 3.7 and 4.1 MB), within the 1024 that even the oldest GL ES 2 phones
// allow. A level-0 tile is big; the reduced levels draw many tiles at once,
// so their pages hold more.
constexpr std::array<int, kTileLevels> kSlotsAcross = {2, 5, 9};

}  // namespace

PageLayout::PageLayout(int tileCount) : m_slots(size_t(std::max(tileCount, 0))) {}

int PageLayout::slotsAcross(int level) {
    return kSlotsAcross[size_t(level)];
}

int PageLayout::tileSide(int level) {
    return kTileSide >> level;
}

int PageLayout::slotSide(int level) {
    constexpr int block = eng::Texture2D::kOpacityBlock;
    return (tileSide(level) + 2 + block - 1) / block * block;
}

int PageLayout::pageSide(int level) {
    return slotsAcross(level) * slotSide(level);
}

size_t PageLayout::pageBytes(int level) {
    return size_t(pageSide(level)) * pageSide(level) * 4;
}

int PageLayout::pageWithRoom(int level) const {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const Page& p = m_pages[i];
        if (p.level == level && p.used < int(p.tiles.size()) && p.usable) return int(i);
    }
    return -1;
}

int PageLayout::addPage(int level) {
    Page page;
    page.level = level;
    page.tiles.assign(size_t(slotsAcross(level)) * slotsAcross(level), -1);
    m_pages.push_back(std::move(page));
    return int(m_pages.size()) - 1;
}

int PageLayout::take(int t, int page) {
    Page& p = m_pages[size_t(page)];
    const int index = int(std::find(p.tiles.begin(), p.tiles.end(), -1) - p.tiles.begin());
    p.tiles[size_t(index)] = t;
    ++p.used;
    m_slots[size_t(t)] = Slot{page, index};
    return index;
}

int PageLayout::release(int t) {
    if (t < 0 || t >= tileCount() || m_slots[size_t(t)].page < 0) return -1;
    const Slot slot = m_slots[size_t(t)];
    m_slots[size_t(t)] = Slot{};
    Page& p = m_pages[size_t(slot.page)];
    p.tiles[size_t(slot.index)] = -1;
    if (--p.used > 0) return -1;
    m_pages.erase(m_pages.begin() + slot.page);
    for (Slot& s : m_slots) {
        if (s.page > slot.page) --s.page;
    }
    return slot.page;
}

bool PageLayout::place(int t, int level) {
    release(t);
    int page = pageWithRoom(level);
    const bool made = page < 0;
    if (made) page = addPage(level);
    take(t, page);
    return made;
}

int PageLayout::page(int t) const {
    return t >= 0 && t < tileCount() ? m_slots[size_t(t)].page : -1;
}

int PageLayout::slot(int t) const {
    return t >= 0 && t < tileCount() ? m_slots[size_t(t)].index : -1;
}

int PageLayout::level(int t) const {
    const int p = page(t);
    return p < 0 ? -1 : m_pages[size_t(p)].level;
}

bool PageLayout::isUsable(int t) const {
    const int p = page(t);
    return p >= 0 && m_pages[size_t(p)].usable;
}

size_t PageLayout::usableBytes() const {
    size_t bytes = 0;
    for (const Page& p : m_pages) {
        if (p.usable) bytes += pageBytes(p.level);
    }
    return bytes;
}

}  // namespace board

// PageLayout: which slot of which tile page holds each tile; no GL, no pixels.
//
// A page is one texture holding tiles of one detail level in a grid of
// slots. A slot is its tile with a border of one texel on every side,
// rounded up to whole squares of Texture2D::kOpacityBlock texels, so that
// writing a slot whole makes its squares opaque.
//
// The rule: a tile placed at a level leaves the slot it had (a page left
// empty goes at once), then takes the first free slot of the first page of
// that level whose texture is usable (has a GL texture now); without one, a
// new page is added at the end.
//
// TilePages keeps its textures in step with a layout; the tile streamer
// plays a copy forward to know what placing tiles costs before it places
// them. Not here: the textures and their pixels (TilePages.h).
#pragma once

#include <cstddef>
#include <vector>

namespace board {

class PageLayout {
public:
    explicit PageLayout(int tileCount);

    // Geometry by level: slots across a page, a tile's texels across, a
    // slot's and a page's, and a page's bytes (RGBA).
    static int slotsAcross(int level);
    static int tileSide(int level);
    static int slotSide(int level);
    static int pageSide(int level);
    static size_t pageBytes(int level);

    struct Page {
        int level = 0;
        std::vector<int> tiles;  // by slot: the tile it holds, or -1
        int used = 0;            // slots that hold a tile
        bool usable = true;      // its texture is a GL texture now
    };

    // The first page of `level` with a free slot and a usable texture; -1 without one.
    int pageWithRoom(int level) const;
    // Tile t leaves its slot. Returns the index the page had when the tile
    // was its last (the page is gone, later pages move down one); -1 otherwise.
    int release(int t);
    // The rule above in one step: whether a new page was added for the tile.
    bool place(int t, int level);

    int tileCount() const { return int(m_slots.size()); }
    int page(int t) const;  // -1 without a slot
    int slot(int t) const;  // -1 without a slot
    int level(int t) const;
    // Tile t has a slot in a page whose texture is usable.
    bool isUsable(int t) const;
    // Tile t needs a texture for `level`: it has no usable one, or a coarser one.
    bool needsTexture(int t, int level) const { return !isUsable(t) || this->level(t) > level; }
    const std::vector<Page>& pages() const { return m_pages; }
    void setUsable(int page, bool usable) { m_pages[size_t(page)].usable = usable; }
    // The bytes of all pages whose textures are usable.
    size_t usableBytes() const;

private:
    // A new empty page of `level` at the end; its index.
    int addPage(int level);
    // Tile t (without a slot) takes the first free slot of `page`; the slot's index.
    int take(int t, int page);

    struct Slot {
        int page = -1;
        int index = -1;
    };
    std::vector<Page> m_pages;
    std::vector<Slot> m_slots;  // by tile
};

}  // namespace board

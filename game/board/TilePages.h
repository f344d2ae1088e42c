// TilePages: the textures that hold the board's tiles.
//
// A page is one texture holding tiles of one detail level in a grid of
// slots, so that the tiles of a page draw with one draw call. A slot holds
// its tile with a border that repeats the tile's edge texels: linear
// filtering then reads at a tile's edge exactly what it reads from a
// texture of the tile's own, clamped to its edge. Slots start on multiples
// of 16 texels and are always written whole, so the page knows that every
// slot written is opaque and the renderer can let tiles hide what is under
// them.
//
// Which page and slot a tile gets follows PageLayout.h: a page is made when
// a tile needs a slot and no page of its level that holds a GL texture has
// one free; it goes when its last tile leaves. Pages keep no pixels: one
// made again (a new GL context, a trim of memory) composes all its tiles
// afresh through the compose function, so a cell written meanwhile shows as
// it is now.
//
// Not here: which tiles have a slot, and at which level (TileStreamer.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Texture2D.h"
#include "game/board/PageLayout.h"
#include "game/board/TileLevels.h"

namespace board {

class TilePages {
public:
    // Writes tile t's pixels at `level` ((380 >> level) squared, RGBA) in rows `stride` bytes apart.
    using Compose = std::function<void(int t, int level, uint8_t* out, size_t stride)>;

    // `ground` (RGBA, opaque) fills the slots no tile holds when a page is made again.
    TilePages(int tileCount, Compose compose, std::array<uint8_t, 4> ground);
    ~TilePages();
    TilePages(const TilePages&) = delete;
    TilePages& operator=(const TilePages&) = delete;

    // Gives tile t a slot at `level` in a page that holds a GL texture, and
    // fills it; a slot it had is left. False (and no slot) when no page could
    // be made.
    bool place(int t, int level);
    // Tile t leaves its slot; a page left empty goes.
    void drop(int t);
    // Tile t has a slot in a page that holds a GL texture now.
    bool isResident(int t) const;
    int level(int t) const;  // of tile t's slot; -1 without one
    eng::Texture2D* texture(int t) const;
    // Tile t's texels in its page, from the top left.
    eng::Rect rect(int t) const;
    // Cell (row i, column j, from the top left) of tile t changed: `pixels`
    // are its (76 >> level) squared RGBA texels at the level of t's slot.
    void writeCell(int t, int i, int j, const uint8_t* pixels);
    // The bytes of all pages that hold a GL texture.
    size_t residentBytes() const;
    // The bytes of all pages made so far (a new page costs its whole texture
    // at once, more than filling its slots).
    size_t madeBytes() const { return m_madeBytes; }
    // Which tile is where, each page marked usable when it holds a GL texture now.
    const PageLayout& layout();

private:
    void syncUsable();
    void writeSlot(int page, int index);
    void writeFreeSlot(int page, int index);
    void refill(const eng::Texture2D& texture);

    Compose m_compose;
    std::array<uint8_t, 4> m_ground;
    PageLayout m_layout;
    std::vector<eng::RefPtr<eng::Texture2D>> m_textures;  // by page, in step with m_layout
    std::vector<uint8_t> m_scratch;                       // one slot's texels while writing it
    size_t m_madeBytes = 0;
    // The pages' refill callbacks hold this weakly: a texture that is still
    // alive after the pages are gone refills nothing.
    std::shared_ptr<TilePages*> m_self;
};

}  // namespace board

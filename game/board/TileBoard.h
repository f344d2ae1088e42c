// TileBoard: the board's node, its gray ground under the tiles' sprites,
// drawing only the tiles the last plan put on screen.
//
// Its children are the tiles' sprites (tag = tile number). Tiles off the
// screen are left out of the draw without being hidden, so that their own
// visibility (shown while they have a texture) is all anybody else sees,
// and a tile whose texture a trim dropped is not made again by being drawn
// off screen. Until a plan names the tiles, every tile is drawn.
//
// Not here: choosing the tiles (TileStreamer.h).
#pragma once

#include <vector>

#include "engine/render/Sprite.h"

namespace board {

class TileBoard : public eng::Sprite {
public:
    static TileBoard* create();
    // The tiles to draw from now on, by number.
    void setDrawnTiles(const std::vector<int>& tiles);
    // Every tile from now on, as before the first plan.
    void drawAllTiles() { m_planned = false; }

    void visit(eng::Renderer& renderer, const eng::AffineTransform& parentWorld,
               uint8_t parentOpacity) override;

private:
    bool isDrawn(const eng::Node& child) const;

    bool m_planned = false;     // until the first plan, every tile is drawn
    std::vector<char> m_drawn;  // by tile number
};

}  // namespace board

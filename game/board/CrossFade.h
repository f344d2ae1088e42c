// CrossFade: the board's cross-fade drawn in one pass.
//
// Between the smallest scale and 0.5 every pixel of a tile is the result of
// four layers: the layer's colour, the preview over it at its opacity, the
// board's own colour at the board's opacity, then the tile at the same
// opacity. Drawn as layers that is four fills per pixel, three of them
// blended. The cross-fade program gives each tile pixel that result in one
// fill: it samples the tile and the preview and mixes them with the two
// colours as blending would, and writes it opaque, so the renderer also
// leaves out the three layers where tiles cover them. Where no tile is drawn
// (a tile still waiting for its texture, an all-blank tile) the layers show
// as before. Each blend of the layers rounds to 8 bits and the one pass
// rounds once, so a pixel may differ from the layered one by a level or two.
//
// Not here: which tiles are drawn (GameLayer_Tiles.cpp).
#pragma once

#include "engine/base/Types.h"
#include "engine/render/Program.h"
#include "engine/render/Sprite.h"

namespace board {

// Builds the program tiles draw with in the cross-fade into `program` (a
// new one): sources, attributes, link, uniforms. False without GL.
bool buildCrossFadeProgram(eng::Program& program);

// What lies under the tiles this frame: the preview sprite (its texture, its
// colour and opacity, and where `previewWorld` puts it), the colour of the
// layer under it and the board's colour at its opacity. False when the
// preview has no texture yet or is turned: the tiles must then be drawn as layers.
bool setCrossFadeUnder(eng::Program& program, eng::Sprite& preview, const eng::AffineTransform& previewWorld,
                       uint8_t previewOpacity, const eng::Color3B& back, const eng::Color3B& board,
                       uint8_t boardOpacity);

}  // namespace board

// Quantizer: reduces an RGB image to at most `maxColors` colours (1..32) and
// maps it with ordered dithering. Pixels are treated as opaque.
//
//     Quantizer* q = quantizer_create();
//     quantizer_feed(q, rgb, width, height);          // RGB8, rows from the top
//     int n = quantizer_quantize(q, 16);              // number of palette colours made
//     quantizer_get_palette(q, paletteRgb);           // n * 3 bytes
//     quantizer_map(q, rgb, width, height, indices);  // width * height palette indices
//     quantizer_destroy(q);
//
// The palette has no duplicate colours, each colour stands for a part of the
// image, and the most used colours come first; an image with no more distinct
// colours than asked for keeps exactly its own. Dithering uses zero-mean
// thresholds so that a flat area maps to its nearest palette colour; the
// top-left pixel of every 8x8 block is not dithered: it gets its nearest
// colour, so that one pixel kept per block gives clean areas. Nearest means
// nearest in a perceptual space that follows CIEDE2000 (engine/quantize/
// PerceptualSpace.h), for those pixels and for every pixel mapped without
// dithering. A block whose colour no neighbouring block would share (a lone
// cell) takes a neighbour's colour instead where that is at most a fifth
// farther. Not here:
// alpha, more than 32 colours. One quantizer serves one thread at a time
// (map fills a cache).
#pragma once

#include <cstdint>

namespace eng {

struct Quantizer;

Quantizer* quantizer_create();
// May be called more than once; every fed pixel counts.
void quantizer_feed(Quantizer* q, const uint8_t* rgb, int width, int height);
// Returns the number of colours (>= 1 when any pixel was fed, 0 otherwise);
// maxColors is taken within 1..32.
int quantizer_quantize(Quantizer* q, int maxColors);
void quantizer_get_palette(const Quantizer* q, uint8_t* rgbOut);
// dither strength 0..1 (1 is the default ordered dithering; 0 maps to nearest).
void quantizer_map(const Quantizer* q, const uint8_t* rgb, int width, int height, uint8_t* indicesOut,
                   float dither = 1.0f);
void quantizer_destroy(Quantizer* q);

}  // namespace eng

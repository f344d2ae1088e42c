// The 300 built-in pictures: each an emoji of the catalogue reduced to a grid
// of 50, 75 or 100 cells (transparent areas become blank cells) with a palette
// of at most 32 colours made by the engine's quantizer. Writes the picture
// file (img/D/D_S_NNN.dat), the picture image of 8 pixels per cell
// (img/D/D_S_NNN.webp), the 200 x 200 thumbnail (thum/D/S_NNN.webp) and, for
// the first two pictures of each category, a partly painted default progress
// file (default/D_S_NNN_1.tmp).
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Canvas.h"

namespace contentgen {

struct PictureSpec {
    int category = 0;  // 0..5
    int index = 0;     // 0..49 within the category
    int imageSize = 400;
    int number = 1;  // within the category and size group, from 1
    unsigned codepoint = 0;
    std::string base;   // img/D/D_S_NNN
    std::string thumb;  // thum/D/S_NNN.webp
};

struct PictureResult {
    PictureSpec spec;
    int cells = 0;    // N
    int colours = 0;  // K
    Pixels thumbnail;
    std::string error;  // empty on success
};

// Every picture of the catalogue, with its emoji; fails (empty, with a
// reason) when the font lacks glyphs.
std::vector<PictureSpec> pictureSpecs(std::string& error);

// Makes all pictures on `threads` threads.
std::vector<PictureResult> makePictures(const std::vector<PictureSpec>& specs, const std::string& outDir,
                                        int threads);

}  // namespace contentgen

// The 300 built-in pictures: each an emoji of the catalogue reduced to a grid
// of 50, 75 or 100 cells (transparent areas become blank cells) with a palette
// of at most 32 colours made by the engine's quantizer, unless a studio's
// folder gives the picture of that name (StudioPictures.h). Every picture is
// written through PictureGrid.h.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/contentgen/Canvas.h"
#include "tools/contentgen/PictureCatalogue.h"
#include "tools/contentgen/PictureGrid.h"

namespace contentgen {

struct PictureResult {
    PictureSpec spec;
    int cells = 0;        // N
    int colours = 0;      // K
    bool studio = false;  // made from a studio's picture, not an emoji
    Pixels thumbnail;
    std::string error;  // empty on success
};

// Studio pictures by base path (img/D/D_S_NNN).
using StudioGrids = std::map<std::string, Grid>;

// Every picture of the catalogue, with its emoji; fails (empty, with a
// reason) when the font lacks glyphs.
std::vector<PictureSpec> pictureSpecs(std::string& error);

// Makes all pictures on `threads` threads; those in `studio` from its grids.
std::vector<PictureResult> makePictures(const std::vector<PictureSpec>& specs, const StudioGrids& studio,
                                        const std::string& outDir, int threads);

}  // namespace contentgen

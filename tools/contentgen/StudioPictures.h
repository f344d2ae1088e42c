// A studio's own pictures: a folder of PNG or WebP files, each named by the
// base name of a catalogue picture (1_400_001.png, 6_800_017.webp, ...), each
// replacing the generated picture of that name.
//
// A file of exactly N x N pixels (N = 50, 75 or 100, from the picture's size
// group) is pixel art: one pixel per cell, transparent pixels are blank cells
// (alpha below 128 blank, 128 and more opaque in its own colour). A square
// file of at least 2N x 2N pixels is reduced to N x N by area averaging, a
// cell being blank when less than half of its area is opaque. Colours whose
// channels all differ by at most kNearIdentical are merged into the more used
// one; when at most 32 colours remain they are the palette exactly, otherwise
// the engine's quantizer makes 32 and every cell takes its nearest (no
// dithering, so cells stay clean areas). Palettes have no duplicates and no
// unused entries, the most used colour first.
//
// Not here: other image formats, non-square images, manifests. The folder is
// read in one go; every problem of every file is collected, each naming its
// file, so that one run lists them all.
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Canvas.h"
#include "tools/contentgen/PictureCatalogue.h"
#include "tools/contentgen/PictureGrid.h"
#include "tools/contentgen/Pictures.h"

namespace contentgen {

constexpr int kNearIdentical = 4;     // levels of 255 per channel
constexpr int kMaxSourceSide = 8192;  // larger files are refused before decoding

struct StudioPicture {
    PictureSpec spec;
    std::string file;  // as found in the folder
    Pixels source;     // as read, RGBA
    Grid grid;
    bool reduced = false;   // from a larger image; false: pixel art
    int mergedColours = 0;  // distinct colours after merging near-identical ones
};

struct StudioFolder {
    std::vector<StudioPicture> pictures;  // in file name order
    std::vector<std::string> problems;    // each names its file; any one fails the build
    std::vector<std::string> notes;       // how a file was taken where the artist may not expect it
};

// Reads every file of `dir` (dot files and sub-folders are skipped).
StudioFolder readStudioFolder(const std::string& dir, const std::vector<PictureSpec>& catalogue);

// The pictures by base path, for makePictures.
StudioGrids studioGrids(const StudioFolder& folder);

}  // namespace contentgen

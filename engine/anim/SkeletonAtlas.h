// SkeletonAtlas: the text atlas that goes with skeleton data (the libgdx
// style format): page blocks, each a page image name followed by its
// properties (size, format, filter, repeat, pma, scale), then region blocks,
// each a region name followed by its properties: the older keys rotate, xy,
// size, orig, offset, index (split and pad are accepted and ignored) or the
// newer bounds and offsets. Pages are separated by blank lines.
//
// Region geometry is kept as written: (x, y) is the top-left corner in the
// page image (y down), width x height the region's own (unrotated) size; a
// rotated region is stored turned 90 degrees counter-clockwise, so it takes
// height x width pixels of the page. offsetX/offsetY place the packed pixels
// inside the original image (from its bottom-left corner) when whitespace
// was stripped.
// Not here: loading the page images (the skeleton loader does that).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace eng {

struct SkeletonAtlasPage {
    std::string name;  // image file, relative to the atlas file
    int width = 0, height = 0;
    bool premultipliedAlpha = false;
};

struct SkeletonAtlasRegion {
    std::string name;
    int page = 0;
    float x = 0, y = 0, width = 0, height = 0;
    bool rotated = false;
    float offsetX = 0, offsetY = 0;
    float originalWidth = 0, originalHeight = 0;
};

struct SkeletonAtlas {
    std::vector<SkeletonAtlasPage> pages;
    std::map<std::string, SkeletonAtlasRegion> regions;  // the first region of each name
};

// Parses atlas text; returns "" on success or the reason it was refused.
std::string parseSkeletonAtlas(const std::string& text, SkeletonAtlas* atlas);

}  // namespace eng

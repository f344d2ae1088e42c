// Contact sheets for reviewing the art by eye: one PNG per atlas (every frame
// with its name and size, on a checkerboard) and one per picture category
// (the fifty thumbnails with their grid size and colour count). Written
// outside the pack.
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Atlas.h"
#include "tools/contentgen/Pictures.h"

namespace contentgen {

bool writeAtlasSheet(const Atlas& atlas, const std::string& path);
bool writePictureSheet(int category, const std::vector<PictureResult>& pictures, const std::string& path);

}  // namespace contentgen

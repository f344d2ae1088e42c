// Contact sheets for reviewing the art by eye: one PNG per atlas (every frame
// with its name and size, on a checkerboard) and one per picture category
// (the fifty thumbnails with their grid size and colour count, studio pictures
// marked), and one of a studio's pictures, each source beside the picture
// image the pack holds. Written outside the pack.
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Atlas.h"
#include "tools/contentgen/Pictures.h"
#include "tools/contentgen/StudioPictures.h"

namespace contentgen {

bool writeAtlasSheet(const Atlas& atlas, const std::string& path);
bool writePictureSheet(int category, const std::vector<PictureResult>& pictures, const std::string& path);
bool writeStudioSheet(const StudioFolder& folder, const std::string& path);

}  // namespace contentgen

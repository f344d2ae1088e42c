// Natural test photographs for the quantizer benchmark, taken from Debian
// packages that bench/setup-quantizer.sh installs (never committed), plus
// PNG reading and writing for the pngquant comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace benchsupport {

struct Photo {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // RGB8, rows from the top
    std::string kind;          // what a player would call it: "face", "sky", "stripes", ...
    bool heldOut = false;      // in the half that tuning never looks at
};

// The photos that are installed, each fitted to 600 x 600 by the stand-in
// gallery (host/common/Gallery.h), as the import receives a player's photo.
std::vector<Photo> loadPhotos();

// The held-out half, fixed once: the photos that were not tuned on before
// the set grew, ordered by a hash of their names, every second one. The
// rule reads the whole list, so a photo that is not installed moves no
// other photo between the halves. Everything else is the tuning half.
std::vector<std::string> heldOutNames();
// A smooth synthetic photo of side x side pixels, for machines without the photo set.
Photo syntheticPhoto(int side);

bool writePng(const std::string& path, const Photo& photo);
// Any PNG (palette ones included) as RGB8; false when unreadable.
bool readPng(const std::string& path, Photo& out);

}  // namespace benchsupport

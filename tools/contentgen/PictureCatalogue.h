// The names of the 300 built-in pictures by the catalogue's rule: per
// category the 400, 600 and 800 size groups (50, 75 and 100 cells a side) in
// that order, numbered from 001 within each group. Which artwork fills a name
// is decided elsewhere (the emoji generator or a studio's folder).
#pragma once

#include <string>
#include <vector>

namespace contentgen {

struct PictureSpec {
    int category = 0;  // 0..5
    int index = 0;     // 0..49 within the category
    int imageSize = 400;
    int number = 1;          // within the category and size group, from 1
    unsigned codepoint = 0;  // the emoji drawn for it, 0 when not chosen yet
    std::string base;        // img/D/D_S_NNN
    std::string thumb;       // thum/D/S_NNN.webp

    int cells() const { return imageSize / 8; }                                   // N
    std::string name() const { return base.substr(base.find_last_of('/') + 1); }  // D_S_NNN
    // The first two pictures of a category ship a partly painted default progress file.
    bool hasDefaultProgress() const { return index <= 1; }
};

// All 300 pictures in catalogue order (category, then index), without artwork.
std::vector<PictureSpec> catalogue();

}  // namespace contentgen

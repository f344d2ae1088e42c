// The artwork of the built-in pictures: Noto Color Emoji code points in six
// themed categories, more than fifty each so that a missing glyph never
// leaves a category short (the first fifty present are used, in order).
#pragma once

#include <vector>

namespace contentgen {

constexpr int kCategories = 6;
constexpr int kPicturesPerCategory = 50;

const std::vector<unsigned>& emojiCandidates(int category);

// Pictures per size group (400, 600, 800 pixel images: 50, 75, 100 cells).
struct SizeGroups {
    int count[3];
};
SizeGroups sizeGroups(int category);

}  // namespace contentgen

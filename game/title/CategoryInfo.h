// The built-in picture catalogue: 300 pictures in six categories of 50.
//
// ex_szCategoryInfo[c][i][0] is picture i's thumbnail ("thum/D/S_NNN.webp")
// and [c][i][1] its base path ("img/D/D_S_NNN"), where D = c + 1, S the size
// group (400, 600, 800: the picture image's pixel size, 8 per cell) and NNN
// the number within the group. Within a category pictures run through the
// 400 group, then 600, then 800.
#pragma once

inline constexpr int kCategoryCount = 6;
inline constexpr int kPicturesPerCategory = 50;

// Pictures per size group (400, 600, 800) of each category.
inline constexpr int kCategoryGroupSizes[kCategoryCount][3] = {
    {18, 18, 14}, {17, 17, 16}, {16, 17, 17}, {16, 16, 18}, {16, 16, 18}, {17, 16, 17},
};

extern const char* const (&ex_szCategoryInfo)[kCategoryCount][kPicturesPerCategory][2];

// The base name of a base path: the part after its last '/' (the whole path without one).
// Copies at most 63 characters of `path` first, as the callers' 64-byte buffers do.
void ex_getBaseName(const char* path, char* baseName, int baseNameSize);

// BenchPictures: the made-up pictures the board benchmarks open, written as a
// picture file "<base>.dat" and its image "<base>.png" (8 pixels per cell),
// and the content pack they run on.
//
//     writeBenchPicture(dir + "full100", 100, fullGridColour);
//     platform.setUp({benchContentDir()}, dir);
#pragma once

#include <functional>
#include <string>

namespace benchpics {

// Palette size of every bench picture.
constexpr int kColours = 30;

// Writes an N x N picture whose cell (row, column) has the palette index
// colourOf returns (32 for a blank cell).
void writeBenchPicture(const std::string& base, int N, const std::function<int(int, int)>& colourOf);

// Every cell coloured, the 30 colours in irregular bands: no blank cell, so
// every tile of the board is drawn.
int fullGridColour(int row, int column);

// The content pack: $QUILLORA_CONTENT when set, else the build's.
std::string benchContentDir();

}  // namespace benchpics

// TextLayout: turns UTF-8 text into an alpha bitmap for labels.
//
// Fonts come from fontconfig: the family asked for (the system sans-serif
// when empty) followed by fontconfig's fallback list, so every script finds a
// font. Each line is split into runs of one script and one font; each run is
// shaped by HarfBuzz (ligatures, conjuncts, mark positioning) and rasterised
// by FreeType. Lines are separated by "\n". Sizes are in points, one point
// one pixel. Text runs left to right; right-to-left scripts are not
// reordered (none of the game's languages needs it). No wrapping: a line
// wider than a fixed box is cut at the box's edge.
//
//     TextBitmap b = layoutText("สวัสดี\nनमस्ते", "", 32, Size(), TextHAlignment::CENTER, TextVAlignment::TOP);
//     // b.width x b.height coverage values, rows from the top
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Label.h"

namespace eng {

struct TextBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;  // width * height coverage values, rows from the top
    int lines = 0;
};

// Lays out and rasterises `text`. A box of (0, 0) sizes the bitmap to the
// text; a box with a non-zero side fixes that side and aligns the lines in it.
TextBitmap layoutText(const std::string& text, const std::string& fontName, float fontSize, const Size& box,
                      TextHAlignment h, TextVAlignment v);

// One glyph of a laid-out line: which font (index in the fallback list),
// which glyph, and where its origin sits (pixels from the line's start,
// y up from the baseline).
struct PlacedGlyph {
    int font = 0;
    unsigned glyph = 0;
    float x = 0, y = 0;
};

struct LineLayout {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;  // sum of advances
};

// A single line (no "\n") shaped as labels draw it.
LineLayout shapeLine(const std::string& line, const std::string& fontName, float fontSize);
// The same line set glyph by glyph: each code point's glyph from the same
// font's character map, placed at the sum of the previous advances. Shaping
// differs from this wherever a script needs more than one glyph per letter.
LineLayout naiveLine(const std::string& line, const std::string& fontName, float fontSize);

}  // namespace eng

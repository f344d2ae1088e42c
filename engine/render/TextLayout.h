// TextLayout: turns UTF-8 text into an alpha bitmap for labels.
//
// Fonts come from fontconfig on desktop Linux, or from an Android system's
// fonts.xml (useFontsXml, chosen once at start): the family asked for (the
// system sans-serif when empty) followed by the fallback list for the text
// language, so every script finds a font and Han characters take the forms
// of the language's region (Japanese, Korean, Simplified or Traditional
// Chinese, all faces of the same Noto CJK collection). Each line is split
// into runs of one script and one font; each run is shaped by HarfBuzz
// (ligatures, conjuncts, mark positioning) and rasterised by FreeType. Lines
// are separated by "\n". Sizes are in points, one point one pixel. Text runs
// left to right; right-to-left scripts are not reordered (none of the game's
// languages needs it). No wrapping: a line wider than a fixed box is cut at
// the box's edge.
//
//     TextBitmap b = layoutText("สวัสดี\nनमस्ते", "", 32, Size(), TextHAlignment::CENTER, TextVAlignment::TOP);
//     // b.width x b.height coverage values, rows from the top
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/FontsXml.h"
#include "engine/render/Label.h"

namespace eng {

// Where labels find their fonts, chosen once at start before the first label
// (a later call drops the fonts chosen so far; labels drawn keep theirs).
// Without a call: fontconfig. useFontsXml reads an Android fonts.xml, whose
// relative font names lie in fontDir (empty: "fonts" beside its folder); false
// with a reason, and the fonts unchanged, when it cannot be read.
bool useFontsXml(const std::string& path, const std::string& fontDir, std::string& error);
void useFontconfig();
// The language of the text (BCP 47: "ko", "ja", "zh-Hans", "zh-Hant", "th";
// empty: none). It orders the fallback fonts.
void setTextLanguage(const std::string& tag);
// The font (file and face index) that draws code point `cp` in `fontName`
// for the current language; empty when no font has it.
FontFileFace fontForCodepoint(uint32_t cp, const std::string& fontName);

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

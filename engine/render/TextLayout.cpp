// TextLayout: fallback chains (from fontconfig or an Android fonts.xml, by
// language), HarfBuzz shaping per run, FreeType rasterisation into a
// coverage bitmap. The Android library (QUILLORA_ANDROID) has no fontconfig:
// its fonts come only from fonts.xml.
#include "engine/render/TextLayout.h"

#ifndef QUILLORA_ANDROID
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/FontsXml.h"

namespace eng {

namespace {

// One font of a fallback chain, opened on first use.
struct Face {
    // The path and the index together identify a font; appendSorted compares both to keep a font
    // from being listed twice.
    std::string file;
    // Position inside a collection file such as a .ttc, which holds several fonts.
    int index = 0;
    bool asset = false;          // a font of the content, read through FileUtils (it may be in an archive)
    // Must outlive ft. Chain's destructor closes ft in its body, before the faces and their bytes
    // are destroyed.
    std::vector<uint8_t> bytes;  // an asset font's file, which FreeType reads in place
#ifndef QUILLORA_ANDROID
    FcCharSet* charset = nullptr;  // owned by the chain's font sets; null when not from fontconfig
#endif
    // Null until FontLibrary::ready opens the font; hb is created right after ft. Faces are copied
    // into a chain while both are still null, since a copy of an opened face would share its
    // handles.
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    // The size last set on ft, 0 before the first. It lets ready skip the resizing when
    // consecutive calls use the same size.
    float size = 0;
    // Stays set for the life of the chain, so an unusable font is tried and logged once, not for
    // every character.
    bool failed = false;
};

// Owns the FreeType and HarfBuzz handles of its faces and the fontconfig sets they came from,
// hence no copying.
struct Chain {
    std::vector<Face> faces;
#ifndef QUILLORA_ANDROID
    std::vector<FcFontSet*> sets;
#endif
    Chain() = default;
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    ~Chain() {
        for (Face& face : faces) {
            // The HarfBuzz font holds a reference of its own to the FT_Face, so both have to be
            // released before the face really closes.
            if (face.hb) hb_font_destroy(face.hb);
            if (face.ft) FT_Done_Face(face.ft);
        }
#ifndef QUILLORA_ANDROID
        for (FcFontSet* set : sets) FcFontSetDestroy(set);
#endif
    }
};

#ifndef QUILLORA_ANDROID
// fontconfig names Chinese by region rather than by script.
std::string fontconfigLanguage(const std::string& tag) {
    std::string l;
    for (char c : tag) l += char(std::tolower(static_cast<unsigned char>(c)));
    // Compared by prefix, so a tag with a region works too: "zh-Hant-HK" is lowered to
    // "zh-hant-hk" and gives "zh-tw". Other tags are only lowered, as "ja-JP" to "ja-jp".
    if (l.rfind("zh-hant", 0) == 0) return "zh-tw";
    if (l.rfind("zh-hans", 0) == 0 || l == "zh") return "zh-cn";
    return l;
}
#endif

// Holds the fonts shared by the functions at the end. Its methods do not lock; those functions
// take lock first and keep it until they are done with the faces, because a face carries its
// current size and last loaded glyph as state.
class FontLibrary {
public:
    static FontLibrary& instance() {
        static FontLibrary library;
        return library;
    }

    // Not recursive: a method that locked it again under one of those functions would block on
    // itself.
    std::mutex lock;

    // Where fonts come from from now on: a fonts.xml (null: fontconfig). Chains built so far go.
    void setFontsXml(std::unique_ptr<FontsXml> xml) {
        // Chains are built from the source in force at the time, so they have to be rebuilt.
        // References returned by chain() become invalid here and in setLanguage.
        m_xml = std::move(xml);
        m_chains.clear();
    }
    void setLanguage(const std::string& language) {
        // Setting the same language again keeps the chains and the fonts already opened.
        if (language == m_language) return;
        m_language = language;
        m_chains.clear();
    }

    // Builds the chain for a name once and keeps it until the font source or the language changes.
    // An empty chain is kept as well, so its error is logged once rather than at each use.
    Chain& chain(const std::string& fontName) {
        auto it = m_chains.find(fontName);
        if (it != m_chains.end()) return *it->second;
        auto chain = std::make_unique<Chain>();
        std::string family = fontName;
        // A font file in the assets goes first, before the system's chain.
        const bool isFile =
            endsWith(fontName, ".ttf") || endsWith(fontName, ".otf") || endsWith(fontName, ".ttc");
        if (isFile) {
            std::string full = FileUtils::getInstance()->fullPathForFilename(fontName);
            if (!full.empty()) {
                Face face;
                face.file = full;
                face.asset = true;
                chain->faces.push_back(face);
            }
            // A file name is no family name, so the default family supplies the fallbacks. This
            // also covers a font file that is not found: the text then appears in the default
            // fonts.
            family.clear();
        }
        if (m_xml) {
            for (const FontFileFace& f : m_xml->chain(family, m_language)) {
                Face face;
                face.file = f.file;
                face.index = f.index;
                chain->faces.push_back(face);
            }
        } else {
            appendSystemChain(*chain, family.empty() ? "sans-serif" : family, m_language);
        }
        if (chain->faces.empty())
            logLine(LogLevel::Error, "render", "no font found for \"" + fontName + "\"");
        return *m_chains.emplace(fontName, std::move(chain)).first->second;
    }

    // Opens the face and sets its size; false when it cannot be used.
    bool ready(Face& face, float size) {
        if (face.failed || !m_ft) return false;
        if (!face.ft) {
            // A font file is opened by FreeType itself: a FIFO or a directory in
            // its place would block the engine thread or fail obscurely.
            std::string notAFile;
            if (!face.asset && !FileUtils::openRegularFile(face.file, &notAFile)) {
                face.failed = true;
                logLine(LogLevel::Warn, "render", "font not usable: " + notAFile);
                return false;
            }
            // Read before opening, since FreeType keeps the pointer to these bytes instead of
            // copying them.
            if (face.asset) face.bytes = FileUtils::getInstance()->getDataFromFile(face.file);
            const FT_Error opened = face.asset
                                        ? FT_New_Memory_Face(m_ft, face.bytes.data(),
                                                             FT_Long(face.bytes.size()), face.index, &face.ft)
                                        : FT_New_Face(m_ft, face.file.c_str(), face.index, &face.ft);
            // Fonts with bitmap strikes only cannot be set to an arbitrary size, so they are
            // refused. ft is cleared after closing so that Chain's destructor does not close it a
            // second time.
            if (opened != 0 || !FT_IS_SCALABLE(face.ft)) {
                if (face.ft) FT_Done_Face(face.ft);
                face.ft = nullptr;
                face.failed = true;
                logLine(LogLevel::Warn, "render", "font not usable: " + face.file);
                return false;
            }
            face.hb = hb_ft_font_create_referenced(face.ft);
            // The same flags as in layoutText and naiveLine, so the advances used for shaping
            // match the glyphs that are drawn.
            hb_ft_font_set_load_flags(face.hb, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
        }
        if (face.size != size) {
            // FreeType takes sizes in 1/64 of a point: 12.5 becomes 800. At 72 dpi a point is a
            // pixel, so the font size is in pixels.
            FT_Set_Char_Size(face.ft, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
            // HarfBuzz takes its scale from the face and has to be told about the new size;
            // otherwise it would go on shaping with the old one.
            hb_ft_font_changed(face.hb);
            face.size = size;
        }
        return true;
    }

    bool covers(Face& face, uint32_t cp) {
        if (face.failed) return false;
#ifndef QUILLORA_ANDROID
        // Answers from fontconfig's character set without opening the file. The font may still
        // turn out unusable, so callers that need glyphs go through ready as well.
        if (face.charset) return FcCharSetHasChar(face.charset, cp);
#endif
        // A character lookup does not depend on the size: the current one is kept to avoid a
        // needless resize, and 16 merely serves a face that has none yet.
        return ready(face, face.size > 0 ? face.size : 16) && FT_Get_Char_Index(face.ft, cp) != 0;
    }

private:
    FontLibrary() {
        if (FT_Init_FreeType(&m_ft) != 0) {
            m_ft = nullptr;
            logLine(LogLevel::Error, "render", "FreeType did not start");
        }
    }
    ~FontLibrary() {
        // Members are destroyed only after this body, so the chains are cleared by hand:
        // FT_Done_FreeType also frees open faces, and closing them afterwards would touch freed
        // memory.
        m_chains.clear();
        if (m_ft) FT_Done_FreeType(m_ft);
    }

    static bool endsWith(const std::string& s, const char* tail) {
        const size_t n = std::char_traits<char>::length(tail);
        if (s.size() < n) return false;
        // Only s is lowered, so tail must be given in lower case: "Title.TTF" matches ".ttf".
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
        return true;
    }

#ifdef QUILLORA_ANDROID
    // No fonts.xml was read: there are no system fonts to fall back on (only the content's).
    void appendSystemChain(Chain&, const std::string&, const std::string&) {}
#else
    // The family's best match, then fontconfig's fallback order for the
    // language (so that Han characters take the forms of that language's
    // region), keeping upright regular-weight outline fonts (no bold, italic
    // or colour bitmaps). The first font stays the language-free best match,
    // so Latin text looks the same in every language.
    void appendSystemChain(Chain& chain, const std::string& family, const std::string& language) {
        if (!m_fontconfig) {
            // Started on first use only, so that a fonts.xml set-up never touches it.
            if (!FcInit()) logLine(LogLevel::Error, "render", "fontconfig did not start");
            // Set even when FcInit fails, so that the start is tried and the error logged only
            // once.
            m_fontconfig = true;
        }
        if (language.empty()) {
            appendSorted(chain, family, "", SIZE_MAX);
        } else {
            // One font from the order without a language, then the rest from the order for the
            // language; the second call skips the font already listed.
            appendSorted(chain, family, "", 1);
            appendSorted(chain, family, fontconfigLanguage(language), SIZE_MAX);
        }
    }

    // Up to `most` fonts of fontconfig's order for the family (and language), skipping those already listed.
    static void appendSorted(Chain& chain, const std::string& family, const std::string& fcLanguage,
                             size_t most) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        if (!pattern) return;
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        if (!fcLanguage.empty())
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(fcLanguage.c_str()));
        // Both substitutions must run before FcFontSort: they apply the configured aliases and
        // fill in defaults for what the pattern leaves open.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // With FcTrue the result leaves out fonts that add no characters to those before them.
        FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!set) return;
        // The chain keeps the set because the charset pointers taken below live inside its
        // patterns.
        chain.sets.push_back(set);
        size_t added = 0;
        for (int i = 0; i < set->nfont && added < most; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            // These values stand when a font's pattern lacks the property, since a failed lookup
            // leaves the variable alone. A font that states no weight therefore counts as regular.
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcBool scalable = FcTrue, color = FcFalse;
            FcCharSet* charset = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
            FcPatternGetBool(font, FC_COLOR, 0, &color);
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset);
            if (!scalable || color || slant != FC_SLANT_ROMAN || weight < FC_WEIGHT_BOOK ||
                weight > FC_WEIGHT_MEDIUM)
                continue;
            Face face;
            face.file = reinterpret_cast<const char*>(file);
            face.index = index;
            face.charset = charset;
            const bool listed = std::any_of(chain.faces.begin(), chain.faces.end(), [&](const Face& f) {
                return f.file == face.file && f.index == face.index;
            });
            // A duplicate does not count towards most.
            if (listed) continue;
            chain.faces.push_back(face);
            ++added;
        }
    }
#endif

    FT_Library m_ft = nullptr;
#ifndef QUILLORA_ANDROID
    bool m_fontconfig = false;  // FcInit has run
#endif
    std::unique_ptr<FontsXml> m_xml;  // null: fonts from fontconfig
    std::string m_language;
    std::map<std::string, std::unique_ptr<Chain>> m_chains;
};

std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow; -1 marks a byte that cannot start a
        // character. For C3 A9, one byte follows, cp starts as 03 and becomes (03 << 6) | 29 = E9,
        // all in hex.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
        // A sequence cut off by the end of the string is refused before its missing bytes are
        // read.
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 0x2)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);  // a broken sequence shows as one replacement character
            // Moves on by one byte only, so that a good character right after a broken one is
            // kept: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// A text with n line feeds gives n + 1 lines, so "a\n" gives "a" and an empty line that still
// takes up height. An empty text would give one empty line, which is why layoutText handles it
// separately.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

bool isNeutral(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Joiners and variation selectors belong with the character before them.
bool isJoining(uint32_t cp) {
    return cp == 0x200c || cp == 0x200d || (cp >= 0xfe00 && cp <= 0xfe0f) || (cp >= 0xe0100 && cp <= 0xe01ef);
}

// A stretch of text with one font and one script, as HarfBuzz needs it. start and length count
// code points, not bytes, and face is an index into Chain::faces.
struct Run {
    size_t start = 0, length = 0;
    int face = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
};

std::vector<Run> itemize(FontLibrary& fonts, Chain& chain, const std::vector<uint32_t>& cps) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) scripts[i] = hb_unicode_script(unicode, cps[i]);
    // Neutral characters (spaces, digits, marks) take the script around them.
    std::vector<hb_script_t> resolved(scripts);
    // The first pass hands the script before a neutral character on to it; the second, backwards,
    // fills in those at the start from what follows. In "(abc" the bracket stays common at first
    // and then becomes Latin. Text such as "123" stays common throughout.
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (isNeutral(resolved[i]))
            resolved[i] = last;
        else
            last = resolved[i];
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = cps.size(); i-- > 0;) {
        if (isNeutral(scripts[i]) && isNeutral(resolved[i]))
            resolved[i] = next;
        else if (!isNeutral(scripts[i]))
            next = scripts[i];
    }

    std::vector<Run> runs;
    int previous = -1;
    for (size_t i = 0; i < cps.size(); ++i) {
        int face = -1;
        // Neutral characters stay in the font before them when it has them, so marks stay with their base.
        if (previous >= 0 && (isNeutral(scripts[i]) || isJoining(cps[i])) &&
            (isJoining(cps[i]) || fonts.covers(chain.faces[size_t(previous)], cps[i])))
            face = previous;
        // The search starts at the front of the chain for each character, so text returns to the
        // preferred font as soon as that one covers it again.
        for (size_t f = 0; face < 0 && f < chain.faces.size(); ++f)
            if (fonts.covers(chain.faces[f], cps[i])) face = int(f);
        if (face < 0) face = previous >= 0 ? previous : 0;  // nobody has it: the missing-glyph box
        // A change of script alone also starts a run: Latin followed by Cyrillic in the same font
        // gives two, because a HarfBuzz buffer has a single script.
        if (runs.empty() || runs.back().face != face || runs.back().script != resolved[i]) {
            Run run;
            run.start = i;
            run.face = face;
            run.script = resolved[i];
            runs.push_back(run);
        }
        ++runs.back().length;
        previous = face;
    }
    return runs;
}

// Places the glyphs of the runs one after another on a single baseline. Positions and width are in
// pixels, with y upwards from the baseline.
LineLayout shapeCodepoints(FontLibrary& fonts, Chain& chain, const std::vector<uint32_t>& cps, float size) {
    LineLayout line;
    if (cps.empty() || chain.faces.empty()) return line;
    float pen = 0;
    for (const Run& run : itemize(fonts, chain, cps)) {
        Face& face = chain.faces[size_t(run.face)];
        // A run whose font cannot be opened adds neither glyphs nor width.
        if (!fonts.ready(face, size)) continue;
        hb_buffer_t* buffer = hb_buffer_create();
        // The buffer gets the whole text with the run marked inside it, so the shaper sees the
        // neighbouring characters, which matters for joined scripts such as Arabic.
        hb_buffer_add_codepoints(buffer, cps.data(), int(cps.size()), unsigned(run.start), int(run.length));
        hb_buffer_set_script(buffer, run.script);
        hb_direction_t direction = hb_script_get_horizontal_direction(run.script);
        // HarfBuzz reports no direction for scripts written either way; they are set from left to
        // right.
        hb_buffer_set_direction(buffer, direction == HB_DIRECTION_INVALID ? HB_DIRECTION_LTR : direction);
        // Fills in only what is still unset, which here is the language.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face.hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            PlacedGlyph placed;
            placed.font = run.face;
            // After shaping, the codepoint field holds a glyph index of this font, no longer a
            // character.
            placed.glyph = info[g].codepoint;
            placed.x = pen + float(pos[g].x_offset) / 64.0f;
            placed.y = float(pos[g].y_offset) / 64.0f;
            line.glyphs.push_back(placed);
            // HarfBuzz works in 1/64 pixel here: an advance of 640 moves the pen 10 pixels.
            pen += float(pos[g].x_advance) / 64.0f;
        }
        hb_buffer_destroy(buffer);
    }
    line.width = pen;
    return line;
}

}  // namespace

bool useFontsXml(const std::string& path, const std::string& fontDir, std::string& error) {
    auto xml = std::make_unique<FontsXml>();
    // Loaded before the lock is taken and into a new object, so a file that fails leaves the
    // current fonts in use.
    if (!xml->load(path, fontDir, error)) {
        logLine(LogLevel::Error, "render", "fonts: " + error);
        return false;
    }
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    fonts.setFontsXml(std::move(xml));
    return true;
}

// On Android this leaves only fonts from the content, as appendSystemChain adds nothing there.
void useFontconfig() {
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    fonts.setFontsXml(nullptr);
}

void setTextLanguage(const std::string& tag) {
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    fonts.setLanguage(tag);
}

// Returns the first font of the chain that covers the character, or an empty FontFileFace when
// none does.
FontFileFace fontForCodepoint(uint32_t cp, const std::string& fontName) {
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    Chain& chain = fonts.chain(fontName);
    for (Face& face : chain.faces)
        if (fonts.covers(face, cp)) return FontFileFace{face.file, face.index};
    return FontFileFace{};
}

LineLayout shapeLine(const std::string& text, const std::string& fontName, float fontSize) {
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    return shapeCodepoints(fonts, fonts.chain(fontName), decodeUtf8(text), fontSize);
}

// Puts one glyph per code point side by side by its advance, without shaping: no ligatures,
// kerning or placing of marks.
LineLayout naiveLine(const std::string& text, const std::string& fontName, float fontSize) {
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    Chain& chain = fonts.chain(fontName);
    const std::vector<uint32_t> cps = decodeUtf8(text);
    LineLayout line;
    if (cps.empty()) return line;
    float pen = 0;
    for (const Run& run : itemize(fonts, chain, cps)) {
        Face& face = chain.faces[size_t(run.face)];
        if (!fonts.ready(face, fontSize)) continue;
        for (size_t i = run.start; i < run.start + run.length; ++i) {
            PlacedGlyph placed;
            placed.font = run.face;
            placed.glyph = FT_Get_Char_Index(face.ft, cps[i]);
            placed.x = pen;
            line.glyphs.push_back(placed);
            // Loaded for its advance only. A glyph that does not load stays in the line but does
            // not move the pen.
            if (FT_Load_Glyph(face.ft, placed.glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
                pen += float(face.ft->glyph->advance.x) / 64.0f;
        }
    }
    line.width = pen;
    return line;
}

// Shapes the lines, measures them, sizes the bitmap and then draws. A box side of 0 or less is
// fitted to the text. Lines break only at line feeds, so text wider than the box is clipped, not
// wrapped.
TextBitmap layoutText(const std::string& text, const std::string& fontName, float fontSize, const Size& box,
                      TextHAlignment h, TextVAlignment v) {
    TextBitmap bitmap;
    if (fontSize <= 0) return bitmap;
    FontLibrary& fonts = FontLibrary::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    Chain& chain = fonts.chain(fontName);
    if (chain.faces.empty()) return bitmap;

    // No lines for an empty text: the bitmap is blank if the box gives both sides, otherwise
    // empty.
    const std::vector<std::string> lines = text.empty() ? std::vector<std::string>() : splitLines(text);
    std::vector<LineLayout> laid;
    laid.reserve(lines.size());
    for (const std::string& line : lines)
        laid.push_back(shapeCodepoints(fonts, chain, decodeUtf8(line), fontSize));

    // Every line gets the same height: the tallest ascent and deepest descent of the fonts used,
    // at least the primary font's line spacing.
    float ascent = 0, descent = 0, spacing = 0;
    // The first font that opens, not simply the first in the chain. The search also sets its size,
    // which the metrics below depend on.
    size_t primary = 0;
    while (primary < chain.faces.size() && !fonts.ready(chain.faces[primary], fontSize)) ++primary;
    if (primary == chain.faces.size()) return bitmap;
    // Reads metrics for the size the face has now, so ready must have run for it with fontSize.
    // For the glyphs' fonts shapeCodepoints has done that. FreeType's descender is negative below
    // the baseline, hence the sign change.
    auto measure = [&](Face& face) {
        ascent = std::max(ascent, float(face.ft->size->metrics.ascender) / 64.0f);
        descent = std::max(descent, -float(face.ft->size->metrics.descender) / 64.0f);
    };
    measure(chain.faces[primary]);
    spacing = float(chain.faces[primary].ft->size->metrics.height) / 64.0f;
    for (const LineLayout& line : laid)
        for (const PlacedGlyph& g : line.glyphs) measure(chain.faces[size_t(g.font)]);
    // With ascent 15, descent 5 and spacing 18 a line is 20 high; with spacing 24 it is 24.
    const float lineHeight = std::max(spacing, ascent + descent);

    float textWidth = 0;
    for (const LineLayout& line : laid) textWidth = std::max(textWidth, line.width);
    const float textHeight = lineHeight * float(laid.size());
    bitmap.lines = int(laid.size());
    bitmap.width = box.width > 0 ? int(std::ceil(box.width)) : int(std::ceil(textWidth));
    bitmap.height = box.height > 0 ? int(std::ceil(box.height)) : int(std::ceil(textHeight));
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        bitmap.width = bitmap.height = 0;
        return bitmap;
    }
    bitmap.alpha.assign(size_t(bitmap.width) * size_t(bitmap.height), 0);

    float top = 0;
    // Negative when the text is taller than the box: 60 pixels of text centred in 40 start at -10,
    // and the row check below cuts off both ends.
    if (v == TextVAlignment::CENTER) top = (float(bitmap.height) - textHeight) / 2;
    if (v == TextVAlignment::BOTTOM) top = float(bitmap.height) - textHeight;
    // Space beyond ascent and descent is split evenly above and below: a line height of 24 with
    // ascent 15 and descent 5 puts the baseline at 2 + 15 = 17.
    const float baselineInLine = (lineHeight - ascent - descent) / 2 + ascent;
    for (size_t l = 0; l < laid.size(); ++l) {
        const LineLayout& line = laid[l];
        float left = 0;
        if (h == TextHAlignment::CENTER) left = (float(bitmap.width) - line.width) / 2;
        if (h == TextHAlignment::RIGHT) left = float(bitmap.width) - line.width;
        const float baseline = top + float(l) * lineHeight + baselineInLine;
        for (const PlacedGlyph& g : line.glyphs) {
            Face& face = chain.faces[size_t(g.font)];
            if (!fonts.ready(face, fontSize)) continue;
            if (FT_Load_Glyph(face.ft, g.glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) continue;
            if (FT_Render_Glyph(face.ft->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& glyph = face.ft->glyph->bitmap;
            // The copy below reads one byte of coverage per pixel, so a bitmap in another format
            // is skipped.
            if (glyph.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
            const int x0 = int(std::lround(left + g.x)) + face.ft->glyph->bitmap_left;
            // The bitmap's y grows downwards while g.y and bitmap_top count upwards from the
            // baseline, so both are subtracted: baseline 17 and bitmap_top 11 give a first row of
            // 6.
            const int y0 = int(std::lround(baseline - g.y)) - face.ft->glyph->bitmap_top;
            for (unsigned row = 0; row < glyph.rows; ++row) {
                const int y = y0 + int(row);
                // Checked before the row's address is taken, which would lie outside alpha
                // otherwise.
                if (y < 0 || y >= bitmap.height) continue;
                // pitch is the distance between rows, which may exceed the width or be negative;
                // the signed cast keeps the product from turning unsigned.
                const unsigned char* src = glyph.buffer + std::ptrdiff_t(row) * glyph.pitch;
                uint8_t* dst = &bitmap.alpha[size_t(y) * size_t(bitmap.width)];
                for (unsigned col = 0; col < glyph.width; ++col) {
                    const int x = x0 + int(col);
                    if (x < 0 || x >= bitmap.width) continue;
                    // The larger value wins where glyphs overlap, so the empty corner of one does
                    // not erase its neighbour and the sum cannot overflow: 90 over 200 leaves 200.
                    dst[x] = std::max(dst[x], src[col]);
                }
            }
        }
    }
    return bitmap;
}

}  // namespace eng

// Han characters in the forms of the game's language: Korean, Japanese,
// Traditional and Simplified Chinese each draw their text with their own
// region's face of the Noto CJK collection, the face fontconfig names for
// that language, whether the fonts come from fontconfig or from a fonts.xml.
// Set QUILLORA_SCREENSHOT_DIR to keep the table of one message per language
// (the label's drawing beside the same text in that face alone).
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/TextLayout.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/support/NotoFontsXml.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"

namespace {

using eng::FontFileFace;

struct CjkLanguage {
    int index;               // the game's language index
    const char* fontconfig;  // the language as fontconfig names it
};
const CjkLanguage kCjk[] = {{0, "ko"}, {2, "ja"}, {3, "zh-tw"}, {9, "zh-cn"}};

// What `fc-match "sans-serif:lang=xx"` answers.
FontFileFace fontconfigFace(const char* language) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FontFileFace face;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        face.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return face;
}

std::vector<uint32_t> codepoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3f);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

bool isCjk(uint32_t cp) {
    return (cp >= 0x3040 && cp <= 0x30ff) || (cp >= 0x4e00 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7a3);
}

eng::TextBitmap draw(const std::string& text) {
    return eng::layoutText(text, "", 40, eng::Size(), eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP);
}

// A fonts.xml whose only font is `face`: drawing with it shows that face's forms.
void writeSingleFaceXml(const std::string& path, const FontFileFace& face) {
    std::ofstream(path) << "<familyset><family name=\"sans-serif\"><font weight=\"400\" index=\""
                        << face.index << "\">" << face.file << "</font></family></familyset>";
}

class HanForms : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        testsupport::writeNotoFontsXml(m_dir.path() + "fonts.xml");
        useSource();
    }
    void TearDown() override {
        eng::useFontconfig();
        ex_resetGlobals();
    }
    // The parameter: fonts from the fonts.xml (true) or from fontconfig.
    void useSource() {
        std::string error;
        if (GetParam())
            ASSERT_TRUE(eng::useFontsXml(m_dir.path() + "fonts.xml", testsupport::kNotoFontDir, error))
                << error;
        else
            eng::useFontconfig();
    }
    void saveTable();
    testsupport::TempDir m_dir;
};

TEST_P(HanForms, EachCjkLanguageDrawsWithTheFaceFontconfigNamesForIt) {
    for (const CjkLanguage& language : kCjk) {
        SCOPED_TRACE(language.fontconfig);
        const FontFileFace expected = fontconfigFace(language.fontconfig);
        ASSERT_EQ(expected.file, testsupport::kNotoCjk);
        ex_setLanguage(language.index);
        const std::string message = ex_getLangDesc(0);
        int checked = 0;
        for (uint32_t cp : codepoints(message)) {
            if (!isCjk(cp)) continue;
            ++checked;
            EXPECT_EQ(eng::fontForCodepoint(cp, ""), expected) << std::hex << "U+" << cp;
        }
        EXPECT_GT(checked, 3);
        // Han characters shared by all four languages take the same face too.
        for (uint32_t cp : codepoints("直骨過角")) EXPECT_EQ(eng::fontForCodepoint(cp, ""), expected);
    }
    if (!testsupport::screenshotDir().empty()) saveTable();
}

TEST_P(HanForms, TheFourRegionsDrawTheSameCharactersInTheirOwnForms) {
    const std::string han = "直骨過角";
    std::vector<eng::TextBitmap> drawn;
    for (const CjkLanguage& language : kCjk) {
        ex_setLanguage(language.index);
        drawn.push_back(draw(han));
        // The same pixels as drawing with that face alone.
        writeSingleFaceXml(m_dir.path() + "single.xml", fontconfigFace(language.fontconfig));
        std::string error;
        ASSERT_TRUE(eng::useFontsXml(m_dir.path() + "single.xml", "", error)) << error;
        EXPECT_TRUE(draw(han).alpha == drawn.back().alpha) << language.fontconfig;
        useSource();
    }
    // Japanese, Simplified and Traditional Chinese forms differ from each other.
    for (size_t a = 1; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b)
            EXPECT_FALSE(drawn[a].alpha == drawn[b].alpha)
                << kCjk[a].fontconfig << " vs " << kCjk[b].fontconfig;
}

// The screenshot table: per row one language's message as the label draws it,
// and beside it the same message in the face fontconfig names, alone.
void HanForms::saveTable() {
    const int rowHeight = 120, columnWidth = 520;
    std::vector<uint8_t> px(size_t(2 * columnWidth) * rowHeight * 4 * 4, 255);
    for (size_t row = 0; row < 4; ++row) {
        ex_setLanguage(kCjk[row].index);
        const std::string message = ex_getLangDesc(0);
        std::vector<eng::TextBitmap> cells{draw(message)};
        writeSingleFaceXml(m_dir.path() + "single.xml", fontconfigFace(kCjk[row].fontconfig));
        std::string error;
        ASSERT_TRUE(eng::useFontsXml(m_dir.path() + "single.xml", "", error)) << error;
        cells.push_back(draw(message));
        useSource();
        for (size_t column = 0; column < 2; ++column) {
            const eng::TextBitmap& b = cells[column];
            for (int y = 0; y < std::min(b.height, rowHeight); ++y)
                for (int x = 0; x < std::min(b.width, columnWidth - 10); ++x) {
                    const size_t at = ((row * rowHeight + size_t(y)) * 2 * columnWidth +
                                       column * columnWidth + 10 + size_t(x)) *
                                      4;
                    const uint8_t ink = b.alpha[size_t(y) * size_t(b.width) + size_t(x)];
                    px[at] = px[at + 1] = px[at + 2] = uint8_t(255 - ink);
                }
        }
    }
    eng::Image table(2 * columnWidth, 4 * rowHeight, 4, std::move(px));
    testsupport::keepScreenshot(table, GetParam() ? "han_forms_fontsxml" : "han_forms_fontconfig");
}

INSTANTIATE_TEST_SUITE_P(FontSources, HanForms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("FontsXml") : std::string("Fontconfig");
                         });

}  // namespace

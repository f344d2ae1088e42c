// Fonts from an Android fonts.xml instead of fontconfig: the file's
// families, aliases and fallbacks by language, and labels that draw the same
// pixels as with fontconfig when the file names the same fonts.
#include "engine/render/FontsXml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/TextLayout.h"
#include "tests/support/NotoFontsXml.h"
#include "tests/support/TempDir.h"

namespace {

using eng::FontFileFace;

// The font source and the text language are set through free functions and outlive a test, so this
// fixture puts both back after each one. Tests that load into a local FontsXml leave that shared
// state alone; those calling useFontsXml or setTextLanguage change it.
class FontsFromXml : public ::testing::Test {
protected:
    // Only writes the file; the engine keeps its current font source until a test calls
    // useFontsXml.
    void SetUp() override { testsupport::writeNotoFontsXml(xmlPath()); }
    // Runs even when an ASSERT has ended the test early, and before m_dir is destroyed, so the
    // engine no longer uses the XML in that folder by then.
    void TearDown() override {
        eng::useFontconfig();
        eng::setTextLanguage("");
    }
    // Names are appended directly to path(), so it has to end in a separator.
    std::string xmlPath() const { return m_dir.path() + "fonts.xml"; }
    testsupport::TempDir m_dir;
};

std::string noto(const char* name) {
    return std::string(testsupport::kNotoFontDir) + "/" + name;
}

TEST_F(FontsFromXml, FamiliesAliasesAndFallbacksByLanguage) {
    eng::FontsXml xml;
    std::string error;
    ASSERT_TRUE(xml.load(xmlPath(), testsupport::kNotoFontDir, error)) << error;
    // The number after the file is the index of the face in it. It matters for the CJK font: four
    // faces share one file and differ by index alone.
    const FontFileFace sans{noto("NotoSans-Regular.ttf"), 0};
    const FontFileFace thai{noto("NotoSansThai-Regular.ttf"), 0},
        thaiElegant{noto("NotoSerifThai-Regular.ttf"), 0};
    const FontFileFace deva{noto("NotoSansDevanagari-Regular.ttf"), 0};
    const FontFileFace sc{testsupport::kNotoCjk, 2}, tc{testsupport::kNotoCjk, 3},
        jp{testsupport::kNotoCjk, 0}, kr{testsupport::kNotoCjk, 1};
    struct Case {
        const char* family;
        const char* language;
        std::vector<FontFileFace> chain;
    };
    // The regular upright font of each family; compact before elegant; the
    // language's own fallbacks first, the rest in the file's order.
    const Case cases[] = {
        {"", "", {sans, thai, deva, sc, tc, jp, kr, thaiElegant}},
        {"sans-serif", "en", {sans, thai, deva, sc, tc, jp, kr, thaiElegant}},
        {"arial", "ja", {sans, jp, thai, deva, sc, tc, kr, thaiElegant}},
        {"no such family", "ko", {sans, kr, thai, deva, sc, tc, jp, thaiElegant}},
        {"", "zh-Hant", {sans, tc, thai, deva, sc, jp, kr, thaiElegant}},
        {"", "zh-Hant-TW", {sans, tc, thai, deva, sc, jp, kr, thaiElegant}},
        {"", "zh-Hans", {sans, sc, thai, deva, tc, jp, kr, thaiElegant}},
    };
    // With "ja", for example, jp moves from sixth place to second and the others keep their order.
    // An unknown family starts from sans just as the empty name does.
    for (const Case& c : cases) {
        const std::vector<FontFileFace> chain = xml.chain(c.family, c.language);
        // Must be fatal: the loop below indexes c.chain by the size of the loaded chain.
        ASSERT_EQ(chain.size(), c.chain.size()) << c.family << " / " << c.language;
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i], c.chain[i]) << c.family << " / " << c.language << " #" << i << ": "
                                            << chain[i].file << " " << chain[i].index;
    }
}

TEST_F(FontsFromXml, RelativeFontNamesLieInTheFontsFolderBesideTheFilesFolder) {
    std::filesystem::create_directories(m_dir.path() + "system/etc");
    testsupport::writeNotoFontsXml(m_dir.path() + "system/etc/fonts.xml");
    eng::FontsXml xml;
    std::string error;
    // With no fonts folder given, it is derived from the XML's own path: system/etc/fonts.xml
    // leads to system/fonts/.
    ASSERT_TRUE(xml.load(m_dir.path() + "system/etc/fonts.xml", "", error)) << error;
    const std::vector<FontFileFace> chain = xml.chain("", "");
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain[0].file, m_dir.path() + "system/fonts/NotoSans-Regular.ttf");
    EXPECT_EQ(chain[3].file, testsupport::kNotoCjk);  // absolute names stay as they are
}

TEST_F(FontsFromXml, LanguageTagsServeTheirOwnScriptOnly) {
    // Here `family` holds the language tag of a font family, not its name, and `text` the language
    // of the text. The match is by tag: zh-Hans also serves the longer zh-Hans-CN, while und-Thai
    // does not serve th, and an empty text language is not served by ko.
    struct Case {
        const char* family;
        const char* text;
        bool serves;
    };
    const Case cases[] = {
        {"zh-Hant", "zh-Hant", true},
        {"zh-Hant", "zh-Hans", false},
        {"zh-Hans", "zh-Hans-CN", true},
        {"ja", "ja", true},
        {"ja", "ko", false},
        {"und-Thai", "th", false},
        {"ko", "", false},
        {"en", "en-US", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::fontLanguageServes(c.family, c.text), c.serves) << c.family << " " << c.text;
}

TEST_F(FontsFromXml, AFileThatCannotBeUsedIsRefusedAndTheFontsStay) {
    // One file breaks off with its tags open, the other is well formed but names no family. Each
    // temporary stream closes at the end of its statement, so the content is on disk before it is
    // read.
    std::ofstream(m_dir.path() + "broken.xml") << "<familyset><family name=\"sans-serif\">";
    std::ofstream(m_dir.path() + "empty.xml") << "<familyset version=\"23\"></familyset>";
    // Neither may block the engine: a FIFO (nobody writes it) and a folder.
    ASSERT_EQ(::mkfifo((m_dir.path() + "fifo.xml").c_str(), 0644), 0);
    std::filesystem::create_directory(m_dir.path() + "folder.xml");
    // The font found for one letter stands for the whole choice: it has to be the same after every
    // refused file.
    const FontFileFace before = eng::fontForCodepoint('A', "");
    for (const char* name : {"broken.xml", "empty.xml", "missing.xml", "fifo.xml", "folder.xml"}) {
        std::string error;
        EXPECT_FALSE(eng::useFontsXml(m_dir.path() + name, "", error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(eng::fontForCodepoint('A', ""), before) << name;
    }
}

// A font the file names that is a FIFO or a folder is passed over (named in
// the log) for the next one of the chain; nothing waits on it.
TEST_F(FontsFromXml, AFontFileThatIsNoFileIsPassedOver) {
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        // A folder for each kind, so that the FIFO and the directory can both be called
        // Bad-Regular.ttf.
        const std::string fonts = m_dir.path() + kind + "/";
        std::filesystem::create_directories(fonts);
        const std::string bad = fonts + "Bad-Regular.ttf";
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(bad.c_str(), 0644), 0);
        } else {
            std::filesystem::create_directory(bad);
        }
        // The bad font is the sans-serif family and so comes first; the good one sits in a
        // nameless family, reached only as a fallback.
        std::ofstream(fonts + "fonts.xml")
            << "<familyset version=\"23\"><family name=\"sans-serif\"><font weight=\"400\" style=\"normal\">"
            << bad << "</font></family><family><font weight=\"400\" style=\"normal\">"
            << noto("NotoSans-Regular.ttf") << "</font></family></familyset>";
        std::string error;
        ASSERT_TRUE(eng::useFontsXml(fonts + "fonts.xml", "", error)) << error;
        std::vector<std::string> log;
        // Set after useFontsXml has succeeded, so the line looked for below has to come from the
        // lookup itself. The sink holds a reference to `log` and must be removed before `log` goes
        // out of scope.
        eng::setLogSink(
            [&](eng::LogLevel, const std::string&, const std::string& text) { log.push_back(text); });
        // Not fatal on purpose: an early return here would leave the sink pointing at a dead
        // vector.
        EXPECT_EQ(eng::fontForCodepoint('A', "").file, noto("NotoSans-Regular.ttf"));
        eng::setLogSink({});
        bool named = false;
        for (const std::string& line : log) named |= line.find(bad) != std::string::npos;
        EXPECT_TRUE(named);
    }
}

// The same messages drawn with fontconfig and with the fonts.xml (fontconfig
// not used at all once the file is chosen): the file names the fonts
// fontconfig picks for these scripts, so every pixel is the same.
TEST_F(FontsFromXml, LabelsDrawTheSamePixelsAsWithFontconfig) {
    struct Message {
        const char* language;
        const char* text;
    };
    const Message messages[] = {
        {"ko", "데이터를 저장하고\n게임을 종료하시겠습니까?"},
        {"ja", "データを保存して\nゲームを終了しますか？"},
        {"th", "คุณต้องการบันทึกข้อมูล\nและออกจากเกมหรือไม่"},
        {"hi", "क्या आप डेटा सहेजकर\nगेम से बाहर निकलना चाहते हैं?"},
        {"ru", "Сохранить данные\nи выйти из игры?"},
        {"vi", "Bạn có muốn lưu dữ liệu\nvà thoát trò chơi không?"},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(m.language);
        eng::setTextLanguage(m.language);
        // Needed in every round, since the one before ended with the XML chosen.
        eng::useFontconfig();
        const eng::TextBitmap withFontconfig = eng::layoutText(
            m.text, "", 32, eng::Size(), eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP);
        std::string error;
        ASSERT_TRUE(eng::useFontsXml(xmlPath(), testsupport::kNotoFontDir, error)) << error;
        const eng::TextBitmap withXml = eng::layoutText(
            m.text, "", 32, eng::Size(), eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP);
        // Two blank bitmaps would compare equal too; a minimum width shows that text was really
        // laid out.
        ASSERT_GT(withXml.width, 100);
        EXPECT_EQ(withXml.lines, 2);
        EXPECT_EQ(withXml.width, withFontconfig.width);
        EXPECT_EQ(withXml.height, withFontconfig.height);
        EXPECT_TRUE(withXml.alpha == withFontconfig.alpha) << "the pixels differ";
    }
}

}  // namespace

// Labels: every script of the game's languages draws with real glyphs,
// complex scripts are shaped, lines and alignment, colour.
#include "engine/render/Label.h"

#include "engine/render/TextLayout.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

using LabelDrawing = RenderTest;

// The bounds start inverted, so the first pixel of ink replaces all four. With no ink maxX and
// maxY stay -1, which a caller can test for.
struct InkBox {
    int pixels = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

// Counts pixels that are more than half opaque, so the faint edges of antialiased glyphs do not
// widen the box. Row 0 is the top of the image.
InkBox ink(const Image& image) {
    InkBox box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixel(image, x, y).a > 128) {
                ++box.pixels;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
    return box;
}

struct ScriptLine {
    const char* script;
    const char* text;
};

// A new row has to be a single line that is wider than 100 points at size 32, or the size checks
// in the test below fail for it.
const ScriptLine kLines[] = {
    {"Latin", "Do you want to save data"},
    {"Cyrillic", "Сохранить данные и выйти?"},
    {"Hangul", "데이터를 저장하고 종료하시겠습니까?"},
    {"Japanese", "データを保存して終了しますか？"},
    {"Traditional Chinese", "您要儲存資料並結束遊戲嗎？"},
    {"Simplified Chinese", "您要保存数据并退出游戏吗？"},
    {"Thai", "คุณต้องการบันทึกข้อมูลและออกจากเกมหรือไม่"},
    {"Devanagari", "क्या आप डेटा सहेजकर गेम से बाहर निकलना चाहते हैं?"},
    {"Vietnamese", "Bạn có muốn lưu dữ liệu và thoát trò chơi không?"},
};

TEST_F(LabelDrawing, EveryScriptOfTheGameDrawsRealGlyphs) {
    for (const ScriptLine& line : kLines) {
        // No missing-glyph boxes: every glyph comes from a font that has it.
        LineLayout layout = shapeLine(line.text, "", 32);
        // An empty layout would let the loop below pass without checking a single glyph.
        ASSERT_FALSE(layout.glyphs.empty()) << line.script;
        // Index 0 is the glyph that fonts reserve for characters they do not have.
        for (const PlacedGlyph& g : layout.glyphs)
            EXPECT_NE(g.glyph, 0u) << line.script << " has a missing glyph";

        Label* label = Label::createWithSystemFont(line.text, "", 32);
        ASSERT_NE(label, nullptr);
        const Size size = label->getContentSize();
        EXPECT_GT(size.width, 100) << line.script;
        EXPECT_GE(size.height, 32) << line.script;
        EXPECT_LT(size.height, 80) << line.script;
        Image image = captureNode(label);
        // The ink box is in image pixels and the limits below come from the content size, so the
        // two must agree one to one before they are compared.
        ASSERT_EQ(image.getWidth(), int(size.width)) << line.script;
        InkBox box = ink(image);
        // A line of 32-point text covers a good part of its box, spread over its width.
        EXPECT_GT(box.pixels, int(size.width * size.height * 0.05f)) << line.script;
        // For a label 400 wide the ink has to start left of column 40 and reach past column 360.
        EXPECT_LT(box.minX, int(size.width * 0.1f)) << line.script;
        EXPECT_GT(box.maxX, int(size.width * 0.9f)) << line.script;
    }
}

TEST_F(LabelDrawing, ThaiAndDevanagariAreShapedNotSetLetterByLetter) {
    const ScriptLine complex[] = {
        {"Devanagari conjuncts", "क्षत्रिय विद्या"},
        {"Thai stacked marks", "ที่นี่ปั้น"},
    };
    for (const ScriptLine& line : complex) {
        LineLayout shaped = shapeLine(line.text, "", 40);
        LineLayout naive = naiveLine(line.text, "", 40);
        // A different glyph count settles it at once. It also keeps the loop from running, so
        // naive.glyphs[i] is read only when both lists are equally long.
        bool differs = shaped.glyphs.size() != naive.glyphs.size();
        for (size_t i = 0; !differs && i < shaped.glyphs.size(); ++i) {
            const PlacedGlyph &s = shaped.glyphs[i], &n = naive.glyphs[i];
            // Marks can keep their glyph and only move, so positions count too; half a pixel of
            // slack absorbs rounding.
            differs = s.glyph != n.glyph || std::abs(s.x - n.x) > 0.5f || std::abs(s.y - n.y) > 0.5f;
        }
        EXPECT_TRUE(differs) << line.script << " came out as one glyph per code point";
    }
    // Latin without ligature candidates is the same either way: the comparison itself is sound.
    LineLayout shaped = shapeLine("Hello", "", 40), naive = naiveLine("Hello", "", 40);
    ASSERT_EQ(shaped.glyphs.size(), naive.glyphs.size());
    for (size_t i = 0; i < shaped.glyphs.size(); ++i)
        EXPECT_EQ(shaped.glyphs[i].glyph, naive.glyphs[i].glyph);
}

TEST_F(LabelDrawing, LinesStackAndAreCentredByDefault) {
    Label* one = Label::createWithSystemFont("Wide first line", "", 30);
    // The short lines make centring visible, and the widest line alone sets the width, which
    // therefore equals that of the one-line label.
    Label* three = Label::createWithSystemFont("Wide first line\nI\nI", "", 30);
    EXPECT_EQ(one->getLineCount(), 1);
    EXPECT_EQ(three->getLineCount(), 3);
    EXPECT_EQ(three->getContentSize().width, one->getContentSize().width);
    EXPECT_NEAR(three->getContentSize().height, 3 * one->getContentSize().height, 1);

    Image image = captureNode(three);
    // The last line ("I") sits in the bottom third, centred across the width.
    const int third = image.getHeight() / 3;
    // ink() would not do here: it scans the whole image, and the wide first line would set the
    // bounds.
    int minX = 1 << 30, maxX = -1;
    for (int y = 2 * third; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixel(image, x, y).a > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0) << "no ink in the last line";
    EXPECT_NEAR((minX + maxX) / 2.0, image.getWidth() / 2.0, 3);
}

TEST_F(LabelDrawing, DimensionsFixTheBoxAndAlignmentPlacesTheText) {
    Label* label = Label::createWithSystemFont("Hi", "", 30, Size(300, 100), TextHAlignment::LEFT);
    // With dimensions given, the content size is the box asked for and not the size of the text.
    EXPECT_EQ(label->getContentSize(), Size(300, 100));
    InkBox left = ink(captureNode(label));
    EXPECT_LT(left.minX, 10);
    EXPECT_LT(left.maxY, 50);  // vertical alignment top by default

    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    InkBox right = ink(captureNode(label));
    // The box is 300 wide, so the text has to end within its last 14 columns.
    EXPECT_GT(right.maxX, 285);
    // An equal count shows that the text was moved whole, with nothing cut off at the edge.
    EXPECT_EQ(right.pixels, left.pixels);
}

TEST_F(LabelDrawing, AMaximumWidthShrinksOnlyTextThatIsWider) {
    const char* text = "A rather long message line\nshort";
    Label* free = Label::createWithSystemFont(text, "", 32);
    const float natural = free->getContentSize().width;
    // The text has to be wider than the limit used below, or there would be nothing to shrink.
    ASSERT_GT(natural, 300);

    Label* fitted = Label::createWithSystemFont(text, "", 32);
    fitted->setMaxWidth(300);
    EXPECT_LE(fitted->getContentSize().width, 300);
    EXPECT_GT(fitted->getContentSize().width, 280) << "shrunk no more than needed";
    EXPECT_LT(fitted->getDrawnFontSize(), 32);
    // The size asked for is kept apart from the size drawn, which is how a shorter text can return
    // to 32 further down.
    EXPECT_EQ(fitted->getSystemFontSize(), 32);
    EXPECT_EQ(fitted->getLineCount(), 2);
    EXPECT_LE(ink(captureNode(fitted)).maxX, 300);

    // A new text is measured again; a text that fits keeps its size.
    fitted->setString("short");
    EXPECT_EQ(fitted->getDrawnFontSize(), 32);
    fitted->setString(text);
    EXPECT_LE(fitted->getContentSize().width, 300);
    // Zero lifts the limit, and the label goes back to exactly its natural width.
    fitted->setMaxWidth(0);
    EXPECT_EQ(fitted->getContentSize().width, natural);
    EXPECT_EQ(fitted->getDrawnFontSize(), 32);
}

TEST_F(LabelDrawing, ColourTintsTheTextAndEmptyTextDrawsNothing) {
    Label* label = Label::createWithSystemFont("Colour", "", 40);
    label->setTextColor(Color4B(255, 194, 47, 255));
    EXPECT_EQ(label->getColor(), Color3B(255, 194, 47));
    Image image = captureNode(label);
    int solid = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            Rgba p = pixel(image, x, y);
            // Pixels that a glyph covers only in part are skipped; the full tint is expected just
            // where alpha is 255.
            if (p.a == 255) {
                ++solid;
                EXPECT_TRUE(near(p, Rgba{255, 194, 47, 255}));
            }
        }
    // Without this count the loop would also pass on an image with no solid pixel.
    EXPECT_GT(solid, 50);

    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(label->getLineCount(), 0);
    label->setPosition(360, 640);
    scene->addChild(label);
    frame();
    // The label is the only thing in the scene, so an empty text must leave the frame without
    // quads.
    EXPECT_EQ(platform->renderer()->getQuadCount(), 0u);

    label->setString("Back");
    EXPECT_GT(label->getContentSize().width, 0);
    frame();
    // The whole text is one quad, not one for each of its four letters.
    EXPECT_EQ(platform->renderer()->getQuadCount(), 1u);
}

TEST_F(LabelDrawing, LabelOnScreenIsCentredOnItsPosition) {
    Label* label = Label::createWithSystemFont("Ver 1.0.0", "", 24);
    // White text lets the red channel alone tell ink from the black of an empty frame.
    label->setColor(Color3B(255, 255, 255));
    label->setPosition(360, 640);
    scene->addChild(label);
    Image f = frame();
    int minX = 1 << 30, maxX = -1;
    // The label sits at half the height of 1280, so 40 rows to either side cover it whichever way
    // y is counted.
    for (int y = 600; y < 680; ++y)
        for (int x = 0; x < 720; ++x)
            if (pixel(f, x, y).r > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0);
    EXPECT_NEAR((minX + maxX) / 2.0, 360, 3);
    // The outer glyphs may leave a little space inside the box, hence the slack of 6.
    EXPECT_NEAR(maxX - minX, label->getContentSize().width, 6);
}

}  // namespace
}  // namespace rendertest

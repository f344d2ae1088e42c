// Label: text in the system font, shaped with HarfBuzz and rasterised with
// FreeType, with fontconfig fallback so that every script the game uses
// (Latin, Cyrillic, Hangul, Kana/Kanji, traditional and simplified Han,
// Thai, Devanagari, Vietnamese) draws. "\n" breaks lines; lines are centred
// by default. The text is drawn white and tinted by the label's colour; the
// content size is the text's box (or the dimensions, when given). Lines are
// not wrapped: a line wider than fixed dimensions is cut at their edge,
// unless a maximum width is set: a text whose widest line is wider than it
// is then drawn at the font size that fits (shrink to fit). The
// texture is rebuilt (at once, so the content size is always current) only
// when the text, font size, dimensions or alignment change. The font name
// may be a family ("Noto Sans") or a .ttf/.otf asset; empty is the system
// sans-serif.
#pragma once

#include <string>

#include "engine/render/Sprite.h"

namespace eng {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Sprite {
public:
    // fontName empty: the system font. Dimensions (0, 0): sized to the text.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size(0, 0),
                                       TextHAlignment h = TextHAlignment::CENTER,
                                       TextVAlignment v = TextVAlignment::TOP);
    bool initWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment h, TextVAlignment v);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return m_fontSize; }
    void setDimensions(float width, float height);
    void setHorizontalAlignment(TextHAlignment h);
    // Same as setColor: the text colour (its alpha is not used; see setOpacity).
    void setTextColor(const Color4B& c);
    // Number of lines in the current text.
    int getLineCount() const { return m_lines; }
    // Shrink to fit: with a width above 0, a text whose widest line is wider
    // is drawn at a smaller font size so that it fits; 0 (the default) sets
    // no limit. getSystemFontSize stays the size asked for.
    void setMaxWidth(float width);
    float getMaxWidth() const { return m_maxWidth; }
    // The font size the text is drawn at: the size asked for, or less to fit the maximum width.
    float getDrawnFontSize() const { return m_drawnFontSize; }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    void rebuild();
    float fittedFontSize() const;
    std::string m_text;
    std::string m_font;
    float m_fontSize = 12;
    Size m_dimensions;
    TextHAlignment m_hAlign = TextHAlignment::CENTER;
    TextVAlignment m_vAlign = TextVAlignment::TOP;
    int m_lines = 0;
    float m_maxWidth = 0;
    float m_drawnFontSize = 12;
    bool m_dirty = true;
};

}  // namespace eng

// Label: a sprite whose texture is its text, white on transparent, so the
// node's colour tints it exactly as it tints any sprite.
#include "engine/render/Label.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Texture2D.h"

namespace eng {

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    return createRef<Label>(
        [&](Label& l) { return l.initWithSystemFont(text, fontName, fontSize, dimensions, h, v); });
}

bool Label::initWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    if (!Sprite::init()) return false;
    m_text = text;
    m_font = fontName;
    m_fontSize = fontSize;
    m_dimensions = dimensions;
    m_hAlign = h;
    m_vAlign = v;
    rebuild();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    rebuild();
}

void Label::setSystemFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    rebuild();
}

void Label::setDimensions(float width, float height) {
    if (Size(width, height) == m_dimensions) return;
    m_dimensions = Size(width, height);
    rebuild();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    if (h == m_hAlign) return;
    m_hAlign = h;
    rebuild();
}

void Label::setMaxWidth(float width) {
    if (width == m_maxWidth) return;
    m_maxWidth = width;
    rebuild();
}

void Label::setTextColor(const Color4B& c) {
    setColor(Color3B(c.r, c.g, c.b));
}

void Label::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (m_dirty) rebuild();
    Sprite::draw(renderer, world, displayedOpacity);
}

void Label::rebuild() {
    // Laid out at once (not at the next draw) so the content size is right for whoever places the label.
    m_dirty = false;
    m_drawnFontSize = fittedFontSize();
    TextBitmap bitmap = layoutText(m_text, m_font, m_drawnFontSize, m_dimensions, m_hAlign, m_vAlign);
    m_lines = bitmap.lines;
    if (bitmap.width == 0 || bitmap.height == 0) {
        setTexture(nullptr);
        setTextureRect(Rect(0, 0, 0, 0), false, m_dimensions);
        return;
    }
    std::vector<uint8_t> rgba(bitmap.alpha.size() * 4, 255);
    for (size_t i = 0; i < bitmap.alpha.size(); ++i) rgba[i * 4 + 3] = bitmap.alpha[i];
    Texture2D* texture = Texture2D::createWithData(rgba.data(), rgba.size(), Texture2D::PixelFormat::RGBA8888,
                                                   bitmap.width, bitmap.height);
    setTexture(texture);
    const Rect rect(0, 0, float(bitmap.width), float(bitmap.height));
    setTextureRect(rect, false, rect.size);
}

// ---- shrink to fit

// The font size at which the widest line fits the maximum width. Widths do
// not scale exactly with the size (hinting, rounding), so the proportional
// guess is checked and nudged down until the text fits.
float Label::fittedFontSize() const {
    if (m_maxWidth <= 0 || m_text.empty()) return m_fontSize;
    const auto widest = [this](float size) {
        float w = 0;
        size_t start = 0;
        for (;;) {
            const size_t end = m_text.find('\n', start);
            w = std::max(w, shapeLine(m_text.substr(start, end - start), m_font, size).width);
            if (end == std::string::npos) return w;
            start = end + 1;
        }
    };
    const float width = widest(m_fontSize);
    if (width <= m_maxWidth) return m_fontSize;
    float size = m_fontSize * m_maxWidth / width;
    for (int i = 0; i < 8 && size > 1 && widest(size) > m_maxWidth; ++i) size *= 0.98f;
    return std::max(1.0f, size);
}

}  // namespace eng

// Scale9Sprite: a frame cut into a 3 x 3 grid by its cap insets and drawn
// over the content size: corners at their own size, edges stretched along
// them, the centre stretched both ways. When the content is smaller than
// the two corners together, the corners shrink in proportion. Stretched
// pieces sample inside their own texels, so the cuts show no seams.
#include "engine/render/Scale9Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteQuad.h"
#include "engine/render/Texture2D.h"

namespace eng {

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frame, const CapInsets& insets) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (!f) {
        logLine(LogLevel::Error, "render", "unknown sprite frame: " + frame);
        return nullptr;
    }
    return createRef<Scale9Sprite>([&](Scale9Sprite& s) { return s.initWithSpriteFrame(f, insets); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& imageFile, const CapInsets& insets) {
    Texture2D* texture = TextureCache::getInstance()->addImage(imageFile);
    if (!texture) return nullptr;
    const Size size = texture->getContentSize();
    SpriteFrame* frame =
        SpriteFrame::create(texture, Rect(0, 0, size.width, size.height), false, Vec2(), size);
    return createRef<Scale9Sprite>([&](Scale9Sprite& s) { return s.initWithSpriteFrame(frame, insets); });
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const CapInsets& insets) {
    if (!frame || !Node::init()) return false;
    m_frame = frame;
    const Size& rect = frame->getRect().size;
    m_insets = insets;
    if (insets.left == 0 && insets.top == 0 && insets.right == 0 && insets.bottom == 0)
        m_insets = CapInsets{rect.width / 3, rect.height / 3, rect.width / 3, rect.height / 3};
    // Insets larger than the frame would invert the middle row or column.
    m_insets.left = std::clamp(m_insets.left, 0.0f, rect.width);
    m_insets.right = std::clamp(m_insets.right, 0.0f, rect.width - m_insets.left);
    m_insets.top = std::clamp(m_insets.top, 0.0f, rect.height);
    m_insets.bottom = std::clamp(m_insets.bottom, 0.0f, rect.height - m_insets.top);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    Node::setContentSize(rect);
    return true;
}

void Scale9Sprite::setContentSize(const Size& s) {
    Node::setContentSize(s);
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!m_frame || !m_frame->getTexture()) return;
    const Size content = getContentSize();
    if (content.width <= 0 || content.height <= 0) return;
    Texture2D* texture = m_frame->getTexture();
    const Rect& rect = m_frame->getRect();

    // Columns and rows in frame pixels (v from the top) and in points (y up).
    const float fu[4] = {0, m_insets.left, rect.size.width - m_insets.right, rect.size.width};
    const float fv[4] = {0, m_insets.top, rect.size.height - m_insets.bottom, rect.size.height};
    const float capsW = m_insets.left + m_insets.right, capsH = m_insets.top + m_insets.bottom;
    const float shrinkX = capsW > content.width ? content.width / capsW : 1.0f;
    const float shrinkY = capsH > content.height ? content.height / capsH : 1.0f;
    const float px[4] = {0, m_insets.left * shrinkX, content.width - m_insets.right * shrinkX, content.width};
    const float py[4] = {content.height, content.height - m_insets.top * shrinkY, m_insets.bottom * shrinkY,
                         0};

    FramePiece piece;
    piece.frameRect = rect;
    piece.rotated = m_frame->isRotated();
    piece.sheetW = float(texture->getPixelsWide());
    piece.sheetH = float(texture->getPixelsHigh());
    const Color3B& c = getColor();
    const Color4B color(c.r, c.g, c.b, displayedOpacity);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (fu[col + 1] <= fu[col] || fv[row + 1] <= fv[row]) continue;
            if (px[col + 1] <= px[col] || py[row] <= py[row + 1]) continue;
            piece.u0 = fu[col];
            piece.u1 = fu[col + 1];
            piece.v0 = fv[row];
            piece.v1 = fv[row + 1];
            // A stretched piece samples between its outer texel centres, so linear filtering does
            // not blend in the neighbouring piece along the cut.
            if (px[col + 1] - px[col] != piece.u1 - piece.u0 && piece.u1 - piece.u0 > 1) {
                piece.u0 += 0.5f;
                piece.u1 -= 0.5f;
            }
            if (py[row] - py[row + 1] != piece.v1 - piece.v0 && piece.v1 - piece.v0 > 1) {
                piece.v0 += 0.5f;
                piece.v1 -= 0.5f;
            }
            Vertex quad[4];
            buildQuad(piece, Rect(px[col], py[row + 1], px[col + 1] - px[col], py[row] - py[row + 1]), world,
                      color, false, false, content.width, content.height, quad);
            renderer.submitQuad(texture, nullptr, quad);
        }
    }
}

}  // namespace eng

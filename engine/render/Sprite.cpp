// Sprite: a frame of a texture (or a plain colour) drawn as one quad.
#include "engine/render/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteQuad.h"
#include "engine/render/Texture2D.h"

namespace eng {

// Creates sprites and turns each one into a single quad for the renderer. The factories end in
// create or in one of the init methods, and those pass through setTexture and setTextureRect,
// which between them fix the pixel rectangle, the content size and the trim offset. draw only
// reads that state, so what a setter changes shows the next time draw runs. A factory that is
// handed no texture or frame, or cannot find one, returns null.
Sprite* Sprite::create() {
    return createRef<Sprite>();
}

Sprite* Sprite::create(const std::string& imageFile) {
    Texture2D* texture = TextureCache::getInstance()->addImage(imageFile);
    if (!texture) return nullptr;
    return createWithTexture(texture);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    return createWithTexture(texture,
                             Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh())));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated) {
    if (!texture) return nullptr;
    return createRef<Sprite>([&](Sprite& s) { return s.initWithTexture(texture, rectInPixels, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    return createRef<Sprite>([&](Sprite& s) { return s.initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logLine(LogLevel::Error, "render", "unknown sprite frame: " + name);
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite* Sprite::createWithColor(const Color3B& color, const Size& size) {
    Sprite* sprite = create();
    if (!sprite) return nullptr;
    // No texture is set on this path, so draw takes its plain branch and the rectangle supplies
    // nothing but the size.
    sprite->setTextureRect(Rect(0, 0, size.width, size.height));
    sprite->setColor(color);
    return sprite;
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!init()) return false;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !init()) return false;
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    m_texture = texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// The rectangle carries the unrotated size even when the frame is stored turned. For example, a
// 60x40 rectangle in a 100x80 box with a frame offset of (5, -10) gets the trim offset (20 + 5, 20
// - 10) = (25, 10).
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    m_rect = rect;
    m_rectRotated = rotated;
    setContentSize(untrimmedSize);
    // A trimmed frame sits centred in its untrimmed box, moved by the frame's offset (y up).
    m_trimOffset = Vec2((untrimmedSize.width - rect.size.width) / 2 + m_frameOffset.x,
                        (untrimmedSize.height - rect.size.height) / 2 + m_frameOffset.y);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    m_frame = frame;
    setTexture(frame->getTexture());
    // Must be stored before setTextureRect runs, because that call computes the trim offset from
    // it.
    m_frameOffset = frame->getOffset();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    // An unknown name leaves the sprite with the frame it had.
    if (!frame) {
        logLine(LogLevel::Error, "render", "unknown sprite frame: " + frameName);
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setProgram(Program* program) {
    m_program = program;
}

Program* Sprite::getProgram() const {
    return m_program ? m_program.get() : Program::getDefault();
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (m_rect.size.width <= 0 || m_rect.size.height <= 0) return;
    Program* program = m_program.get();  // null: the renderer's default for textured or plain quads
    // A custom program that is not usable makes the sprite draw nothing; there is no fallback to
    // the default program.
    if (program && !program->isUsable()) return;

    FramePiece piece;
    if (m_texture) {
        piece.frameRect = m_rect;
        piece.rotated = m_rectRotated;
        piece.sheetW = float(m_texture->getPixelsWide());
        piece.sheetH = float(m_texture->getPixelsHigh());
    } else {
        // A plain quad: coordinates over 0..1 for custom programs that sample.
        piece.frameRect = Rect(0, 0, m_rect.size.width, m_rect.size.height);
        piece.sheetW = m_rect.size.width;
        piece.sheetH = m_rect.size.height;
    }
    // u0 and v0 keep their 0, so the piece spans the whole frame, measured in unrotated pixels.
    piece.u1 = m_rect.size.width;
    piece.v1 = m_rect.size.height;

    const Color3B& c = getColor();
    const Size& content = getContentSize();
    Vertex quad[4];
    // The content size is passed for flipping: with a content width of 100, a trimmed rectangle
    // from x = 25 to 85 flips to 75 to 15, so the empty margins change sides too.
    buildQuad(piece, Rect(m_trimOffset.x, m_trimOffset.y, m_rect.size.width, m_rect.size.height), world,
              Color4B(c.r, c.g, c.b, displayedOpacity), isFlippedX(), m_flippedY, content.width,
              content.height, quad);
    renderer.submitQuad(m_texture.get(), program, quad);
}

}  // namespace eng

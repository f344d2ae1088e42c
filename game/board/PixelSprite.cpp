/*
 * Keeps upload work out of the code that changes pixels. invalidateRows only widens a single range
 * of dirty rows, and draw later runs any postponed fill, sends that range and then hands over to
 * the base sprite. The range and the pending flag are the state these methods share; a range whose
 * end is not above its beginning means nothing is dirty.
 */
#include "game/board/PixelSprite.h"

#include <algorithm>

#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace board {

PixelSprite* PixelSprite::create(PixelBufferPtr pixels, int width, int height) {
    return eng::createRef<PixelSprite>(
        [&](PixelSprite& s) { return s.initWithPixels(std::move(pixels), width, height); });
}

bool PixelSprite::initWithPixels(PixelBufferPtr pixels, int width, int height) {
    // flushUpload trusts this size check when it reads the buffer. A larger buffer is accepted, a
    // smaller one refused, and the products are taken in size_t so that they cannot overflow int.
    if (!Sprite::init() || !pixels || width <= 0 || height <= 0 ||
        pixels->size() < size_t(width) * size_t(height) * 4)
        return false;
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    // Until the first draw the sprite has no texture but already its final size.
    setTextureRect(eng::Rect(0, 0, float(width), float(height)));
    return true;
}

void PixelSprite::invalidateRows(int firstRow, int rowCount) {
    const int begin = std::max(0, firstRow);
    const int end = std::min(m_height, firstRow + rowCount);
    if (end <= begin) return;
    // Two separate ranges become one that also covers the rows between them: rows 10 to 19 and
    // then 300 to 309 leave 10 to 310, so 300 rows are sent for 20 changed.
    if (m_dirtyEnd <= m_dirtyBegin) {
        m_dirtyBegin = begin;
        m_dirtyEnd = end;
    } else {
        m_dirtyBegin = std::min(m_dirtyBegin, begin);
        m_dirtyEnd = std::max(m_dirtyEnd, end);
    }
}

void PixelSprite::ensureContent() {
    if (!m_contentPending) return;
    // Cleared before the callback runs, so a fill that reaches ensureContent again does not
    // recurse, and a mark set during the fill survives for the next draw.
    m_contentPending = false;
    if (m_fill) m_fill();
}

void PixelSprite::setNearestFiltering(bool on) {
    // Remembered because there may be no texture yet; flushUpload applies it to each one it makes.
    m_nearest = on;
    if (on && getTexture()) getTexture()->setAliasTexParameters();
}

void PixelSprite::flushUpload() {
    // Has to come first: the fill invalidates the rows it wrote, and the range is read below.
    ensureContent();
    const size_t rowBytes = size_t(m_width) * 4;
    if (!getTexture() || (s_wholeUploads && m_dirtyEnd > m_dirtyBegin)) {
        eng::Texture2D* texture = eng::Texture2D::createWithData(
            m_pixels->data(), rowBytes * m_height, eng::Texture2D::PixelFormat::RGBA8888, m_width, m_height);
        // Leaves the dirty range as it was, so the next draw with something pending tries again.
        if (!texture) return;
        if (m_nearest) texture->setAliasTexParameters();
        setTexture(texture);
        setTextureRect(eng::Rect(0, 0, float(m_width), float(m_height)));
        m_uploaded += rowBytes * m_height;
    } else if (m_dirtyEnd > m_dirtyBegin) {
        // Whole rows: GL ES 2 has no row-length unpack setting, and full rows
        // are contiguous in the buffer, so no repacking is needed.
        getTexture()->updateSubData(0, m_dirtyBegin, m_width, m_dirtyEnd - m_dirtyBegin,
                                    m_pixels->data() + rowBytes * m_dirtyBegin);
        m_uploaded += rowBytes * (m_dirtyEnd - m_dirtyBegin);
    }
    m_dirtyBegin = m_dirtyEnd = 0;
}

void PixelSprite::draw(eng::Renderer& renderer, const eng::AffineTransform& world, uint8_t displayedOpacity) {
    if (hasPendingUpload()) {
        // Quads already queued may sample other textures; send them before GL state changes.
        renderer.flush();
        flushUpload();
    }
    Sprite::draw(renderer, world, displayedOpacity);
}

}  // namespace board

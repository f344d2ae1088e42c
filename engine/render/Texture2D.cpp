// Texture2D: uploads pixels to a GL ES 2 texture (linear filtering, clamp to
// edge). Without a GL context only the size is kept, so code that builds
// sprites can run in tests that draw nothing.
#include "engine/render/Texture2D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/RenderContext.h"

namespace eng {

namespace {

int bytesPerPixel(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGBA8888 ? 4 : 3;
}

GLenum glFormat(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGBA8888 ? GL_RGBA : GL_RGB;
}

constexpr int kBlock = 16;  // side of the squares whose opacity is kept

}  // namespace

Texture2D* Texture2D::createWithData(const void* data, size_t length, PixelFormat format, int width,
                                     int height) {
    return createRef<Texture2D>(
        [&](Texture2D& t) { return t.initWithData(data, length, format, width, height); });
}

Texture2D* Texture2D::createWithImage(const Image& image) {
    if (image.empty()) return nullptr;
    PixelFormat format = image.hasAlpha() ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    return createWithData(image.getData(), image.getDataLen(), format, image.getWidth(), image.getHeight());
}

bool Texture2D::initWithData(const void* data, size_t length, PixelFormat format, int width, int height) {
    if (width <= 0 || height <= 0) {
        logf(LogLevel::Error, "render", "texture of %dx%d has no pixels", width, height);
        return false;
    }
    const size_t needed = size_t(width) * size_t(height) * size_t(bytesPerPixel(format));
    if (!data || length < needed) {
        logf(LogLevel::Error, "render", "texture of %dx%d needs %zu bytes, got %zu", width, height, needed,
             data ? length : size_t(0));
        return false;
    }
    m_width = width;
    m_height = height;
    m_format = format;
    m_blocksW = (width + kBlock - 1) / kBlock;
    m_blocksH = (height + kBlock - 1) / kBlock;
    m_clearBlock.assign(size_t(m_blocksW) * size_t(m_blocksH), 0);
    if (format == PixelFormat::RGBA8888) markClearBlocks(0, 0, width, height, data, true);
    updateOpacity();
    m_generation = renderctx::generation();
    if (m_generation == 0) return true;  // no GL: size only

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        logf(LogLevel::Error, "render", "texture of %dx%d exceeds the GL limit of %d", width, height,
             maxSize);
        return false;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    m_name = name;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Row 0 of the data goes to t = 0; sprites map t = 0 to their top edge.
    glTexImage2D(GL_TEXTURE_2D, 0, glFormat(format), width, height, 0, glFormat(format), GL_UNSIGNED_BYTE,
                 data);
    renderctx::contentChanged();
    return true;
}

void Texture2D::setAliasTexParameters() {
    if (m_name == 0 || m_generation != renderctx::generation()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    renderctx::contentChanged();
}

void Texture2D::updateSubData(int x, int y, int width, int height, const void* data) {
    if (!data || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > m_width ||
        y + height > m_height) {
        logf(LogLevel::Error, "render", "texture update (%d, %d, %d, %d) outside %dx%d", x, y, width, height,
             m_width, m_height);
        return;
    }
    if (m_format == PixelFormat::RGBA8888) {
        markClearBlocks(x, y, width, height, data, false);
        updateOpacity();
    }
    if (m_name == 0 || m_generation != renderctx::generation()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat(m_format), GL_UNSIGNED_BYTE, data);
    renderctx::contentChanged();
}

void Texture2D::markClearBlocks(int x, int y, int width, int height, const void* data, bool whole) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const int bx0 = x / kBlock, bx1 = (x + width - 1) / kBlock;
    const int by0 = y / kBlock, by1 = (y + height - 1) / kBlock;
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx) {
            // The block's part inside the update, in the update's own coordinates.
            const int x0 = std::max(bx * kBlock, x) - x, x1 = std::min((bx + 1) * kBlock, x + width) - x;
            const int y0 = std::max(by * kBlock, y) - y, y1 = std::min((by + 1) * kBlock, y + height) - y;
            bool clear = false;
            for (int yy = y0; yy < y1 && !clear; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    if (p[(size_t(yy) * size_t(width) + size_t(xx)) * 4 + 3] != 255) {
                        clear = true;
                        break;
                    }
            // An update that leaves part of a block unseen cannot tell that the block turned opaque.
            const bool covers = whole || (x1 - x0 == std::min(kBlock, m_width - bx * kBlock) &&
                                          y1 - y0 == std::min(kBlock, m_height - by * kBlock));
            uint8_t& flag = m_clearBlock[size_t(by) * size_t(m_blocksW) + size_t(bx)];
            flag = uint8_t(covers ? clear : (flag || clear));
        }
}

void Texture2D::updateOpacity() {
    // Summed counts of blocks with transparency, so any rectangle of blocks is one lookup.
    const size_t w = size_t(m_blocksW) + 1;
    m_clearSums.assign(w * (size_t(m_blocksH) + 1), 0);
    for (int by = 0; by < m_blocksH; ++by)
        for (int bx = 0; bx < m_blocksW; ++bx)
            m_clearSums[(size_t(by) + 1) * w + size_t(bx) + 1] =
                m_clearBlock[size_t(by) * size_t(m_blocksW) + size_t(bx)] + m_clearSums[size_t(by) * w + size_t(bx) + 1] +
                m_clearSums[(size_t(by) + 1) * w + size_t(bx)] - m_clearSums[size_t(by) * w + size_t(bx)];
    m_opaque = m_clearSums.back() == 0;
}

bool Texture2D::isOpaqueIn(float u0, float v0, float u1, float v1) const {
    if (m_opaque) return true;
    if (m_width <= 0 || m_clearSums.empty()) return false;
    // The texels linear filtering may read: one more on every side.
    const int x0 = std::max(0, int(std::floor(std::min(u0, u1) * float(m_width))) - 1);
    const int y0 = std::max(0, int(std::floor(std::min(v0, v1) * float(m_height))) - 1);
    const int x1 = std::min(m_width - 1, int(std::ceil(std::max(u0, u1) * float(m_width))) + 1);
    const int y1 = std::min(m_height - 1, int(std::ceil(std::max(v0, v1) * float(m_height))) + 1);
    if (x0 > x1 || y0 > y1) return false;
    const size_t w = size_t(m_blocksW) + 1;
    const size_t bx0 = size_t(x0 / kBlock), bx1 = size_t(x1 / kBlock) + 1;
    const size_t by0 = size_t(y0 / kBlock), by1 = size_t(y1 / kBlock) + 1;
    const uint32_t clear = m_clearSums[by1 * w + bx1] - m_clearSums[by0 * w + bx1] - m_clearSums[by1 * w + bx0] +
                           m_clearSums[by0 * w + bx0];
    return clear == 0;
}

Texture2D::~Texture2D() {
    if (m_name != 0 && m_generation == renderctx::generation()) {
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
}

}  // namespace eng

// Texture2D: uploads pixels to a GL ES 2 texture (linear filtering, clamp to
// edge). Without a GL context only the size is kept, so code that builds
// sprites can run in tests that draw nothing.
#include "engine/render/Texture2D.h"

#include <GLES2/gl2.h>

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

// True when every pixel of tightly packed RGBA rows has alpha 255.
bool allOpaque(const void* data, size_t pixels) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < pixels; ++i)
        if (p[i * 4 + 3] != 255) return false;
    return true;
}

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
    m_opaque = format == PixelFormat::RGB888 || allOpaque(data, size_t(width) * size_t(height));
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
        // A partial update of opaque pixels cannot tell whether the rest is opaque.
        const bool opaque = allOpaque(data, size_t(width) * size_t(height));
        const bool whole = width == m_width && height == m_height;
        m_opaque = opaque && (m_opaque || whole);
    }
    if (m_name == 0 || m_generation != renderctx::generation()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat(m_format), GL_UNSIGNED_BYTE, data);
    renderctx::contentChanged();
}

Texture2D::~Texture2D() {
    if (m_name != 0 && m_generation == renderctx::generation()) {
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
}

}  // namespace eng

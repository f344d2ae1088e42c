// Texture2D: uploads pixels to a GL ES 2 texture (linear filtering, clamp to
// edge) and makes it again from its source when the GL context was replaced
// or the texture was dropped to save memory. Without a GL context only the
// size is kept, so code that builds sprites can run in tests that draw nothing.
#include "engine/render/Texture2D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/image/Image.h"
#include "engine/render/RenderContext.h"

namespace eng {

namespace {

// Every texture alive, so that a new context can make them all again.
std::unordered_set<Texture2D*>& allTextures() {
    static std::unordered_set<Texture2D*> textures;
    return textures;
}

// Names released while GL deletes were held, with the context they belong to.
struct DeferredName {
    unsigned name, generation;
};
std::vector<DeferredName>& deferredNames() {
    static std::vector<DeferredName> names;
    return names;
}

Texture2D::PixelFormat formatOf(const Image& image) {
    return image.hasAlpha() ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::RGB888;
}

int bytesPerPixel(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGBA8888 ? 4 : 3;
}

GLenum glFormat(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGBA8888 ? GL_RGBA : GL_RGB;
}

constexpr int kBlock = Texture2D::kOpacityBlock;

}  // namespace

Texture2D::Texture2D() {
    static std::atomic<uint64_t> serials{0};
    m_serial = ++serials;
    allTextures().insert(this);
}

Texture2D::~Texture2D() {
    releaseName();
    allTextures().erase(this);
}

Texture2D* Texture2D::createWithData(const void* data, size_t length, PixelFormat format, int width,
                                     int height) {
    return createRef<Texture2D>(
        [&](Texture2D& t) { return t.initWithData(data, length, format, width, height); });
}

Texture2D* Texture2D::createWithImage(const Image& image) {
    if (image.empty()) return nullptr;
    return createWithData(image.getData(), image.getDataLen(), formatOf(image), image.getWidth(),
                          image.getHeight());
}

Texture2D* Texture2D::createRefillable(const void* data, size_t length, PixelFormat format, int width,
                                       int height, Refill refill) {
    return createRef<Texture2D>([&](Texture2D& t) {
        t.m_refill = std::move(refill);
        return t.initPixels(data, length, format, width, height, Source::Refill);
    });
}

Texture2D* Texture2D::createWithImageFile(const Image& image, const std::string& fullPath) {
    if (image.empty()) return nullptr;
    return createRef<Texture2D>([&](Texture2D& t) {
        t.m_file = fullPath;
        return t.initPixels(image.getData(), image.getDataLen(), formatOf(image), image.getWidth(),
                            image.getHeight(), Source::File);
    });
}

bool Texture2D::initWithData(const void* data, size_t length, PixelFormat format, int width, int height) {
    m_file.clear();
    m_refill = nullptr;
    return initPixels(data, length, format, width, height, Source::Kept);
}

// The size, the opacity squares and the GL texture of `data`; a copy of the
// pixels only when they are the texture's source (Source::Kept).
bool Texture2D::initPixels(const void* data, size_t length, PixelFormat format, int width, int height,
                           Source source) {
    ENG_ENGINE_THREAD_ONLY();
    if (width <= 0 || height <= 0) {
        logf(LogLevel::Error, "render", "texture of %dx%d has no pixels", width, height);
        return false;
    }
    const size_t needed = size_t(width) * size_t(height) * size_t(bytesPerPixel(format));
    // Only a refillable texture may start undefined: its owner writes what it draws.
    const bool blank = !data && source == Source::Refill;
    if (!blank && (!data || length < needed)) {
        logf(LogLevel::Error, "render", "texture of %dx%d needs %zu bytes, got %zu", width, height, needed,
             data ? length : size_t(0));
        return false;
    }
    releaseName();
    m_width = width;
    m_height = height;
    m_format = format;
    m_blocksW = (width + kBlock - 1) / kBlock;
    m_blocksH = (height + kBlock - 1) / kBlock;
    // Undefined pixels count as transparent until an update covers them.
    m_clearBlock.assign(size_t(m_blocksW) * size_t(m_blocksH), blank ? 1 : 0);
    if (format == PixelFormat::RGBA8888 && !blank) markClearBlocks(0, 0, width, height, data, true);
    updateOpacity();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (source == Source::Kept) {
        m_kept.assign(bytes, bytes + needed);
    } else {
        std::vector<uint8_t>().swap(m_kept);
    }
    m_source = source;
    if (renderctx::generation() == 0) return true;  // no GL: size only
    return makeName(data);
}

// A GL texture of this size and format in the current context, holding
// `data` (or undefined pixels when data is null).
bool Texture2D::makeName(const void* data) {
    ENG_ENGINE_THREAD_ONLY();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (m_width > maxSize || m_height > maxSize) {
        logf(LogLevel::Error, "render", "texture of %dx%d exceeds the GL limit of %d", m_width, m_height,
             maxSize);
        return false;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    m_name = name;
    m_generation = renderctx::generation();
    const GLint filter = m_nearest ? GL_NEAREST : GL_LINEAR;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Row 0 of the data goes to t = 0; sprites map t = 0 to their top edge.
    glTexImage2D(GL_TEXTURE_2D, 0, glFormat(m_format), m_width, m_height, 0, glFormat(m_format),
                 GL_UNSIGNED_BYTE, data);
    renderctx::textureChanged(m_lastDrawn);  // made again: a frame that drew it must draw again
    return true;
}

// Deletes the GL texture while its context is current; a name of a context
// that is gone died with it.
void Texture2D::releaseName() {
    ENG_ENGINE_THREAD_ONLY();
    if (m_name != 0 && m_generation == renderctx::generation()) {
        if (renderctx::glDeletesHeld()) {
            deferredNames().push_back({m_name, m_generation});
        } else {
            GLuint name = m_name;
            glDeleteTextures(1, &name);
        }
    }
    m_name = 0;
    m_generation = 0;
}

bool Texture2D::isResident() const {
    return m_name != 0 && m_generation == renderctx::generation();
}

bool Texture2D::remake() {
    if (m_width <= 0 || renderctx::generation() == 0) return false;
    releaseName();
    switch (m_source) {
        case Source::None:
            return false;
        case Source::Kept:
            return makeName(m_kept.data());
        case Source::File: {
            Image image;
            if (!image.initWithImageFile(m_file) || image.getWidth() != m_width ||
                image.getHeight() != m_height) {
                logLine(LogLevel::Error, "render", "texture not made again from " + m_file);
                return makeName(nullptr);
            }
            return makeName(image.getData());
        }
        case Source::Refill:
            if (!makeName(nullptr)) return false;
            if (m_refill) m_refill(*this);
            return true;
    }
    return false;
}

void Texture2D::prepareForDraw(unsigned frame) {
    m_lastDrawn = frame;
    if (!isResident()) remake();
}

void Texture2D::setAliasTexParameters() {
    ENG_ENGINE_THREAD_ONLY();
    m_nearest = true;
    if (!isResident()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    renderctx::textureChanged(m_lastDrawn);
}

void Texture2D::updateSubData(int x, int y, int width, int height, const void* data) {
    ENG_ENGINE_THREAD_ONLY();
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
    const size_t bpp = size_t(bytesPerPixel(m_format));
    if (m_source == Source::Kept && !m_kept.empty()) {
        // The kept copy is what a new context gets: it follows every change.
        const uint8_t* src = static_cast<const uint8_t*>(data);
        for (int r = 0; r < height; ++r)
            std::memcpy(&m_kept[((size_t(y) + r) * m_width + x) * bpp], src + size_t(r) * width * bpp,
                        size_t(width) * bpp);
    }
    // A texture that is not resident gets its whole content when it is made again.
    if (!isResident()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat(m_format), GL_UNSIGNED_BYTE, data);
    renderctx::textureChanged(m_lastDrawn);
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
                m_clearBlock[size_t(by) * size_t(m_blocksW) + size_t(bx)] +
                m_clearSums[size_t(by) * w + size_t(bx) + 1] +
                m_clearSums[(size_t(by) + 1) * w + size_t(bx)] - m_clearSums[size_t(by) * w + size_t(bx)];
    m_opaque = m_clearSums.back() == 0;
}

bool Texture2D::shrinkToOpaque(float& u0, float& v0, float& u1, float& v1) const {
    if (isOpaqueIn(u0, v0, u1, v1)) return true;
    if (m_width <= 0 || m_clearSums.empty()) return false;
    const size_t w = size_t(m_blocksW) + 1;
    auto clearIn = [&](int bx0, int by0, int bx1, int by1) {  // squares [bx0, bx1) x [by0, by1)
        return m_clearSums[size_t(by1) * w + size_t(bx1)] - m_clearSums[size_t(by0) * w + size_t(bx1)] -
               m_clearSums[size_t(by1) * w + size_t(bx0)] + m_clearSums[size_t(by0) * w + size_t(bx0)];
    };
    // The squares the rectangle's texels (and their filtering neighbours) touch.
    const float lu = std::min(u0, u1), hu = std::max(u0, u1), lv = std::min(v0, v1), hv = std::max(v0, v1);
    int bx0 = std::max(0, int(std::floor(lu * float(m_width))) - 1) / kBlock;
    int by0 = std::max(0, int(std::floor(lv * float(m_height))) - 1) / kBlock;
    int bx1 = std::min(m_width - 1, int(std::ceil(hu * float(m_width))) + 1) / kBlock + 1;
    int by1 = std::min(m_height - 1, int(std::ceil(hv * float(m_height))) + 1) / kBlock + 1;
    // Drop the edge row or column with the largest share of transparent
    // squares until none is left.
    while (bx0 < bx1 && by0 < by1 && clearIn(bx0, by0, bx1, by1) > 0) {
        const float rows = float(bx1 - bx0), columns = float(by1 - by0);
        const float shares[4] = {float(clearIn(bx0, by0, bx0 + 1, by1)) / columns,
                                 float(clearIn(bx1 - 1, by0, bx1, by1)) / columns,
                                 float(clearIn(bx0, by0, bx1, by0 + 1)) / rows,
                                 float(clearIn(bx0, by1 - 1, bx1, by1)) / rows};
        const int edge = int(std::max_element(shares, shares + 4) - shares);
        if (shares[edge] > 0) {
            if (edge == 0) ++bx0;
            if (edge == 1) --bx1;
            if (edge == 2) ++by0;
            if (edge == 3) --by1;
            continue;
        }
        // Transparent squares only inside: keep the largest part beside the first one.
        int cx = bx0, cy = by0;
        while (!m_clearBlock[size_t(cy) * size_t(m_blocksW) + size_t(cx)])
            if (++cx == bx1) cx = bx0, ++cy;
        const long parts[4] = {long(cx - bx0) * (by1 - by0), long(bx1 - cx - 1) * (by1 - by0),
                               long(cy - by0) * (bx1 - bx0), long(by1 - cy - 1) * (bx1 - bx0)};
        const int keep = int(std::max_element(parts, parts + 4) - parts);
        if (keep == 0) bx1 = cx;
        if (keep == 1) bx0 = cx + 1;
        if (keep == 2) by1 = cy;
        if (keep == 3) by0 = cy + 1;
    }
    if (bx0 >= bx1 || by0 >= by1) return false;
    // Inside those squares by a texel, for the filtering, and inside the rectangle.
    const float nu0 = std::max(lu, float(bx0 * kBlock + 1) / float(m_width));
    const float nu1 = std::min(hu, float(bx1 * kBlock - 2) / float(m_width));
    const float nv0 = std::max(lv, float(by0 * kBlock + 1) / float(m_height));
    const float nv1 = std::min(hv, float(by1 * kBlock - 2) / float(m_height));
    if (nu0 >= nu1 || nv0 >= nv1 || !isOpaqueIn(nu0, nv0, nu1, nv1)) return false;
    // Keep the rectangle's direction.
    u0 = u0 <= u1 ? nu0 : nu1;
    u1 = u0 == nu0 ? nu1 : nu0;
    v0 = v0 <= v1 ? nv0 : nv1;
    v1 = v0 == nv0 ? nv1 : nv0;
    return true;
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
    const uint32_t clear = m_clearSums[by1 * w + bx1] - m_clearSums[by0 * w + bx1] -
                           m_clearSums[by1 * w + bx0] + m_clearSums[by0 * w + bx0];
    return clear == 0;
}

void Texture2D::restoreAll() {
    ENG_ENGINE_THREAD_ONLY();
    if (renderctx::generation() == 0) return;
    for (Texture2D* texture : allTextures()) {
        if (!texture->isResident()) texture->remake();
    }
}

void Texture2D::deleteDeferred() {
    ENG_ENGINE_THREAD_ONLY();
    for (const DeferredName& d : deferredNames()) {
        if (d.generation != renderctx::generation()) continue;  // died with its context
        GLuint name = d.name;
        glDeleteTextures(1, &name);
    }
    deferredNames().clear();
}

size_t Texture2D::deferredCount() {
    return deferredNames().size();
}

void Texture2D::dropUnused(unsigned frame) {
    ENG_ENGINE_THREAD_ONLY();
    for (Texture2D* texture : allTextures()) {
        if (texture->m_source == Source::None || texture->m_lastDrawn == frame) continue;
        texture->releaseName();
    }
}

Texture2D::Counts Texture2D::counts() {
    Counts c;
    for (const Texture2D* texture : allTextures()) {
        ++c.live;
        c.keptBytes += texture->m_kept.size();
        if (texture->isResident()) {
            ++c.resident;
            c.residentBytes +=
                size_t(texture->m_width) * texture->m_height * bytesPerPixel(texture->m_format);
        }
    }
    return c;
}

}  // namespace eng

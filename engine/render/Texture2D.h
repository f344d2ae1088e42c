// Texture2D: a GL ES 2 texture made from raw pixels or an Image. Linear
// filtering, clamp to edge. Pixel rows are given from the top; the texture
// maps row 0 to the top of a sprite. Without a GL context (core tests) the
// texture keeps only its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Image;

class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, RGB888 };

    static Texture2D* createWithData(const void* data, size_t length, PixelFormat format, int width,
                                     int height);
    static Texture2D* createWithImage(const Image& image);
    bool initWithData(const void* data, size_t length, PixelFormat format, int width, int height);
    // Nearest filtering from now on: scaled up, each texel is a sharp square
    // (maps of cells); the default is linear.
    void setAliasTexParameters();
    // Replaces a rectangle of pixels (x, y from the top-left; tightly packed rows).
    void updateSubData(int x, int y, int width, int height, const void* data);

    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(float(m_width), float(m_height)); }
    PixelFormat getPixelFormat() const { return m_format; }
    unsigned getName() const { return m_name; }  // GL texture id, 0 without GL
    bool hasPremultipliedAlpha() const { return false; }
    // Every texel has alpha 255 (RGB, or RGBA uploads without transparency):
    // the renderer draws such quads without blending.
    bool isOpaque() const { return m_opaque; }
    // Every texel a quad with these texture coordinates may sample (with
    // linear filtering) has alpha 255; known per square of 16 texels, so a
    // frame of an atlas can be opaque where the sheet is not.
    bool isOpaqueIn(float u0, float v0, float u1, float v1) const;

    ~Texture2D() override;

private:
    unsigned m_name = 0;
    unsigned m_generation = 0;  // the GL context the texture was made in
    int m_width = 0, m_height = 0;
    PixelFormat m_format = PixelFormat::RGBA8888;
    // Which squares of 16 x 16 texels hold any transparency, and their summed counts.
    void markClearBlocks(int x, int y, int width, int height, const void* data, bool whole);
    void updateOpacity();
    int m_blocksW = 0, m_blocksH = 0;
    std::vector<uint8_t> m_clearBlock;
    std::vector<uint32_t> m_clearSums;
    bool m_opaque = false;
};

}  // namespace eng

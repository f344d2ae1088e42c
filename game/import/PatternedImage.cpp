/*
 * Turns progress data into a picture in stages that feed one another: one shape's alpha is
 * captured as a stamp, the stamp is tinted once per palette colour, and the tinted stamps are
 * copied cell by cell into an RGBA buffer that becomes a texture. The stages are separate
 * functions so that a caller with its own buffers, such as the result popup, can redraw in place,
 * while the thumbnail function runs them all on temporary ones. They read N and K from the header
 * without knowing the data's length; the overload that takes a length checks it first.
 */
#include "game/import/PatternedImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

using namespace eng;

namespace {

constexpr int kStampRowBytes = kStampSide * 4;
constexpr int kPaletteOffset = 3;

}  // namespace

bool ex_captureShapeStamp(int shape, ShapeStamp& stamp) {
    // Filled before anything can fail, so both early returns leave a usable stamp: callers that
    // ignore the result draw plain full squares.
    stamp.fill(255);
    char frame[40];
    std::snprintf(frame, sizeof(frame), "result_shape_small_%.2d.webp", shape);
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    if (!sprite) return false;
    const Image image = captureNode(sprite, 1.0f);
    if (image.empty() || image.getChannels() != 4) {
        logf(LogLevel::Warn, "popup", "cannot render the stamp %s", frame);
        return false;
    }
    // The frame is 8 by 8; a larger or smaller frame gives its top-left corner,
    // padded with transparent pixels.
    stamp.fill(0);
    const int w = std::min(image.getWidth(), kStampSide);
    const int h = std::min(image.getHeight(), kStampSide);
    for (int y = 0; y < h; ++y) {
        // The two strides differ: the source advances by the image's own width, the stamp by 32
        // bytes. A frame 10 pixels wide thus gives the first 32 bytes of each 40-byte row.
        std::memcpy(&stamp[y * kStampRowBytes], image.getData() + size_t(y) * image.getWidth() * 4,
                    size_t(w) * 4);
    }
    return true;
}

void ex_tintShapeStamps(const unsigned char* progress, const ShapeStamp& shape,
                        std::vector<ShapeStamp>& stamps) {
    const int k = progress[2];
    stamps.resize(k);
    for (int i = 0; i < k; ++i) {
        const unsigned char* rgb = progress + kPaletteOffset + 3 * i;
        ShapeStamp& stamp = stamps[i];
        for (int p = 0; p < kStampSide * kStampSide; ++p) {
            stamp[4 * p + 0] = rgb[0];
            stamp[4 * p + 1] = rgb[1];
            stamp[4 * p + 2] = rgb[2];
            // Only the alpha comes from the shape; the colours of its artwork are dropped.
            stamp[4 * p + 3] = shape[4 * p + 3];
        }
    }
}

void ex_drawPatternedImage(const unsigned char* progress, const std::vector<ShapeStamp>& stamps,
                           unsigned char* image) {
    const int n = progress[0];
    const int k = progress[2];
    // The cells follow a palette of variable length: with K = 4 they start at byte 3 + 12 = 15.
    const unsigned char* cells = progress + kPaletteOffset + 3 * k;
    const size_t rowBytes = size_t(n) * kStampRowBytes;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const int v = cells[r * n + c];
            // Start of the cell's top-left pixel. With N = 10 a pixel row is 320 bytes, so row 1,
            // column 2 starts at 1 * 8 * 320 + 2 * 32 = 2624.
            unsigned char* cell = image + size_t(r) * kStampSide * rowBytes + size_t(c) * kStampRowBytes;
            // The second test keeps the lookup inside a stamp list that is shorter than K.
            if (v < k && v < int(stamps.size())) {
                const ShapeStamp& stamp = stamps[v];
                for (int y = 0; y < kStampSide; ++y) {
                    std::memcpy(cell + y * rowBytes, &stamp[y * kStampRowBytes], kStampRowBytes);
                }
            } else {
                for (int y = 0; y < kStampSide; ++y) {
                    for (int x = 0; x < kStampSide; ++x) cell[y * rowBytes + 4 * x + 3] = 0;
                }
            }
        }
    }
}

Sprite* ex_createPatternedSprite(const unsigned char* image, int n) {
    const int side = n * kStampSide;
    // An N of 0 has no texture to make; an empty sprite spares callers a null check.
    if (side <= 0) return Sprite::create();
    Texture2D* texture = Texture2D::createWithData(image, size_t(side) * side * 4,
                                                   Texture2D::PixelFormat::RGBA8888, side, side);
    if (!texture) return Sprite::create();
    return Sprite::createWithTexture(texture);
}

Sprite* ex_getPatternedThumImg(const unsigned char* progress) {
    const int n = progress[0];
    ShapeStamp shape;
    ex_captureShapeStamp(progress[1] & 0x0F, shape);
    std::vector<ShapeStamp> stamps;
    ex_tintShapeStamps(progress, shape, stamps);
    std::vector<unsigned char> image(size_t(n) * n * kStampSide * kStampSide * 4, 0);
    ex_drawPatternedImage(progress, stamps, image.data());
    return ex_createPatternedSprite(image.data(), n);
}

size_t ex_progressDataSize(const unsigned char* progress, size_t length) {
    if (!progress || length < kPaletteOffset) return 0;
    // N = 10 and K = 4 need 3 + 12 + 100 = 115 bytes.
    return kPaletteOffset + 3 * size_t(progress[2]) + size_t(progress[0]) * progress[0];
}

Sprite* ex_getPatternedThumImg(const unsigned char* progress, size_t length) {
    const size_t needed = ex_progressDataSize(progress, length);
    // Zero means null data or an incomplete header. Data longer than needed is accepted and its
    // tail ignored.
    if (needed == 0 || needed > length) {
        logf(LogLevel::Warn, "popup", "progress data of %zu bytes is too short for its picture", length);
        return Sprite::create();
    }
    return ex_getPatternedThumImg(progress);
}

// Texture2D: a GL ES 2 texture made from raw pixels or an Image. Linear
// filtering, clamp to edge. Pixel rows are given from the top; the texture
// maps row 0 to the top of a sprite. Without a GL context (core tests) the
// texture keeps only its size.
//
// Every texture knows how to make itself again, because a phone may destroy
// the GL context (and every texture in it) when the app goes to the
// background, and memory pressure may drop textures that are not on screen:
//   - made from data (createWithData, createWithImage): a copy of the pixels
//     is kept, and updateSubData keeps it current;
//   - loaded from an image file (createWithImageFile, used by the texture cache):
//     the file is decoded again;
//   - refillable (createRefillable): its owner keeps the pixels, or what
//     makes them, and a callback fills the remade texture with updateSubData.
// A texture that is not resident (new context, or dropped by trimming) is
// made again when it is next drawn or when all are restored; game code never
// sees the difference. Engine thread only: making, filling, restoring and
// dropping textures check it (ThreadCheck.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Image;

class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, RGB888 };
    using Refill = std::function<void(Texture2D&)>;
    // The side of the squares of texels whose opacity a texture keeps
    // (isOpaqueIn, shrinkToOpaque): whole squares of opaque texels let the
    // renderer draw without blending and leave out what lies under them.
    static constexpr int kOpacityBlock = 16;

    static Texture2D* createWithData(const void* data, size_t length, PixelFormat format, int width,
                                     int height);
    static Texture2D* createWithImage(const Image& image);
    // `data` is uploaded now but not kept; when the texture is made again,
    // `refill` gets it with undefined pixels and writes them all (updateSubData).
    // Null `data` makes a texture of undefined pixels, transparent to
    // isOpaqueIn until updates cover them; its owner writes what it draws.
    static Texture2D* createRefillable(const void* data, size_t length, PixelFormat format, int width,
                                       int height, Refill refill);
    // `image` is the decoded file at `fullPath`: nothing is kept in memory,
    // the file is decoded again when the texture is made again.
    static Texture2D* createWithImageFile(const Image& image, const std::string& fullPath);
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
    unsigned getName() const { return m_name; }  // GL texture id, 0 without GL or while not resident
    // Tells textures apart for good: never shared with another texture, also
    // not with a later one made at the same address.
    uint64_t getSerial() const { return m_serial; }
    // Every texel has alpha 255 (RGB, or RGBA uploads without transparency):
    // the renderer draws such quads without blending.
    bool isOpaque() const { return m_opaque; }
    // Every texel a quad with these texture coordinates may sample (with
    // linear filtering) has alpha 255; known per square of kOpacityBlock texels, so a
    // frame of an atlas can be opaque where the sheet is not.
    bool isOpaqueIn(float u0, float v0, float u1, float v1) const;
    // Shrinks the texture rectangle (u0, v0) - (u1, v1), by whole squares
    // from its edges, to a part for which isOpaqueIn holds: the opaque middle
    // of a frame with transparent edges or corners. False when none is left.
    bool shrinkToOpaque(float& u0, float& v0, float& u1, float& v1) const;

    // Has a GL texture in the current context.
    bool isResident() const;
    // Called by the renderer for every textured quad: makes the texture
    // again if it is not resident and notes that it is on screen now.
    void prepareForDraw(unsigned frame);

    // ---- all textures (the renderer and the memory functions use these)
    // A new context is current: every texture is made again in it.
    static void restoreAll();
    // Frees the GL textures that can be made again and were not drawn in
    // `frame` (the last one drawn).
    static void dropUnused(unsigned frame);
    // Deletes the GL names released while deletes were held (see
    // renderctx::holdGlDeletes) that belong to the current context; names of
    // a context that is gone are only forgotten. How many wait.
    static void deleteDeferred();
    static size_t deferredCount();
    // How many textures exist, how many are resident, and their pixel bytes.
    struct Counts {
        size_t live = 0, resident = 0, residentBytes = 0, keptBytes = 0;
    };
    static Counts counts();

    Texture2D();
    ~Texture2D() override;

private:
    enum class Source { None, Kept, File, Refill };
    bool initPixels(const void* data, size_t length, PixelFormat format, int width, int height,
                    Source source);
    bool makeName(const void* data);
    void releaseName();
    bool remake();

    unsigned m_name = 0;
    unsigned m_generation = 0;  // the GL context the texture was made in
    int m_width = 0, m_height = 0;
    PixelFormat m_format = PixelFormat::RGBA8888;
    bool m_nearest = false;
    unsigned m_lastDrawn = 0;  // the frame that last drew the texture
    uint64_t m_serial;
    Source m_source = Source::None;
    std::vector<uint8_t> m_kept;  // Source::Kept: the pixels
    std::string m_file;           // Source::File: the image file
    Refill m_refill;              // Source::Refill
    // Which squares of kOpacityBlock texels hold any transparency, and their summed counts.
    void markClearBlocks(int x, int y, int width, int height, const void* data, bool whole);
    void updateOpacity();
    int m_blocksW = 0, m_blocksH = 0;
    std::vector<uint8_t> m_clearBlock;
    std::vector<uint32_t> m_clearSums;
    bool m_opaque = false;
};

}  // namespace eng

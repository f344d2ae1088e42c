// PixelSprite: a sprite that shows a pixel buffer kept in memory (the board's
// tiles and its preview) and uploads only what changed.
//
// The buffer (RGBA8, rows from the top) is shared with its owner, who writes
// into it and then calls invalidateRows() for the rows it touched. Nothing is
// uploaded at that moment: the texture is made on the first draw and later
// draws send the invalidated rows with one glTexSubImage2D, so many changes in
// one frame cost one upload, and a sprite that is never drawn (hidden, or
// culled off screen by its owner) costs none. What the sprite shows is always
// exactly the buffer.
//
// An owner may also postpone writing into the buffer: it marks the content
// pending and gives a callback that brings the buffer up to date; the sprite
// runs it before it uploads (and so before it is drawn).
//
// Not here: formats other than RGBA8, mipmaps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/Sprite.h"

namespace board {

using PixelBuffer = std::vector<uint8_t>;
using PixelBufferPtr = std::shared_ptr<PixelBuffer>;

class PixelSprite : public eng::Sprite {
public:
    // `pixels` holds width * height * 4 bytes.
    static PixelSprite* create(PixelBufferPtr pixels, int width, int height);

    // Rows [firstRow, firstRow + rowCount) changed in the buffer.
    void invalidateRows(int firstRow, int rowCount);
    void invalidateAll() { invalidateRows(0, m_height); }
    bool hasPendingUpload() const { return m_contentPending || m_dirtyEnd > m_dirtyBegin || !getTexture(); }

    // Postponed writes: `fill` brings the buffer up to date (and invalidates the rows it wrote).
    void setContentCallback(std::function<void()> fill) { m_fill = std::move(fill); }
    void markContentPending() { m_contentPending = true; }
    bool isContentPending() const { return m_contentPending; }
    // Runs the postponed writes now, if any.
    void ensureContent();
    // Makes or updates the texture now (draw does this by itself).
    void flushUpload();
    // Bytes sent to GL so far (for benchmarks and tests of the upload policy).
    size_t uploadedBytes() const { return m_uploaded; }
    // Nearest filtering for every texture the sprite makes: pixel art drawn
    // enlarged keeps sharp squares instead of smeared edges.
    void setNearestFiltering(bool on);

    // Benchmark switch: every pending change makes a new texture of the whole
    // buffer (the straightforward way), to compare against row updates.
    static void setWholeUploads(bool on) { s_wholeUploads = on; }
    static bool wholeUploads() { return s_wholeUploads; }

    const PixelBufferPtr& pixels() const { return m_pixels; }
    int pixelsWide() const { return m_width; }
    int pixelsHigh() const { return m_height; }

    void draw(eng::Renderer& renderer, const eng::AffineTransform& world, uint8_t displayedOpacity) override;

    PixelSprite() = default;

private:
    bool initWithPixels(PixelBufferPtr pixels, int width, int height);

    PixelBufferPtr m_pixels;
    int m_width = 0, m_height = 0;
    int m_dirtyBegin = 0, m_dirtyEnd = 0;  // invalidated rows not yet uploaded
    size_t m_uploaded = 0;
    bool m_contentPending = false;
    bool m_nearest = false;
    std::function<void()> m_fill;
    static inline bool s_wholeUploads = false;
};

}  // namespace board

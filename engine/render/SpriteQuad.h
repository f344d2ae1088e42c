// SpriteQuad: turns a piece of a sprite frame into the four vertices the
// renderer takes. Frames are rectangles of a sheet in pixels, y from the
// top; a rotated frame is stored turned 90 degrees clockwise, so its region
// in the sheet is rect.height wide and rect.width high. Internal to
// engine/render (Sprite and Scale9Sprite).
#pragma once

#include "engine/base/Types.h"
#include "engine/render/Renderer.h"

namespace eng {

struct FramePiece {
    Rect frameRect;  // the frame in the sheet (unrotated size)
    bool rotated = false;
    float sheetW = 1, sheetH = 1;
    // The piece inside the frame, in frame pixels from its top-left corner.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Texture coordinates of a point (u, v) of the frame (pixels from its top-left).
inline Vec2 frameTexCoord(const FramePiece& f, float u, float v) {
    if (!f.rotated) return Vec2((f.frameRect.origin.x + u) / f.sheetW, (f.frameRect.origin.y + v) / f.sheetH);
    // Turned clockwise: the frame's top row is the region's right column.
    return Vec2((f.frameRect.origin.x + f.frameRect.size.height - v) / f.sheetW,
                (f.frameRect.origin.y + u) / f.sheetH);
}

// Fills `quad` for the piece drawn over the local rectangle `local` (points,
// y up), transformed by `world`.
inline void buildQuad(const FramePiece& f, const Rect& local, const AffineTransform& world,
                      const Color4B& color, bool flipX, bool flipY, float contentW, float contentH,
                      Vertex quad[4]) {
    // Corners bottom-left, bottom-right, top-left, top-right; v grows downwards.
    const float xs[4] = {local.getMinX(), local.getMaxX(), local.getMinX(), local.getMaxX()};
    const float ys[4] = {local.getMinY(), local.getMinY(), local.getMaxY(), local.getMaxY()};
    const float us[4] = {f.u0, f.u1, f.u0, f.u1};
    const float vs[4] = {f.v1, f.v1, f.v0, f.v0};
    for (int i = 0; i < 4; ++i) {
        // Flipping mirrors the geometry inside the content box; the texture follows it.
        const float x = flipX ? contentW - xs[i] : xs[i];
        const float y = flipY ? contentH - ys[i] : ys[i];
        const Vec2 p = world.apply(Vec2(x, y));
        const Vec2 t = frameTexCoord(f, us[i], vs[i]);
        quad[i] = Vertex{p.x, p.y, color.r, color.g, color.b, color.a, t.x, t.y};
    }
}

}  // namespace eng

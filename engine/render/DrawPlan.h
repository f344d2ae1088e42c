// DrawPlan: decides how the quads of one frame are drawn, in plain code
// without GL, so that each decision can be checked on its own.
//
// In: a FrameList, the quads recorded in visit order (four vertices each, in
// target points, with texture, program, clip and whether they are opaque),
// and the target they are drawn into (TargetSize).
// Out: the order the quads are drawn in and the batches that order is cut
// into. A batch is one texture and one program, blended or not, and is sent
// once per scissor piece (one glDrawElements each):
//   - a frame may be drawn only in some of the target's pixels (those that
//     changed since the last frame, changedPixels): every quad is then drawn
//     only there, with a scissor;
//   - a quad outside the target or its clip draws nothing;
//   - a quad entirely hidden by later opaque rectangles is left out (opaque
//     quads and the opaque middles of framed ones; rectangles that abut edge
//     to edge, such as the tiles of a grid, hide as one);
//   - a quad partly under them is drawn only in the pieces that show, each
//     piece a scissor;
//   - consecutive quads with the same texture, program and clip share a
//     batch, and so do later ones when the quads they jump over touch none
//     of their pixels (which keeps every pixel's drawing order);
//   - a batch of opaque quads only is drawn without blending, which gives
//     the same pixels.
// With occlusion off every quad is drawn whole in the recorded order, each
// batch the quads in a row that share texture, program and clip.
//
// Does not: touch GL, hold references to textures or programs (the
// FrameList does), or decide whether a frame needs drawing at all
// (FrameList::sameAs). The renderer records into a FrameList, builds the
// plan and sends its batches (Renderer.cpp).
//
//     DrawPlan plan;
//     plan.build(frame, TargetSize::of(720, 1280, 1080, 1920), true);
//     // or, where the target still holds `last`:
//     const PixelSpan redrawn = changedPixels(frame, last, target);
//     plan.build(frame, target, true, &redrawn);
//     for (const DrawBatch& b : plan.batches()) ...  // quads plan.order()[b.begin ..]
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Vertex.h"

namespace eng {

class Texture2D;
class Program;

// Quads one batch may hold: 65536 vertices, the reach of 16-bit indices.
inline constexpr size_t kMaxQuadsPerBatch = 16384;

// Whole pixels [x0, x1] x [y0, y1] (inclusive; empty when x0 > x1 or y0 > y1).
struct PixelSpan {
    int x0, y0, x1, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    long area() const { return empty() ? 0 : long(x1 - x0 + 1) * long(y1 - y0 + 1); }
    bool operator==(const PixelSpan& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    PixelSpan intersect(const PixelSpan& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// The scissor of a piece that needs none.
inline constexpr PixelSpan kNoScissor{0, 0, -1, -1};

// A rectangle (x0, y0) - (x1, y1) in points or in pixels.
struct Bounds {
    float x0, y0, x1, y1;
};

// A target's extent in points (what the projection maps) and in pixels (the
// viewport), and the points-to-pixels scale between them, worked out once.
struct TargetSize {
    float pointsW = 0, pointsH = 0;
    int pixelsW = 0, pixelsH = 0;
    float scaleX = 1, scaleY = 1;  // pixels per point (1 for a target of no points)

    static TargetSize of(float pointsW, float pointsH, int pixelsW, int pixelsH);
    Bounds toPixels(const Bounds& points) const {
        return {points.x0 * scaleX, points.y0 * scaleY, points.x1 * scaleX, points.y1 * scaleY};
    }
    // The quad's bounding box in pixels.
    Bounds box(const Vertex* quad) const;
    // The target's whole pixels.
    PixelSpan all() const { return {0, 0, pixelsW - 1, pixelsH - 1}; }
};

// What a recorded quad is drawn with. Textures and programs are compared by
// identity; the frame holds references to them until it is drawn.
struct QuadState {
    Texture2D* texture = nullptr;
    uint64_t serial = 0;  // the texture's: a later texture at the same address draws differently
    Program* program = nullptr;
    int clip = -1;  // index into FrameList::clips, -1 for none
    bool opaque = false;
    // Drawn so that each texel's alpha reaches the target unchanged (the
    // renderer's textured program, alpha 255 at every corner): the opaque
    // middle of a texture with transparent edges hides what is under it.
    bool keepsTexelAlpha = false;

    bool sameRun(const QuadState& o) const {
        return texture == o.texture && program == o.program && clip == o.clip;
    }
    bool operator==(const QuadState& o) const {
        return sameRun(o) && serial == o.serial && opaque == o.opaque && keepsTexelAlpha == o.keepsTexelAlpha;
    }
};

// The quads of one frame or capture, in drawing order.
struct FrameList {
    std::vector<Vertex> vertices;  // four per quad
    std::vector<QuadState> quads;
    std::vector<Rect> clips;  // in pixels, each already intersected with the one it was pushed on
    std::vector<RefPtr<Ref>> held;
    // The target a frame is drawn into: the design area and the framebuffer's pixels.
    float pointsW = 0, pointsH = 0;
    int pixelsW = 0, pixelsH = 0;

    void clear();
    // Drawn into a target of the same design area and pixels.
    bool sameTarget(const FrameList& o) const {
        return pointsW == o.pointsW && pointsH == o.pointsH && pixelsW == o.pixelsW && pixelsH == o.pixelsH;
    }
    // Same pixels when drawn into the same target (textures and programs unchanged).
    bool sameAs(const FrameList& o) const;
};

// Pieces a quad's pixels may be cut into when later opaque rectangles cover
// some of them; a quad that would need more is cut by fewer rectangles.
inline constexpr size_t kMaxPieces = 4;
using Pieces = std::array<PixelSpan, kMaxPieces>;

// Quads order()[begin .. begin + count), drawn with one texture and program,
// once per piece (each piece a scissor; kNoScissor for none). They are also
// the batch's quads in the vertex buffer, which holds the drawn quads in order.
struct DrawBatch {
    size_t begin = 0, count = 0;
    Texture2D* texture = nullptr;
    Program* program = nullptr;
    bool blend = true;
    size_t pieceCount = 1;
    Pieces pieces{};
};

// The pixels in which frame `now` may differ from frame `last`, both
// recorded for `target`: the reach of every quad between the quads they
// begin and end with alike (same state, clip and corners), in either frame,
// with a pixel to spare. Quads alike at both ends draw the same pixels in
// both frames wherever no quad in between reaches. Empty when none differ.
PixelSpan changedPixels(const FrameList& now, const FrameList& last, const TargetSize& target);

class DrawPlan {
public:
    // With `only`, the frame is drawn in those pixels alone (the rest of the
    // target holds what it shows already).
    void build(const FrameList& frame, const TargetSize& target, bool occlusion,
               const PixelSpan* only = nullptr);

    // The quads drawn, as indices into the frame, in drawing order.
    const std::vector<uint32_t>& order() const { return m_order; }
    const std::vector<DrawBatch>& batches() const { return m_batches; }
    // Draw calls (pieces of all batches), quads drawn, and the fill: the
    // pixels those quads shade.
    unsigned drawCalls() const { return m_drawCalls; }
    unsigned quadCount() const { return unsigned(m_order.size()); }
    double fill() const { return m_fill; }

private:
    // Quads order()[begin .. begin + count) that share texture, program and
    // clip. Quads cut into one piece each (or uncut) draw with one scissor
    // that gives each quad its piece; quads cut into more pieces share
    // their cut and draw with its pieces.
    struct Run {
        size_t begin = 0, count = 0;
        bool sharedScissor = true;
        bool cut = false;     // some quad of the run is cut
        PixelSpan scissor{};  // with sharedScissor and cut: the run's scissor
    };

    void findHidden(const FrameList& frame);
    bool opaqueCover(const FrameList& frame, size_t q, const Bounds& box, PixelSpan& cover) const;
    void drawOrder(const FrameList& frame);
    PixelSpan drawn(size_t m) const;
    bool joins(size_t q, size_t j, Run& run) const;
    void recordedOrder(const FrameList& frame);
    void makeBatches(const FrameList& frame);
    PixelSpan limit(const FrameList& frame, int clip) const;
    size_t drawable(const FrameList& frame, size_t q, Pieces& out) const;
    bool sameCut(size_t a, size_t b) const;
    double fill(const Vertex* v, const PixelSpan& open) const;

    TargetSize m_target;
    bool m_partial = false;  // drawn only in m_only
    PixelSpan m_only = kNoScissor;
    std::vector<uint32_t> m_order;
    std::vector<Run> m_runs;
    std::vector<DrawBatch> m_batches;
    unsigned m_drawCalls = 0;
    double m_fill = 0;
    // Scratch, per quad: left out; the number of pieces later opaque
    // rectangles cut it into (0 when uncut) and those pieces; the pixels it
    // may reach (within the target and its clip); taken by a run.
    std::vector<char> m_hidden;
    std::vector<uint8_t> m_trimmed;
    std::vector<Pieces> m_shown;
    std::vector<PixelSpan> m_reaches;
    std::vector<char> m_taken;
    // Scratch of drawOrder: what the run being built jumps over, and its quads.
    std::vector<PixelSpan> m_blockers;
    std::vector<uint32_t> m_members;
};

}  // namespace eng

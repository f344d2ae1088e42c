// Renderer: the frame recorder, its draw pass (occlusion, blending, batches),
// the frame and capture targets, and clipping.
//
// Quads are recorded with their texture, program, clip and whether they are
// opaque. The draw pass leaves out hidden quads and draws quads partly under
// later opaque ones only in the pieces that show (each piece a scissor). It
// then orders the rest so that quads sharing texture, program, clip and
// pieces come together where no pixel's order changes, and sends each run as
// one glDrawElements per piece, with blending off for runs of opaque quads.
#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/render/Program.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/render/VertexSource.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

constexpr float kDesignWidth = 720, kDesignHeight = 1280;
constexpr size_t kMaxQuadsPerBatch = 16384;  // 65536 vertices: the reach of 16-bit indices

const char* const kTexturedFragmentSource = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

const char* const kColorFragmentSource = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

Renderer* g_current = nullptr;
unsigned g_generation = 0;
bool g_glDeletesHeld = false;
unsigned g_nextGeneration = 1;

// An offscreen colour target: a texture attached to a framebuffer object.
struct OffscreenTarget {
    GLuint fbo = 0, texture = 0;
    int width = 0, height = 0;

    bool create(int w, int h) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        width = w;
        height = h;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (texture) glDeleteTextures(1, &texture);
        fbo = texture = 0;
        width = height = 0;
    }
};

}  // namespace

namespace renderctx {

Renderer* current() {
    return g_current;
}
void holdGlDeletes(bool held) {
    g_glDeletesHeld = held;
}
bool glDeletesHeld() {
    return g_glDeletesHeld;
}
unsigned generation() {
    return g_generation;
}
void attach(Renderer* renderer) {
    g_current = renderer;
    g_generation = g_nextGeneration++;
}
void detach(Renderer* renderer) {
    if (g_current != renderer) return;
    g_current = nullptr;
    g_generation = 0;
}
void contentChanged() {
    if (g_current) g_current->invalidate();
}
void textureChanged(unsigned lastDrawn) {
    if (g_current && g_current->mayShow(lastDrawn)) g_current->invalidate();
}

}  // namespace renderctx

namespace {

// What a recorded quad is drawn with. Textures and programs are compared by
// identity; the frame holds references to them until it is drawn.
struct QuadState {
    Texture2D* texture = nullptr;
    uint64_t serial = 0;  // the texture's: a later texture at the same address draws differently
    Program* program = nullptr;
    int clip = -1;  // index into FrameList::clips, -1 for none
    bool opaque = false;

    bool sameRun(const QuadState& o) const {
        return texture == o.texture && program == o.program && clip == o.clip;
    }
    bool operator==(const QuadState& o) const {
        return sameRun(o) && serial == o.serial && opaque == o.opaque;
    }
};

// The quads of one frame or capture, in drawing order.
struct FrameList {
    std::vector<Vertex> vertices;  // four per quad
    std::vector<QuadState> quads;
    std::vector<Rect> clips;  // in pixels, each already intersected with the one it was pushed on
    std::vector<RefPtr<Ref>> held;
    int pixelsW = 0, pixelsH = 0;

    void clear() {
        vertices.clear();
        quads.clear();
        clips.clear();
        held.clear();
    }
    // Same pixels when drawn into the same target (textures and programs unchanged).
    bool sameAs(const FrameList& o) const {
        return pixelsW == o.pixelsW && pixelsH == o.pixelsH && quads == o.quads &&
               clips.size() == o.clips.size() &&
               std::equal(
                   clips.begin(), clips.end(), o.clips.begin(),
                   [](const Rect& a, const Rect& b) { return a.origin == b.origin && a.size == b.size; }) &&
               vertices.size() == o.vertices.size() &&
               std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(Vertex)) == 0;
    }
};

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

// A rectangle in target pixels.
struct PixelBox {
    float x0, y0, x1, y1;
};

// The pixels whose centres a quad with this box may reach (lo <= centre <= hi,
// with a margin for rounding).
PixelSpan reached(const PixelBox& b) {
    auto first = [](float lo) { return int(std::ceil(lo - 0.5f - 1e-3f)); };
    auto last = [](float hi) { return int(std::floor(hi - 0.5f + 1e-3f)); };
    return {first(b.x0), first(b.y0), last(b.x1), last(b.y1)};
}
// The pixels whose centres lie strictly inside the box (with the same
// margin): a rectangle quad surely covers them.
PixelSpan covered(const PixelBox& b) {
    auto first = [](float lo) { return int(std::floor(lo - 0.5f + 1e-3f)) + 1; };
    auto last = [](float hi) { return int(std::ceil(hi - 0.5f - 1e-3f)) - 1; };
    return {first(b.x0), first(b.y0), last(b.x1), last(b.y1)};
}

// An axis-aligned rectangle quad (corners bottom-left, bottom-right, top-left,
// top-right, possibly mirrored or turned by 90 degrees).
bool isAxisAligned(const Vertex* v) {
    const bool upright = v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x;
    const bool turned = v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[2].y && v[1].y == v[3].y;
    return upright || turned;
}

// The opaque middle of an upright quad (texture u along x, v along y), a
// frame with transparent edges or corners: its box in target points, into
// `core`. False when it has none.
bool opaqueCore(const Texture2D& texture, const Vertex* q, float core[4]) {
    const bool upright = q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[2].x && q[1].x == q[3].x &&
                         q[0].v == q[1].v && q[2].v == q[3].v && q[0].u == q[2].u && q[1].u == q[3].u;
    if (!upright || q[0].u == q[1].u || q[0].v == q[2].v) return false;
    // Too small to hide anything worth leaving out (see kMinOccluderPixels).
    if (std::fabs((q[1].x - q[0].x) * (q[2].y - q[0].y)) < 64.0f * 64.0f) return false;
    float u0 = q[0].u, u1 = q[1].u, v0 = q[0].v, v1 = q[2].v;
    if (!texture.shrinkToOpaque(u0, v0, u1, v1)) return false;
    const auto x = [&](float u) { return q[0].x + (u - q[0].u) * (q[1].x - q[0].x) / (q[1].u - q[0].u); };
    const auto y = [&](float v) { return q[0].y + (v - q[0].v) * (q[2].y - q[0].y) / (q[2].v - q[0].v); };
    core[0] = std::min(x(u0), x(u1));
    core[2] = std::max(x(u0), x(u1));
    core[1] = std::min(y(v0), y(v1));
    core[3] = std::max(y(v0), y(v1));
    return true;
}

constexpr size_t kReorderWindow = 128;
constexpr size_t kMaxOccluders = 64;
constexpr long kMinOccluderPixels = 32 * 32;

// Two opaque rectangles that abut along a whole edge (or one inside the
// other) hide as one, into `a`: the tiles of a grid become one occluder.
bool joined(PixelSpan& a, const PixelSpan& b) {
    const PixelSpan both{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                         std::max(a.y1, b.y1)};
    const bool rows = a.y0 == b.y0 && a.y1 == b.y1 && b.x0 <= a.x1 + 1 && a.x0 <= b.x1 + 1;
    const bool columns = a.x0 == b.x0 && a.x1 == b.x1 && b.y0 <= a.y1 + 1 && a.y0 <= b.y1 + 1;
    const bool inside = both == a || both == b;
    if (!rows && !columns && !inside) return false;
    a = both;
    return true;
}

// Pieces a quad's pixels are cut into when later opaque rectangles cover
// some of them; a quad that would need more is cut by fewer rectangles.
// Each piece is a draw call, so a cut that adds pieces must spare at least
// this many pixels for each.
constexpr size_t kMaxPieces = 4;
constexpr long kMinPixelsPerPiece = 128 * 128;
using Pieces = std::array<PixelSpan, kMaxPieces>;

// The pixels of `reach` that no occluder covers, as disjoint rectangles
// (none when nothing shows); false when the occluders cover none of them.
bool uncovered(const PixelSpan& reach, const PixelSpan* occluders, size_t count, Pieces& out,
               size_t& pieces) {
    out[0] = reach;
    pieces = 1;
    bool cut = false;
    for (size_t o = 0; o < count && pieces > 0; ++o) {
        const PixelSpan& c = occluders[o];
        Pieces next;
        size_t n = 0;
        long spared = 0;
        bool fits = true, covers = false;
        for (size_t p = 0; p < pieces && fits; ++p) {
            const PixelSpan& r = out[p];
            const PixelSpan i = r.intersect(c);
            PixelSpan parts[4];
            size_t k = 0;
            if (i.empty()) {
                parts[k++] = r;
            } else {
                covers = true;
                spared += i.area();
                if (r.y0 < i.y0) parts[k++] = {r.x0, r.y0, r.x1, i.y0 - 1};
                if (i.y1 < r.y1) parts[k++] = {r.x0, i.y1 + 1, r.x1, r.y1};
                if (r.x0 < i.x0) parts[k++] = {r.x0, i.y0, i.x0 - 1, i.y1};
                if (i.x1 < r.x1) parts[k++] = {i.x1 + 1, i.y0, r.x1, i.y1};
            }
            fits = n + k <= kMaxPieces;
            for (size_t j = 0; j < k && fits; ++j) next[n++] = parts[j];
        }
        // An occluder that would cut too finely is drawn over instead.
        if (!fits || (n > pieces && spared < long(n - pieces) * kMinPixelsPerPiece)) continue;
        cut = cut || covers;
        out = next;
        pieces = n;
    }
    return cut;
}

}  // namespace

struct Renderer::Impl {
    bool ready = false;
    GLuint vertexBuffer = 0, indexBuffer = 0;

    FrameList list;              // being recorded
    FrameList lastFrame;         // the last frame drawn by renderScene (its references dropped)
    std::vector<int> clipStack;  // indices into list.clips
    bool recordingFrame = false;
    std::vector<Vertex> visible;  // scratch: the vertices of the quads drawn
    std::vector<char> hidden;     // scratch: per quad, left out by the occlusion pass
    // Scratch: per quad, the number of pieces later opaque rectangles cut it
    // into (0 when uncut), and those pieces, each drawn with its scissor.
    std::vector<uint8_t> trimmed;
    std::vector<Pieces> shown;
    // Scratch: per quad, the pixels it may reach (within the target and its clip).
    std::vector<PixelSpan> reaches;
    // Scratch: the visible quads in the order they are drawn (see drawOrder),
    // the runs they form there, and per quad whether a run has taken it.
    std::vector<uint32_t> order;
    struct Run {
        size_t begin = 0, count = 0;  // into order
        // Quads cut into one piece each (or uncut) draw with one scissor
        // that gives each quad its piece; quads cut into more pieces share
        // their cut and draw with its pieces.
        bool sharedScissor = true;
        bool cut = false;     // some quad of the run is cut
        PixelSpan scissor{};  // with sharedScissor and cut: the run's scissor
    };
    std::vector<Run> runs;
    std::vector<PixelSpan> blockers;
    std::vector<uint32_t> members;
    std::vector<char> taken;

    RefPtr<Program> textured, color;
    RefPtr<Texture2D> white;
    int maxTextureSize = 0;

    // The current target: its extent in points (what the projection maps)
    // and in pixels (the viewport).
    float pointsW = kDesignWidth, pointsH = kDesignHeight;
    int pixelsW = 0, pixelsH = 0;

    OffscreenTarget capture;  // reused by captures that fit, so capturing cells allocates nothing
    bool captureBusy = false;

    void projection(float out[16]) const {
        std::memset(out, 0, sizeof(float) * 16);
        out[0] = 2.0f / pointsW;
        out[5] = 2.0f / pointsH;
        out[10] = -1.0f;
        out[12] = -1.0f;
        out[13] = -1.0f;
        out[15] = 1.0f;
    }

    // A box given in target points (x0, y0, x1, y1), in target pixels.
    PixelBox scaled(const float* points) const {
        const float sx = pointsW > 0 ? float(pixelsW) / pointsW : 1;
        const float sy = pointsH > 0 ? float(pixelsH) / pointsH : 1;
        return {points[0] * sx, points[1] * sy, points[2] * sx, points[3] * sy};
    }

    // The quad's bounding box in target pixels.
    PixelBox box(const Vertex* v) const {
        const float sx = pointsW > 0 ? float(pixelsW) / pointsW : 1;
        const float sy = pointsH > 0 ? float(pixelsH) / pointsH : 1;
        PixelBox b{v[0].x, v[0].y, v[0].x, v[0].y};
        for (int i = 1; i < 4; ++i) {
            b.x0 = std::min(b.x0, v[i].x);
            b.x1 = std::max(b.x1, v[i].x);
            b.y0 = std::min(b.y0, v[i].y);
            b.y1 = std::max(b.y1, v[i].y);
        }
        return {b.x0 * sx, b.y0 * sy, b.x1 * sx, b.y1 * sy};
    }

    // The pixels a quad may draw to: the target and its clip.
    PixelSpan limit(const FrameList& frame, int clip) const {
        PixelSpan s{0, 0, pixelsW - 1, pixelsH - 1};
        if (clip >= 0) {
            const Rect& r = frame.clips[size_t(clip)];
            s = s.intersect({int(r.getMinX()), int(r.getMinY()), int(r.getMaxX()) - 1, int(r.getMaxY()) - 1});
        }
        return s;
    }

    // Marks the quads that draw nothing: outside the target or their clip, or
    // under later opaque rectangles (opaque quads and the opaque middles of
    // framed ones, those that abut joined; the largest are kept as
    // occluders); and those partly under them, with the pixels they still
    // show. Runs only for frames drawn.
    void findHidden(const FrameList& frame) {
        const size_t count = frame.quads.size();
        hidden.assign(count, 0);
        trimmed.assign(count, 0);
        shown.resize(count);
        reaches.resize(count);
        std::array<PixelSpan, kMaxOccluders> occluders{};
        size_t occluderCount = 0;
        for (size_t q = count; q-- > 0;) {
            const Vertex* v = &frame.vertices[q * 4];
            const QuadState& state = frame.quads[q];
            const PixelBox b = box(v);
            const PixelSpan reach = reached(b).intersect(limit(frame, state.clip));
            reaches[q] = reach;
            size_t pieces = 0;
            const bool cut =
                !reach.empty() && uncovered(reach, occluders.data(), occluderCount, shown[q], pieces);
            if (reach.empty()) {
                hidden[q] = 1;
                continue;
            }
            // A quad hidden by later ones still joins them as an occluder
            // below: its pixels are covered either way, and a row of tiles
            // with some of them hidden then still becomes one rectangle.
            if (pieces == 0) {
                hidden[q] = 1;
            } else if (cut) {
                trimmed[q] = uint8_t(pieces);
            }
            if (!isAxisAligned(v)) continue;
            // Only the renderer's textured program keeps the texel's alpha where the vertices' is 255.
            float core[4];
            const bool hasCore = !state.opaque && state.texture && state.program == textured.get() &&
                                 v[0].a == 255 && v[1].a == 255 && v[2].a == 255 && v[3].a == 255 &&
                                 opaqueCore(*state.texture, v, core);
            if (!state.opaque && !hasCore) continue;
            const PixelBox solid = state.opaque ? b : scaled(core);
            PixelSpan cover = covered(solid).intersect(limit(frame, state.clip));
            if (cover.empty()) continue;
            // Joined to an occluder it abuts, the joined one may abut another.
            for (size_t o = 0; o < occluderCount;) {
                if (joined(cover, occluders[o])) {
                    occluders[o] = occluders[--occluderCount];
                    o = 0;
                } else {
                    ++o;
                }
            }
            const long area = cover.area();
            if (area < kMinOccluderPixels) continue;
            if (occluderCount < kMaxOccluders) {
                occluders[occluderCount++] = cover;
                continue;
            }
            size_t smallest = 0;
            for (size_t o = 1; o < occluderCount; ++o)
                if (occluders[o].area() < occluders[smallest].area()) smallest = o;
            if (occluders[smallest].area() < area) occluders[smallest] = cover;
        }
    }

    // The order the visible quads are drawn in, as runs that each draw
    // with one draw call per piece. A run of one texture, program and clip
    // also takes the later quads that share them, when such a quad touches
    // no pixel of the quads it jumps over: every pixel still sees its quads
    // in the recorded order, so the frame is the same for fewer draw calls
    // (the palette's buttons, say, alternate two sheets). A quad cut by
    // opaque ones above it joins when one scissor still gives every quad of
    // the run exactly its own pixels (the tiles of one texture cut by a bar
    // across the screen); one cut into several pieces joins only quads cut
    // the same way. A run looks at most kReorderWindow quads ahead. Runs
    // after findHidden, whose reaches and cuts it uses.
    void drawOrder(const FrameList& frame) {
        const size_t count = frame.quads.size();
        order.clear();
        runs.clear();
        taken.assign(count, 0);
        const auto blocked = [&](const PixelSpan& s) {
            return std::any_of(blockers.begin(), blockers.end(),
                               [&](const PixelSpan& b) { return !s.intersect(b).empty(); });
        };
        // The pixels quad m draws, when they are one rectangle.
        const auto drawn = [&](size_t m) { return trimmed[m] ? shown[m][0] : reaches[m]; };
        const auto gives = [&](const PixelSpan& scissor, size_t m) {
            return scissor.intersect(reaches[m]) == drawn(m);
        };
        for (size_t q = 0; q < count; ++q) {
            if (hidden[q] || taken[q]) continue;
            Run run;
            run.begin = order.size();
            run.sharedScissor = trimmed[q] <= 1;
            run.cut = trimmed[q] > 0;
            run.scissor = drawn(q);
            order.push_back(uint32_t(q));
            members.assign(1, uint32_t(q));
            blockers.clear();
            size_t looked = 0;
            for (size_t j = q + 1; j < count && looked < kReorderWindow; ++j) {
                if (hidden[j] || taken[j]) continue;
                ++looked;
                bool joins = frame.quads[j].sameRun(frame.quads[q]) && !blocked(reaches[j]);
                if (joins && run.sharedScissor && trimmed[j] <= 1) {
                    const PixelSpan p = drawn(j);
                    const PixelSpan grown{std::min(run.scissor.x0, p.x0), std::min(run.scissor.y0, p.y0),
                                          std::max(run.scissor.x1, p.x1), std::max(run.scissor.y1, p.y1)};
                    // Uncut quads are given all their pixels by any scissor around them.
                    const bool uncut = !run.cut && !trimmed[j];
                    joins = uncut ||
                            (gives(grown, j) && std::all_of(members.begin(), members.end(),
                                                            [&](uint32_t m) { return gives(grown, m); }));
                    if (joins) {
                        run.scissor = grown;
                        run.cut = run.cut || trimmed[j] > 0;
                    }
                } else if (joins) {
                    joins = !run.sharedScissor && sameCut(j, q);
                }
                if (joins) {
                    order.push_back(uint32_t(j));
                    members.push_back(uint32_t(j));
                    taken[j] = 1;
                } else {
                    blockers.push_back(reaches[j]);
                }
            }
            run.count = order.size() - run.begin;
            runs.push_back(run);
        }
    }

    // The recorded order, each run the quads in a row that share texture, program and clip.
    void recordedOrder(const FrameList& frame) {
        const size_t count = frame.quads.size();
        order.resize(count);
        runs.clear();
        for (size_t q = 0; q < count; ++q) {
            order[q] = uint32_t(q);
            if (runs.empty() || !frame.quads[q].sameRun(frame.quads[q - 1])) {
                runs.emplace_back();
                runs.back().begin = q;
            }
            ++runs.back().count;
        }
    }

    // The pieces quad q is drawn in (their number): its cut pieces, else its clip's and the target's pixels.
    size_t drawable(const FrameList& frame, size_t q, Pieces& out) const {
        if (trimmed[q]) {
            out = shown[q];
            return trimmed[q];
        }
        out[0] = limit(frame, frame.quads[q].clip);
        return 1;
    }
    bool sameCut(size_t a, size_t b) const {
        return trimmed[a] == trimmed[b] &&
               std::equal(shown[a].begin(), shown[a].begin() + trimmed[a], shown[b].begin());
    }

    // Pixels a quad shades: its area, in the share of its box that `open` lets through.
    double fill(const Vertex* v, const PixelSpan& open) const {
        const float sx = pointsW > 0 ? float(pixelsW) / pointsW : 1;
        const float sy = pointsH > 0 ? float(pixelsH) / pointsH : 1;
        const double area = std::fabs(double(v[1].x - v[0].x) * double(v[2].y - v[0].y) -
                                      double(v[1].y - v[0].y) * double(v[2].x - v[0].x)) *
                            sx * sy;
        const PixelSpan all = reached(box(v));
        return all.area() > 0 ? area * double(all.intersect(open).area()) / double(all.area()) : 0;
    }
};

Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (m_impl->ready && renderctx::current() == this) {
        m_impl->list.clear();
        m_impl->textured.reset();
        m_impl->color.reset();
        m_impl->white.reset();
        m_impl->capture.destroy();
        glDeleteBuffers(1, &m_impl->vertexBuffer);
        glDeleteBuffers(1, &m_impl->indexBuffer);
    }
    renderctx::detach(this);
}

// The vertex buffer and the fixed index buffer of quads.
bool Renderer::makeBuffers() {
    Impl& d = *m_impl;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d.maxTextureSize);
    glGenBuffers(1, &d.vertexBuffer);
    glGenBuffers(1, &d.indexBuffer);
    std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
    for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
        // Corners in the order bottom-left, bottom-right, top-left, top-right.
        const uint16_t base = uint16_t(q * 4);
        uint16_t* i = &indices[q * 6];
        i[0] = base;
        i[1] = uint16_t(base + 1);
        i[2] = uint16_t(base + 2);
        i[3] = uint16_t(base + 2);
        i[4] = uint16_t(base + 1);
        i[5] = uint16_t(base + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    return true;
}

bool Renderer::init() {
    ENG_ENGINE_THREAD_ONLY();
    renderctx::attach(this);
    Impl& d = *m_impl;
    makeBuffers();
    d.list.vertices.reserve(4096);

    d.textured = Program::createWithSources(kVertexSource, kTexturedFragmentSource);
    d.color = Program::createWithSources(kVertexSource, kColorFragmentSource);
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    d.white = Texture2D::createWithData(whitePixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1);
    d.ready = d.textured && d.textured->isUsable() && d.color && d.color->isUsable() && d.white;
    if (!d.ready) {
        logLine(LogLevel::Error, "render", "renderer set-up failed: the default programs did not build");
        renderctx::detach(this);
        return false;
    }
    static bool logged = false;  // once per process: tests make a context per case
    if (!logged) {
        const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        logf(LogLevel::Info, "render", "GL renderer: %s", rendererName ? rendererName : "?");
        logged = true;
    }
    return true;
}

bool Renderer::contextReplaced() {
    ENG_ENGINE_THREAD_ONLY();
    Impl& d = *m_impl;
    if (!d.ready) return false;
    // The old names died with their context: forget them, delete nothing.
    d.list.clear();
    d.lastFrame.clear();
    d.clipStack.clear();
    d.capture = OffscreenTarget();
    d.captureBusy = false;
    d.vertexBuffer = d.indexBuffer = 0;
    renderctx::attach(this);
    invalidate();  // the new framebuffer holds nothing of the last frame
    return makeBuffers();
}

void Renderer::trim() {
    ENG_ENGINE_THREAD_ONLY();
    Impl& d = *m_impl;
    if (d.ready && !d.captureBusy && renderctx::current() == this) d.capture.destroy();
}

bool Renderer::mayShow(unsigned lastDrawn) const {
    // While a frame is recorded, the last frame's number is one less.
    return lastDrawn + (m_impl->recordingFrame ? 1 : 0) >= m_frame;
}

Program* Renderer::defaultProgram() const {
    return m_impl->textured.get();
}
Program* Renderer::defaultColorProgram() const {
    return m_impl->color.get();
}
Texture2D* Renderer::whiteTexture() const {
    return m_impl->white.get();
}
int Renderer::maxTextureSize() const {
    return m_impl->maxTextureSize;
}

bool Renderer::renderScene(Scene* scene, int pixelW, int pixelH) {
    ENG_ENGINE_THREAD_ONLY();
    Impl& d = *m_impl;
    m_drawCalls = 0;
    m_quads = 0;
    m_fill = 0;
    if (!d.ready) return false;
    ++m_frame;
    d.pointsW = kDesignWidth;
    d.pointsH = kDesignHeight;
    d.pixelsW = pixelW;
    d.pixelsH = pixelH;
    d.list.clear();
    d.list.pixelsW = pixelW;
    d.list.pixelsH = pixelH;
    d.clipStack.clear();

    d.recordingFrame = true;
    const AffineTransform identity;
    if (scene) scene->visit(*this, identity, 255);
    if (Node* overlay = Director::getInstance()->getNotificationNode()) overlay->visit(*this, identity, 255);
    d.recordingFrame = false;

    // Texture uploads made while recording count for this frame.
    const bool same = !m_invalid && d.list.sameAs(d.lastFrame);
    m_invalid = false;
    if (same) {
        d.list.clear();
        return false;
    }
    glViewport(0, 0, pixelW, pixelH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    flushList();
    std::swap(d.list, d.lastFrame);
    d.list.clear();
    d.lastFrame.held.clear();
    return true;
}

void Renderer::submitQuad(Texture2D* texture, Program* program, const Vertex quad[4]) {
    Impl& d = *m_impl;
    if (!d.ready) return;
    if (!program) program = texture ? d.textured.get() : d.color.get();
    if (!program->isUsable()) return;
    if (texture) texture->prepareForDraw(m_frame);  // made again here if it was dropped
    if (Texture2D* second = program->getTexture1()) second->prepareForDraw(m_frame);
    if (!texture || texture->getName() == 0) texture = d.white.get();
    QuadState state;
    state.texture = texture;
    state.serial = texture->getSerial();
    state.program = program;
    state.clip = d.clipStack.empty() ? -1 : d.clipStack.back();
    // Only the renderer's own programs are known to keep the texel's alpha
    // times the colour's; a program may say that it writes opaque pixels.
    const auto opaqueQuad = [&] {
        if (program != d.textured.get() && program != d.color.get()) return false;
        if (quad[0].a != 255 || quad[1].a != 255 || quad[2].a != 255 || quad[3].a != 255) return false;
        return texture->isOpaque() ||
               texture->isOpaqueIn(std::min(std::min(quad[0].u, quad[1].u), std::min(quad[2].u, quad[3].u)),
                                   std::min(std::min(quad[0].v, quad[1].v), std::min(quad[2].v, quad[3].v)),
                                   std::max(std::max(quad[0].u, quad[1].u), std::max(quad[2].u, quad[3].u)),
                                   std::max(std::max(quad[0].v, quad[1].v), std::max(quad[2].v, quad[3].v)));
    };
    state.opaque = program->writesOpaque() || opaqueQuad();
    FrameList& list = d.list;
    if (list.quads.empty() || list.quads.back().texture != texture) list.held.emplace_back(texture);
    if (list.quads.empty() || list.quads.back().program != program) list.held.emplace_back(program);
    list.quads.push_back(state);
    list.vertices.insert(list.vertices.end(), quad, quad + 4);
}

void Renderer::submitSolidQuad(const AffineTransform& world, const Size& size, const Color4B& color) {
    const Vec2 corners[4] = {world.apply(Vec2(0, 0)), world.apply(Vec2(size.width, 0)),
                             world.apply(Vec2(0, size.height)), world.apply(Vec2(size.width, size.height))};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = Vertex{corners[i].x, corners[i].y, color.r, color.g, color.b, color.a, 0, 0};
    submitQuad(nullptr, m_impl->color.get(), quad);
}

void Renderer::flush() {
    if (m_impl->recordingFrame) return;
    flushList();
    m_impl->list.clear();
    m_impl->clipStack.clear();
}

void Renderer::flushList() {
    Impl& d = *m_impl;
    FrameList& list = d.list;
    const size_t count = list.quads.size();
    if (count == 0) return;
    if (m_occlusion) {
        d.findHidden(list);
    } else {
        d.hidden.assign(count, 0);
        d.trimmed.assign(count, 0);
        d.shown.resize(count);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The vertices of the quads drawn, in drawing order in one buffer; each
    // run points its attributes at its first quad.
    if (m_occlusion) {
        d.drawOrder(list);
    } else {
        d.recordedOrder(list);
    }
    d.visible.clear();
    for (const uint32_t q : d.order)
        d.visible.insert(d.visible.end(), &list.vertices[q * 4], &list.vertices[q * 4 + 4]);
    if (d.visible.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, d.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.visible.size() * sizeof(Vertex)), d.visible.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indexBuffer);
    glEnableVertexAttribArray(Program::kAttribPosition);
    glEnableVertexAttribArray(Program::kAttribColor);
    glEnableVertexAttribArray(Program::kAttribTexCoord);

    float matrix[16];
    d.projection(matrix);
    PixelSpan scissor{0, 0, -1, -1};  // the scissor set, empty for none
    bool blending = true;             // the state renderScene and captures start from
    const Program* boundProgram = nullptr;
    size_t drawn = 0;               // quads of d.visible sent so far
    size_t runIndex = 0, sent = 0;  // the run being drawn, and its quads drawn so far
    while (runIndex < d.runs.size()) {
        // A batch: the run's next quads, as many as the indices reach.
        const Impl::Run& run = d.runs[runIndex];
        const size_t begin = run.begin + sent;
        const size_t runQuads = std::min(run.count - sent, kMaxQuadsPerBatch);
        sent += runQuads;
        if (sent == run.count) {
            ++runIndex;
            sent = 0;
        }
        const size_t first = d.order[begin];
        const QuadState& state = list.quads[first];
        bool opaque = true;
        Pieces pieces;
        for (size_t k = begin; k < begin + runQuads; ++k) {
            const size_t q = d.order[k];
            opaque = opaque && list.quads[q].opaque;
            const size_t n = d.drawable(list, q, pieces);
            for (size_t p = 0; p < n; ++p) m_fill += d.fill(&list.vertices[q * 4], pieces[p]);
        }
        size_t pieceCount = 1;
        if (run.sharedScissor && run.cut) {
            pieces[0] = run.scissor;
        } else {
            pieceCount = d.drawable(list, first, pieces);
            // Uncut and unclipped quads draw without a scissor.
            if (!d.trimmed[first] && state.clip < 0) pieces[0] = PixelSpan{0, 0, -1, -1};
        }
        if (blending == opaque) {
            blending = !opaque;
            if (blending)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        }
        Program* program = state.program;
        if (program != boundProgram) {
            glUseProgram(program->getHandle());
            if (program->getMVPLocation() >= 0)
                glUniformMatrix4fv(program->getMVPLocation(), 1, GL_FALSE, matrix);
            if (program->getSamplerLocation() >= 0) glUniform1i(program->getSamplerLocation(), 0);
            program->applyExtras();
            boundProgram = program;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, state.texture ? state.texture->getName() : 0);
        const size_t base = drawn * 4 * sizeof(Vertex);
        glVertexAttribPointer(Program::kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(base + offsetof(Vertex, x)));
        glVertexAttribPointer(Program::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(base + offsetof(Vertex, r)));
        glVertexAttribPointer(Program::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(base + offsetof(Vertex, u)));
        for (size_t p = 0; p < pieceCount; ++p) {
            const PixelSpan& wanted = pieces[p];
            if (!(wanted == scissor)) {
                if (wanted.empty()) {
                    glDisable(GL_SCISSOR_TEST);
                } else {
                    if (scissor.empty()) glEnable(GL_SCISSOR_TEST);
                    glScissor(wanted.x0, wanted.y0, wanted.x1 - wanted.x0 + 1, wanted.y1 - wanted.y0 + 1);
                }
                scissor = wanted;
            }
            glDrawElements(GL_TRIANGLES, GLsizei(runQuads * 6), GL_UNSIGNED_SHORT, nullptr);
            ++m_drawCalls;
        }
        drawn += runQuads;
        m_quads += unsigned(runQuads);
    }
    if (!blending) glEnable(GL_BLEND);
    if (!scissor.empty()) glDisable(GL_SCISSOR_TEST);
}

void Renderer::pushClip(const Rect& rectInTarget) {
    Impl& d = *m_impl;
    // Target points to whole pixels; the rectangle grows to the pixels it touches.
    const float sx = d.pointsW > 0 ? float(d.pixelsW) / d.pointsW : 1;
    const float sy = d.pointsH > 0 ? float(d.pixelsH) / d.pointsH : 1;
    float x0 = std::floor(rectInTarget.getMinX() * sx + 0.001f),
          y0 = std::floor(rectInTarget.getMinY() * sy + 0.001f);
    float x1 = std::ceil(rectInTarget.getMaxX() * sx - 0.001f),
          y1 = std::ceil(rectInTarget.getMaxY() * sy - 0.001f);
    if (!d.clipStack.empty()) {
        const Rect& top = d.list.clips[size_t(d.clipStack.back())];
        x0 = std::max(x0, top.getMinX());
        y0 = std::max(y0, top.getMinY());
        x1 = std::min(x1, top.getMaxX());
        y1 = std::min(y1, top.getMaxY());
    }
    d.list.clips.push_back(Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)));
    d.clipStack.push_back(int(d.list.clips.size()) - 1);
}

void Renderer::popClip() {
    Impl& d = *m_impl;
    if (!d.clipStack.empty()) d.clipStack.pop_back();
}

Image Renderer::readPixels(int x, int y, int w, int h) {
    ENG_ENGINE_THREAD_ONLY();
    if (!m_impl->ready || w <= 0 || h <= 0) return Image();
    flush();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom.
    glReadPixels(viewport[0] + x, viewport[1] + viewport[3] - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                 raw.data());
    std::vector<uint8_t> rows(raw.size());
    const size_t stride = size_t(w) * 4;
    for (int r = 0; r < h; ++r)
        std::memcpy(&rows[size_t(r) * stride], &raw[size_t(h - 1 - r) * stride], stride);
    return Image(w, h, 4, std::move(rows));
}

// What the frame in progress relies on, set aside for one capture: the quads
// recorded so far are drawn first, then the framebuffer, viewport, projection
// size, recorded quads and clips and the frame's statistics are saved, and
// all of it comes back when the scope ends.
class CaptureScope {
public:
    explicit CaptureScope(Renderer& renderer) : m_renderer(renderer) {
        Renderer::Impl& d = *renderer.m_impl;
        renderer.flush();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_fbo);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        m_pointsW = d.pointsW;
        m_pointsH = d.pointsH;
        m_pixelsW = d.pixelsW;
        m_pixelsH = d.pixelsH;
        std::swap(m_list, d.list);
        m_clipStack.swap(d.clipStack);
        m_recording = d.recordingFrame;
        d.recordingFrame = false;
        m_drawCalls = renderer.m_drawCalls;
        m_quads = renderer.m_quads;
        m_fill = renderer.m_fill;
    }

    ~CaptureScope() {
        Renderer::Impl& d = *m_renderer.m_impl;
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_fbo));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        d.pointsW = m_pointsW;
        d.pointsH = m_pointsH;
        d.pixelsW = m_pixelsW;
        d.pixelsH = m_pixelsH;
        std::swap(m_list, d.list);
        d.clipStack.swap(m_clipStack);
        d.recordingFrame = m_recording;
        m_renderer.m_drawCalls = m_drawCalls;
        m_renderer.m_quads = m_quads;
        m_renderer.m_fill = m_fill;
    }

    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    Renderer& m_renderer;
    GLint m_fbo = 0;
    GLint m_viewport[4] = {0, 0, 0, 0};
    float m_pointsW = 0, m_pointsH = 0;
    int m_pixelsW = 0, m_pixelsH = 0;
    FrameList m_list;
    std::vector<int> m_clipStack;
    bool m_recording = false;
    unsigned m_drawCalls = 0, m_quads = 0;
    double m_fill = 0;
};

Image captureNode(Node* node, float scale) {
    return captureNodeRows(node, scale, 0, -1);
}

// A count below 0 means every row.
Image captureNodeRows(Node* node, float scale, int top, int count) {
    ENG_ENGINE_THREAD_ONLY();
    Renderer* renderer = renderctx::current();
    if (!node || !renderer || !renderer->m_impl->ready) return Image();
    Renderer::Impl& d = *renderer->m_impl;
    const Size size = node->getContentSize();
    const int width = int(std::lround(size.width * scale));
    const int height = int(std::lround(size.height * scale));
    if (count < 0) {
        top = 0;
        count = height;
    }
    if (width <= 0 || height <= 0 || top < 0 || count <= 0 || top + count > height) return Image();
    if (width > d.maxTextureSize || height > d.maxTextureSize) {
        logf(LogLevel::Error, "render", "capture of %dx%d exceeds the GL limit of %d", width, height,
             d.maxTextureSize);
        return Image();
    }

    const CaptureScope frameSetAside(*renderer);

    // The shared target when it is free and large enough (grown otherwise);
    // a capture started from inside another capture gets its own.
    OffscreenTarget own;
    OffscreenTarget* target = &own;
    if (!d.captureBusy) {
        if (d.capture.width < width || d.capture.height < height) {
            const int w = std::max(width, d.capture.width), h = std::max(height, d.capture.height);
            d.capture.destroy();
            d.capture.create(w, h);
        }
        target = &d.capture;
        d.captureBusy = true;
    } else {
        own.create(width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);

    Image image;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        d.pointsW = float(width);
        d.pointsH = float(height);
        d.pixelsW = width;
        d.pixelsH = height;
        glViewport(0, 0, width, height);
        // Only the rows read back are cleared: the shared target may be far
        // larger than this capture, and a clear is not bounded by the viewport.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, height - top - count, width, count);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        // Undo the node's own placement so its content rectangle lands on the image.
        AffineTransform toParent = node->getNodeToParentTransform();
        AffineTransform parentWorld;
        parentWorld.a = scale;
        parentWorld.d = scale;
        if (toParent.a * toParent.d - toParent.b * toParent.c != 0)
            parentWorld = parentWorld * toParent.inverse();
        // The whole node is placed as for a full capture, so every pixel
        // comes out the same; a clip keeps the shading to the rows asked for.
        const bool band = count < height;
        if (band) renderer->pushClip(Rect(0, float(height - top - count), float(width), float(count)));
        node->visit(*renderer, parentWorld, 255);
        if (band) renderer->popClip();
        image = renderer->readPixels(0, top, width, count);

        // The target holds colour multiplied by coverage (drawn over transparency); callers get
        // straight alpha, the form textures are made from.
        uint8_t* p = image.getData();
        for (size_t i = 0, n = image.getDataLen(); i < n; i += 4) {
            const unsigned a = p[i + 3];
            if (a == 255) continue;
            if (a == 0) {
                p[i] = p[i + 1] = p[i + 2] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c) p[i + c] = uint8_t(std::min(255u, (p[i + c] * 255u + a / 2) / a));
        }
    } else {
        logLine(LogLevel::Error, "render", "capture framebuffer is incomplete");
        d.list.clear();
    }

    if (target == &own)
        own.destroy();
    else
        d.captureBusy = false;
    return image;
}

}  // namespace eng

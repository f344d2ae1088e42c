// DrawPlan: what to draw and in which batches (see DrawPlan.h).
//
// Sections:
//   [SECTION] Target size and frame list
//   [SECTION] Pixel geometry: what a quad reaches and covers, occluders and what they leave
//   [SECTION] What changed since the last frame
//   [SECTION] Occlusion: hidden and cut quads
//   [SECTION] Drawing order: runs of one texture, program and clip
//   [SECTION] Batches and statistics
#include "engine/render/DrawPlan.h"

#include <cmath>
#include <cstring>

#include "engine/render/Texture2D.h"

namespace eng {

// [SECTION] Target size and frame list

TargetSize TargetSize::of(float pointsW, float pointsH, int pixelsW, int pixelsH) {
    TargetSize t;
    t.pointsW = pointsW;
    t.pointsH = pointsH;
    t.pixelsW = pixelsW;
    t.pixelsH = pixelsH;
    t.scaleX = pointsW > 0 ? float(pixelsW) / pointsW : 1;
    t.scaleY = pointsH > 0 ? float(pixelsH) / pointsH : 1;
    return t;
}

Bounds TargetSize::box(const Vertex* v) const {
    Bounds b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (int i = 1; i < 4; ++i) {
        b.x0 = std::min(b.x0, v[i].x);
        b.x1 = std::max(b.x1, v[i].x);
        b.y0 = std::min(b.y0, v[i].y);
        b.y1 = std::max(b.y1, v[i].y);
    }
    return toPixels(b);
}

void FrameList::clear() {
    vertices.clear();
    quads.clear();
    clips.clear();
    held.clear();
}

bool FrameList::sameAs(const FrameList& o) const {
    const auto sameRect = [](const Rect& a, const Rect& b) {
        return a.origin == b.origin && a.size == b.size;
    };
    return sameTarget(o) && quads == o.quads && clips.size() == o.clips.size() &&
           std::equal(clips.begin(), clips.end(), o.clips.begin(), sameRect) &&
           vertices.size() == o.vertices.size() &&
           std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(Vertex)) == 0;
}

// [SECTION] Pixel geometry: what a quad reaches and covers, occluders and what they leave

namespace {

// The pixels whose centres a quad with this box may reach (lo <= centre <= hi,
// with a margin for rounding).
PixelSpan reached(const Bounds& b) {
    auto first = [](float lo) { return int(std::ceil(lo - 0.5f - 1e-3f)); };
    auto last = [](float hi) { return int(std::floor(hi - 0.5f + 1e-3f)); };
    return {first(b.x0), first(b.y0), last(b.x1), last(b.y1)};
}
// The pixels whose centres lie strictly inside the box (with the same
// margin): a rectangle quad surely covers them.
PixelSpan covered(const Bounds& b) {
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

// Occluders: the largest opaque rectangles seen so far (going from the last
// quad to the first), each at least kMinOccluderPixels.
constexpr size_t kMaxOccluders = 64;
constexpr long kMinOccluderPixels = 32 * 32;
// A framed quad smaller than this (in points) is not searched for an opaque
// middle: the search reads the texture's opacity squares, and the middle of
// so small a frame would hide little.
constexpr float kMinFramedPoints = 64.0f * 64.0f;

// The opaque middle of an upright quad (texture u along x, v along y), a
// frame with transparent edges or corners: its box in target points. False
// when it has none.
bool opaqueCore(const Texture2D& texture, const Vertex* q, Bounds& core) {
    const bool upright = q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[2].x && q[1].x == q[3].x &&
                         q[0].v == q[1].v && q[2].v == q[3].v && q[0].u == q[2].u && q[1].u == q[3].u;
    if (!upright || q[0].u == q[1].u || q[0].v == q[2].v) return false;
    if (std::fabs((q[1].x - q[0].x) * (q[2].y - q[0].y)) < kMinFramedPoints) return false;
    float u0 = q[0].u, u1 = q[1].u, v0 = q[0].v, v1 = q[2].v;
    if (!texture.shrinkToOpaque(u0, v0, u1, v1)) return false;
    const auto x = [&](float u) { return q[0].x + (u - q[0].u) * (q[1].x - q[0].x) / (q[1].u - q[0].u); };
    const auto y = [&](float v) { return q[0].y + (v - q[0].v) * (q[2].y - q[0].y) / (q[2].v - q[0].v); };
    core.x0 = std::min(x(u0), x(u1));
    core.x1 = std::max(x(u0), x(u1));
    core.y0 = std::min(y(v0), y(v1));
    core.y1 = std::max(y(v0), y(v1));
    return true;
}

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

// Each piece is a draw call, so a cut that adds pieces must spare at least
// this many pixels for each.
constexpr long kMinPixelsPerPiece = 128 * 128;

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

// The largest opaque rectangles seen so far, going from the last quad to
// the first; rectangles that abut are joined, so that the tiles of a grid
// hide as one.
class Occluders {
public:
    void add(PixelSpan cover) {
        // Joined to an occluder it abuts, the joined one may abut another.
        for (size_t o = 0; o < m_count;) {
            if (joined(cover, m_spans[o])) {
                m_spans[o] = m_spans[--m_count];
                o = 0;
            } else {
                ++o;
            }
        }
        const long area = cover.area();
        if (area < kMinOccluderPixels) return;
        if (m_count < kMaxOccluders) {
            m_spans[m_count++] = cover;
            return;
        }
        size_t smallest = 0;
        for (size_t o = 1; o < m_count; ++o)
            if (m_spans[o].area() < m_spans[smallest].area()) smallest = o;
        if (m_spans[smallest].area() < area) m_spans[smallest] = cover;
    }
    // The pixels of `reach` that none covers (see uncovered).
    bool cut(const PixelSpan& reach, Pieces& out, size_t& pieces) const {
        return uncovered(reach, m_spans.data(), m_count, out, pieces);
    }

private:
    std::array<PixelSpan, kMaxOccluders> m_spans{};
    size_t m_count = 0;
};

// How far ahead of its first quad a run looks for quads to take.
constexpr size_t kReorderWindow = 128;

}  // namespace

// [SECTION] What changed since the last frame

PixelSpan changedPixels(const FrameList& now, const FrameList& last, const TargetSize& target) {
    const auto alike = [&](size_t a, size_t b) {
        const QuadState& qa = now.quads[a];
        const QuadState& qb = last.quads[b];
        if (!(qa == qb)) return false;
        if (qa.clip >= 0) {
            const Rect& ca = now.clips[size_t(qa.clip)];
            const Rect& cb = last.clips[size_t(qb.clip)];
            if (!(ca.origin == cb.origin && ca.size == cb.size)) return false;
        }
        return std::memcmp(&now.vertices[a * 4], &last.vertices[b * 4], 4 * sizeof(Vertex)) == 0;
    };
    const size_t n = now.quads.size(), m = last.quads.size();
    size_t head = 0;
    while (head < n && head < m && alike(head, head)) ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && alike(n - 1 - tail, m - 1 - tail)) ++tail;
    PixelSpan span = kNoScissor;
    const auto add = [&](const FrameList& frame, size_t q) {
        const PixelSpan r = reached(target.box(&frame.vertices[q * 4]));
        if (r.empty()) return;
        span = span.empty() ? r
                            : PixelSpan{std::min(span.x0, r.x0), std::min(span.y0, r.y0),
                                        std::max(span.x1, r.x1), std::max(span.y1, r.y1)};
    };
    for (size_t q = head; q < n - tail; ++q) add(now, q);
    for (size_t q = head; q < m - tail; ++q) add(last, q);
    if (span.empty()) return span;
    return PixelSpan{span.x0 - 1, span.y0 - 1, span.x1 + 1, span.y1 + 1}.intersect(target.all());
}

// [SECTION] Occlusion: hidden and cut quads

// The pixels a quad may draw to: the target (or the part drawn) and its clip.
PixelSpan DrawPlan::limit(const FrameList& frame, int clip) const {
    PixelSpan s = m_target.all();
    if (m_partial) s = s.intersect(m_only);
    if (clip >= 0) {
        const Rect& r = frame.clips[size_t(clip)];
        s = s.intersect({int(r.getMinX()), int(r.getMinY()), int(r.getMaxX()) - 1, int(r.getMaxY()) - 1});
    }
    return s;
}

// The pixels quad q surely paints opaque, within its clip: all of an opaque
// rectangle, or the opaque middle of a framed one. False when it has none.
bool DrawPlan::opaqueCover(const FrameList& frame, size_t q, const Bounds& box, PixelSpan& cover) const {
    const Vertex* v = &frame.vertices[q * 4];
    const QuadState& state = frame.quads[q];
    if (!isAxisAligned(v)) return false;
    Bounds core;
    const bool hasCore =
        !state.opaque && state.texture && state.keepsTexelAlpha && opaqueCore(*state.texture, v, core);
    if (!state.opaque && !hasCore) return false;
    cover = covered(state.opaque ? box : m_target.toPixels(core)).intersect(limit(frame, state.clip));
    return !cover.empty();
}

// Marks the quads that draw nothing: outside the target or their clip, or
// under later opaque rectangles; and those partly under them, with the
// pixels they still show.
void DrawPlan::findHidden(const FrameList& frame) {
    const size_t count = frame.quads.size();
    m_hidden.assign(count, 0);
    m_trimmed.assign(count, 0);
    m_shown.resize(count);
    m_reaches.resize(count);
    Occluders occluders;
    for (size_t q = count; q-- > 0;) {
        const Bounds box = m_target.box(&frame.vertices[q * 4]);
        const PixelSpan reach = reached(box).intersect(limit(frame, frame.quads[q].clip));
        m_reaches[q] = reach;
        if (reach.empty()) {
            m_hidden[q] = 1;
            continue;
        }
        size_t pieces = 0;
        const bool cut = occluders.cut(reach, m_shown[q], pieces);
        // A quad hidden by later ones still joins them as an occluder
        // below: its pixels are covered either way, and a row of tiles
        // with some of them hidden then still becomes one rectangle.
        if (pieces == 0) {
            m_hidden[q] = 1;
        } else if (cut) {
            m_trimmed[q] = uint8_t(pieces);
        }
        PixelSpan cover;
        if (opaqueCover(frame, q, box, cover)) occluders.add(cover);
    }
}

// [SECTION] Drawing order: runs of one texture, program and clip

// The pixels quad m draws, when they are one rectangle.
PixelSpan DrawPlan::drawn(size_t m) const {
    return m_trimmed[m] ? m_shown[m][0] : m_reaches[m];
}

// Whether quad j, of the same texture, program and clip as the run's first
// quad q, may join the run (which then grows its scissor): it touches no
// pixel of the quads the run jumped over, and either one scissor still gives
// every quad of the run exactly its own pixels, or it is cut into the same
// pieces as the run's quads.
bool DrawPlan::joins(size_t q, size_t j, Run& run) const {
    const auto touches = [&](const PixelSpan& b) { return !m_reaches[j].intersect(b).empty(); };
    if (std::any_of(m_blockers.begin(), m_blockers.end(), touches)) return false;
    if (!run.sharedScissor || m_trimmed[j] > 1) return !run.sharedScissor && sameCut(j, q);
    const PixelSpan p = drawn(j);
    const PixelSpan grown{std::min(run.scissor.x0, p.x0), std::min(run.scissor.y0, p.y0),
                          std::max(run.scissor.x1, p.x1), std::max(run.scissor.y1, p.y1)};
    const auto gives = [&](size_t m) { return grown.intersect(m_reaches[m]) == drawn(m); };
    // Uncut quads are given all their pixels by any scissor around them.
    const bool uncut = !run.cut && !m_trimmed[j];
    if (!uncut && !(gives(j) && std::all_of(m_members.begin(), m_members.end(), gives))) return false;
    run.scissor = grown;
    run.cut = run.cut || m_trimmed[j] > 0;
    return true;
}

// The order the visible quads are drawn in, as runs that each draw with one
// draw call per piece. A run of one texture, program and clip also takes
// the later quads that share them, when such a quad touches no pixel of the
// quads it jumps over: every pixel still sees its quads in the recorded
// order, so the frame is the same for fewer draw calls (the palette's
// buttons, say, alternate two sheets). A quad cut by opaque ones above it
// joins when one scissor still gives every quad of the run exactly its own
// pixels (the tiles of one texture cut by a bar across the screen); one cut
// into several pieces joins only quads cut the same way. A run looks at
// most kReorderWindow quads ahead. Runs after findHidden, whose reaches and
// cuts it uses.
void DrawPlan::drawOrder(const FrameList& frame) {
    const size_t count = frame.quads.size();
    m_taken.assign(count, 0);
    for (size_t q = 0; q < count; ++q) {
        if (m_hidden[q] || m_taken[q]) continue;
        Run run;
        run.begin = m_order.size();
        run.sharedScissor = m_trimmed[q] <= 1;
        run.cut = m_trimmed[q] > 0;
        run.scissor = drawn(q);
        m_order.push_back(uint32_t(q));
        m_members.assign(1, uint32_t(q));
        m_blockers.clear();
        size_t looked = 0;
        for (size_t j = q + 1; j < count && looked < kReorderWindow; ++j) {
            if (m_hidden[j] || m_taken[j]) continue;
            ++looked;
            if (frame.quads[j].sameRun(frame.quads[q]) && joins(q, j, run)) {
                m_order.push_back(uint32_t(j));
                m_members.push_back(uint32_t(j));
                m_taken[j] = 1;
            } else {
                m_blockers.push_back(m_reaches[j]);
            }
        }
        run.count = m_order.size() - run.begin;
        m_runs.push_back(run);
    }
}

// The recorded order, each run the quads in a row that share texture, program and clip.
void DrawPlan::recordedOrder(const FrameList& frame) {
    const size_t count = frame.quads.size();
    m_order.resize(count);
    for (size_t q = 0; q < count; ++q) {
        m_order[q] = uint32_t(q);
        if (m_runs.empty() || !frame.quads[q].sameRun(frame.quads[q - 1])) {
            m_runs.emplace_back();
            m_runs.back().begin = q;
        }
        ++m_runs.back().count;
    }
}

// The pieces quad q is drawn in (their number): its cut pieces, else its clip's and the target's pixels.
size_t DrawPlan::drawable(const FrameList& frame, size_t q, Pieces& out) const {
    if (m_trimmed[q]) {
        out = m_shown[q];
        return m_trimmed[q];
    }
    out[0] = limit(frame, frame.quads[q].clip);
    return 1;
}

bool DrawPlan::sameCut(size_t a, size_t b) const {
    return m_trimmed[a] == m_trimmed[b] &&
           std::equal(m_shown[a].begin(), m_shown[a].begin() + m_trimmed[a], m_shown[b].begin());
}

// [SECTION] Batches and statistics

void DrawPlan::build(const FrameList& frame, const TargetSize& target, bool occlusion,
                     const PixelSpan* only) {
    m_target = target;
    m_partial = only != nullptr;
    m_only = only ? *only : kNoScissor;
    m_order.clear();
    m_runs.clear();
    m_batches.clear();
    m_drawCalls = 0;
    m_fill = 0;
    const size_t count = frame.quads.size();
    if (count == 0) return;
    if (occlusion) {
        findHidden(frame);
        drawOrder(frame);
    } else {
        m_hidden.assign(count, 0);
        m_trimmed.assign(count, 0);
        m_shown.resize(count);
        recordedOrder(frame);
    }
    makeBatches(frame);
}

// Each run as batches of at most kMaxQuadsPerBatch quads: whether they blend,
// their scissor pieces, and what they shade.
void DrawPlan::makeBatches(const FrameList& frame) {
    size_t runIndex = 0, sent = 0;  // the run being cut, and its quads batched so far
    while (runIndex < m_runs.size()) {
        const Run& run = m_runs[runIndex];
        DrawBatch batch;
        batch.begin = run.begin + sent;
        batch.count = std::min(run.count - sent, kMaxQuadsPerBatch);
        sent += batch.count;
        if (sent == run.count) {
            ++runIndex;
            sent = 0;
        }
        const size_t first = m_order[batch.begin];
        const QuadState& state = frame.quads[first];
        bool opaque = true;
        Pieces pieces;
        for (size_t k = batch.begin; k < batch.begin + batch.count; ++k) {
            const size_t q = m_order[k];
            opaque = opaque && frame.quads[q].opaque;
            const size_t n = drawable(frame, q, pieces);
            for (size_t p = 0; p < n; ++p) m_fill += fill(&frame.vertices[q * 4], pieces[p]);
        }
        if (run.sharedScissor && run.cut) {
            batch.pieces[0] = run.scissor;
        } else {
            batch.pieceCount = drawable(frame, first, batch.pieces);
            // Uncut and unclipped quads draw without a scissor, unless only a part is drawn.
            if (!m_trimmed[first] && state.clip < 0 && !m_partial) batch.pieces[0] = kNoScissor;
        }
        batch.texture = state.texture;
        batch.program = state.program;
        batch.blend = !opaque;
        m_drawCalls += unsigned(batch.pieceCount);
        m_batches.push_back(batch);
    }
}

// Pixels a quad shades: its area, in the share of its box that `open` lets through.
double DrawPlan::fill(const Vertex* v, const PixelSpan& open) const {
    const double area = std::fabs(double(v[1].x - v[0].x) * double(v[2].y - v[0].y) -
                                  double(v[1].y - v[0].y) * double(v[2].x - v[0].x)) *
                        m_target.scaleX * m_target.scaleY;
    const PixelSpan all = reached(m_target.box(v));
    return all.area() > 0 ? area * double(all.intersect(open).area()) / double(all.area()) : 0;
}

}  // namespace eng

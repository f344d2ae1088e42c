// The draw plan on its own, without GL: which quads are left out or cut by
// the opaque ones above them, which share a batch, and how the batches are
// sent (blending, scissor pieces, size), written as the plan of each frame.
#include "engine/render/DrawPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Program.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

// One quad of a test frame: a rectangle in target points.
struct QuadSpec {
    Rect rect;
    char texture = 'A';  // 'A', 'B', 'W' (a white sheet) or 'F' (framed: opaque but for a border)
    bool opaque = false;
    int clip = -1;
    char program = 'P';  // 'P' or 'Q', two programs
    bool keepsTexelAlpha = false;
};

class DrawPlanTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePool::instance().drain(); }

    // The frame of `quads`, with `clips` in pixels.
    FrameList frameOf(const std::vector<QuadSpec>& quads, const std::vector<Rect>& clips = {}) {
        FrameList frame;
        frame.clips = clips;
        for (const QuadSpec& q : quads) {
            const float x0 = q.rect.getMinX(), x1 = q.rect.getMaxX();
            const float y0 = q.rect.getMinY(), y1 = q.rect.getMaxY();
            // Bottom-left, bottom-right, top-left, top-right; v grows downwards, as sprites give it.
            frame.vertices.push_back(Vertex{x0, y0, 255, 255, 255, 255, 0, 1});
            frame.vertices.push_back(Vertex{x1, y0, 255, 255, 255, 255, 1, 1});
            frame.vertices.push_back(Vertex{x0, y1, 255, 255, 255, 255, 0, 0});
            frame.vertices.push_back(Vertex{x1, y1, 255, 255, 255, 255, 1, 0});
            QuadState state;
            state.texture = texture(q.texture);
            state.serial = state.texture->getSerial();
            state.program = q.program == 'P' ? textured.get() : other.get();
            state.clip = q.clip;
            state.opaque = q.opaque;
            state.keepsTexelAlpha = q.keepsTexelAlpha;
            frame.quads.push_back(state);
        }
        return frame;
    }

    // The plan, one batch after another ("/" between them): its quads, "opaque"
    // when it draws without blending, and its scissor pieces as [x0,y0 x1,y1]
    // (inclusive pixels; none when it draws without a scissor).
    static std::string written(const DrawPlan& plan) {
        std::string out;
        for (const DrawBatch& b : plan.batches()) {
            if (!out.empty()) out += " / ";
            for (size_t k = b.begin; k < b.begin + b.count; ++k)
                out += (k > b.begin ? " " : "") + std::to_string(plan.order()[k]);
            if (!b.blend) out += " opaque";
            for (size_t i = 0; i < b.pieceCount; ++i) {
                const PixelSpan& s = b.pieces[i];
                if (s == kNoScissor) continue;
                out += " [" + std::to_string(s.x0) + "," + std::to_string(s.y0) + " " + std::to_string(s.x1) +
                       "," + std::to_string(s.y1) + "]";
            }
        }
        return out;
    }

    std::string planned(const std::vector<QuadSpec>& quads, const std::vector<Rect>& clips = {},
                        bool occlusion = true, const TargetSize& target = kScreen) {
        DrawPlan plan;
        plan.build(frameOf(quads, clips), target, occlusion);
        return written(plan);
    }

    // A frame, and its plan as written() writes it.
    struct PlanCase {
        const char* what;
        std::vector<QuadSpec> quads;
        std::vector<Rect> clips;
        const char* plan;
    };
    void expectPlans(const std::vector<PlanCase>& cases, bool occlusion = true) {
        for (const PlanCase& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(planned(c.quads, c.clips, occlusion), c.plan);
        }
    }

    Texture2D* texture(char name) const {
        switch (name) {
            case 'A':
                return a.get();
            case 'B':
                return b.get();
            case 'W':
                return white.get();
            default:
                return framed.get();
        }
    }

    static inline const TargetSize kScreen = TargetSize::of(720, 1280, 720, 1280);
    // No GL context: the textures keep their size and opacity only.
    RefPtr<Texture2D> a = solidTexture(8, 8, Rgba{255, 0, 0, 128});
    RefPtr<Texture2D> b = solidTexture(8, 8, Rgba{0, 255, 0, 128});
    RefPtr<Texture2D> white = solidTexture(8, 8, kWhite);
    // Opaque but for a transparent border of 20 texels.
    RefPtr<Texture2D> framed = makeTexture(128, 128, [](int x, int y) {
        const bool border = x < 20 || y < 20 || x >= 108 || y >= 108;
        return border ? kClear : kRed;
    });
    RefPtr<Program> textured = createRef<Program>([](Program&) { return true; });
    RefPtr<Program> other = createRef<Program>([](Program&) { return true; });
};

TEST_F(DrawPlanTest, AQuadIsLeftOutCutOrDrawnWholeByWhatIsAboveIt) {
    const QuadSpec square{Rect(100, 100, 400, 400)};  // pixels 100..499 both ways
    const auto opaque = [](const Rect& r) { return QuadSpec{r, 'W', true}; };
    // `under` and then n x n opaque tiles over the square, row by row.
    const auto grid = [&](const QuadSpec& under, int n) {
        std::vector<QuadSpec> quads{under};
        const float side = 400.0f / float(n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                quads.push_back(opaque(Rect(100 + side * c, 100 + side * r, side, side)));
        return quads;
    };
    expectPlans({
        {"under an opaque quad", {{Rect(100, 100, 40, 40)}, opaque(Rect(0, 0, 400, 400))}, {}, "1 opaque"},
        {"past an opaque quad's edge",
         {{Rect(380, 100, 40, 40)}, opaque(Rect(0, 0, 400, 400))},
         {},
         "0 [400,100 419,139] / 1 opaque"},
        {"under a translucent quad", {{Rect(100, 100, 40, 40)}, {Rect(0, 0, 400, 400), 'B'}}, {}, "0 / 1"},
        {"outside the target", {{Rect(800, 100, 40, 40)}, {Rect(100, 100, 40, 40), 'B'}}, {}, "1"},
        {"outside its clip",
         {{Rect(200, 200, 40, 40), 'A', false, 0}, {Rect(100, 100, 40, 40), 'B'}},
         {Rect(0, 0, 100, 100)},
         "1"},
        {"partly in its clip",
         {{Rect(50, 50, 100, 100), 'A', false, 0}},
         {Rect(0, 0, 100, 100)},
         "0 [0,0 99,99]"},
        {"under an opaque quad clipped to a corner of it: too little to spare for two pieces",
         {{Rect(50, 50, 100, 100)}, {Rect(0, 0, 720, 1280), 'W', true, 0}},
         {Rect(0, 0, 100, 100)},
         "0 / 1 opaque [0,0 99,99]"},
        {"a bar over its top",
         {square, opaque(Rect(0, 300, 720, 420))},
         {},
         "0 [100,100 499,299] / 1 opaque"},
        {"a bar inside it, large enough to pay for four pieces",
         {square, opaque(Rect(150, 150, 300, 300))},
         {},
         "0 [100,100 499,149] [100,450 499,499] [100,150 149,449] [450,150 499,449] / 1 opaque"},
        {"a small bar inside it", {square, opaque(Rect(300, 300, 60, 60))}, {}, "0 / 1 opaque"},
        {"a grid of abutting opaque tiles over all of it, each too small to pay for its pieces",
         grid(square, 5),
         {},
         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 opaque"},
        {"two bars whose seam falls on a pixel centre",
         {square, opaque(Rect(0, 0, 720, 300.5f)), opaque(Rect(0, 300.5f, 720, 500))},
         {},
         "0 [100,300 499,300] / 1 2 opaque"},
        {"the opaque middle of a framed quad",
         {{Rect(300, 300, 100, 100)}, {Rect(100, 100, 512, 512), 'F', false, -1, 'P', true}},
         {},
         "1"},
        {"a framed quad whose texels' alpha does not reach the target",
         {{Rect(300, 300, 100, 100)}, {Rect(100, 100, 512, 512), 'F', false, -1, 'P', false}},
         {},
         "0 / 1"},
    });
}

TEST_F(DrawPlanTest, QuadsShareABatchWhereNoPixelsOrderChanges) {
    // 40 x 40 points at x, y = 60.
    const auto at = [](float x, char texture = 'A', char program = 'P', int clip = -1) {
        return QuadSpec{Rect(x, 60, 40, 40), texture, false, clip, program};
    };
    // 64 x 64 tiles at x, y = 60, under a bar over rows 100 .. 123 from x = 0.
    const auto tile = [](float x) { return QuadSpec{Rect(x, 60, 64, 64)}; };
    const auto bar = [](float width) { return QuadSpec{Rect(0, 100, width, 40), 'W', true}; };
    expectPlans({
        {"one texture", {at(10), at(60), at(110)}, {}, "0 1 2"},
        {"alternating textures, apart", {at(10), at(60, 'B'), at(110), at(160, 'B')}, {}, "0 2 / 1 3"},
        {"alternating textures, overlapping",
         {at(10), at(30, 'B'), at(50), at(70, 'B')},
         {},
         "0 / 1 / 2 / 3"},
        {"another program between", {at(10), at(60, 'A', 'Q'), at(110)}, {}, "0 2 / 1"},
        {"another clip between",
         {at(10), at(60, 'A', 'P', 0), at(110)},
         {Rect(0, 0, 720, 1280)},
         "0 2 / 1 [0,0 719,1279]"},
        {"cut by a bar across all of them",
         {tile(10), tile(80), tile(150), bar(480)},
         {},
         "0 1 2 [10,60 213,99] / 3 opaque"},
        {"cut by a bar across the first two",
         {tile(10), tile(80), tile(150), bar(147)},
         {},
         "0 1 [10,60 143,99] / 2 / 3 opaque"},
    });
}

// A run takes later quads of its texture from the next 128 quads only.
TEST_F(DrawPlanTest, ARunLooksAheadOnlySoFar) {
    struct Case {
        int between;  // quads of another texture between two of one texture
        size_t batches;
    } cases[] = {{127, 2}, {128, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        // 5 x 5 points on a grid of 7, so that no two touch.
        std::vector<QuadSpec> quads;
        for (int i = 0; i < c.between + 2; ++i) {
            const char texture = i == 0 || i == c.between + 1 ? 'A' : 'B';
            quads.push_back({Rect(float(i % 100) * 7, float(i / 100) * 7, 5, 5), texture});
        }
        DrawPlan plan;
        plan.build(frameOf(quads), kScreen, true);
        EXPECT_EQ(plan.batches().size(), c.batches);
        EXPECT_EQ(plan.quadCount(), unsigned(c.between + 2));
    }
}

TEST_F(DrawPlanTest, ABatchBlendsUnlessAllItsQuadsAreOpaque) {
    struct Case {
        const char* what;
        bool first, second;  // opaque
        const char* plan;
    } cases[] = {
        {"both opaque", true, true, "0 1 opaque"},
        {"one translucent", true, false, "0 1"},
        {"both translucent", false, false, "0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(planned({{Rect(10, 10, 40, 40), 'A', c.first}, {Rect(60, 10, 40, 40), 'A', c.second}}),
                  c.plan);
    }
}

// Without occlusion every quad is drawn whole, in the recorded order.
TEST_F(DrawPlanTest, WithoutOcclusionEveryQuadIsDrawnInTheRecordedOrder) {
    expectPlans(
        {
            {"under an opaque quad",
             {{Rect(100, 100, 40, 40)}, {Rect(0, 0, 400, 400), 'W', true}},
             {},
             "0 / 1 opaque"},
            {"alternating textures, apart",
             {{Rect(10, 10, 40, 40)}, {Rect(60, 10, 40, 40), 'B'}, {Rect(110, 10, 40, 40)}},
             {},
             "0 / 1 / 2"},
            {"outside its clip",
             {{Rect(200, 200, 40, 40), 'A', false, 0}},
             {Rect(0, 0, 100, 100)},
             "0 [0,0 99,99]"},
        },
        false);
}

// A run of more quads than 16-bit indices reach is sent as several batches,
// each pointing at its own quads.
TEST_F(DrawPlanTest, ALongRunIsSplitIntoBatchesTheIndicesReach) {
    std::vector<QuadSpec> quads(kMaxQuadsPerBatch + 1, QuadSpec{Rect(10, 10, 4, 4)});
    DrawPlan plan;
    plan.build(frameOf(quads), kScreen, false);
    ASSERT_EQ(plan.batches().size(), 2u);
    EXPECT_EQ(plan.batches()[0].begin, 0u);
    EXPECT_EQ(plan.batches()[0].count, kMaxQuadsPerBatch);
    EXPECT_EQ(plan.batches()[1].begin, kMaxQuadsPerBatch);
    EXPECT_EQ(plan.batches()[1].count, 1u);
    EXPECT_EQ(plan.drawCalls(), 2u);
}

// A design area drawn into fewer pixels: pieces are in the target's pixels,
// and the fill counts the pixels shaded.
TEST_F(DrawPlanTest, PiecesAndFillAreInTheTargetsPixels) {
    const TargetSize half = TargetSize::of(720, 1280, 360, 640);
    DrawPlan plan;
    plan.build(frameOf({{Rect(100, 100, 400, 400)}, {Rect(0, 300, 720, 420), 'W', true}}), half, true);
    EXPECT_EQ(written(plan), "0 [50,50 249,149] / 1 opaque");
    // The square's upper half is cut away: 200 x 100 of its 200 x 200 pixels; the bar, 360 x 210.
    EXPECT_NEAR(plan.fill(), 200.0 * 100 + 360.0 * 210, 1e-6);
    EXPECT_EQ(plan.drawCalls(), 2u);
    EXPECT_EQ(plan.quadCount(), 2u);

    plan.build(frameOf({}), half, true);
    EXPECT_TRUE(plan.batches().empty());
    EXPECT_EQ(plan.fill(), 0);
}

// What may differ from the last frame: the reach of the quads from the
// first that differs to the last that differs, in either frame, a pixel
// wider, within the target.
TEST_F(DrawPlanTest, TheChangedPixelsAreWhereTheQuadsThatDifferReachInEitherFrame) {
    const std::vector<QuadSpec> last{{Rect(0, 0, 720, 1280), 'W', true},
                                     {Rect(100, 100, 40, 40)},
                                     {Rect(300, 500, 40, 40), 'B'},
                                     {Rect(600, 1200, 40, 40)}};
    const auto with = [&](std::function<void(std::vector<QuadSpec>&)> change) {
        std::vector<QuadSpec> quads = last;
        change(quads);
        return quads;
    };
    struct Case {
        const char* what;
        std::vector<QuadSpec> now;
        std::vector<Rect> nowClips;
        PixelSpan changed;
    } cases[] = {
        {"nothing", last, {}, kNoScissor},
        {"a quad moved", with([](auto& q) { q[2].rect.origin.x = 320; }), {}, PixelSpan{299, 499, 360, 540}},
        {"a quad of another texture",
         with([](auto& q) { q[1].texture = 'B'; }),
         {},
         PixelSpan{99, 99, 140, 140}},
        {"two quads apart changed, and what lies between",
         with([](auto& q) {
             q[1].opaque = true;
             q[2].texture = 'A';
         }),
         {},
         PixelSpan{99, 99, 340, 540}},
        {"the last quad removed", with([](auto& q) { q.pop_back(); }), {}, PixelSpan{599, 1199, 640, 1240}},
        {"a quad added past the target's edge",
         with([](auto& q) { q.push_back({Rect(700, 1260, 40, 40)}); }),
         {},
         PixelSpan{699, 1259, 719, 1279}},
        {"a quad put into a clip",
         with([](auto& q) { q[1].clip = 0; }),
         {Rect(0, 0, 120, 120)},
         PixelSpan{99, 99, 140, 140}},
    };
    const FrameList before = frameOf(last);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(changedPixels(frameOf(c.now, c.nowClips), before, kScreen), c.changed);
    }
}

// A frame drawn only where it changed: every quad only there, with that
// scissor, and quads outside it left out.
TEST_F(DrawPlanTest, AFrameDrawnOnlyWhereItChangedDrawsEachQuadOnlyThere) {
    const PixelSpan only{90, 90, 150, 150};
    DrawPlan plan;
    plan.build(
        frameOf(
            {{Rect(0, 0, 720, 1280), 'W', true}, {Rect(100, 100, 40, 40)}, {Rect(300, 500, 40, 40), 'B'}}),
        kScreen, true, &only);
    EXPECT_EQ(written(plan), "0 opaque [90,90 150,150] / 1 [90,90 150,150]");
    EXPECT_NEAR(plan.fill(), 61.0 * 61 + 40 * 40, 1e-6);
}

TEST_F(DrawPlanTest, AFrameIsTheSameOnlyWhenEverythingItDrawsIsTheSame) {
    const std::vector<QuadSpec> quads{{Rect(10, 10, 40, 40)}, {Rect(60, 10, 40, 40), 'B', false, 0}};
    const std::vector<Rect> clips{Rect(0, 0, 100, 100)};
    FrameList last = frameOf(quads, clips);
    last.pointsW = last.pixelsW = 720;
    last.pointsH = last.pixelsH = 1280;
    struct Case {
        const char* what;
        std::function<void(FrameList&)> change;
        bool same;
    } cases[] = {
        {"nothing changed", [](FrameList&) {}, true},
        {"a vertex moved", [](FrameList& f) { f.vertices[5].x += 0.25f; }, false},
        {"a vertex recoloured", [](FrameList& f) { f.vertices[2].g = 0; }, false},
        {"another texture at the same address", [](FrameList& f) { ++f.quads[1].serial; }, false},
        {"another clip", [](FrameList& f) { f.clips[0].size.width = 99; }, false},
        {"a quad more",
         [](FrameList& f) {
             f.quads.push_back(f.quads[0]);
             f.vertices.insert(f.vertices.end(), f.vertices.begin(), f.vertices.begin() + 4);
         },
         false},
        {"another target size", [](FrameList& f) { f.pixelsW = 1080; }, false},
        {"another design size", [](FrameList& f) { f.pointsH = 640; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameList now = frameOf(quads, clips);
        now.pointsW = now.pixelsW = 720;
        now.pointsH = now.pixelsH = 1280;
        c.change(now);
        EXPECT_EQ(now.sameAs(last), c.same);
    }
}

}  // namespace
}  // namespace rendertest

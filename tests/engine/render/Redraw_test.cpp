// Frames drawn only when something changed, and the draw pass's savings
// (hidden quads left out, opaque quads without blending) giving the same
// pixels as drawing everything.
#include <functional>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

class Redraw : public RenderTest {
protected:
    unsigned drawn() const { return Director::getInstance()->getDrawnFrames(); }
    // Frames drawn over `count` steps.
    unsigned drawnOver(int count) {
        const unsigned before = drawn();
        platform->step(count);
        return drawn() - before;
    }
};

TEST_F(Redraw, AFrameEqualToTheLastIsNotDrawnAndTheScreenStillShowsIt) {
    Sprite* s = Sprite::createWithTexture(solidTexture(40, 40, kRed));
    s->setPosition(100, 100);
    scene->addChild(s);
    EXPECT_EQ(drawnOver(1), 1u);
    EXPECT_EQ(drawnOver(30), 0u);
    EXPECT_FALSE(Director::getInstance()->lastFrameDrawn());
    EXPECT_EQ(platform->renderer()->getDrawCalls(), 0u);
    EXPECT_TRUE(near(at(platform->screenshot(), 100, 100), kRed));
    // Time goes on for timers while nothing is drawn.
    EXPECT_NEAR(Director::getInstance()->getTotalTime(), 31.0 / 60, 1e-6);
}

TEST_F(Redraw, EveryKindOfChangeDrawsOneFrameAndShowsIt) {
    Sprite* s = Sprite::createWithTexture(solidTexture(40, 40, kWhite));
    s->setPosition(100, 100);
    scene->addChild(s);
    Texture2D* texture = s->getTexture();
    std::vector<uint8_t> redPixels(40 * 40 * 4, 0);
    for (size_t i = 0; i < redPixels.size(); i += 4) redPixels[i] = redPixels[i + 3] = 255;
    struct Case {
        const char* what;
        std::function<void()> change;
        Vec2 point;
        Rgba expected;
    } cases[] = {
        {"moved", [&] { s->setPosition(300, 100); }, Vec2(300, 100), kWhite},
        {"tinted", [&] { s->setColor(Color3B(0, 0, 255)); }, Vec2(300, 100), kBlue},
        {"texture rewritten",
         [&] {
             s->setColor(Color3B(255, 255, 255));
             texture->updateSubData(0, 0, 40, 40, redPixels.data());
         },
         Vec2(300, 100), kRed},
        {"hidden", [&] { s->setVisible(false); }, Vec2(300, 100), kBlack},
        {"new node", [&] { scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 50, 50)); },
         Vec2(25, 25), kGreen},
    };
    platform->step(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(drawnOver(1), 1u);
        EXPECT_TRUE(near(at(platform->screenshot(), c.point.x, c.point.y), c.expected));
        EXPECT_EQ(drawnOver(5), 0u);
    }
}

// Textures that are not on screen draw no frame when they are made or
// rewritten; the frame that first shows one is drawn, and shows it.
TEST_F(Redraw, TexturesOffScreenDrawNothingUntilShown) {
    Sprite* s = Sprite::createWithTexture(solidTexture(40, 40, kRed));
    s->setPosition(100, 100);
    scene->addChild(s);
    platform->step(2);
    const RefPtr<Texture2D> before = s->getTexture();
    const RefPtr<Texture2D> later = solidTexture(40, 40, kWhite);
    EXPECT_EQ(drawnOver(1), 0u) << "a new texture";
    std::vector<uint8_t> bluePixels(40 * 40 * 4, 0);
    for (size_t i = 0; i < bluePixels.size(); i += 4) bluePixels[i + 2] = bluePixels[i + 3] = 255;
    later->updateSubData(0, 0, 40, 40, bluePixels.data());
    EXPECT_EQ(drawnOver(1), 0u) << "a texture not drawn yet, rewritten";
    s->setTexture(later.get());
    EXPECT_EQ(drawnOver(1), 1u);
    EXPECT_TRUE(near(at(platform->screenshot(), 100, 100), kBlue));
    before->updateSubData(0, 0, 40, 40, bluePixels.data());
    EXPECT_EQ(drawnOver(1), 0u) << "a texture no longer on screen, rewritten";
}

TEST_F(Redraw, AnActionDrawsEveryFrameUntilItEnds) {
    Sprite* s = Sprite::createWithTexture(solidTexture(20, 20, kRed));
    s->setPosition(100, 100);
    scene->addChild(s);
    platform->step(1);
    s->runAction(MoveTo::create(0.5f, Vec2(400, 100)));
    EXPECT_EQ(drawnOver(30), 30u);
    EXPECT_LE(drawnOver(10), 1u);  // the frame that lands on the end, at most
    EXPECT_EQ(drawnOver(10), 0u);
    EXPECT_TRUE(near(at(platform->screenshot(), 400, 100), kRed));
}

TEST_F(Redraw, AskingForARedrawDrawsTheSameFrameOnce) {
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    platform->step(2);
    Director::getInstance()->setNeedsRedraw();
    EXPECT_EQ(drawnOver(1), 1u);
    EXPECT_EQ(drawnOver(3), 0u);
}

// A sprite under an opaque layer is left out; one that shows past its edge,
// under a translucent layer or under a transparent texture is drawn.
TEST_F(Redraw, OnlyQuadsEntirelyUnderAnOpaqueRectangleAreLeftOut) {
    struct Case {
        const char* what;
        Color4B cover;
        Rgba texel;
        Vec2 spritePosition;
        unsigned quads;  // drawn: the cover, and the sprite unless hidden
    } cases[] = {
        {"under an opaque layer", Color4B(0, 255, 0, 255), kRed, Vec2(200, 200), 1},
        {"past the layer's edge", Color4B(0, 255, 0, 255), kRed, Vec2(395, 200), 2},
        {"under a translucent layer", Color4B(0, 255, 0, 128), kRed, Vec2(200, 200), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        Sprite* s = Sprite::createWithTexture(solidTexture(40, 40, c.texel));
        s->setPosition(c.spritePosition);
        scene->addChild(s);
        LayerColor* cover = LayerColor::create(c.cover, 400, 400);  // x, y 0..400
        scene->addChild(cover);
        platform->step(1);
        EXPECT_EQ(platform->renderer()->getQuadCount(), c.quads);
        const Image f = platform->screenshot();
        const Rgba underCover = c.cover.a == 255 ? kGreen : Rgba{127, 128, 0, 255};
        EXPECT_TRUE(near(at(f, 200, 200), underCover));
        if (c.spritePosition.x > 390) {
            EXPECT_TRUE(near(at(f, 410, 200), kRed));
        }
    }
}

// A quad partly under later opaque rectangles is cut to what still shows,
// also under the opaque middle of a frame with transparent edges: the frame
// is, to the pixel, the one drawn without leaving anything out, and fewer
// pixels are shaded. A translucent rectangle cuts nothing, nor does one that
// would spare too few pixels for the draw calls its pieces cost. Bars that
// abut edge to edge hide as one: a grid of them over the quad leaves it out,
// unless their seams fall on pixel centres (then no bar surely covers those).
TEST_F(Redraw, AQuadPartlyUnderOpaqueBarsIsCutToWhatShows) {
    // Opaque but for a transparent border of 20 texels.
    const RefPtr<Texture2D> framed = makeTexture(128, 128, [](int x, int y) {
        const bool border = x < 20 || y < 20 || x >= 108 || y >= 108;
        return border ? Rgba{0, 0, 0, 0} : Rgba{200, 30, 90, 255};
    });
    struct Bar {
        Rect rect;
        bool framed;  // the framed texture stretched over it, else a solid layer
        uint8_t alpha = 255;
    };
    // n x n bars of `side` points from (x, y), in drawing order row by row.
    const auto grid = [](float x, float y, int n, float side) {
        std::vector<Bar> bars;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) bars.push_back({Rect(x + c * side, y + r * side, side, side), false});
        return bars;
    };
    struct Case {
        const char* what;
        std::vector<Bar> bars;
        bool cut;
        bool leftOut = false;  // the quad is not drawn at all
    } cases[] = {
        {"a bar over its top", {{Rect(0, 600, 720, 200), false}}, true},
        {"a bar over its bottom", {{Rect(0, 100, 720, 250), false}}, true},
        {"bars over its top and bottom",
         {{Rect(0, 600, 720, 200), false}, {Rect(0, 100, 720, 250), false}},
         true},
        {"a bar over its left side", {{Rect(0, 0, 200, 1280), false}}, true},
        {"a framed bar over its top", {{Rect(-100, 550, 920, 300), true}}, true},
        {"a bar narrower than it", {{Rect(150, 600, 300, 200), false}}, true},
        {"a bar inside it", {{Rect(150, 300, 300, 300), false}}, true},
        {"a small bar inside it", {{Rect(300, 400, 60, 60), false}}, false},
        {"a translucent bar", {{Rect(0, 600, 720, 200), false, 128}}, false},
        {"a grid of bars over all of it", grid(90, 240, 6, 80), true, true},
        {"a grid of bars with seams on pixel centres", grid(90.5f, 240.5f, 6, 80), false},
    };
    uint32_t seed = 7;
    const RefPtr<Texture2D> noise = makeTexture(64, 64, [&](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return Rgba{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 200};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        scene->addChild(LayerColor::create(Color4B(20, 40, 60, 255)));
        // Edges between pixel centres: x 99.8 .. 567, y 247 .. 714.2.
        Sprite* s = Sprite::createWithTexture(noise.get());
        s->setScale(7.3f);
        s->setPosition(333.4f, 480.6f);
        scene->addChild(s);
        for (const Bar& bar : c.bars) {
            if (bar.framed) {
                Sprite* f = Sprite::createWithTexture(framed.get());
                f->setAnchorPoint(Vec2(0, 0));
                f->setPosition(bar.rect.origin);
                f->setScale(bar.rect.size.width / 128, bar.rect.size.height / 128);
                scene->addChild(f);
            } else {
                LayerColor* l = LayerColor::create(Color4B(200, 30, 90, bar.alpha), bar.rect.size.width,
                                                   bar.rect.size.height);
                l->setPosition(bar.rect.origin);
                scene->addChild(l);
            }
        }
        platform->renderer()->setOcclusion(false);
        const Image whole = frame();
        const double wholeFill = platform->renderer()->getFillPixels();
        const unsigned wholeQuads = platform->renderer()->getQuadCount();
        platform->renderer()->setOcclusion(true);
        const Image cut = frame();
        const double cutFill = platform->renderer()->getFillPixels();
        EXPECT_EQ(cut.encodePNG(false), whole.encodePNG(false));
        EXPECT_EQ(platform->renderer()->getQuadCount(), wholeQuads - (c.leftOut ? 1 : 0));
        if (c.cut) {
            EXPECT_LT(cutFill, wholeFill - 10000);
        } else {
            EXPECT_NEAR(cutFill, wholeFill, 1);
        }
    }
}

// Opaque texels are drawn without blending; texels with any transparency blend.
TEST_F(Redraw, OpaqueAndTransparentTexturesGiveTheBlendedPixels) {
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Sprite* opaque = Sprite::createWithTexture(solidTexture(40, 40, kRed));
    opaque->setPosition(100, 100);
    Sprite* halfClear = Sprite::createWithTexture(makeTexture(40, 40, [](int x, int) {
        return x < 20 ? Rgba{255, 0, 0, 255} : Rgba{255, 0, 0, 0};
    }));
    halfClear->setPosition(200, 100);
    Sprite* faded = Sprite::createWithTexture(solidTexture(40, 40, kRed));
    faded->setOpacity(128);
    faded->setPosition(300, 100);
    for (Sprite* s : {opaque, halfClear, faded}) scene->addChild(s);
    const Image f = frame();
    EXPECT_TRUE(near(at(f, 100, 100), kRed));
    EXPECT_TRUE(near(at(f, 185, 100), kRed));
    EXPECT_TRUE(near(at(f, 215, 100), kBlue));
    EXPECT_TRUE(near(at(f, 300, 100), Rgba{128, 0, 127, 255}));
}

// A sheet opaque on its left half: a frame from that half counts as opaque
// (hides what is below), one that reaches the transparent half does not.
TEST_F(Redraw, AFrameOfASheetIsOpaqueWhereTheSheetIs) {
    const RefPtr<Texture2D> sheet = makeTexture(256, 128, [](int x, int) { return x < 128 ? kRed : kClear; });
    EXPECT_FALSE(sheet->isOpaque());
    EXPECT_TRUE(sheet->isOpaqueIn(0, 0, 100.0f / 256, 1));
    EXPECT_FALSE(sheet->isOpaqueIn(0, 0, 130.0f / 256, 1));
    EXPECT_FALSE(sheet->isOpaqueIn(127.5f / 256, 0, 1, 1)) << "linear filtering reads across the edge";

    struct Case {
        const char* what;
        Rect frame;  // in sheet pixels
        unsigned quads;
    } cases[] = {{"opaque frame", Rect(0, 0, 100, 100), 1},
                 {"frame over the edge", Rect(60, 0, 100, 100), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        // Under the frame where the sheet is transparent.
        Sprite* below = Sprite::createWithTexture(solidTexture(40, 40, kBlue));
        below->setPosition(370, 300);
        scene->addChild(below);
        Sprite* frame = Sprite::createWithTexture(sheet.get(), c.frame);
        frame->setScale(2);
        frame->setPosition(300, 300);  // 200 x 200 points over the blue square
        scene->addChild(frame);
        platform->step(1);
        EXPECT_EQ(platform->renderer()->getQuadCount(), c.quads);
        EXPECT_TRUE(near(at(platform->screenshot(), 280, 300), kRed));
    }
    // A partial update that makes a block transparent is seen; one that only repaints opaque texels keeps it.
    std::vector<uint8_t> clear(16 * 16 * 4, 0), red(16 * 16 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    sheet->updateSubData(16, 16, 16, 16, clear.data());
    EXPECT_FALSE(sheet->isOpaqueIn(0, 0, 100.0f / 256, 1));
    sheet->updateSubData(16, 16, 16, 16, red.data());
    EXPECT_TRUE(sheet->isOpaqueIn(0, 0, 100.0f / 256, 1));
}

// A refillable texture made without pixels hides nothing until its owner
// writes them: a square of 16 texels counts as opaque once an update covers
// it whole, not when an update covers only part of it.
TEST_F(Redraw, ATextureMadeWithoutPixelsIsOpaqueOnlyWhereWritten) {
    const RefPtr<Texture2D> page =
        Texture2D::createRefillable(nullptr, 0, Texture2D::PixelFormat::RGBA8888, 64, 32, [](Texture2D&) {});
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isOpaque());
    std::vector<uint8_t> red(32 * 32 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    page->updateSubData(0, 0, 30, 30, red.data());  // whole over one square, in part over three
    EXPECT_FALSE(page->isOpaqueIn(0.05f, 0.1f, 0.2f, 0.5f));
    page->updateSubData(0, 0, 32, 32, red.data());  // the four squares of the left half, whole
    EXPECT_TRUE(page->isOpaqueIn(0.05f, 0.1f, 0.2f, 0.5f));
    EXPECT_FALSE(page->isOpaqueIn(0.05f, 0.1f, 0.6f, 0.5f)) << "the unwritten squares still count";
    page->updateSubData(32, 0, 32, 32, red.data());
    EXPECT_TRUE(page->isOpaque());
}

// The opaque middle of a texture with transparent parts: opaque where
// filtering reads, inside the rectangle asked about, and as large as the
// transparent parts allow (in squares of 16 texels, a texel in from their
// edges).
TEST_F(Redraw, AnOpaqueMiddleLeavesOutTheTransparentParts) {
    struct Case {
        const char* what;
        std::function<bool(int, int)> clear;  // texel (x, y) of 128 x 128 is transparent
        bool found;
        float share;  // at least this share of the texture is kept
    } cases[] = {
        {"a transparent border", [](int x, int y) { return x < 20 || y < 20 || x >= 108 || y >= 108; }, true,
         0.22f},
        {"rounded top corners", [](int x, int y) { return y < 10 && (x < 10 || x >= 118); }, true, 0.83f},
        {"a hole inside", [](int x, int y) { return x == 70 && y == 50; }, true, 0.45f},
        {"transparent everywhere", [](int, int) { return true; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefPtr<Texture2D> t =
            makeTexture(128, 128, [&](int x, int y) { return c.clear(x, y) ? kClear : kRed; });
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        ASSERT_EQ(t->shrinkToOpaque(u0, v0, u1, v1), c.found);
        if (!c.found) continue;
        EXPECT_TRUE(t->isOpaqueIn(u0, v0, u1, v1));
        EXPECT_GE((u1 - u0) * (v1 - v0), c.share);
        EXPECT_TRUE(u0 >= 0 && v0 >= 0 && u1 <= 1 && v1 <= 1);
    }
    // Inside a frame of a sheet, the middle stays inside the frame.
    const RefPtr<Texture2D> sheet = makeTexture(128, 128, [](int x, int) { return x < 8 ? kClear : kRed; });
    float u0 = 0.25f, v0 = 0.75f, u1 = 0.75f, v1 = 0.25f;  // upside down, as sprites ask
    ASSERT_TRUE(sheet->shrinkToOpaque(u0, v0, u1, v1));
    EXPECT_FLOAT_EQ(u0, 0.25f);
    EXPECT_FLOAT_EQ(u1, 0.75f);
    EXPECT_FLOAT_EQ(v0, 0.75f);
    EXPECT_FLOAT_EQ(v1, 0.25f);
}

// A node that clips its children to a rectangle, as a scroll view does.
class ClipNode : public Node {
public:
    static ClipNode* create(const Rect& clip) {
        return createRef<ClipNode>([&](ClipNode& n) {
            n.m_clip = clip;
            return n.init();
        });
    }
    void visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) override {
        renderer.pushClip(m_clip);
        Node::visit(renderer, parentWorld, parentOpacity);
        renderer.popClip();
    }

private:
    Rect m_clip;
};

TEST_F(Redraw, AClippedOpaqueLayerHidesOnlyWhatIsInsideItsClip) {
    Sprite* below = Sprite::createWithTexture(solidTexture(100, 100, kRed));
    below->setPosition(100, 100);  // x, y 50..150
    scene->addChild(below);
    ClipNode* clip = ClipNode::create(Rect(0, 0, 100, 720));
    clip->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    scene->addChild(clip);
    const Image f = frame();
    EXPECT_EQ(platform->renderer()->getQuadCount(), 2u);
    EXPECT_TRUE(near(at(f, 75, 100), kGreen));
    EXPECT_TRUE(near(at(f, 125, 100), kRed));
    EXPECT_TRUE(near(at(f, 300, 100), kBlack));
}

// Steps set to run before drawing run once in each frame that draws, after
// the frame's actions, and what they change is drawn in that same frame.
TEST_F(Redraw, AStepBeforeDrawingSeesTheFramesActionsAndItsChangesAreInThatFrame) {
    Sprite* s = Sprite::createWithTexture(solidTexture(40, 40, kWhite));
    s->setPosition(100, 100);
    scene->addChild(s);
    s->runAction(CallFunc::create([s] { s->setPosition(300, 100); }));
    std::vector<std::string> log;
    int first = 0, second = 0;  // the steps' owners
    Director* director = Director::getInstance();
    director->setBeforeDraw(&first, [&] {
        log.push_back("first at " + std::to_string(int(s->getPositionX())));
        s->setColor(Color3B(255, 0, 0));
    });
    director->setBeforeDraw(&second, [&] { log.push_back("second"); });
    const Image f = frame();
    EXPECT_EQ(log, (std::vector<std::string>{"first at 300", "second"}));
    EXPECT_TRUE(near(at(f, 300, 100), kRed)) << "the step's change is in the frame it ran in";

    director->stopAnimation();  // in the background: no frame is drawn, no step runs
    platform->step(1);
    director->startAnimation();
    EXPECT_EQ(log.size(), 2u);

    // One step per owner: setting it again replaces it; a removed one runs no more.
    director->setBeforeDraw(&first, [&] { log.push_back("first again"); });
    director->removeBeforeDraw(&second);
    platform->step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first at 300", "second", "first again"}));
    director->removeBeforeDraw(&first);
    platform->step(1);
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace rendertest

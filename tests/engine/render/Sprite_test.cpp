// Sprites and colour layers drawn headless, checked by reading frame pixels.
#include "engine/render/Sprite.h"

#include "engine/render/LayerColor.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

using SpriteDrawing = RenderTest;

TEST_F(SpriteDrawing, UntexturedSpriteFillsItsRectangleWithItsColour) {
    Sprite* s = Sprite::createWithColor(Color3B(10, 200, 30), Size(100, 50));
    s->setPosition(200, 300);  // centred anchor: covers x 150..250, y 275..325
    scene->addChild(s);
    Image f = frame();
    // The probes lie one point inside two opposite corners, then just past the left and top sides.
    EXPECT_TRUE(near(at(f, 151, 276), Rgba{10, 200, 30, 255}));
    EXPECT_TRUE(near(at(f, 249, 324), Rgba{10, 200, 30, 255}));
    EXPECT_TRUE(near(at(f, 149, 300), kBlack));
    EXPECT_TRUE(near(at(f, 200, 326), kBlack));
}

// Each channel becomes texel * tint / 255. In the last case 200 * 128 / 255 is about 100 and 200 *
// 64 / 255 about 50; the tolerance of 1 in near() absorbs the rounding.
TEST_F(SpriteDrawing, TintMultipliesTheTextureColour) {
    struct Case {
        Rgba texel;
        Color3B tint;
        Rgba expected;
    } cases[] = {
        {kWhite, Color3B(166, 166, 166), Rgba{166, 166, 166, 255}},
        {Rgba{100, 200, 50, 255}, Color3B(255, 0, 0), Rgba{100, 0, 0, 255}},
        {Rgba{200, 200, 200, 255}, Color3B(128, 255, 64), Rgba{100, 200, 50, 255}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Sprite* s = Sprite::createWithTexture(solidTexture(20, 20, cases[i].texel));
        s->setColor(cases[i].tint);
        // The sprites are 20 points wide and 40 apart, so one frame can hold every case without
        // overlap.
        s->setPosition(50 + 40 * float(i), 50);
        scene->addChild(s);
    }
    Image f = frame();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(near(at(f, 50 + 40 * float(i), 50), cases[i].expected)) << "case " << i;
}

TEST_F(SpriteDrawing, OpacityBlendsOverWhatIsBelow) {
    // Added first at the same z as the sprites, so it lies below them and gives the blend a known
    // blue background.
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    // Opacity 128 keeps 128 / 255 of the red and lets 127 / 255 of the blue through. At 0 the
    // layer must show unchanged.
    struct Case {
        uint8_t opacity;
        Rgba expected;
    } cases[] = {{255, {255, 0, 0, 255}}, {128, {128, 0, 127, 255}}, {0, {0, 0, 255, 255}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Sprite* s = Sprite::createWithTexture(solidTexture(20, 20, kRed));
        s->setOpacity(cases[i].opacity);
        s->setPosition(50 + 40 * float(i), 50);
        scene->addChild(s);
    }
    Image f = frame();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(near(at(f, 50 + 40 * float(i), 50), cases[i].expected))
            << "opacity " << int(cases[i].opacity);
}

TEST_F(SpriteDrawing, TextureAlphaBlendsWithoutPremultiplication) {
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    Sprite* s = Sprite::createWithTexture(solidTexture(20, 20, Rgba{200, 100, 50, 102}));  // 40 % alpha
    s->setPosition(100, 100);
    scene->addChild(s);
    // The blend itself multiplies the colour by its alpha: 102 / 255 is 0.4, so (200, 100, 50)
    // over black gives (80, 40, 20). If the texels were taken as already multiplied, the full
    // (200, 100, 50) would appear.
    EXPECT_TRUE(near(at(frame(), 100, 100), Rgba{80, 40, 20, 255}));
}

TEST_F(SpriteDrawing, AnchorPlacesTheContentAroundThePosition) {
    // The corner is the position minus anchor times size. For anchor (0.25, 0.75) that is 200 - 10
    // = 190 and 200 - 30 = 170.
    struct Case {
        Vec2 anchor;
        float minX, minY;  // lower-left corner of the 40 x 40 sprite placed at (200, 200)
    } cases[] = {{Vec2(0, 0), 200, 200},
                 {Vec2(1, 1), 160, 160},
                 {Vec2(0.5f, 0), 180, 200},
                 {Vec2(0.25f, 0.75f), 190, 170}};
    for (const Case& c : cases) {
        // The placements overlap, so the previous sprite has to go or its yellow would show where
        // black is expected.
        scene->removeAllChildren();
        Sprite* s = Sprite::createWithColor(Color3B(255, 255, 0), Size(40, 40));
        s->setAnchorPoint(c.anchor);
        s->setPosition(200, 200);
        scene->addChild(s);
        Image f = frame();
        // at() cuts coordinates down to whole pixels, so the half points pick the pixels next to
        // the border: for a corner at 200, 200.5 reads pixel 200, the first inside, and 199.5
        // reads pixel 199, the last outside.
        EXPECT_TRUE(near(at(f, c.minX + 0.5f, c.minY + 0.5f), Rgba{255, 255, 0, 255}))
            << c.anchor.x << "," << c.anchor.y;
        EXPECT_TRUE(near(at(f, c.minX + 39.5f, c.minY + 39.5f), Rgba{255, 255, 0, 255}));
        EXPECT_TRUE(near(at(f, c.minX - 0.5f, c.minY + 20), kBlack));
        EXPECT_TRUE(near(at(f, c.minX + 20, c.minY + 40.5f), kBlack));
    }
}

TEST_F(SpriteDrawing, HigherZOrderDrawsOnTopAndEqualZKeepsInsertionOrder) {
    // Adds a 40 x 40 square centred at (x, 100) straight to the scene, so the order of the calls
    // is the insertion order under test.
    auto square = [&](Color3B c, float x, int z) {
        Sprite* s = Sprite::createWithColor(c, Size(40, 40));
        s->setPosition(x, 100);
        scene->addChild(s, z);
    };
    // Left pair: the red one is added last but has the lower z.
    square(Color3B(0, 255, 0), 100, 2);
    square(Color3B(255, 0, 0), 110, 1);
    // Right pair, equal z: the one added last wins.
    square(Color3B(0, 0, 255), 300, 0);
    square(Color3B(255, 255, 255), 310, 0);
    Image f = frame();
    // Green covers x 80..120 and red 90..130. At 105 both are present and the higher z wins; at
    // 125 only red is left, which proves that it was drawn at all.
    EXPECT_TRUE(near(at(f, 105, 100), kGreen));
    EXPECT_TRUE(near(at(f, 125, 100), kRed));
    // Blue covers x 280..320 and white 290..330, so 305 lies in the overlap and 285 in blue alone.
    EXPECT_TRUE(near(at(f, 305, 100), kWhite));
    EXPECT_TRUE(near(at(f, 285, 100), kBlue));
}

TEST_F(SpriteDrawing, ChildrenWithNegativeZDrawBehindTheirParent) {
    Sprite* parent = Sprite::createWithColor(Color3B(255, 0, 0), Size(40, 40));
    parent->setPosition(100, 100);
    Sprite* behind = Sprite::createWithColor(Color3B(0, 255, 0), Size(40, 40));
    // A child's position counts from the parent's lower-left corner, here (80, 80). The child is
    // therefore centred at (110, 100) and covers x 90..130, while the parent ends at 120.
    behind->setPosition(30, 20);  // overlaps the parent's right part
    parent->addChild(behind, -1);
    scene->addChild(parent);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 115, 100), kRed));    // overlap: the parent covers the child
    EXPECT_TRUE(near(at(f, 125, 100), kGreen));  // the child outside the parent
}

TEST_F(SpriteDrawing, RotationIsClockwiseInDegrees) {
    // 40 x 40 quadrants at (200, 200); turned 90 degrees clockwise, the red
    // (top-left) quadrant ends top-right and the blue (bottom-left) top-left.
    Sprite* s = Sprite::createWithTexture(quadrantTexture(40, 40));
    s->setPosition(200, 200);
    s->setRotation(90);
    scene->addChild(s);
    Image f = frame();
    // Each probe is the middle of one 20 x 20 quadrant. All four are needed to tell a turn from a
    // mirror image: a horizontal flip would also put red at the top right, but blue at the bottom
    // right.
    EXPECT_TRUE(near(at(f, 210, 210), kRed));
    EXPECT_TRUE(near(at(f, 190, 210), kBlue));
    EXPECT_TRUE(near(at(f, 190, 190), kWhite));
    EXPECT_TRUE(near(at(f, 210, 190), kGreen));
}

TEST_F(SpriteDrawing, FlipMirrorsTheTexture) {
    // Two opposite corners are enough, since each of the four flip combinations gives a different
    // pair of colours.
    struct Case {
        bool flipX, flipY;
        Rgba topLeft, bottomRight;
    } cases[] = {{false, false, kRed, kWhite},
                 {true, false, kGreen, kBlue},
                 {false, true, kBlue, kGreen},
                 {true, true, kWhite, kRed}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Sprite* s = Sprite::createWithTexture(quadrantTexture(40, 40));
        s->setFlippedX(cases[i].flipX);
        s->setFlippedY(cases[i].flipY);
        s->setPosition(100 + 60 * float(i), 100);
        scene->addChild(s);
    }
    Image f = frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float cx = 100 + 60 * float(i);
        // The probes are 10 points left of and above the centre, then right of and below it, which
        // is the middle of the top-left and bottom-right quadrants.
        EXPECT_TRUE(near(at(f, cx - 10, 110), cases[i].topLeft)) << "case " << i;
        EXPECT_TRUE(near(at(f, cx + 10, 90), cases[i].bottomRight)) << "case " << i;
    }
}

TEST_F(SpriteDrawing, TextureRectSelectsPixelsCountedFromTheTop) {
    // The rectangle (20, 0, 20, 20) is the green top-right quadrant.
    Sprite* s = Sprite::createWithTexture(quadrantTexture(40, 40), Rect(20, 0, 20, 20));
    s->setPosition(100, 100);
    scene->addChild(s);
    // The content size follows the selected rectangle, not the 40 x 40 texture. The sprite thus
    // covers 90..110 both ways, and (100, 111) lies just above it.
    EXPECT_EQ(s->getContentSize(), Size(20, 20));
    Image f = frame();
    EXPECT_TRUE(near(at(f, 92, 92), kGreen));
    EXPECT_TRUE(near(at(f, 108, 108), kGreen));
    EXPECT_TRUE(near(at(f, 100, 111), kBlack));
}

TEST_F(SpriteDrawing, ScaleAndInvisibility) {
    Sprite* big = Sprite::createWithColor(Color3B(255, 0, 0), Size(10, 10));
    big->setScale(4, 2);  // 40 x 20 around (100, 100)
    big->setPosition(100, 100);
    scene->addChild(big);
    Sprite* hidden = Sprite::createWithColor(Color3B(0, 255, 0), Size(10, 10));
    hidden->setPosition(300, 100);
    hidden->setVisible(false);
    scene->addChild(hidden);
    Image f = frame();
    // The two scale factors differ so that swapped axes would show: x reaches 80..120 but y only
    // 90..110. Each pair of probes straddles one of these borders.
    EXPECT_TRUE(near(at(f, 81, 100), kRed));
    EXPECT_TRUE(near(at(f, 100, 109), kRed));
    EXPECT_TRUE(near(at(f, 79, 100), kBlack));
    EXPECT_TRUE(near(at(f, 100, 111), kBlack));
    // The hidden sprite would cover this point if it were drawn.
    EXPECT_TRUE(near(at(f, 300, 100), kBlack));
}

TEST_F(SpriteDrawing, ConsecutiveQuadsOfOneTextureShareADrawCall) {
    RefPtr<Texture2D> a = solidTexture(8, 8, kRed);
    for (int i = 0; i < 10; ++i) {
        Sprite* s = Sprite::createWithTexture(a.get());
        // The quads are 8 points wide and 10 apart, so they neither overlap nor touch.
        s->setPosition(20 + 10 * float(i), 20);
        scene->addChild(s);
    }
    frame();
    // The counters are read after the frame has been drawn. Ten quads in one call show that the
    // quads were merged and not dropped.
    EXPECT_EQ(platform->renderer()->getDrawCalls(), 1u);
    EXPECT_EQ(platform->renderer()->getQuadCount(), 10u);
}

// Quads of alternating textures share draw calls when they touch disjoint
// pixels (each pixel keeps its drawing order), not when they overlap; the
// frame is the one drawn in the recorded order.
TEST_F(SpriteDrawing, QuadsOfOneTextureShareADrawCallWhereTheOrderAllows) {
    RefPtr<Texture2D> a = solidTexture(8, 8, kRed);
    // The right half of this texture is translucent, so where quads overlap the colour depends on
    // which one was drawn first. A wrong order therefore changes the frame.
    RefPtr<Texture2D> b = makeTexture(8, 8, [](int x, int) {
        return Rgba{0, 255, 0, uint8_t(x < 4 ? 255 : 100)};
    });
    struct Case {
        const char* what;
        float step;  // between the quads' centres, 8 points wide
        // At step 10 the 8-point quads are disjoint, and the six alternating ones collapse into
        // one call per texture. At step 4 each quad overlaps its neighbour of the other texture,
        // so none can move past it and all six need their own call.
        unsigned drawCalls;
    } cases[] = {
        {"apart", 10, 2},
        {"overlapping", 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sprites left from the previous case would add to the draw calls and change both frames.
        scene->removeAllChildren();
        for (int i = 0; i < 6; ++i) {
            Sprite* s = Sprite::createWithTexture(i % 2 ? a.get() : b.get());
            s->setPosition(20 + c.step * float(i), 60);
            scene->addChild(s);
        }
        // The first frame is the reference. Occlusion is switched back on before the second one,
        // so the draw calls checked below belong to the frame with occlusion.
        platform->renderer()->setOcclusion(false);
        const Image inOrder = frame();
        platform->renderer()->setOcclusion(true);
        const Image f = frame();
        EXPECT_EQ(platform->renderer()->getDrawCalls(), c.drawCalls);
        // Compares the whole frames without the tolerance of near(), so a difference in a single
        // pixel fails.
        EXPECT_EQ(f.encodePNG(false), inOrder.encodePNG(false));
    }
}

// Quads of one texture that an opaque bar above them cuts share a draw call
// when one scissor gives each of them exactly its uncut pixels (a bar across
// all of them), not when their cuts differ; the frame is the one drawn
// without cutting.
TEST_F(SpriteDrawing, QuadsCutByABarShareADrawCallWhereOneScissorGivesEachItsPixels) {
    // Four columns of texels, so that a scissor in the wrong place shows.
    RefPtr<Texture2D> tile = makeTexture(64, 64, [](int x, int) {
        return x < 16 ? kRed : x < 32 ? kGreen : x < 48 ? kBlue : kWhite;
    });
    RefPtr<Texture2D> bar = solidTexture(8, 8, kBlack);
    struct Case {
        const char* what;
        float barLeft, barWidth;  // the bar covers the top 24 rows of the quads it spans
        // The quads start at x 10.3, 80.3, 150.3 and so on. A bar up to 480 spans all six, giving
        // one call for the tiles and one for the bar. A bar up to 147 ends between the second and
        // third, so cut and uncut tiles need separate calls, three with the bar. Without a bar a
        // single call draws all the tiles.
        unsigned drawCalls;
    } cases[] = {
        {"a bar across all of them", 0, 480, 2},
        {"a bar across the first two", 0, 147, 3},
        {"no bar", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        for (int i = 0; i < 6; ++i) {
            Sprite* s = Sprite::createWithTexture(tile.get());
            s->setAnchorPoint(Vec2(0, 0));
            // The fractions keep the quad edges off the pixel borders, so a cut that picks other
            // pixels than the uncut quad would show in the comparison.
            s->setPosition(10.3f + 70 * float(i), 60.6f);
            scene->addChild(s);
        }
        // With width 0 no bar is added at all, so it cannot count as a draw call.
        if (c.barWidth > 0) {
            Sprite* b = Sprite::createWithTexture(bar.get());
            b->setAnchorPoint(Vec2(0, 0));
            // The texture is 8 x 8, so dividing by 8 turns the wanted size into a scale. The bar
            // reaches y 140.6, above the tiles' top at 124.6, and hides their rows from 100.6 up.
            b->setScale(c.barWidth / 8, 40.0f / 8);
            b->setPosition(c.barLeft, 100.6f);
            scene->addChild(b);
        }
        // The uncut frame is drawn first as the reference for the one in which occlusion may cut
        // the tiles.
        platform->renderer()->setOcclusion(false);
        const Image whole = frame();
        platform->renderer()->setOcclusion(true);
        const Image f = frame();
        EXPECT_EQ(platform->renderer()->getDrawCalls(), c.drawCalls);
        EXPECT_EQ(f.encodePNG(false), whole.encodePNG(false));
    }
}

TEST_F(SpriteDrawing, LayerColorFillsTheScreenOrItsGivenSize) {
    scene->addChild(LayerColor::create(Color4B(235, 235, 235, 255)));
    LayerColor* box = LayerColor::create(Color4B(255, 0, 0, 255), 100, 50);
    box->setPosition(10, 20);  // by its lower-left corner
    scene->addChild(box);
    Image f = frame();
    // (0, 0) and (719, 1279) are opposite corner pixels of the 720 x 1280 design area, so the
    // layer without a size must reach both.
    EXPECT_TRUE(near(at(f, 0, 0), Rgba{235, 235, 235, 255}));
    EXPECT_TRUE(near(at(f, 719, 1279), Rgba{235, 235, 235, 255}));
    EXPECT_TRUE(near(at(f, 10, 20), kRed));
    // The box covers x 10..110 and y 20..70: (109, 69) is its last pixel, and x 110 is the first
    // one past it.
    EXPECT_TRUE(near(at(f, 109, 69), kRed));
    EXPECT_TRUE(near(at(f, 110, 40), Rgba{235, 235, 235, 255}));
}

TEST_F(SpriteDrawing, SpriteFromImageFileDecodesThroughTheSearchPath) {
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255};  // 2 x 1: red, green
    // Written into the fixture's directory, where the bare name "two.png" is then looked up.
    ASSERT_TRUE(Image(2, 1, 4, px).saveToPNG(dir.path() + "two.png", true));
    Sprite* s = Sprite::create("two.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(2, 1));
    // A missing file or an unknown frame name yields nullptr, which callers have to check for.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    // Two pixels become 40 x 20 points, with red at x 80..100 and green at 100..120. The probes
    // stay 15 points from the middle, away from the border where filtering can mix the two
    // colours.
    s->setScale(20);
    s->setPosition(100, 100);
    scene->addChild(s);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 85, 100), kRed));
    EXPECT_TRUE(near(at(f, 115, 100), kGreen));
}

// A node that clips its children to its content rectangle, as a scroll view does.
class ClipNode : public Node {
public:
    void visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) override {
        // The clip is needed before Node::visit runs, so the node's own world transform is worked
        // out here.
        AffineTransform world = parentWorld * getNodeToParentTransform();
        // Two opposite corners describe the rectangle only while the node is not rotated, as is
        // the case in the test below.
        Vec2 lo = world.apply(Vec2(0, 0)),
             hi = world.apply(Vec2(getContentSize().width, getContentSize().height));
        renderer.pushClip(Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y));
        // Passes on parentWorld, not `world`: the base visit takes the parent's transform, and the
        // node's own would otherwise be applied twice.
        Node::visit(renderer, parentWorld, parentOpacity);
        // Each push needs its pop, or the clip would stay in force for nodes visited later.
        renderer.popClip();
    }
};

TEST_F(SpriteDrawing, ClipLimitsDrawingToTheRectangleAndPopRestores) {
    ClipNode* clip = createRef<ClipNode>();
    clip->setContentSize(Size(50, 50));
    clip->setPosition(100, 100);
    Sprite* inside = Sprite::createWithColor(Color3B(255, 0, 0), Size(200, 200));
    // The child is centred on the 50 x 50 clip node and covers 25..225 in the scene, far beyond
    // the clip at 100..150. Black at x 99 and 151 can therefore only come from clipping.
    inside->setPosition(25, 25);
    clip->addChild(inside);
    scene->addChild(clip);
    // Added after the clip node and placed outside its rectangle, so it shows only if the clip has
    // been popped.
    Sprite* after = Sprite::createWithColor(Color3B(0, 255, 0), Size(20, 20));
    after->setPosition(300, 300);
    scene->addChild(after);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 101, 101), kRed));
    EXPECT_TRUE(near(at(f, 149, 149), kRed));
    EXPECT_TRUE(near(at(f, 151, 125), kBlack));
    EXPECT_TRUE(near(at(f, 99, 125), kBlack));
    EXPECT_TRUE(near(at(f, 300, 300), kGreen));
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

TEST_F(SpriteDrawing, NotificationNodeDrawsAboveTheScene) {
    Sprite* below = Sprite::createWithColor(Color3B(255, 0, 0), Size(40, 40));
    below->setPosition(100, 100);
    // The high z shows that order within the scene does not matter to the notification node, which
    // is handed to the Director and never added to the scene.
    scene->addChild(below, 1000);
    Sprite* overlay = Sprite::createWithColor(Color3B(0, 255, 0), Size(20, 20));
    overlay->setPosition(100, 100);
    Director::getInstance()->setNotificationNode(overlay);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 100, 100), kGreen));
    // This point is inside the 40-point sprite but outside the 20-point overlay, so the scene is
    // still drawn underneath.
    EXPECT_TRUE(near(at(f, 85, 100), kRed));
}

}  // namespace
}  // namespace rendertest

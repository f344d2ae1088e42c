// Nine-slice sprites: corners keep their size, edges and centre stretch to
// the content size.
#include "engine/render/Scale9Sprite.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

using Scale9Drawing = RenderTest;

// 30 x 30 pixels cut at 10: corners red, edges green, centre blue.
Texture2D* nineTexture() {
    return makeTexture(30, 30, [](int x, int y) {
        // Adds two yes/no tests, one for the outer columns and one for the outer rows. Pixel (5,
        // 5) gives 2 and is a corner, (15, 5) gives 1 and is an edge, (15, 15) gives 0 and is the
        // centre.
        const int edges = (x < 10 || x >= 20) + (y < 10 || y >= 20);
        return edges == 2 ? kRed : edges == 1 ? kGreen : kBlue;
    });
}

TEST_F(Scale9Drawing, CornersKeepTheirSizeWhileTheRestStretches) {
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(nineTexture(), Rect(0, 0, 30, 30), false, Vec2(), Size(30, 30)), "nine.webp");
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrameName("nine.webp", CapInsets{10, 10, 10, 10});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(30, 30));
    s->setContentSize(Size(200, 100));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(100, 100);  // covers x 100..300, y 100..200
    scene->addChild(s);
    Image f = frame();
    // The 10-point borders stay fixed, so the corners end at x 110 and 290 and at y 110 and 190.
    // Probes sit on both sides of these lines: (108, 108) is still corner, while (112, 105) is
    // already the stretched bottom edge. The last two lie just outside the sprite and must show
    // the black background.
    struct Probe {
        float x, y;
        Rgba want;
    } probes[] = {
        {101, 101, kRed},   {108, 108, kRed},   {112, 105, kGreen}, {105, 112, kGreen}, {200, 150, kBlue},
        {291, 191, kRed},   {299, 199, kRed},   {288, 195, kGreen}, {295, 188, kGreen}, {111, 111, kBlue},
        {289, 189, kBlue},  {200, 105, kGreen}, {200, 195, kGreen}, {105, 150, kGreen}, {295, 150, kGreen},
        {301, 150, kBlack}, {200, 201, kBlack},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(at(f, p.x, p.y), p.want)) << p.x << "," << p.y;
}

TEST_F(Scale9Drawing, ZeroInsetsCutInThirdsAndTintApplies) {
    Texture2D* texture = nineTexture();
    // Scale9Sprite::create takes a file name, so the texture is drawn, read back and written into
    // the fixture's directory, which is the only search path.
    ASSERT_TRUE(Image(30, 30, 4, captureNode(Sprite::createWithTexture(texture)).pixels())
                    .saveToPNG(dir.path() + "nine.png", true));
    Scale9Sprite* s = Scale9Sprite::create("nine.png");
    ASSERT_NE(s, nullptr);
    // No insets were given, so the 30-pixel image is cut at 30 / 3 = 10. The left column then
    // covers x 155..165 and the bottom row y 170..180, which makes (170, 171) a bottom edge pixel.
    s->setContentSize(Size(90, 60));
    s->setColor(Color3B(128, 128, 128));
    s->setPosition(200, 200);  // centred: x 155..245, y 170..230
    scene->addChild(s);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 156, 171), Rgba{128, 0, 0, 255}));
    EXPECT_TRUE(near(at(f, 170, 171), Rgba{0, 128, 0, 255}));
    EXPECT_TRUE(near(at(f, 200, 200), Rgba{0, 0, 128, 255}));
    EXPECT_TRUE(near(at(f, 244, 229), Rgba{128, 0, 0, 255}));
}

TEST_F(Scale9Drawing, ContentSmallerThanTheCornersShrinksThem) {
    Scale9Sprite* s = nullptr;
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(nineTexture(), Rect(0, 0, 30, 30), false, Vec2(), Size(30, 30)), "nine.webp");
    s = Scale9Sprite::createWithSpriteFrameName("nine.webp", CapInsets{10, 10, 10, 10});
    // Two 10-point corners need 20 points, but only 10 are there. Each corner shrinks to 5 and
    // nothing is left for edges or centre, so both (101, 101) and (108, 108) are red. A sprite
    // that kept its corner size would spill over to (111, 105).
    s->setContentSize(Size(10, 10));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(100, 100);
    scene->addChild(s);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 101, 101), kRed));
    EXPECT_TRUE(near(at(f, 108, 108), kRed));
    EXPECT_TRUE(near(at(f, 111, 105), kBlack));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("missing.webp"), nullptr);
}

TEST_F(Scale9Drawing, RotatedFrameIsCutInItsUprightOrientation) {
    // Upright, the frame is 30 x 20: its top 5 rows white, below them columns of 10
    // red, green and blue. The sheet stores it turned clockwise (20 x 30).
    Texture2D* turned = makeTexture(20, 30, [](int x, int y) {
        // Stored pixel (19, 0) maps to upright (0, 0), so the upright top row runs down the right
        // column of the sheet.
        const int u = y, v = 19 - x;  // the upright pixel shown by stored pixel (x, y)
        if (v < 5) return kWhite;
        return u < 10 ? kRed : u < 20 ? kGreen : kBlue;
    });
    // The rectangle gives the upright size, 30 x 20, although the stored area is 20 x 30; the
    // `true` marks the frame as turned.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(turned, Rect(0, 0, 30, 20), true, Vec2(), Size(30, 20)), "turned9.webp");
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrameName("turned9.webp", CapInsets{10, 5, 10, 5});
    ASSERT_NE(s, nullptr);
    // Only the width grows: 130 less the two fixed 10-point columns leaves 110 for green. The
    // height stays 20, so the white rows remain 5 points high, at y 115..120.
    s->setContentSize(Size(130, 20));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(100, 100);  // columns: red 100..110, green 110..220, blue 220..230
    scene->addChild(s);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 105, 105), kRed));
    EXPECT_TRUE(near(at(f, 165, 105), kGreen));
    EXPECT_TRUE(near(at(f, 215, 105), kGreen));
    EXPECT_TRUE(near(at(f, 225, 105), kBlue));
    EXPECT_TRUE(near(at(f, 165, 118), kWhite));
    EXPECT_TRUE(near(at(f, 105, 118), kWhite));
}

}  // namespace
}  // namespace rendertest

// Node capture: size and pixels at scales 1 and 0.5, the node's own
// placement ignored, straight alpha, and captures taken in the middle of a
// frame or of nodes outside any scene.
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

using Capture = RenderTest;

TEST_F(Capture, ContentRectangleBecomesTheImageAtScaleOneAndHalf) {
    Sprite* s = Sprite::createWithTexture(quadrantTexture(40, 30));
    // Its own placement must not matter.
    s->setPosition(500, 700);
    s->setRotation(30);
    s->setScale(2.5f);
    s->setAnchorPoint(Vec2(0.2f, 0.9f));
    struct Case {
        float scale;
        int w, h;
    } cases[] = {{1.0f, 40, 30}, {0.5f, 20, 15}, {2.0f, 80, 60}};
    for (const Case& c : cases) {
        Image image = captureNode(s, c.scale);
        ASSERT_EQ(image.getWidth(), c.w) << "scale " << c.scale;
        ASSERT_EQ(image.getHeight(), c.h);
        ASSERT_EQ(image.getChannels(), 4);
        // Rows from the top: red top-left, green top-right, blue bottom-left, white bottom-right.
        const int qx = c.w / 4, qy = c.h / 4;
        EXPECT_TRUE(near(pixel(image, qx, qy), kRed)) << "scale " << c.scale;
        EXPECT_TRUE(near(pixel(image, c.w - 1 - qx, qy), kGreen));
        EXPECT_TRUE(near(pixel(image, qx, c.h - 1 - qy), kBlue));
        EXPECT_TRUE(near(pixel(image, c.w - 1 - qx, c.h - 1 - qy), kWhite));
        // Edges: the corner pixels belong to their quadrants, nothing is cut or shifted.
        EXPECT_TRUE(near(pixel(image, 0, 0), kRed));
        EXPECT_TRUE(near(pixel(image, c.w - 1, c.h - 1), kWhite));
    }
}

TEST_F(Capture, ChildrenTintAndOpacityAreDrawnAndBackgroundIsTransparent) {
    Sprite* tile = Sprite::createWithColor(Color3B(235, 235, 235), Size(380, 380));
    Sprite* cell = Sprite::createWithColor(Color3B(10, 20, 30), Size(76, 76));
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setPosition(76, 304);  // second column, top row
    tile->addChild(cell);
    Sprite* wrong = Sprite::createWithColor(Color3B(255, 0, 0), Size(76, 76));
    wrong->setAnchorPoint(Vec2(0, 0));
    wrong->setPosition(0, 0);
    wrong->setOpacity(180);
    tile->addChild(wrong);
    Image image = captureNode(tile);
    ASSERT_EQ(image.getWidth(), 380);
    EXPECT_TRUE(near(pixel(image, 100, 30), Rgba{10, 20, 30, 255}));
    EXPECT_TRUE(near(pixel(image, 200, 200), Rgba{235, 235, 235, 255}));
    // 180/255 red over the opaque gray: the tile stays opaque.
    EXPECT_TRUE(near(pixel(image, 30, 350), Rgba{249, 69, 69, 255}));

    // Nothing under a translucent node: straight colour, alpha = opacity.
    Sprite* alone = Sprite::createWithColor(Color3B(200, 100, 50), Size(10, 10));
    alone->setOpacity(128);
    Image translucent = captureNode(alone);
    EXPECT_TRUE(near(pixel(translucent, 5, 5), Rgba{200, 100, 50, 128}, 2));
    Node* empty = Node::create();
    empty->setContentSize(Size(8, 8));
    EXPECT_TRUE(near(pixel(captureNode(empty), 4, 4), kClear, 0));
}

TEST_F(Capture, EmptyOrOversizedContentGivesAnEmptyImage) {
    EXPECT_TRUE(captureNode(Node::create()).empty());
    EXPECT_TRUE(captureNode(nullptr).empty());
    Node* huge = Node::create();
    huge->setContentSize(Size(100000, 10));
    EXPECT_TRUE(captureNode(huge).empty());
}

// Captures a node from its own draw, in the middle of the frame, and keeps the result.
class CapturingNode : public Node {
public:
    RefPtr<Node> subject;
    Image captured;
    void draw(Renderer&, const AffineTransform&, uint8_t) override { captured = captureNode(subject.get()); }
};

TEST_F(Capture, MidFrameCaptureLeavesTheFrameIntact) {
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Sprite* before = Sprite::createWithColor(Color3B(255, 0, 0), Size(40, 40));
    before->setPosition(100, 100);
    scene->addChild(before);
    CapturingNode* capturer = createRef<CapturingNode>();
    capturer->subject = Sprite::createWithTexture(quadrantTexture(20, 20));
    scene->addChild(capturer);
    Sprite* after = Sprite::createWithColor(Color3B(0, 255, 0), Size(40, 40));
    after->setPosition(300, 1200);
    scene->addChild(after);

    Image f = frame();
    EXPECT_TRUE(near(at(f, 100, 100), kRed));
    EXPECT_TRUE(near(at(f, 300, 1200), kGreen));  // drawn after the capture, at the frame's scale
    EXPECT_TRUE(near(at(f, 500, 500), kBlue));
    EXPECT_TRUE(near(at(f, 10, 10), kBlue));
    ASSERT_EQ(capturer->captured.getWidth(), 20);
    EXPECT_TRUE(near(pixel(capturer->captured, 2, 2), kRed));
    EXPECT_TRUE(near(pixel(capturer->captured, 17, 17), kWhite));
}

TEST_F(Capture, CapturesOfDifferentSizesInARowAreEachRight) {
    // The offscreen target is reused; a smaller capture after a larger one must not see stale pixels.
    Image big = captureNode(Sprite::createWithColor(Color3B(255, 0, 0), Size(100, 100)));
    Sprite* small = Sprite::createWithColor(Color3B(0, 255, 0), Size(10, 10));
    small->setOpacity(0);
    Image clear = captureNode(small);
    Image green = captureNode(Sprite::createWithColor(Color3B(0, 255, 0), Size(10, 10)));
    EXPECT_TRUE(near(pixel(big, 99, 99), kRed));
    ASSERT_EQ(clear.getWidth(), 10);
    EXPECT_TRUE(near(pixel(clear, 5, 5), kClear, 0));
    EXPECT_TRUE(near(pixel(green, 9, 9), kGreen));
}

// Only the rows a band reads are cleared, so every row of every band must
// be among them: after an opaque capture, bands of a transparent node at the
// top, in the middle and at the bottom hold no stale pixel.
TEST_F(Capture, BandsAfterAnOpaqueCaptureHoldNoStalePixels) {
    captureNode(Sprite::createWithColor(Color3B(255, 0, 0), Size(100, 100)));
    Sprite* clear = Sprite::createWithColor(Color3B(0, 255, 0), Size(60, 80));
    clear->setOpacity(0);
    const struct { int top, count; } bands[] = {{0, 7}, {33, 20}, {73, 7}, {0, 80}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.top);
        const Image image = captureNodeRows(clear, 1.0f, band.top, band.count);
        ASSERT_EQ(image.getWidth(), 60);
        ASSERT_EQ(image.getHeight(), band.count);
        int stale = 0;
        for (int y = 0; y < band.count; ++y)
            for (int x = 0; x < 60; ++x) stale += pixel(image, x, y).a != 0;
        EXPECT_EQ(stale, 0);
    }
}

TEST_F(Capture, CapturedPixelsMakeATextureThatDrawsTheSame) {
    Sprite* source = Sprite::createWithTexture(quadrantTexture(40, 40));
    Image image = captureNode(source);
    Sprite* copy = Sprite::createWithTexture(Texture2D::createWithImage(image));
    copy->setPosition(100, 100);
    scene->addChild(copy);
    Image f = frame();
    EXPECT_TRUE(near(at(f, 90, 110), kRed));
    EXPECT_TRUE(near(at(f, 110, 110), kGreen));
    EXPECT_TRUE(near(at(f, 90, 90), kBlue));
    EXPECT_TRUE(near(at(f, 110, 90), kWhite));
}

TEST_F(Capture, ScreenshotIsTheWholeFrameRowsFromTheTop) {
    Sprite* top = Sprite::createWithColor(Color3B(255, 0, 0), Size(720, 10));
    top->setAnchorPoint(Vec2(0, 1));
    top->setPosition(0, 1280);
    scene->addChild(top);
    Image f = frame();
    ASSERT_EQ(f.getWidth(), 720);
    ASSERT_EQ(f.getHeight(), 1280);
    EXPECT_TRUE(near(pixel(f, 0, 0), kRed));
    EXPECT_TRUE(near(pixel(f, 719, 9), kRed));
    EXPECT_TRUE(near(pixel(f, 0, 10), kBlack));
}

}  // namespace
}  // namespace rendertest

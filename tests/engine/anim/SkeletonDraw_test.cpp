// SkeletonAnimation drawing, read back from the headless frame: region
// attachments land where their bones put them, upright, rotated regions of
// the atlas come out upright, whitespace-stripped regions keep their place,
// slot colours tint, and a bone's rotation turns what hangs on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/image/Image.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using namespace rendertest;

// Page of 64 x 32 pixels (y from the top):
//  "quad"  at (0, 0), 20 x 20: quadrants red, green / blue, white;
//  "tall"  10 wide, 20 tall, red above blue, stored turned counter-clockwise at (30, 0) as 20 x 10;
//  "trim"  the bottom-right 10 x 10 of a 20 x 20 image, packed at (52, 0), solid white.
Image pageImage() {
    const int w = 64, h = 32;
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    auto put = [&](int x, int y, Rgba c) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
    };
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) put(x, y, y < 10 ? (x < 10 ? kRed : kGreen) : (x < 10 ? kBlue : kWhite));
    // The image's top edge runs up the stored rectangle's left side: its top half is the left half.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) put(30 + x, y, x < 10 ? kRed : kBlue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) put(52 + x, y, kWhite);
    return Image(w, h, 4, std::move(px));
}

const char* const kAtlas = R"(page.png
	size: 64, 32
	filter: Linear, Linear
quad
	bounds: 0, 0, 20, 20
tall
	bounds: 30, 0, 10, 20
	rotate: 90
trim
	bounds: 52, 0, 10, 10
	offsets: 10, 0, 20, 20
)";

// Root at the node's origin; "spin" 100 to the right. "turn" turns it 90 degrees in one step.
const char* const kSkeleton = R"({
  "bones": [ { "name": "root" }, { "name": "spin", "parent": "root", "x": 100 } ],
  "slots": [
    { "name": "a", "bone": "root", "attachment": "quad" },
    { "name": "b", "bone": "spin", "attachment": "tall" },
    { "name": "c", "bone": "root", "attachment": "trim" },
    { "name": "d", "bone": "root", "attachment": "quad", "color": "ffff00ff" }
  ],
  "skins": { "default": {
    "a": { "quad": { "x": -100, "width": 100, "height": 100 } },
    "b": { "tall": { "width": 50, "height": 100 } },
    "c": { "trim": { "y": -240, "width": 100, "height": 100 } },
    "d": { "quad": { "x": -100, "y": 240, "width": 100, "height": 100 } }
  } },
  "animations": { "turn": { "bones": { "spin": { "rotate": [ { "time": 0.1, "value": 90 } ] } } } }
})";

class SkeletonDrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(pageImage().saveToPNG(dir.path() + "page.png", true));
        std::ofstream(dir.path() + "s.atlas") << kAtlas;
        std::ofstream(dir.path() + "s.json") << kSkeleton;
        anim = SkeletonAnimation::createWithJsonFile("s.json", "s.atlas");
        ASSERT_NE(anim, nullptr);
        anim->setPosition(360, 640);
        scene->addChild(anim);
    }
    SkeletonAnimation* anim = nullptr;
};

TEST_F(SkeletonDrawTest, AttachmentsAreDrawnWhereTheirBonesPutThem) {
    Image f = frame();
    // Slot a: the quadrant image centred at (260, 640).
    EXPECT_TRUE(near(at(f, 235, 665), kRed));
    EXPECT_TRUE(near(at(f, 285, 665), kGreen));
    EXPECT_TRUE(near(at(f, 235, 615), kBlue));
    EXPECT_TRUE(near(at(f, 285, 615), kWhite));
    EXPECT_TRUE(near(at(f, 200, 640), kBlack));  // outside its 100 x 100
    // Slot b: the rotated region comes out upright, centred at (460, 640), 50 x 100.
    EXPECT_TRUE(near(at(f, 460, 670), kRed));
    EXPECT_TRUE(near(at(f, 460, 610), kBlue));
    EXPECT_TRUE(near(at(f, 430, 640), kBlack));
    // Slot c: only the bottom-right quarter of its 100 x 100 box around (360, 400) has pixels.
    EXPECT_TRUE(near(at(f, 385, 375), kWhite));
    EXPECT_TRUE(near(at(f, 335, 425), kBlack));
    EXPECT_TRUE(near(at(f, 385, 425), kBlack));
    // Slot d, centred at (260, 880), tinted yellow by its colour.
    EXPECT_TRUE(near(at(f, 285, 855), Rgba{255, 255, 0, 255}));  // white times yellow
    EXPECT_TRUE(near(at(f, 235, 905), kRed));
    EXPECT_TRUE(near(at(f, 235, 855), kBlack));  // blue times yellow
}

TEST_F(SkeletonDrawTest, ABoneTurnedCounterClockwiseTurnsItsAttachment) {
    ASSERT_TRUE(anim->setAnimation(0, "turn", false));
    platform->step(10);
    Image f = frame();
    // The tall image now lies on its side with its top (red) to the left.
    EXPECT_TRUE(near(at(f, 430, 640), kRed));
    EXPECT_TRUE(near(at(f, 490, 640), kBlue));
    EXPECT_TRUE(near(at(f, 460, 680), kBlack));
}

}  // namespace

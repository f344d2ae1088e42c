// Textures from raw RGBA and RGB bytes, partial updates, and refused input.
#include "engine/render/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

using TextureTest = RenderTest;

// Draws `texture` 1:1 with its top-left pixel at design (100, 500) and returns texel (x, y) as drawn.
class DrawnTexture {
public:
    // Anchor (0, 1) puts the sprite's top-left corner on the position. The sprite stays in the
    // scene, so a later draw() shows what has since changed in the texture.
    DrawnTexture(Scene* scene, Texture2D* texture) {
        Sprite* s = Sprite::createWithTexture(texture);
        s->setAnchorPoint(Vec2(0, 1));
        s->setPosition(100, 500);
        scene->addChild(s);
    }
    // Must run before texel(), and again after each texture update, because texel() reads the
    // stored screenshot.
    void draw(HeadlessPlatform& platform) {
        platform.step(1);
        m_frame = platform.screenshot();
    }
    // Image rows count from the top, so design height 500 is row 1280 - 500 = 780. Texel (0, 0) is
    // read at pixel (100, 780).
    Rgba texel(int x, int y) const { return pixel(m_frame, 100 + x, 1280 - 500 + y); }

private:
    Image m_frame;
};

TEST_F(TextureTest, RgbaAndRgbBytesDrawExactly) {
    const int w = 5, h = 3;  // odd sizes: rows of RGB data are not 4-byte aligned
    std::vector<uint8_t> rgb, rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Every texel gets its own colour, so swapped channels or shifted rows show. An RGB
            // row is 5 * 3 = 15 bytes; an upload assuming 4-byte alignment would step 16 and shift
            // each later row by one more byte.
            const uint8_t r = uint8_t(40 * x), g = uint8_t(80 * y), b = uint8_t(7 + x + 10 * y);
            rgb.insert(rgb.end(), {r, g, b});
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
    // Held here: the first frame drains the autorelease pool before the second texture is drawn.
    RefPtr<Texture2D> fromRgb =
        Texture2D::createWithData(rgb.data(), rgb.size(), Texture2D::PixelFormat::RGB888, w, h);
    RefPtr<Texture2D> fromRgba =
        Texture2D::createWithData(rgba.data(), rgba.size(), Texture2D::PixelFormat::RGBA8888, w, h);
    ASSERT_TRUE(fromRgb);
    ASSERT_TRUE(fromRgba);
    EXPECT_EQ(fromRgb->getPixelsWide(), w);
    EXPECT_EQ(fromRgb->getPixelsHigh(), h);
    EXPECT_EQ(fromRgb->getPixelFormat(), Texture2D::PixelFormat::RGB888);
    for (Texture2D* texture : {fromRgb.get(), fromRgba.get()}) {
        // Both textures are drawn at the same place, so the first sprite must go before the second
        // is checked.
        scene->removeAllChildren();
        DrawnTexture drawn(scene, texture);
        drawn.draw(*platform);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // One expectation serves both formats: RGB data has no alpha and must come out as
                // opaque as the RGBA data. Nothing is scaled or tinted, hence the tolerance of 0.
                const Rgba want{40 * x, 80 * y, 7 + x + 10 * y, 255};
                EXPECT_TRUE(near(drawn.texel(x, y), want, 0)) << "texel " << x << "," << y;
            }
    }
}

TEST_F(TextureTest, UpdateSubDataReplacesOnlyTheBlock) {
    RefPtr<Texture2D> texture = solidTexture(380, 380, Rgba{235, 235, 235, 255});
    DrawnTexture drawn(scene, texture.get());
    // A 76 x 76 cell at column 1, row 2 (x 76, y 152 from the top).
    std::vector<uint8_t> cell(76 * 76 * 4);
    for (size_t i = 0; i < cell.size(); i += 4) {
        cell[i] = 200;
        cell[i + 1] = 30;
        cell[i + 2] = 90;
        cell[i + 3] = 255;
    }
    texture->updateSubData(76, 152, 76, 76, cell.data());
    drawn.draw(*platform);
    // The block covers columns 76..151 and rows 152..227. The first two probes are its opposite
    // corners; the next four lie one texel outside its left, right, top and bottom sides.
    EXPECT_TRUE(near(drawn.texel(76, 152), Rgba{200, 30, 90, 255}, 0));
    EXPECT_TRUE(near(drawn.texel(151, 227), Rgba{200, 30, 90, 255}, 0));
    EXPECT_TRUE(near(drawn.texel(75, 152), Rgba{235, 235, 235, 255}, 0));
    EXPECT_TRUE(near(drawn.texel(152, 227), Rgba{235, 235, 235, 255}, 0));
    EXPECT_TRUE(near(drawn.texel(76, 151), Rgba{235, 235, 235, 255}, 0));
    EXPECT_TRUE(near(drawn.texel(76, 228), Rgba{235, 235, 235, 255}, 0));

    // A block reaching outside the texture is refused and changes nothing.
    texture->updateSubData(340, 340, 76, 76, cell.data());
    drawn.draw(*platform);
    EXPECT_TRUE(near(drawn.texel(379, 379), Rgba{235, 235, 235, 255}, 0));
}

TEST_F(TextureTest, TooFewBytesOrNoPixelsAreRefused) {
    // Exactly enough for 10 x 10 RGBA pixels, 400 bytes, so one byte less is already too few.
    std::vector<uint8_t> bytes(10 * 10 * 4);
    EXPECT_EQ(
        Texture2D::createWithData(bytes.data(), bytes.size() - 1, Texture2D::PixelFormat::RGBA8888, 10, 10),
        nullptr);
    EXPECT_EQ(Texture2D::createWithData(nullptr, bytes.size(), Texture2D::PixelFormat::RGBA8888, 10, 10),
              nullptr);
    EXPECT_EQ(Texture2D::createWithData(bytes.data(), bytes.size(), Texture2D::PixelFormat::RGBA8888, 0, 10),
              nullptr);
    // The buffer is large enough here, so the negative width alone must cause the refusal.
    EXPECT_EQ(Texture2D::createWithData(bytes.data(), bytes.size(), Texture2D::PixelFormat::RGB888, -3, 10),
              nullptr);
    // RGB needs only three bytes a pixel.
    EXPECT_NE(Texture2D::createWithData(bytes.data(), 300, Texture2D::PixelFormat::RGB888, 10, 10), nullptr);
    EXPECT_EQ(Texture2D::createWithImage(Image()), nullptr);
}

TEST_F(TextureTest, TextureFromAnRgbImageDrawsOpaque) {
    // Six bytes make two pixels of three channels; the alpha of 255 expected below has to be
    // supplied on the way to the screen.
    std::vector<uint8_t> px = {10, 20, 30, 40, 50, 60};
    Image image(2, 1, 3, px);
    Texture2D* texture = Texture2D::createWithImage(image);
    ASSERT_NE(texture, nullptr);
    DrawnTexture drawn(scene, texture);
    drawn.draw(*platform);
    EXPECT_TRUE(near(drawn.texel(0, 0), Rgba{10, 20, 30, 255}, 0));
    EXPECT_TRUE(near(drawn.texel(1, 0), Rgba{40, 50, 60, 255}, 0));
}

}  // namespace
}  // namespace rendertest

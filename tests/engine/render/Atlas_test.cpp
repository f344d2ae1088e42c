// Sprite-frame cache: TexturePacker plists (formats 2 and 3) with plain,
// rotated and trimmed frames on PNG and WebP sheets, drawn and checked by
// pixel; unloading; malformed atlases refused.
#include <webp/encode.h>

#include <fstream>

#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

// The sheet, 48 x 16 pixels, y from the top:
//   "plain"  at (0, 0, 16, 8): top half red (rows 0-3), bottom half green;
//   "turned" at (16, 0), stored rotated clockwise: a 16 x 8 sprite with the
//            same red-over-green look occupies an 8 x 16 region whose right
//            half (the sprite's top) is red and left half green;
//   "trim"   at (32, 0, 8, 8): blue, trimmed from a 16 x 16 source, offset (2, -2).
std::vector<uint8_t> sheetPixels() {
    // Zero fill makes every pixel not painted below transparent black, for example columns 24 to
    // 31 and 40 to 47, so the frames have empty neighbours on those sides.
    std::vector<uint8_t> px(48 * 16 * 4, 0);
    auto set = [&](int x, int y, Rgba c) {
        // Rows are packed without padding, four bytes per pixel: (16, 1) starts at byte (1 * 48 +
        // 16) * 4 = 256.
        uint8_t* p = &px[(size_t(y) * 48 + x) * 4];
        p[0] = uint8_t(c.r);
        p[1] = uint8_t(c.g);
        p[2] = uint8_t(c.b);
        p[3] = uint8_t(c.a);
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) set(x, y, y < 4 ? kRed : kGreen);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 24; ++x) set(x, y, x >= 20 ? kRed : kGreen);
    for (int y = 0; y < 8; ++y)
        for (int x = 32; x < 40; ++x) set(x, y, kBlue);
    return px;
}

std::string plist(int format, const std::string& sheet) {
    // The rectangle gives the sprite's upright size even when it is stored rotated: "turned" says
    // {16,8} although it occupies 8 x 16 pixels of the sheet. A loader has to swap the two sides
    // itself to find the region.
    auto frame = [&](const char* name, const char* rect, bool rotated, const char* offset,
                     const char* source) {
        std::string s = std::string("<key>") + name + "</key><dict>";
        if (format == 3) {
            s += std::string("<key>textureRect</key><string>") + rect + "</string>";
            s += std::string("<key>textureRotated</key>") + (rotated ? "<true/>" : "<false/>");
            s += std::string("<key>spriteOffset</key><string>") + offset + "</string>";
            s += std::string("<key>spriteSourceSize</key><string>") + source + "</string>";
            s += "<key>aliases</key><array/>";
        } else {
            s += std::string("<key>frame</key><string>") + rect + "</string>";
            s += std::string("<key>rotated</key>") + (rotated ? "<true/>" : "<false/>");
            s += std::string("<key>offset</key><string>") + offset + "</string>";
            s += std::string("<key>sourceSize</key><string>") + source + "</string>";
        }
        return s + "</dict>";
    };
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>frames</key><dict>)") +
           frame("plain.webp", "{{0,0},{16,8}}", false, "{0,0}", "{16,8}") +
           frame("turned.webp", "{{16,0},{16,8}}", true, "{0,0}", "{16,8}") +
           frame("trim.webp", "{{32,0},{8,8}}", false, "{2,-2}", "{16,16}") +
           "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer><key>textureFileName</key><string>" + sheet +
           "</string><key>size</key><string>{48,16}</string></dict></dict></plist>";
}

// Writes the same sheet as PNG and as WebP into the test's directory before each test; the tests
// then write their own plists beside them. Plist and sheet must share the gfx folder, because the
// plists name the sheet without a folder.
class AtlasTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        FileUtils::getInstance()->createDirectory(dir.path() + "gfx");
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its PNG sheet.
        ASSERT_TRUE(Image(48, 16, 4, sheetPixels()).saveToPNG(dir.path() + "gfx/sheet.png", true));
        uint8_t* out = nullptr;
        std::vector<uint8_t> px = sheetPixels();
        // Lossless encoding keeps the painted colours exact, so the same probes serve both sheet
        // types. The stride is in bytes, 48 * 4 = 192. The encoder allocates the output buffer,
        // which has to be released with WebPFree once it has been written.
        size_t size = WebPEncodeLosslessRGBA(px.data(), 48, 16, 48 * 4, &out);
        std::ofstream(dir.path() + "gfx/sheet.webp", std::ios::binary)
            .write(reinterpret_cast<const char*>(out), size);
        WebPFree(out);
    }
    // Replaces any earlier file of that name. The temporary stream is closed at the end of the
    // statement, so the text is complete on disk before the next line loads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir.path() + name) << text; }
    // Fetched anew on each call, since a test may destroy the instance; a pointer kept across that
    // would dangle.
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
};

TEST_F(AtlasTest, FramesDrawUprightInEveryFormatAndSheetType) {
    struct Case {
        int format;
        const char* sheet;
    } cases[] = {{2, "sheet.png"}, {3, "sheet.png"}, {2, "sheet.webp"}, {3, "sheet.webp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("format ") + std::to_string(c.format) + " " + c.sheet);
        // Each round reuses the name gfx/atlas.plist, so both caches are dropped first; otherwise
        // frames or a sheet from the previous round could answer for this one. The old sprites
        // leave the scene too, or they would still be drawn under the new ones.
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        scene->removeAllChildren();
        write("gfx/atlas.plist", plist(c.format, c.sheet));
        ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/atlas.plist"));
        EXPECT_EQ(cache()->frameNames().size(), 3u);

        SpriteFrame* turned = cache()->getSpriteFrameByName("turned.webp");
        ASSERT_NE(turned, nullptr);
        EXPECT_TRUE(turned->isRotated());
        SpriteFrame* trim = cache()->getSpriteFrameByName("trim.webp");
        ASSERT_NE(trim, nullptr);
        EXPECT_EQ(trim->getOriginalSize(), Size(16, 16));
        EXPECT_EQ(trim->getOffset(), Vec2(2, -2));

        // Each sprite scaled 10 times with its lower-left corner at a known place.
        auto place = [&](const char* name, float x) {
            // The null check comes before any use, so a missing frame is reported as a failure and
            // the remaining probes still run.
            Sprite* s = Sprite::createWithSpriteFrameName(name);
            EXPECT_NE(s, nullptr);
            if (!s) return;
            s->setAnchorPoint(Vec2(0, 0));
            s->setScale(10);
            s->setPosition(x, 100);
            scene->addChild(s);
        };
        place("plain.webp", 20);
        place("turned.webp", 200);
        place("trim.webp", 400);
        Image f = frame();
        // Probes stay a texel inside the frames: linear filtering blends a frame's edge
        // texels with the sheet's neighbouring pixels when scaled up.
        // Plain and turned: 160 x 80 points, red over green.
        for (float x : {20.0f, 200.0f}) {
            // Heights count upwards from the bottom. The sprite covers y 100 to 180, so 165 lies
            // 15 points, or 1.5 texels, below its top: sheet row 1, red. Likewise 115 is 1.5
            // texels above the bottom, row 6, green.
            EXPECT_TRUE(near(at(f, x + 15, 165), kRed)) << x;
            EXPECT_TRUE(near(at(f, x + 145, 155), kRed)) << x;
            EXPECT_TRUE(near(at(f, x + 15, 115), kGreen)) << x;
            EXPECT_TRUE(near(at(f, x + 145, 125), kGreen)) << x;
            // Five points past the right edge at x + 160: black shows that the sprite is no wider
            // than its 16 texels.
            EXPECT_TRUE(near(at(f, x + 165, 120), kBlack)) << x;
        }
        // Trim: content 160 x 160; the 80 x 80 blue square, centred (40..120) and moved by
        // (20, -20), covers x 460..540 and y 120..200.
        EXPECT_TRUE(near(at(f, 472, 132), kBlue));
        EXPECT_TRUE(near(at(f, 528, 188), kBlue));
        // The three black probes sit two points outside the left, top and bottom edges of the
        // square, so an offset that is ignored or applied with the wrong sign would put blue on at
        // least one of them.
        EXPECT_TRUE(near(at(f, 458, 160), kBlack));
        EXPECT_TRUE(near(at(f, 500, 202), kBlack));
        EXPECT_TRUE(near(at(f, 500, 118), kBlack));
    }
}

TEST_F(AtlasTest, SpriteContentSizeIsTheUntrimmedSize) {
    write("gfx/atlas.plist", plist(2, "sheet.png"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/atlas.plist"));
    // The size comes from the source size, not from the 8 x 8 rectangle on the sheet; for "turned"
    // it is the upright 16 x 8, not the 8 x 16 region.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("trim.webp")->getContentSize(), Size(16, 16));
    EXPECT_EQ(Sprite::createWithSpriteFrameName("turned.webp")->getContentSize(), Size(16, 8));
    Sprite* s = Sprite::createWithSpriteFrameName("plain.webp");
    // Changing the frame must also resize the sprite, here from 16 x 8 to 16 x 16.
    s->setSpriteFrame("trim.webp");
    EXPECT_EQ(s->getContentSize(), Size(16, 16));
    EXPECT_EQ(s->getSpriteFrame(), cache()->getSpriteFrameByName("trim.webp"));
}

TEST_F(AtlasTest, UnloadingDropsFramesAndSheetButSpritesKeepDrawing) {
    write("gfx/atlas.plist", plist(2, "sheet.png"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/atlas.plist"));
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("gfx/atlas.plist"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/atlas.plist"));  // twice is once
    EXPECT_EQ(cache()->frameNames().size(), 3u);
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey(dir.path() + "gfx/sheet.png"), nullptr);

    // Created before the unloading, so the sprite's own hold on the texture is what keeps it
    // drawable once both caches have let go.
    Sprite* kept = Sprite::createWithSpriteFrameName("plain.webp");
    kept->setScale(10);
    kept->setPosition(100, 100);
    scene->addChild(kept);
    cache()->removeSpriteFramesFromFile("gfx/atlas.plist");
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("gfx/atlas.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.webp"), nullptr);
    EXPECT_TRUE(cache()->frameNames().empty());
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(dir.path() + "gfx/sheet.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("plain.webp"), nullptr);
    // Drawn after the unloading. The sprite is centred on (100, 100) and its red half spans y 100
    // to 140, so 120 is in the middle of the red.
    EXPECT_TRUE(near(at(frame(), 100, 120), kRed));

    // Loading it again works.
    EXPECT_TRUE(cache()->addSpriteFramesWithFile("gfx/atlas.plist"));
    EXPECT_NE(cache()->getSpriteFrameByName("plain.webp"), nullptr);
}

TEST_F(AtlasTest, UnloadingOneAtlasKeepsFramesAnotherReplaced) {
    write("gfx/a.plist", plist(2, "sheet.png"));
    write("gfx/b.plist", plist(3, "sheet.webp"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/a.plist"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/b.plist"));  // same names, the later atlas wins
    // All three names now belong to the second atlas. Removing by name alone would take its frames
    // away as well.
    cache()->removeSpriteFramesFromFile("gfx/a.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("plain.webp"), nullptr);
    EXPECT_EQ(cache()->frameNames().size(), 3u);
}

TEST_F(AtlasTest, MissingOrMalformedAtlasesAreRefused) {
    // Each file fails at a different stage: XML cut off before its closing tags, a plist without
    // frames, good frames whose sheet does not exist, and well-formed XML that is no plist. The
    // first name in the loop is never written at all.
    write("gfx/broken.plist", "<plist><dict><key>frames</key><dict>");
    write("gfx/noframes.plist", "<plist version=\"1.0\"><dict><key>metadata</key><dict/></dict></plist>");
    write("gfx/nosheet.plist", plist(2, "absent.png"));
    write("gfx/notaplist.plist", "<html><body/></html>");
    for (const char* name : {"gfx/missing.plist", "gfx/broken.plist", "gfx/noframes.plist",
                             "gfx/nosheet.plist", "gfx/notaplist.plist"}) {
        EXPECT_FALSE(cache()->addSpriteFramesWithFile(name)) << name;
        EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(name)) << name;
    }
    // The atlas with the absent sheet describes three valid frames, so this also checks that a
    // refused load leaves none of them behind.
    EXPECT_TRUE(cache()->frameNames().empty());
}

TEST_F(AtlasTest, FramesOutsideTheSheetOrMalformedAreSkipped) {
    std::string text = plist(2, "sheet.png");
    // Move "plain" out of the 48 x 16 sheet and break "trim"'s rectangle.
    text.replace(text.find("{{0,0},{16,8}}"), 14, "{{40,0},{16,8}}");
    text.replace(text.find("{{32,0},{8,8}}"), 14, "{{32,0},{8}}  ");
    write("gfx/partial.plist", text);
    // Bad frames do not fail the load: it still succeeds and keeps "turned".
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("gfx/partial.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.webp"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("trim.webp"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("turned.webp"), nullptr);
}

TEST_F(AtlasTest, SheetDefaultsToThePlistNameWithPng) {
    std::string text = plist(2, "sheet.png");
    // Removes the key together with its value, leaving the sheet's name to be derived from the
    // plist's: gfx/sheet.plist leads to gfx/sheet.png, which is why the plist has this name.
    text.replace(text.find("<key>textureFileName</key><string>sheet.png</string>"),
                 std::string("<key>textureFileName</key><string>sheet.png</string>").size(), "");
    write("gfx/sheet.plist", text);
    EXPECT_TRUE(cache()->addSpriteFramesWithFile("gfx/sheet.plist"));
    EXPECT_NE(cache()->getSpriteFrameByName("plain.webp"), nullptr);
}

TEST_F(AtlasTest, TextureCacheSharesOneTexturePerFileAndReloadsAChangedFile) {
    const std::string path = dir.path() + "pic.png";
    ASSERT_TRUE(Image(2, 2, 4, std::vector<uint8_t>(16, 255)).saveToPNG(path, true));
    Texture2D* a = TextureCache::getInstance()->addImage("pic.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage(path), a);  // asset name and full path are one key
    // The file is written again with another size (an imported picture replaced): decoded afresh.
    ASSERT_TRUE(Image(3, 3, 4, std::vector<uint8_t>(36, 255)).saveToPNG(path, true));
    Texture2D* b = TextureCache::getInstance()->addImage("pic.png");
    ASSERT_NE(b, nullptr);
    // The new width proves the reload. Comparing the pointers would not, as a new texture may
    // reuse a freed one's address.
    EXPECT_EQ(b->getPixelsWide(), 3);
}

TEST_F(AtlasTest, TrimmingMemoryDropsOnlyTexturesNothingElseHolds) {
    for (const char* name : {"held.png", "idle.png"})
        ASSERT_TRUE(Image(2, 2, 4, std::vector<uint8_t>(16, 255)).saveToPNG(dir.path() + name, true));
    TextureCache* textures = TextureCache::getInstance();
    // The sprite holds this texture besides the cache, while idle.png is loaded straight into the
    // cache and held by nothing else.
    Sprite* shown = Sprite::create("held.png");
    ASSERT_NE(shown, nullptr);
    shown->setPosition(360, 640);
    shown->setScale(40);
    scene->addChild(shown);
    ASSERT_NE(textures->addImage("idle.png"), nullptr);
    Texture2D* held = textures->getTextureForKey("held.png");
    platform->step(1);  // between frames, as the system asks
    const Image before = platform->screenshot();

    // The return value counts the dropped textures, so exactly one may go.
    EXPECT_EQ(textures->removeUnusedTextures(), 1u);
    EXPECT_EQ(textures->getTextureForKey("idle.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("held.png"), held);
    EXPECT_EQ(shown->getTexture(), held);
    platform->step(1);
    // Compared byte for byte, without the tolerance of the colour probes, after a further frame
    // drawn since the trimming.
    EXPECT_EQ(platform->screenshot().pixels(), before.pixels()) << "the screen looks the same";
}

}  // namespace
}  // namespace rendertest

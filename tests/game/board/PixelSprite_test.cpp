// PixelSprite: a sprite over a pixel buffer that uploads only what changed,
// when it is drawn, after running its postponed writes.
#include "game/board/PixelSprite.h"

#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

using board::PixelBuffer;
using board::PixelSprite;

class PixelSpriteTest : public ::testing::Test {
protected:
    // Declared before the platform, so the directory whose path setUp receives is destroyed only
    // after the platform.
    testsupport::TempDir tmp;
    eng::HeadlessPlatform platform;
    eng::Scene* scene = nullptr;
    void SetUp() override {
        platform.setUp({}, tmp.path());
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
    }
    // Runs before the fixture's members are destroyed, so the engine shuts down while the platform
    // still exists.
    void TearDown() override { eng::shutDownEngine(); }
    // Reads a pixel with y counted up from the bottom, while pixelAt counts rows from the top: in
    // an image 50 high, yUp 39 reads row 10.
    static eng::Color3B at(const eng::Image& image, int x, int yUp) {
        uint8_t p[4];
        image.pixelAt(x, image.getHeight() - 1 - yUp, p);
        return eng::Color3B(p[0], p[1], p[2]);
    }
};

TEST_F(PixelSpriteTest, UploadsOnlyInvalidatedRowsOnceWhenDrawn) {
    auto pixels = std::make_shared<PixelBuffer>(100 * 50 * 4, 255);
    PixelSprite* sprite = PixelSprite::create(pixels, 100, 50);
    ASSERT_NE(sprite, nullptr);
    // Uploads the whole buffer now, 20000 bytes, so the later counts start from a known base.
    sprite->flushUpload();
    EXPECT_EQ(sprite->uploadedBytes(), 100u * 50 * 4);
    // With the bottom-left corner at the origin, buffer row r shows at height 49 - r.
    sprite->setAnchorPoint(eng::Vec2(0, 0));
    sprite->setPosition(0, 0);
    scene->addChild(sprite);

    // Row 10 (from the top) turns red; two invalidations of it, one upload at the draw.
    for (int x = 0; x < 100; ++x) {
        uint8_t* p = &(*pixels)[(10 * 100 + x) * 4];
        // Clearing green and blue in a white pixel leaves opaque red.
        p[1] = p[2] = 0;
    }
    sprite->invalidateRows(10, 1);
    sprite->invalidateRows(10, 1);
    EXPECT_EQ(sprite->uploadedBytes(), 100u * 50 * 4) << "nothing before the draw";
    platform.step();
    // One row is 100 * 4 = 400 bytes; uploading each invalidation separately would add 800.
    EXPECT_EQ(sprite->uploadedBytes(), 100u * 50 * 4 + 100 * 4);
    const eng::Image frame = platform.screenshot();
    EXPECT_EQ(at(frame, 50, 49 - 10), eng::Color3B(255, 0, 0));
    EXPECT_EQ(at(frame, 50, 49 - 11), eng::Color3B(255, 255, 255));

    // Hidden: nothing is uploaded until it shows again.
    sprite->setVisible(false);
    sprite->invalidateRows(0, 50);
    platform.step();
    EXPECT_EQ(sprite->uploadedBytes(), 100u * 50 * 4 + 100 * 4);
    sprite->setVisible(true);
    platform.step();
    // The 50 rows invalidated while hidden stay pending and add one full 20000 bytes.
    EXPECT_EQ(sprite->uploadedBytes(), 2u * 100 * 50 * 4 + 100 * 4);
}

TEST_F(PixelSpriteTest, ANewGLContextGetsTheBufferAsItIsNow) {
    auto pixels = std::make_shared<PixelBuffer>(20 * 20 * 4, 255);
    PixelSprite* sprite = PixelSprite::create(pixels, 20, 20);
    sprite->setAnchorPoint(eng::Vec2(0, 0));
    scene->addChild(sprite);
    platform.step();
    for (size_t i = 0; i < pixels->size(); i += 4) (*pixels)[i] = 0;  // cyan, not yet uploaded
    sprite->invalidateAll();

    // The context is replaced while the cyan pixels still await upload, so restoring the last
    // uploaded image would show white.
    ASSERT_TRUE(platform.replaceContext());
    EXPECT_EQ(at(platform.screenshot(), 5, 5), eng::Color3B(0, 255, 255));
    platform.step();
    EXPECT_EQ(at(platform.screenshot(), 5, 5), eng::Color3B(0, 255, 255));
}

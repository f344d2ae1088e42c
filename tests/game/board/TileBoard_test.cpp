// TileBoard: the board node draws its ground and only the tiles the last
// plan named, without touching the tiles' own visibility.
#include "game/board/TileBoard.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

using eng::Color3B;

namespace {

const Color3B kGround(235, 235, 235);
// Each tile's colour differs from the others and from the ground, so one pixel tells which tile,
// if any, was drawn there.
const Color3B kTileColours[] = {Color3B(255, 0, 0), Color3B(0, 255, 0), Color3B(0, 0, 255)};

// A board of three tiles side by side, 100 points each, at the screen's bottom left.
class TileBoardTest : public ::testing::Test {
protected:
    // Declared before the platform, which is set up on its path, so the directory is destroyed
    // after it.
    testsupport::TempDir tmp;
    eng::HeadlessPlatform platform;
    board::TileBoard* tiles = nullptr;

    void SetUp() override {
        platform.setUp({}, tmp.path());
        eng::Scene* scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
        // A skip here returns from SetUp and the test body doesn't run, so `tiles` stays null;
        // TearDown still runs and ends the director made above.
        if (!platform.hasGL()) GTEST_SKIP() << "needs the headless GL context";
        tiles = board::TileBoard::create();
        tiles->setTextureRect(eng::Rect(0, 0, 300, 100));
        tiles->setColor(kGround);
        tiles->setAnchorPoint(eng::Vec2(0, 0));
        scene->addChild(tiles);
        for (int t = 0; t < 3; ++t) {
            eng::Sprite* tile = eng::Sprite::createWithColor(kTileColours[t], eng::Size(100, 100));
            // With the anchor at the bottom left, tile t covers x from 100 t to 100 t + 100.
            tile->setAnchorPoint(eng::Vec2(0, 0));
            tile->setPosition(float(100 * t), 0);
            // The tag is the number by which a plan names the tile.
            tile->setTag(t);
            tiles->addChild(tile);
        }
    }
    void TearDown() override { eng::Director::destroyInstance(); }

    // What the screen shows in the middle of each tile's place.
    std::vector<Color3B> shown() {
        // Draws a frame first, so the capture includes whatever the test has just changed.
        platform.step();
        const eng::Image frame = platform.screenshot();
        std::vector<Color3B> colours;
        for (int t = 0; t < 3; ++t) {
            uint8_t p[4];
            // Image rows count from the top but the board lies at the bottom, hence the flipped y.
            // Tile 2 is read at x = 250, 50 rows above the last one.
            frame.pixelAt(100 * t + 50, frame.getHeight() - 1 - 50, p);
            colours.push_back(Color3B(p[0], p[1], p[2]));
        }
        return colours;
    }
};

}  // namespace

TEST_F(TileBoardTest, OnlyTheTilesOfTheLastPlanAreDrawnOverTheGround) {
    const Color3B red = kTileColours[0], green = kTileColours[1], blue = kTileColours[2];
    const struct {
        const char* name;
        std::vector<int> drawn;
        bool all;  // drawAllTiles instead
        std::vector<Color3B> colours;
    } cases[] = {
        {"one tile", {1}, false, {kGround, green, kGround}},
        {"two tiles", {0, 2}, false, {red, kGround, blue}},
        {"none", {}, false, {kGround, kGround, kGround}},
        {"every tile again", {}, true, {red, green, blue}},
        {"a tile beyond the board's", {2, 7}, false, {kGround, kGround, blue}},
    };
    EXPECT_EQ(shown(), (std::vector<Color3B>{red, green, blue})) << "before any plan";
    // The cases run in order on one board, so each also replaces the plan before it: drawAllTiles
    // has to bring back all three tiles after the empty plan.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.all) {
            tiles->drawAllTiles();
        } else {
            tiles->setDrawnTiles(c.drawn);
        }
        EXPECT_EQ(shown(), c.colours);
        for (eng::Node* tile : tiles->getChildren())
            EXPECT_TRUE(tile->isVisible()) << "tile " << tile->getTag();
    }
}

TEST_F(TileBoardTest, AHiddenTileStaysUndrawnWhenThePlanNamesIt) {
    // A tile needs both its own visibility and a place in the plan: tile 0 has both, tile 1 only
    // the plan, tile 2 only its visibility.
    tiles->getChildByTag(1)->setVisible(false);
    tiles->setDrawnTiles({0, 1});
    EXPECT_EQ(shown(), (std::vector<Color3B>{kTileColours[0], kGround, kGround}));
}

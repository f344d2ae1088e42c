// The board's tiles: composed on the CPU exactly as a rendered tile, held on
// the GPU only near the screen, and the same after a lost GL context or a
// trim of memory, at every zoom level and in the middle of loading.
#include <cstdio>
#include <functional>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

// N x N in three colours with a blank corner; about half is painted, some of it wrong.
TestPicture halfPainted(std::vector<uint8_t>& states, int N = 50) {
    TestPicture p = makePicture(N, {kRed, kGreen, kBlue},
                                [](int r, int c) { return r < 3 && c < 3 ? 32 : (r / 2 + c / 3) % 3; });
    states = freshStates(p);
    for (int i = 0; i < N * N; ++i) {
        if (states[i] == 32 || (i / N + i % N) % 2) continue;
        states[i] = i % 7 == 0 ? uint8_t((p.cells[i] + 1) % 3) : p.cells[i];
    }
    return p;
}

class TileTest : public BoardTest {
protected:
    GameLayer* openHalfPainted(const std::string& name, int N = 50) {
        std::vector<uint8_t> states;
        const TestPicture p = halfPainted(states, N);
        writePicture(name, p);
        writeFile(progressPath(name), progressBytes(p, states));
        open(name);
        if (layer) finishLoading();
        return layer;
    }
    // Half scale, with the ring of tiles around the screen made.
    void zoomToHalf() {
        tapGameButton(6);
        ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 0.5f);
        settle();
    }
    int residentTiles() const {
        int n = 0;
        for (int t = 0; t < layer->tileCount(); ++t) n += layer->tile_is_resident(t) ? 1 : 0;
        return n;
    }
    // What tile t's texture holds, texel for texel: its sprite drawn
    // unenlarged and opaque (a fading board draws it translucent).
    board::PixelBuffer texturePixels(int t) {
        eng::Sprite* sprite = layer->tileSprite(t);
        const uint8_t opacity = sprite->getOpacity();
        sprite->setOpacity(255);
        const eng::Image shown = eng::captureNode(sprite, 1.0f);
        sprite->setOpacity(opacity);
        return shown.pixels();
    }
    // The tile's full pixels box-filtered down to `level`.
    board::PixelBuffer reduced(int t, int level) {
        board::PixelBuffer p = layer->tilePixels(t);
        for (int l = 0, side = 380; l < level; ++l, side /= 2) p = board::halveRGBA(p.data(), side);
        return p;
    }
    // Tile t holds a texture of `level` whose texels are the full tile's box-filtered.
    void expectReducedTexture(int t, int level) {
        SCOPED_TRACE(testing::Message() << "tile " << t << ", level " << level);
        ASSERT_EQ(layer->tileLevel(t), level);
        EXPECT_TRUE(texturePixels(t) == reduced(t, level)) << "the texture differs from the filtered tile";
    }
    // A trim of memory drops textures off screen; the next frame looks the same.
    void expectSameAfterTrim() {
        platform.step();
        const eng::Image before = platform.screenshot();
        const size_t bytes = eng::Texture2D::counts().residentBytes;
        platform.trimMemory();
        EXPECT_LT(eng::Texture2D::counts().residentBytes, bytes) << "nothing off screen was dropped";
        platform.step();
        EXPECT_TRUE(platform.screenshot().pixels() == before.pixels());
    }
    // A whole frame drawn again after the GL context was replaced.
    void expectSameAfterReplacement(const char* what) {
        SCOPED_TRACE(what);
        platform.step();
        const eng::Image before = platform.screenshot();
        ASSERT_TRUE(platform.replaceContext());
        EXPECT_TRUE(platform.screenshot().pixels() == before.pixels()) << "the new context draws differently";
        platform.step();
        EXPECT_TRUE(platform.screenshot().pixels() == before.pixels());
    }
};

}  // namespace

// A tile as the board used to draw it: a gray sprite with one image per cell.
TEST_F(TileTest, ComposedTilesAreThePixelsOfARenderedTile) {
    TestPicture p = makePicture(10, {kRed, kGreen, kBlue}, [](int r, int c) { return (r * 10 + c) % 3; });
    p.at(1, 1) = 32;  // a blank cell inside a tile
    std::vector<uint8_t> states = freshStates(p);
    states[1] = 1;           // right
    states[2] = 0;           // number 3 painted red: wrong
    states[3 * 10 + 3] = 2;  // number 1 painted blue: wrong
    states[4 * 10 + 2] = 2;  // right
    writePicture("compose", p);
    writeFile(progressPath("compose"), progressBytes(p, states));
    ASSERT_NE(open("compose"), nullptr);
    finishLoading();
    ASSERT_EQ(layer->m_cColor, 0);  // unpainted colour-0 cells are highlighted

    eng::Sprite* rendered = eng::Sprite::createWithColor(Color3B(235, 235, 235), eng::Size(380, 380));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const int cell = i * 10 + j;
            const int s = layer->cellState(cell), v = layer->pictureCell(cell);
            if (s == 32) continue;
            eng::Sprite* image = nullptr;
            if (s == 33) {
                char frame[32];
                snprintf(frame, sizeof frame, "board_num_%.2d.webp", v);
                image = eng::Sprite::createWithSpriteFrameName(frame);
                if (v == layer->m_cColor) image->setColor(eng::kGray3B);
            } else {
                image = s == v ? layer->getMatchColorGrid(char(v))
                               : layer->getMismatchColorGrid(char(v), char(s));
            }
            image->setAnchorPoint(Vec2(0, 0));
            image->setPosition(float(76 * j), float(304 - 76 * i));
            rendered->addChild(image);
        }
    const eng::Image capture = eng::captureNode(rendered, 1.0f);
    ASSERT_EQ(capture.getWidth(), 380);
    EXPECT_TRUE(capture.pixels() == layer->tilePixels(0)) << "composed pixels differ from the rendered tile";

    // The texture made for the screen holds the same pixels.
    tapGameButton(6);  // scale 1: the whole 10 x 10 board is on screen
    platform.step();
    ASSERT_TRUE(layer->tile_is_resident(0));
    const eng::Image shown = eng::captureNode(layer->tileSprite(0), 1.0f);
    EXPECT_TRUE(shown.pixels() == capture.pixels()) << "the tile's texture differs from its composed pixels";
}

TEST_F(TileTest, OnlyTilesNearTheScreenHoldATextureAndCellsPaintedAwayShowWhenTheyReturn) {
    ASSERT_NE(openHalfPainted("away", 100), nullptr);
    EXPECT_EQ(residentTiles(), 0) << "the smallest scale shows the preview, not the tiles";
    zoomToHalf();
    const int held = residentTiles();
    EXPECT_GT(held, 20);
    EXPECT_LT(held, layer->tileCount() / 4);
    const int far = 3 * 20 + 1;  // tile row 3, column 1: left of the screen and of its ring
    ASSERT_FALSE(layer->tile_is_resident(far));

    // The spray paints every cell of a colour, also in tiles that have no texture.
    const int r = 5 * 3 + 2, c = 5 * 1 + 2;
    const int colour = layer->pictureCell(r * 100 + c);
    layer->sprayitem_proc(char(colour));
    ASSERT_EQ(state(r, c), colour);
    platform.step();
    EXPECT_FALSE(layer->tile_is_resident(far));

    // Pan the tile onto the screen: it is made from the model, with the paint.
    const Vec2 at = cellPoint(r, c);
    layer->m_pBoardNode->setPosition(layer->m_pBoardNode->getPosition() + Vec2(360, 640) - at);
    platform.step();
    ASSERT_TRUE(layer->tile_is_resident(far));
    const Vec2 shown = cellPoint(r, c);
    EXPECT_TRUE(near(pixel(platform.screenshot(), shown.x, shown.y), layer->paletteColor(colour), 1));
    EXPECT_EQ(tilePixel(r, c), layer->paletteColor(colour));

    // Panned over the whole board, it keeps only the textures near the screen.
    const Vec2 home = layer->m_pBoardNode->getPosition();
    for (int dy = -1500; dy <= 1500; dy += 500)
        for (int dx = -1500; dx <= 1500; dx += 300) {
            layer->m_pBoardNode->setPosition(home + Vec2(float(dx), float(dy)));
            platform.step();
        }
    settle();
    EXPECT_LT(residentTiles(), layer->tileCount() / 4);
}

// The ring's tiles are made in a frame's spare time as the game's clock
// measures it, so a test that stops the clock gets the same frames anywhere.
TEST_F(TileTest, TheRingIsMadeInTheTimeTheGameClockGivesIt) {
    const struct {
        const char* clock;
        std::function<ex_Time()> now;
        bool ringMade;
    } cases[] = {
        {"stopped: the whole ring in the zoom's frame",
         [] {
             return ex_Time{1700000000, 0};
         },
         true},
        {"a second further at each reading: no time for the ring",
         [t = int64_t(1700000000)]() mutable {
             return ex_Time{++t, 0};
         },
         false},
    };
    std::vector<int> held;  // tiles with a texture in the end, per case
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        ex_clock_set(c.now);
        ASSERT_NE(openHalfPainted("clock", 100), nullptr);
        tapGameButton(6);  // half scale
        ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 0.5f);
        for (int i = 0; i < 10; ++i) platform.step();
        EXPECT_EQ(layer->hasBackgroundWork(), !c.ringMade);
        held.push_back(residentTiles());
        ex_clock_set({});
        restart();
    }
    // The draw makes the tiles on screen whatever the clock says; the ring comes on top.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_GT(held[1], 0);
    EXPECT_GT(held[0], held[1]);
}

TEST_F(TileTest, AReplacedContextShowsTheSameBoardAtEveryZoomLevel) {
    ASSERT_NE(openHalfPainted("zoom"), nullptr);
    expectSameAfterReplacement("the smallest scale (preview)");
    zoomToHalf();
    expectSameAfterReplacement("half scale");
    tapGameButton(6);
    settle();
    ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 1);
    expectSameAfterReplacement("scale 1");

    // Painting, highlighting and a colour change go on working in the new context.
    const int r = 20, c = 21;
    layer->m_pBoardNode->setPosition(layer->m_pBoardNode->getPosition() + Vec2(360, 640) - cellPoint(r, c));
    platform.step();
    const int v = layer->pictureCell(r * 50 + c);
    ASSERT_EQ(state(r, c), 33);
    layer->setBtnColor(char((v + 1) % 3));
    layer->gridColorChange(cellPoint(r, c));  // wrong
    ASSERT_EQ(state(r, c), (v + 1) % 3);
    layer->setBtnColor(char(v));  // the cell's own number is now highlighted where unpainted
    layer->colorBtnColorChange(Color3B(250, 220, 10));
    platform.step();
    const eng::Image after = platform.screenshot();
    for (auto [rr, cc] :
         {std::pair{r, c}, std::pair{r, c + 1}, std::pair{r + 1, c}, std::pair{r + 1, c + 1}}) {
        SCOPED_TRACE(testing::Message() << rr << "," << cc);
        for (auto [x, y] : {std::pair{38, 38}, std::pair{20, 60}, std::pair{70, 5}}) {
            const Vec2 at = cellPoint(rr, cc, (x + 0.5f) / 76, (y + 0.5f) / 76);
            EXPECT_TRUE(near(pixel(after, at.x, at.y), tilePixel(rr, cc, x, y), 1));
        }
    }
    expectSameAfterReplacement("after painting and a colour change");
}

TEST_F(TileTest, AContextReplacedWhileLoadingStillLoadsTheSameBoard) {
    std::vector<uint8_t> states;
    const TestPicture p = halfPainted(states);
    writePicture("load", p);
    writeFile(progressPath("load"), progressBytes(p, states));

    auto loadAndLook = [&](bool replace) {
        restart();
        open("load");
        platform.step(10);
        EXPECT_TRUE(layer->m_bLoading);
        if (replace) {
            EXPECT_TRUE(platform.replaceContext());
        }
        finishLoading();
        const eng::Image smallest = platform.screenshot();
        tapGameButton(6);
        settle();
        platform.step();
        return std::pair{smallest, platform.screenshot()};
    };
    const auto reference = loadAndLook(false);
    const auto replaced = loadAndLook(true);
    EXPECT_TRUE(replaced.first.pixels() == reference.first.pixels()) << "the preview differs";
    EXPECT_TRUE(replaced.second.pixels() == reference.second.pixels()) << "the tiles differ";
}

TEST_F(TileTest, TwentyReplacementsLeaveNoTexturesBehind) {
    ASSERT_NE(openHalfPainted("many"), nullptr);
    zoomToHalf();
    platform.step();
    const eng::Image before = platform.screenshot();
    const eng::Texture2D::Counts counts = eng::Texture2D::counts();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(platform.replaceContext());
        platform.step();
    }
    EXPECT_TRUE(platform.screenshot().pixels() == before.pixels());
    const eng::Texture2D::Counts after = eng::Texture2D::counts();
    EXPECT_EQ(after.live, counts.live);
    EXPECT_EQ(after.resident, counts.resident);
}

// Leaving for the title screen: until the title replaces the board the
// screen stays as it was, the tiles off screen let their textures go at
// once, and the title's atlases start decoding, so that making the title
// needs neither a decode nor room beside every tile of the board.
TEST_F(TileTest, LeavingKeepsTheScreenAndOnlyTheTilesOnScreenAndDecodesTheTitleAhead) {
    ASSERT_NE(openHalfPainted("leave"), nullptr);
    zoomToHalf();  // the ring around the screen holds textures too
    platform.step();
    const eng::Image before = platform.screenshot();
    const size_t bytes = eng::Texture2D::counts().residentBytes;
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    ASSERT_FALSE(textures->isDecodingAhead());

    layer->pre_replaceScene(false);
    EXPECT_TRUE(textures->isDecodingAhead()) << "the title's atlases are not decoding ahead";
    EXPECT_LT(eng::Texture2D::counts().residentBytes, bytes) << "no tile off screen let its texture go";
    eng::Director::getInstance()->setNeedsRedraw();
    platform.step();
    EXPECT_TRUE(platform.screenshot().pixels() == before.pixels()) << "leaving changed the screen";
}

TEST_F(TileTest, ATrimOfMemoryLeavesTheScreenAsItWas) {
    ASSERT_NE(openHalfPainted("trim"), nullptr);
    zoomToHalf();
    expectSameAfterTrim();
    // The ring around the screen comes back in the background; a pan then finds it ready.
    settle();
    layer->m_pBoardNode->setPosition(layer->m_pBoardNode->getPosition() + Vec2(0, 100));
    platform.step();
    ASSERT_EQ(state(30, 24), layer->pictureCell(30 * 50 + 24));  // painted right: one colour all over
    const Vec2 at = cellPoint(30, 24);
    EXPECT_TRUE(near(pixel(platform.screenshot(), at.x, at.y), layer->paletteColor(state(30, 24)), 1));
}

// Below scale 0.5 a tile's texture is the full tile box-filtered to a half
// (from 0.25) or a quarter (below): painting, highlighting, keeping a tile
// away from the screen and a new context all leave it exactly that, and
// from 0.5 up the tile is whole again.
TEST_F(TileTest, ReducedTilesAreTheFullTilesBoxFilteredWhateverHappensMeanwhile) {
    ASSERT_NE(openHalfPainted("levels"), nullptr);  // N = 50: the smallest scale is 0.158
    const int centre = 5 * 10 + 5;                  // the tile under the home position
    const int corner = 99;                          // the bottom right tile

    pinch(200, 280);  // 0.221: the whole board is near the screen
    ASSERT_LT(layer->m_pBoardNode->getScale(), 0.25f);
    settle();
    expectReducedTexture(centre, 2);
    expectReducedTexture(corner, 2);
    const size_t quarter = layer->tileUploadBytes();

    pinch(200, 400);  // 0.442: the corner is beyond the ring and keeps its quarter texture
    ASSERT_GT(layer->m_pBoardNode->getScale(), 0.25f);
    settle();
    expectReducedTexture(centre, 1);
    expectReducedTexture(corner, 2);

    // The spray paints the corner's cells while it is away, a colour switch
    // changes the highlight of both tiles' unpainted cells.
    int colour = -1;
    for (int i = 0; i < 25 && colour < 0; ++i) {
        const int cell = (45 + i / 5) * 50 + 45 + i % 5;
        if (layer->cellState(cell) == 33) colour = layer->pictureCell(cell);
    }
    ASSERT_GE(colour, 0);
    const board::PixelBuffer before = layer->tilePixels(corner);
    layer->sprayitem_proc(char(colour));
    layer->setBtnColor(char((colour + 1) % 3));
    ASSERT_FALSE(layer->tilePixels(corner) == before);
    settle();
    platform.step();
    expectReducedTexture(centre, 1);

    // Back at 0.221 the corner shows its kept texture, up to date, without being composed again.
    const size_t upgraded = layer->tileUploadBytes();
    pinch(280, 140);
    settle();
    EXPECT_LT(layer->tileUploadBytes() - upgraded, quarter) << "the kept quarter textures were made again";
    expectReducedTexture(corner, 2);
    expectReducedTexture(centre, 1);  // finer than needed: kept while the budget allows

    ASSERT_TRUE(platform.replaceContext());
    platform.step();
    expectReducedTexture(corner, 2);
    expectReducedTexture(centre, 1);
    expectSameAfterReplacement("a quarter of the pixels");

    // From 0.5 up every tile is whole.
    tapGameButton(6);
    ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 0.5f);
    settle();
    ASSERT_EQ(layer->tileLevel(centre), 0);
    EXPECT_TRUE(texturePixels(centre) == layer->tilePixels(centre));
}

// A trim of memory in the cross-fade drops what is off screen; the screen
// stays as it was and the ring comes back at the scale's level.
TEST_F(TileTest, ATrimInTheCrossFadeLeavesTheScreenAsItWas) {
    ASSERT_NE(openHalfPainted("fadetrim", 100), nullptr);
    pinch(200, 500);  // 0.237
    settle();
    expectSameAfterTrim();
    settle();
    for (int t = 0; t < layer->tileCount(); ++t) {
        if (layer->tileLevel(t) < 0) continue;
        SCOPED_TRACE(t);
        EXPECT_TRUE(texturePixels(t) == reduced(t, layer->tileLevel(t)));
    }
}

// Tiles share textures, each tile with a border of its own edge texels: drawn
// enlarged or reduced, a tile shows what a texture of its own (clamped to its
// edge) shows, to the rounding of the texture coordinates. So it stays after
// a cell on its edge is painted and after the GL context is replaced.
TEST_F(TileTest, ATileInASharedTextureDrawsAsFromATextureOfItsOwn) {
    ASSERT_NE(openHalfPainted("pages"), nullptr);  // N = 50
    pinch(200, 440);                               // about 0.35: level 1, cells wide enough to tap
    settle();
    const int t = 5 * 10 + 5;  // the tile under the home position
    const int level = layer->tileLevel(t);
    ASSERT_EQ(level, 1);
    eng::Sprite* tile = layer->tileSprite(t);
    int sharing = 0;
    for (int u = 0; u < layer->tileCount(); ++u)
        sharing += layer->tileSprite(u) && layer->tileSprite(u)->getTexture() == tile->getTexture() ? 1 : 0;
    EXPECT_GT(sharing, 1) << "the tiles of a level share textures";

    auto expectAsOwnTexture = [&](const char* when) {
        SCOPED_TRACE(when);
        const board::PixelBuffer pixels = layer->tilePixels(t, level);
        const int side = 380 >> level;
        eng::RefPtr<eng::Texture2D> own = eng::Texture2D::createWithData(
            pixels.data(), pixels.size(), eng::Texture2D::PixelFormat::RGBA8888, side, side);
        eng::Sprite* alone = eng::Sprite::createWithTexture(own.get());
        const uint8_t opacity = tile->getOpacity();
        tile->setOpacity(255);
        for (float scale : {0.83f, 2.3f}) {
            SCOPED_TRACE(scale);
            const eng::Image shared = eng::captureNode(tile, scale);
            ASSERT_FALSE(shared.empty());
            EXPECT_LE(maxDifference(shared.pixels(), eng::captureNode(alone, scale).pixels()), 1);
        }
        tile->setOpacity(opacity);
    };
    expectAsOwnTexture("as composed");
    // An unpainted cell on each of the tile's edges (rows and columns 25 to 29), painted.
    for (const int cell : {25 * 50 + 26, 26 * 50 + 25, 28 * 50 + 29, 29 * 50 + 28}) {
        ASSERT_EQ(layer->cellState(cell), 33);
        layer->setBtnColor(char((layer->pictureCell(cell) + 1) % 3));
        layer->gridColorChange(cellPoint(cell / 50, cell % 50));
        ASSERT_LT(layer->cellState(cell), 32);
    }
    platform.step();
    expectAsOwnTexture("after painting its edges");
    ASSERT_TRUE(platform.replaceContext());
    platform.step();
    expectAsOwnTexture("in a new context");
}

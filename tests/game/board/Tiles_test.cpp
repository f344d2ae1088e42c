// Loading, tiles, cell images and the preview, read from the tile buffers,
// the preview buffer and screen captures.
#include <functional>

#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

const Color3B kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 60, 200);

// 10 x 10, top-right tile blank.
TestPicture tilePicture() {
    return makePicture(10, {kRed, kGreen, kBlue},
                       [](int r, int c) { return r < 5 && c >= 5 ? 32 : (r * 10 + c) % 3; });
}

// Checks a wrong cell's block against its plain number image: where the
// number frame is opaque, the wash of `wash` at opacity 180 over the frame
// tinted by the same colour gives n * (75 + 180 * wash / 255) / 255.
// Returns the number of pixels compared.
int checkWrongCell(const std::vector<uint8_t>& block, int number, const std::vector<uint8_t>& plainRGB,
                   const Color3B& wash) {
    char name[32];
    snprintf(name, sizeof name, "board_num_%.2d.webp", number);
    const eng::Image alone = eng::captureNode(eng::Sprite::createWithSpriteFrameName(name), 1.0f);
    int compared = 0;
    const uint8_t tint[3] = {wash.r, wash.g, wash.b};
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 76; ++x) {
            uint8_t p[4];
            alone.pixelAt(x, y, p);
            if (p[3] != 255) continue;
            const size_t i = (size_t(y) * 76 + x) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                const float n = plainRGB[i + ch];
                const float expected = n * (75 + 180 * tint[ch] / 255.0f) / 255.0f;
                EXPECT_NEAR(block[i + ch], expected, 3) << x << "," << y << " channel " << ch;
            }
            ++compared;
        }
    return compared;
}

}  // namespace

TEST_F(BoardTest, LoadingBuildsTwoTilesPerFrameWithControlsOff) {
    const TestPicture p = makePicture(50, {kRed, kGreen, kBlue}, [](int r, int c) { return (r + c) % 3; });
    writePicture("load", p);
    ASSERT_NE(open("load"), nullptr);
    EXPECT_FALSE(layer->m_pTouchListener->isEnabled());
    EXPECT_FALSE(layer->m_pKeyListener->isEnabled());
    EXPECT_FALSE(layer->m_pGameMenu->isEnabled());
    EXPECT_FALSE(layer->m_pPageView->isEnabled());

    platform.step();
    EXPECT_EQ(layer->m_nTilesBuilt, 2);
    EXPECT_FLOAT_EQ(layer->m_pLoading->getRotation(), 2);
    platform.step(9);
    EXPECT_EQ(layer->m_nTilesBuilt, 20);
    EXPECT_FLOAT_EQ(layer->m_pLoading->getRotation(), 20);
    // A touch while loading reaches nothing.
    platform.tap(Vec2(360, 693));
    EXPECT_EQ(layer->m_cTouchState, 0);

    platform.step(38);  // the tap above took a frame as well
    EXPECT_TRUE(layer->m_bLoading);
    platform.step();  // frame 50 builds tiles 98 and 99 and ends loading
    EXPECT_FALSE(layer->m_bLoading);
    EXPECT_EQ(layer->m_pLoading, nullptr);
    EXPECT_EQ(layer->m_pDim, nullptr);
    EXPECT_TRUE(layer->m_pTouchListener->isEnabled());
    EXPECT_TRUE(layer->m_pGameMenu->isEnabled());
    EXPECT_TRUE(layer->m_pPageView->isEnabled());
    EXPECT_FALSE(layer->m_pBoardNode->isVisible());
    EXPECT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 600.0f / 3800);
    ASSERT_NE(layer->m_pPreview, nullptr);
    EXPECT_TRUE(layer->m_pPreview->isVisible());
    EXPECT_FLOAT_EQ(layer->m_pPreview->getScale() * 400, 600);
    EXPECT_EQ(layer->m_pPreview->getLocalZOrder(), 0);
    EXPECT_EQ(hostCallCount("doBannerAdOn"), 1);
}

TEST_F(BoardTest, FirstPlayClearsTheFirstFlagInsteadOfShowingTheBanner) {
    ex_bFirst = 1;
    ASSERT_NE(openLoaded("first", tilePicture()), nullptr);
    EXPECT_EQ(ex_bFirst, 0);
    EXPECT_EQ(hostCallCount("doBannerAdOn"), 0);
}

TEST_F(BoardTest, AllBlankTilesGetNeitherPixelsNorSprite) {
    ASSERT_NE(openLoaded("tiles", tilePicture()), nullptr);
    EXPECT_TRUE(layer->tilePixels(1).empty());
    EXPECT_EQ(layer->m_pBoardNode->getChildByTag(1), nullptr);
    EXPECT_EQ(layer->m_pBoardNode->getChildrenCount(), 3u);
    EXPECT_EQ(layer->getImageData(0, nullptr).size(), size_t(76) * 76 * 4);  // cell images are RGBA
    for (int t : {0, 2, 3}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(layer->tilePixels(t).size(), 380u * 380 * 4);
        eng::Node* tile = layer->m_pBoardNode->getChildByTag(t);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getPosition(), Vec2(float((t % 2) * 380), float((1 - t / 2) * 380)));
        EXPECT_EQ(tile->getAnchorPoint(), Vec2(0, 0));
    }
}

TEST_F(BoardTest, TilePixelsHoldRightWrongPlainAndHighlightedCells) {
    const TestPicture p = tilePicture();
    std::vector<uint8_t> states = freshStates(p);
    states[1] = 1;  // (0, 1) right, green
    states[2] = 0;  // (0, 2) number 3 painted red: wrong
    writePicture("px", p);
    writeFile(progressPath("px"), progressBytes(p, states));
    ASSERT_NE(openLoaded("px", p), nullptr);
    ASSERT_EQ(layer->m_cColor, 0);

    // Right: a plain square of the palette colour.
    const std::vector<uint8_t> right = tileBlockRGB(0, 1);
    for (size_t i = 0; i < right.size(); i += 3)
        ASSERT_EQ(Color3B(right[i], right[i + 1], right[i + 2]), kGreen);
    // Wrong: number 3 under a wash of red at 180.
    EXPECT_GT(checkWrongCell(tileBlockRGB(0, 2), 2, rgbOf(layer->getImageData(2, nullptr)), kRed), 1000);
    EXPECT_GT(maxDifference(tileBlockRGB(0, 2), rgbOf(layer->getImageData(2, nullptr))), 40);
    // Unpainted number 2 (colour 1, not selected): the plain number image.
    EXPECT_EQ(tileBlockRGB(0, 4), rgbOf(layer->getImageData(1, nullptr)));
    // Unpainted number 1 (colour 0, selected): the gray-tinted number image.
    EXPECT_EQ(tileBlockRGB(0, 0), rgbOf(layer->getImageData(0, &eng::kGray3B)));
    EXPECT_NE(tileBlockRGB(0, 0), rgbOf(layer->getImageData(0, nullptr)));
    // The tile stays opaque where cells were written.
    EXPECT_EQ(layer->tilePixels(0)[(38 * 380 + 38) * 4 + 3], 255);
}

TEST_F(BoardTest, ScreenShowsTilesAtScaleOneAndThePreviewAtTheSmallestScale) {
    const TestPicture p = tilePicture();
    ASSERT_NE(openLoaded("shot", p), nullptr);
    layer->setBtnColor(1);
    layer->gridColorChange(cellPoint(2, 2));  // right, green (cells cannot be aimed at only below 25 points)
    EXPECT_EQ(state(2, 2), 1);
    platform.step();

    // Smallest scale: the preview shows the painted cell in its colour, the rest in gray.
    const eng::Image min = platform.screenshot();
    const Vec2 rightCell = cellPoint(2, 2);
    EXPECT_TRUE(near(pixel(min, rightCell.x, rightCell.y), kGreen, 8))
        << pixel(min, rightCell.x, rightCell.y);
    const Vec2 unpainted = cellPoint(4, 4);
    const Color3B gray = pixel(min, unpainted.x, unpainted.y);
    EXPECT_LE(std::abs(gray.r - gray.g) + std::abs(gray.g - gray.b), 2) << gray;
    const Vec2 blank = cellPoint(2, 7);
    EXPECT_TRUE(near(pixel(min, blank.x, blank.y), Color3B(235, 235, 235), 1));

    // Scale 1 (for N = 10 the zoom-in button goes there at once): the board's
    // tiles, pixel for pixel: a right cell, a highlighted and a plain number.
    tapGameButton(6);
    ASSERT_FLOAT_EQ(layer->m_pBoardNode->getScale(), 1);
    EXPECT_FALSE(layer->m_pPreview->isVisible());
    platform.step();
    const eng::Image big = platform.screenshot();
    for (auto [r, c] : {std::pair{2, 2}, std::pair{3, 1}, std::pair{3, 0}}) {
        SCOPED_TRACE(testing::Message() << r << "," << c);
        for (auto [x, y] : {std::pair{38, 38}, std::pair{30, 60}, std::pair{70, 5}}) {
            const Vec2 at = cellPoint(r, c, (x + 0.5f) / 76, (y + 0.5f) / 76);
            EXPECT_TRUE(near(pixel(big, at.x, at.y), tilePixel(r, c, x, y), 1)) << pixel(big, at.x, at.y);
        }
    }
    const Vec2 blankBig = cellPoint(2, 7);
    EXPECT_TRUE(near(pixel(big, blankBig.x, blankBig.y), Color3B(235, 235, 235), 1));
}

// The gray preview is captured in bands over several loading frames and the
// shapes of all colours in one capture: both must give the pixels of one
// capture each. The picture image is noise of an odd size, so every preview
// pixel is a resampled mix and a band drawn one pixel off would show.
TEST_F(BoardTest, PreviewAndShapesBuiltInPiecesEqualWholeCaptures) {
    const int N = 75, side = 8 * N;
    const TestPicture p = makePicture(N, testPalette(12), [](int r, int c) { return (r * 7 + c) % 12; });
    writePicture("bands", p);
    std::vector<uint8_t> noise(size_t(523) * 517 * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < noise.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise[i] = i % 4 == 3 ? 255 : uint8_t(seed >> 24);
    }
    ASSERT_TRUE(eng::Image(523, 517, 4, noise).saveToPNG(base("bands") + ".png", true));
    ASSERT_NE(open("bands"), nullptr);
    finishLoading();
    ASSERT_TRUE(layer->previewBuilt());
    EXPECT_FALSE(eng::TextureCache::getInstance()->isDecodingAhead());

    eng::Sprite* picture = eng::Sprite::create(base("bands") + ".png");
    ASSERT_NE(picture, nullptr);
    picture->setProgram(ex_getGLProgram());
    picture->setAnchorPoint(Vec2(0, 0));
    picture->setScale(float(side) / 523, float(side) / 517);
    eng::Node* holder = eng::Node::create();
    holder->setContentSize(eng::Size(float(side), float(side)));
    holder->addChild(picture);
    const eng::Image whole = eng::captureNode(holder, 1.0f);
    ASSERT_EQ(whole.getWidth(), side);
    ASSERT_EQ(whole.getDataLen(), layer->m_pPreviewPixels->size());
    EXPECT_EQ(maxDifference(std::vector<uint8_t>(whole.getData(), whole.getData() + whole.getDataLen()),
                            *layer->m_pPreviewPixels),
              0);

    ASSERT_EQ(layer->m_pShapePixels.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        eng::Sprite* shape = eng::Sprite::createWithSpriteFrameName("result_shape_small_00.webp");
        ASSERT_NE(shape, nullptr);
        shape->setColor(p.palette[i]);
        shape->setAnchorPoint(Vec2(0, 0));
        shape->setScale(8 / shape->getContentSize().width, 8 / shape->getContentSize().height);
        eng::Node* one = eng::Node::create();
        one->setContentSize(eng::Size(8, 8));
        one->addChild(shape);
        const eng::Image alone = eng::captureNode(one, 1.0f);
        EXPECT_EQ(maxDifference(std::vector<uint8_t>(alone.getData(), alone.getData() + alone.getDataLen()),
                                layer->m_pShapePixels[i]),
                  0);
    }
}

// A board ended while it loads leaves no decoding of its picture behind.
TEST_F(BoardTest, BoardEndedWhileLoadingDropsThePicturesDecoding) {
    writePicture("gone", makePicture(50, {kRed, kGreen}, [](int r, int c) { return (r + c) % 2; }));
    ASSERT_NE(open("gone"), nullptr);
    EXPECT_TRUE(eng::TextureCache::getInstance()->isDecodingAhead());
    EXPECT_FALSE(layer->previewBuilt());
    eng::Director::getInstance()->replaceScene(eng::Scene::create());
    platform.step();
    layer = nullptr;
    EXPECT_FALSE(eng::TextureCache::getInstance()->isDecodingAhead());
    EXPECT_EQ(eng::TextureCache::getInstance()->getTextureForKey(base("gone") + ".png"), nullptr);
}

// What the renderer leaves out of the board's frames (quads under the top
// bar, the palette and popups, cut or whole) changes no pixel: each screen is
// the one drawn with every quad whole, for fewer pixels shaded.
TEST_F(BoardTest, TheBoardLooksTheSameWithNothingLeftOut) {
    const TestPicture p = makePicture(50, testPalette(12), [](int r, int c) { return (r * 3 + c) % 12; });
    ASSERT_NE(openLoaded("drawn", p), nullptr);
    struct Case {
        const char* what;
        std::function<void()> go;
    } cases[] = {
        {"smallest scale", [] {}},
        {"cross-fade", [&] { pinch(100, 280); }},
        {"scale 1", [&] { tapGameButton(6); }},
        {"exit popup", [&] { platform.backKey(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.go();
        for (int i = 0; i < 30; ++i) platform.step();  // actions and tile uploads end
        eng::Renderer* renderer = platform.renderer();
        renderer->setOcclusion(false);
        platform.step();
        const std::vector<uint8_t> whole = platform.screenshot().encodePNG(false);
        const double wholeFill = renderer->getFillPixels();
        renderer->setOcclusion(true);
        platform.step();
        EXPECT_EQ(platform.screenshot().encodePNG(false), whole);
        EXPECT_LT(renderer->getFillPixels(), wholeFill);
    }
}

// The cross-fade drawn in one pass shows what its layers show, to the
// rounding of their blends: over painted cells (the preview's shapes), at
// each tile level, and next to a blank tile, where the layers still draw.
// It shades fewer pixels.
TEST_F(BoardTest, TheCrossFadeInOnePassShowsWhatItsLayersShow) {
    const TestPicture p = makePicture(50, testPalette(12), [](int r, int c) {
        return r >= 10 && r < 15 && c >= 5 && c < 10 ? 32 : (r * 3 + c) % 12;  // one tile all blank
    });
    ASSERT_NE(openLoaded("fade", p), nullptr);
    // At half scale, cells about the centre (which every cross-fade below
    // shows) painted with colour 0: right on rows 20, 24 and 28, wrong elsewhere.
    tapGameButton(6);
    for (int r = 20; r < 32; ++r) {
        layer->gridColorChange(cellPoint(r, 24));
        ASSERT_LT(state(r, 24), 32) << r;  // painted
    }
    struct Case {
        const char* what;
        float to;  // pinch from 100 to this, from the smallest scale
    } cases[] = {
        {"quarter-size tiles", 130},
        {"half-size tiles", 180},
        {"whole tiles", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapGameButton(5);  // back to the smallest scale
        pinch(100, c.to);
        settle();
        ASSERT_TRUE(layer->m_pPreview->isVisible() && layer->m_pBoardNode->isVisible());
        GameLayer::setOnePassFade(false);
        platform.step();
        const std::vector<uint8_t> layers = platform.screenshot().pixels();
        const double layersFill = platform.renderer()->getFillPixels();
        GameLayer::setOnePassFade(true);
        platform.step();
        EXPECT_LE(maxDifference(platform.screenshot().pixels(), layers), 2);
        EXPECT_LT(platform.renderer()->getFillPixels(), layersFill * 0.75);
    }
}

TEST_F(BoardTest, PreviewBufferHoldsShapesOfPaintedCellsOverTheGrayPicture) {
    const TestPicture p = tilePicture();
    ASSERT_NE(openLoaded("pv", p), nullptr);
    const auto& preview = *layer->m_pPreviewPixels;
    ASSERT_EQ(preview.size(), 80u * 80 * 4);
    auto previewPixel = [&](int r, int c, int j, int k) {
        return &preview[((8 * r + j) * 80 + 8 * c + k) * 4];
    };

    // Unpainted cells: the picture in gray, opaque; blank cells: transparent.
    const uint8_t* gray = previewPixel(3, 3, 4, 4);
    EXPECT_EQ(gray[3], 255);
    EXPECT_LE(std::abs(gray[0] - gray[1]) + std::abs(gray[1] - gray[2]), 2);
    EXPECT_EQ(previewPixel(2, 7, 4, 4)[3], 0);

    layer->gridColorChange(cellPoint(0, 0));  // colour 0 is selected: right
    ASSERT_EQ(state(0, 0), 0);
    const std::vector<uint8_t>& shape = layer->m_pShapePixels[0];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(0, memcmp(previewPixel(0, 0, j, k), &shape[(j * 8 + k) * 4], 4)) << j << "," << k;
    // The shape is the palette colour where it is opaque.
    const uint8_t* centre = &shape[(4 * 8 + 4) * 4];
    ASSERT_GT(centre[3], 200);
    EXPECT_TRUE(near(Color3B(centre[0], centre[1], centre[2]), kRed, 3));
}

// The palette: layout of buttons, digits and dots, selecting a colour and
// its highlight, finished colours, pages, and changing a colour.
#include "engine/image/Image.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

// 10 x 10 with K colours: cell (r, c) holds (r * 10 + c) % K.
TestPicture palettePicture(int K, std::vector<Color3B> palette = {}) {
    if (palette.empty()) palette = testPalette(K);
    return makePicture(10, std::move(palette), [K](int r, int c) { return (r * 10 + c) % K; });
}

eng::SpriteFrame* frame(const char* name) {
    return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}
eng::SpriteFrame* frameOf(eng::Node* node) {
    return node ? static_cast<eng::Sprite*>(node)->getSpriteFrame() : nullptr;
}

}  // namespace

class PaletteTest : public BoardTest {
protected:
    int clicks() const {
        const auto& played = eng::AudioEngine::getInstance()->played();
        return int(std::count_if(played.begin(), played.end(), [](const eng::PlayedEffect& e) {
            return e.path.find("button.mp3") != std::string::npos;
        }));
    }
};

TEST_F(PaletteTest, ButtonsDigitsAndDotsFollowThePaletteSize) {
    ASSERT_NE(openLoaded("k11", palettePicture(11)), nullptr);
    ASSERT_EQ(layer->m_pPageView->getPageCount(), 2u);
    EXPECT_FLOAT_EQ(layer->m_fFirstDotX, 344);
    EXPECT_FLOAT_EQ(layer->m_pPageDot->getPositionX(), 344);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        eng::ui::Button* b = colourButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getPosition(), Vec2(float((i % 5) * 144), i % 10 < 5 ? 103.0f : 0.0f));
        EXPECT_EQ(b->getColor(), layer->paletteColor(i));
    }
    // Colour 9 (index 8): one digit at 72; colour 10 (index 9): 1 at 55 and 0 at 89.
    eng::Node* nine = colourButton(8)->getChildByTag(10);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getPosition(), Vec2(72, 51.5f));
    EXPECT_EQ(frameOf(nine), frame("pallet_num_09.webp"));
    EXPECT_EQ(colourButton(8)->getChildByTag(11), nullptr);
    eng::Node* tens = colourButton(9)->getChildByTag(10);
    eng::Node* units = colourButton(9)->getChildByTag(11);
    ASSERT_NE(tens, nullptr);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(tens->getPosition(), Vec2(55, 51.5f));
    EXPECT_EQ(units->getPosition(), Vec2(89, 51.5f));
    EXPECT_EQ(frameOf(tens), frame("pallet_num_01.webp"));
    EXPECT_EQ(frameOf(units), frame("pallet_num_00.webp"));
    // Colour 0 starts selected, the cursor on its button.
    EXPECT_EQ(layer->m_cColor, 0);
    EXPECT_EQ(layer->m_pColorCursor->getParent(), colourButton(0));

    restart();
    ASSERT_NE(openLoaded("k10", palettePicture(10)), nullptr);
    EXPECT_EQ(layer->m_pPageView->getPageCount(), 1u);
    EXPECT_FLOAT_EQ(layer->m_fFirstDotX, 360);
}

TEST_F(PaletteTest, AColourFinishedBeforehandStartsSelectedWithTheSprayOff) {
    const TestPicture p = palettePicture(3);
    std::vector<uint8_t> states = freshStates(p);
    for (size_t i = 0; i < states.size(); ++i)
        if (p.cells[i] == 0) states[i] = 0;
    writePicture("done0", p);
    writeFile(progressPath("done0"), progressBytes(p, states));
    ASSERT_NE(openLoaded("done0", p), nullptr);
    EXPECT_EQ(layer->m_cColor, 0);
    EXPECT_FALSE(layer->m_pSprayItem->isEnabled());
    EXPECT_EQ(colourButton(0)->getChildByTag(10), nullptr);
    bool cleared = false;
    for (eng::Node* child : colourButton(0)->getChildren())
        cleared |= frameOf(child) == frame("pallet_clear.webp");
    EXPECT_TRUE(cleared);
    EXPECT_NE(colourButton(1)->getChildByTag(10), nullptr);
}

TEST_F(PaletteTest, SelectingAColourMovesTheHighlightToItsUnpaintedCells) {
    const TestPicture p = palettePicture(4);
    std::vector<uint8_t> states = freshStates(p);
    states[3] = 3;  // (0, 3): number 4 painted right
    states[1] = 3;  // (0, 1): number 2 painted with colour 3: wrong
    writePicture("hl", p);
    writeFile(progressPath("hl"), progressBytes(p, states));
    ASSERT_NE(openLoaded("hl", p), nullptr);

    const std::vector<uint8_t> plain1 = rgbOf(layer->getImageData(1, nullptr));
    const std::vector<uint8_t> gray1 = rgbOf(layer->getImageData(1, &eng::kGray3B));
    const std::vector<uint8_t> plain3 = rgbOf(layer->getImageData(3, nullptr));
    const std::vector<uint8_t> gray3 = rgbOf(layer->getImageData(3, &eng::kGray3B));
    const std::vector<uint8_t> rightBefore = tileBlockRGB(0, 3);
    const std::vector<uint8_t> wrongBefore = tileBlockRGB(0, 1);

    tapColourButton(1);
    EXPECT_EQ(tileBlockRGB(0, 5), gray1) << "(0, 5) holds number 2";
    EXPECT_EQ(tileBlockRGB(0, 7), plain3) << "(0, 7) holds number 4";
    EXPECT_EQ(tileBlockRGB(0, 0), rgbOf(layer->getImageData(0, nullptr))) << "colour 0 lost its highlight";

    const int before = clicks();
    tapColourButton(3);
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(layer->m_cColor, 3);
    EXPECT_EQ(layer->m_cPrevColor, 1);
    EXPECT_EQ(tileBlockRGB(0, 5), plain1);
    EXPECT_EQ(tileBlockRGB(0, 7), gray3);
    EXPECT_EQ(tileBlockRGB(9, 9), gray3) << "(9, 9) holds number 4 in another tile";
    EXPECT_EQ(tileBlockRGB(0, 3), rightBefore) << "painted cells are not touched";
    EXPECT_EQ(tileBlockRGB(0, 1), wrongBefore);
    EXPECT_EQ(layer->m_pColorCursor->getParent(), colourButton(3));
    EXPECT_TRUE(gameItem(7)->isEnabled());
    EXPECT_TRUE(layer->m_pSprayItem->isEnabled());

    // The selected colour's button again: the click and nothing else.
    eng::Sprite* cursor = layer->m_pColorCursor;
    tapColourButton(3);
    EXPECT_EQ(clicks(), before + 2);
    EXPECT_EQ(layer->m_pColorCursor, cursor);
    EXPECT_EQ(layer->m_cPrevColor, 1);
}

TEST_F(PaletteTest, TurningToThePageMovesTheDot) {
    ASSERT_NE(openLoaded("pages", palettePicture(25)), nullptr);
    ASSERT_EQ(layer->m_pPageView->getPageCount(), 3u);
    EXPECT_FLOAT_EQ(layer->m_fFirstDotX, 360 - 32);
    layer->m_pPageView->scrollToPage(2);
    platform.step(60);
    EXPECT_EQ(layer->m_pPageView->getCurrentPageIndex(), 2);
    EXPECT_FLOAT_EQ(layer->m_pPageDot->getPositionX(), layer->m_fFirstDotX + 64);
    // A drag back by more than a quarter of the page turns to page 1.
    platform.drag(0, Vec2(200, 120), Vec2(600, 120), 10);
    platform.step(60);
    EXPECT_EQ(layer->m_pPageView->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(layer->m_pPageDot->getPositionX(), layer->m_fFirstDotX + 32);
}

// Changing colour 2 to exactly the colour of entry 5 nudges one channel
// chosen by 5 mod 3 = 2 (blue); a nudge that meets another entry nudges again.
TEST_F(PaletteTest, ColourChangeKeepsThePaletteFreeOfDuplicates) {
    struct Case {
        const char* name;
        uint8_t blue5;
        std::vector<uint8_t> allowedBlue;
        bool cascade;  // entry 4 equals the first nudge, so green moves as well
    };
    const std::vector<Case> cases = {
        {"255 becomes 254", 255, {254}, false},
        {"0 becomes 1", 0, {1}, false},
        {"other values move by one", 100, {99, 101}, false},
        {"a second clash nudges the next channel", 255, {254}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Color3B> palette = testPalette(6);
        palette[5] = Color3B(90, 91, k.blue5);
        if (k.cascade) palette[4] = Color3B(90, 91, 254);
        const TestPicture p = palettePicture(6, palette);
        ASSERT_NE(openLoaded("dup", p), nullptr);
        tapColourButton(2);
        layer->colorBtnColorChange(palette[5]);
        const Color3B got = layer->paletteColor(2);
        EXPECT_EQ(got.r, 90);
        if (k.cascade) {
            EXPECT_TRUE(got.g == 90 || got.g == 92) << got;
        } else {
            EXPECT_EQ(got.g, 91);
        }
        EXPECT_NE(std::find(k.allowedBlue.begin(), k.allowedBlue.end(), got.b), k.allowedBlue.end()) << got;
        for (int i = 0; i < 6; ++i) {
            if (i == 2) continue;
            EXPECT_NE(layer->paletteColor(i), got) << i;
        }
        EXPECT_EQ(colourButton(2)->getColor(), got);
        std::vector<uint8_t> saved = readFile(progressPath("dup"));
        ASSERT_EQ(saved.size(), size_t(layer->m_nProgressSize));
        EXPECT_EQ(Color3B(saved[3 + 6], saved[3 + 7], saved[3 + 8]), got);
        std::filesystem::remove(progressPath("dup"));
        restart();
    }
}

TEST_F(PaletteTest, ColourChangeRedrawsRightAndWrongCellsAndThePreviewAndIsKept) {
    const TestPicture p = palettePicture(3);
    std::vector<uint8_t> states = freshStates(p);
    states[2] = 2;  // (0, 2) number 3 right
    states[0] = 2;  // (0, 0) number 1 painted with colour 2: wrong
    states[3] = 2;  // (0, 3) number 1 painted with colour 2: wrong
    writePicture("chg", p);
    writeFile(progressPath("chg"), progressBytes(p, states));
    ASSERT_NE(openLoaded("chg", p), nullptr);
    tapColourButton(2);
    const std::vector<uint8_t> unpaintedBefore = tileBlockRGB(0, 5);  // number 3, unpainted
    const std::vector<uint8_t> wrongBefore = tileBlockRGB(0, 0);

    const Color3B fresh(250, 120, 10);
    layer->colorBtnColorChange(fresh);
    ASSERT_EQ(layer->paletteColor(2), fresh);
    EXPECT_EQ(tilePixel(0, 2), fresh) << "right cells show the new colour";
    EXPECT_NE(tileBlockRGB(0, 0), wrongBefore) << "wrong cells show the new wash";
    EXPECT_EQ(tileBlockRGB(0, 3), tileBlockRGB(0, 0)) << "both wrong cells share the cached image";
    EXPECT_EQ(tileBlockRGB(0, 5), unpaintedBefore) << "unpainted cells keep their number image";

    // A wrong cell painted now with the new colour looks the same as the redrawn ones.
    tapColourButton(2);
    layer->gridColorChange(cellPoint(0, 6));  // number 1 painted with colour 2
    ASSERT_EQ(state(0, 6), 2);
    EXPECT_EQ(tileBlockRGB(0, 6), tileBlockRGB(0, 0));

    // Shape pixels and the preview follow.
    const uint8_t* centre = &layer->m_pShapePixels[2][(4 * 8 + 4) * 4];
    EXPECT_TRUE(near(Color3B(centre[0], centre[1], centre[2]), fresh, 3));
    const auto& preview = *layer->m_pPreviewPixels;
    for (int cell : {0, 2, 3}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(0, memcmp(&preview[((8 * 0 + 4) * 80 + 8 * cell + 4) * 4], centre, 4));
    }

    // Reopening shows the saved colour.
    restart();
    ASSERT_NE(open("chg"), nullptr);
    finishLoading();
    EXPECT_EQ(layer->paletteColor(2), fresh);
    EXPECT_EQ(layer->pictureColor(2), p.palette[2]);
    EXPECT_EQ(tilePixel(0, 2), fresh);
    EXPECT_EQ(colourButton(2)->getColor(), fresh);
}

TEST_F(PaletteTest, ChangingAColourToItselfWritesNothing) {
    const TestPicture p = palettePicture(3);
    ASSERT_NE(openLoaded("same", p), nullptr);
    tapColourButton(2);
    layer->colorBtnColorChange(p.palette[2]);
    EXPECT_FALSE(std::filesystem::exists(progressPath("same")));
}

TEST_F(PaletteTest, SelectingAFinishedColourTurnsTheSprayOff) {
    const TestPicture p = palettePicture(3);
    std::vector<uint8_t> states = freshStates(p);
    for (size_t i = 0; i < states.size(); ++i)
        if (p.cells[i] == 1) states[i] = 1;
    writePicture("fin1", p);
    writeFile(progressPath("fin1"), progressBytes(p, states));
    ASSERT_NE(openLoaded("fin1", p), nullptr);
    EXPECT_TRUE(layer->m_pSprayItem->isEnabled());
    tapColourButton(1);
    EXPECT_EQ(layer->m_cColor, 1);
    EXPECT_FALSE(layer->m_pSprayItem->isEnabled());
    tapColourButton(2);
    EXPECT_TRUE(layer->m_pSprayItem->isEnabled());
}

// A highlight change over many tiles: what is drawn is never behind, a tile
// away from the screen shows it when it is made from the model, and a cell
// painted in between keeps its paint.
TEST_F(PaletteTest, HighlightChangesReachTheScreenAtOnceAndEveryTileSoonAfter) {
    const TestPicture p = makePicture(50, testPalette(2), [](int r, int c) { return (r + c) % 2; });
    ASSERT_NE(openLoaded("big", p), nullptr);
    tapGameButton(6);  // half scale: part of the board on screen
    settle();

    layer->setBtnColor(1);
    layer->gridColorChange(cellPoint(25, 26));  // number 2 painted right before its tile caught up
    ASSERT_EQ(state(25, 26), 1);
    platform.step();
    const eng::Image shot = platform.screenshot();
    const std::vector<uint8_t> gray = layer->getImageData(1, &eng::kGray3B);
    // Number 2, unpainted; a point of the cell's plain background, which
    // stays the same when the half-scale board is drawn at half size.
    const Vec2 onScreen = cellPoint(25, 24, 14.0f / 76, 14.0f / 76);
    const size_t at = (14 * 76 + 14) * 4;
    const Color3B want(gray[at], gray[at + 1], gray[at + 2]);
    EXPECT_TRUE(near(pixel(shot, onScreen.x, onScreen.y), want, 1)) << pixel(shot, onScreen.x, onScreen.y);

    settle();
    const int far = 0;  // the tile of cell (1, 0), far off screen: no texture
    EXPECT_FALSE(layer->tile_is_resident(far));
    const board::PixelBuffer raw = layer->tilePixels(far);
    for (int y = 0; y < 76; ++y)
        ASSERT_EQ(0, memcmp(&raw[(size_t(76 + y) * 380) * 4], &gray[size_t(y) * 76 * 4], 76 * 4)) << y;
    EXPECT_EQ(tilePixel(25, 26), layer->paletteColor(1)) << "the paint stays";
}

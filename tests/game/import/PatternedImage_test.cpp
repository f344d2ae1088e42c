// Patterned images: every coloured cell an 8 by 8 stamp of the chosen shape in
// its colour, blank and unpainted cells transparent, 8N pixels a side.
#include "game/import/PatternedImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "engine/io/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "tests/game/import/PatternFixture.h"
#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::cellValue;
using popuptest::kPalette;
using popuptest::PopupTest;
using popuptest::stampAlpha;

namespace {

// The sheet's own pixels of an unrotated atlas frame, read straight from the image file.
Image framePixels(const std::string& plist, const std::string& frameName) {
    // The plist is searched as text for its textureFileName key, so the expected pixels come from
    // the image file itself and not from a texture the engine has loaded.
    const std::string text = FileUtils::getInstance()->getStringFromFile(plist);
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<key>textureFileName</key>\\s*<string>([^<]+)</string>")))
        return Image();
    // The prefix keeps the plist's folder with its slash, gfx/ for gfx/common.plist. Without a
    // slash rfind gives npos, which plus 1 wraps to 0, and the prefix is empty.
    const std::string sheet = plist.substr(0, plist.rfind('/') + 1) + m[1].str();
    Image image;
    if (!image.initWithImageFile(sheet)) return Image();
    // The rectangle comes from the shared frame cache, so the frame must already be loaded there.
    // A rotated frame is refused because the copy below reads the rectangle upright.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame || frame->isRotated()) return Image();
    const Rect r = frame->getRect();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < int(r.size.height); ++y)
        for (int x = 0; x < int(r.size.width); ++x) {
            uint8_t p[4];
            image.pixelAt(int(r.origin.x) + x, int(r.origin.y) + y, p);
            pixels.insert(pixels.end(), p, p + 4);
        }
    return Image(int(r.size.width), int(r.size.height), 4, std::move(pixels));
}

}  // namespace

TEST_F(PopupTest, EachStampCarriesTheAlphaOfItsAtlasFrame) {
    // The set drops equal masks, so its final size shows whether two shapes share one alpha
    // pattern.
    std::set<std::vector<uint8_t>> masks;
    for (int s = 0; s < kShapeCount; ++s) {
        SCOPED_TRACE(s);
        ShapeStamp stamp;
        ASSERT_TRUE(ex_captureShapeStamp(s, stamp));
        char name[40];
        // The precision pads the number to two digits: shape 3 asks for
        // result_shape_small_03.webp.
        std::snprintf(name, sizeof(name), "result_shape_small_%.2d.webp", s);
        const Image sheet = framePixels("gfx/common.plist", name);
        // A failed framePixels returns a default Image, so the size is asserted before any pixel
        // is read.
        ASSERT_EQ(sheet.getWidth(), kStampSide);
        ASSERT_EQ(sheet.getHeight(), kStampSide);
        std::vector<uint8_t> mask;
        for (int y = 0; y < kStampSide; ++y)
            for (int x = 0; x < kStampSide; ++x) {
                uint8_t p[4];
                sheet.pixelAt(x, y, p);
                // Only alpha is compared, since the colour of a stamp is supplied later by the
                // tinting step.
                EXPECT_EQ(stampAlpha(stamp, x, y), p[3]) << x << "," << y;
                mask.push_back(p[3]);
            }
        masks.insert(mask);
    }
    EXPECT_EQ(masks.size(), size_t(kShapeCount));  // fifteen different shapes
}

TEST_F(PopupTest, AMissingShapeFrameGivesAPlainSquare) {
    ShapeStamp stamp;
    // Shape indexes run from 0 to 14, so 15 is the first without a frame. The call reports failure
    // yet still fills the stamp, with full alpha throughout.
    EXPECT_FALSE(ex_captureShapeStamp(15, stamp));
    for (int y = 0; y < kStampSide; ++y)
        for (int x = 0; x < kStampSide; ++x) EXPECT_EQ(stampAlpha(stamp, x, y), 255);
}

TEST_F(PopupTest, ThePatternedBufferStampsColouredCellsAndClearsTheOthers) {
    const int n = 75;
    const std::vector<unsigned char> progress = popuptest::makeProgress(n, 6);
    ShapeStamp shape;
    ASSERT_TRUE(ex_captureShapeStamp(6, shape));
    std::vector<ShapeStamp> stamps;
    // The palette is read from the progress data, while the shape is handed over separately; one
    // tinted stamp per palette colour comes back.
    ex_tintShapeStamps(progress.data(), shape, stamps);
    ASSERT_EQ(stamps.size(), 3u);

    // Start from garbage so that nothing passes by accident.
    std::vector<unsigned char> image(size_t(n) * n * 256, 0x5A);
    // The buffer holds 64 pixels of 4 bytes for each cell, hence 256 bytes a cell, and the caller
    // allocates it.
    ex_drawPatternedImage(progress.data(), stamps, image.data());
    const int side = 8 * n;
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            // Pixel (9, 0) lies at byte 36. It belongs to row 0, column 1, whose value is 1, so it
            // must have palette colour 1 and the stamp's alpha at (1, 0).
            const unsigned char* p = &image[(size_t(py) * side + px) * 4];
            const int v = cellValue(n, py / 8, px / 8);
            const uint8_t alpha = stampAlpha(shape, px % 8, py % 8);
            // Colour is checked even where alpha is 0, so the buffer must hold straight colour,
            // not colour multiplied by alpha. For other cells only alpha counts; a leftover 0x5A
            // would fail.
            if (v < 3) {
                ASSERT_EQ(p[0], kPalette[v][0]) << px << "," << py;
                ASSERT_EQ(p[1], kPalette[v][1]);
                ASSERT_EQ(p[2], kPalette[v][2]);
                ASSERT_EQ(p[3], alpha);
            } else {
                ASSERT_EQ(p[3], 0) << px << "," << py;
            }
        }
    }
}

TEST_F(PopupTest, TheThumbnailOfA75CellPictureIs600PixelsWithItsStoredShape) {
    const int n = 75;
    const std::vector<unsigned char> progress = popuptest::makeProgress(n, 9);
    // No shape is passed here: it has to come from the second header byte, 0x20 | 9 = 0x29.
    Sprite* sprite = ex_getPatternedThumImg(progress.data());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(600, 600));
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 600);
    EXPECT_EQ(sprite->getTexture()->getPixelsHigh(), 600);

    ShapeStamp shape;
    ASSERT_TRUE(ex_captureShapeStamp(9, shape));
    // Scale 1 gives one captured pixel per texture pixel, so the division by 8 below finds the
    // cell directly. Row 0 of the capture is the top row of cells.
    const Image image = captureNode(sprite, 1.0f);
    ASSERT_EQ(image.getWidth(), 600);
    ASSERT_EQ(image.getHeight(), 600);
    for (int py = 0; py < 600; ++py) {
        for (int px = 0; px < 600; ++px) {
            uint8_t p[4];
            image.pixelAt(px, py, p);
            const int v = cellValue(n, py / 8, px / 8);
            const uint8_t alpha = v < 3 ? stampAlpha(shape, px % 8, py % 8) : 0;
            ASSERT_EQ(p[3], alpha) << px << "," << py;
            if (alpha == 255) {  // partly transparent pixels come back premultiplied
                ASSERT_EQ(p[0], kPalette[v][0]) << px << "," << py;
                ASSERT_EQ(p[1], kPalette[v][1]);
                ASSERT_EQ(p[2], kPalette[v][2]);
            }
        }
    }
}

TEST_F(PopupTest, ThumbnailsOfEachGridSizeAreEightPixelsPerCell) {
    // The expected sides are 400 and 800.
    for (int n : {50, 100}) {
        const std::vector<unsigned char> progress = popuptest::makeProgress(n, 0);
        Sprite* sprite = ex_getPatternedThumImg(progress.data());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size(8.0f * n, 8.0f * n));
    }
}

TEST_F(PopupTest, ProgressDataShorterThanItsHeaderGivesAnEmptyThumbnail) {
    std::vector<unsigned char> progress = popuptest::makeProgress(75, 2);
    const size_t full = progress.size();
    // For 75 cells a side the full size is 12 + 75 * 75 = 5637 bytes.
    EXPECT_EQ(ex_progressDataSize(progress.data(), full), full);
    // A damaged file: the header claims 100 x 100 cells, the file holds 75 x 75.
    progress[0] = 100;
    // The header now asks for 12 + 100 * 100 = 10012 bytes against the 5637 given. The result is a
    // sprite of size zero, not null, so a caller can still use the pointer.
    Sprite* damaged = ex_getPatternedThumImg(progress.data(), full);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->getContentSize(), Size(0, 0));
    // Two bytes do not even cover the 12 bytes of size, flags and palette.
    EXPECT_EQ(ex_getPatternedThumImg(progress.data(), 2)->getContentSize(), Size(0, 0));
    // With the true size back, the same buffer is accepted, so only the length check caused the
    // refusals.
    progress[0] = 75;
    EXPECT_EQ(ex_getPatternedThumImg(progress.data(), full)->getContentSize(), Size(600, 600));
}

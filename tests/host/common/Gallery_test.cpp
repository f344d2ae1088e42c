// The stand-in hosts' photo gallery: photos of any shape and format are cut
// to their centred square and resampled to 600 x 600 PNG, and the hosts hand
// them to the game for the slot the game asked for (or cancel).
#include "host/common/Gallery.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/image/Image.h"
#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "host/desktop/DesktopHost.h"
#include "tests/support/AppHarness.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::function<void(int x, int y, uint8_t* rgba)>;

Bytes rgbaOf(int w, int h, const Pixel& f) {
    Bytes px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[3] = 255;
            f(x, y, p);
        }
    return px;
}

Bytes png(int w, int h, const Pixel& f) {
    return eng::Image(w, h, 4, rgbaOf(w, h, f)).encodePNG(true);
}

// How a test JPEG is stored: progressive or not, and in which colour space
// (CMYK and YCCK are written the way Adobe's tools do, inks inverted).
struct JpegKind {
    bool progressive = false;
    J_COLOR_SPACE stored = JCS_YCbCr;
};

// One RGB pixel as inverted CMYK: 255 means no ink.
void invertedCmykOf(const uint8_t* rgb, uint8_t* cmyk) {
    const int top = std::max({rgb[0], rgb[1], rgb[2]});
    for (int c = 0; c < 3; ++c) cmyk[c] = uint8_t(top == 0 ? 255 : rgb[c] * 255 / top);
    cmyk[3] = uint8_t(top);
}

Bytes jpeg(int w, int h, const Pixel& f, const JpegKind& kind = {}) {
    const Bytes rgba = rgbaOf(w, h, f);
    const bool cmyk = kind.stored == JCS_CMYK || kind.stored == JCS_YCCK;
    const int components = cmyk ? 4 : 3;
    Bytes rgb(size_t(w) * size_t(h) * size_t(components));
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        if (cmyk) {
            invertedCmykOf(&rgba[4 * i], &rgb[4 * i]);
        } else {
            std::copy_n(&rgba[4 * i], 3, &rgb[3 * i]);
        }
    }
    return testsupport::encodeJpeg(rgb.data(), w, h, components, kind.stored, 95, kind.progressive);
}

// The fitted photo as RGB pixels (asserting that it is a 600 x 600 RGB PNG).
Bytes fitted(const Bytes& file) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(host::fitPhoto(file, out, error)) << error;
    eng::Image image;
    EXPECT_TRUE(image.initWithImageData(out.data(), out.size())) << image.error();
    EXPECT_EQ(image.getWidth(), 600);
    EXPECT_EQ(image.getHeight(), 600);
    EXPECT_EQ(image.getChannels(), 3);
    return image.pixels();
}

const uint8_t* at(const Bytes& rgb, int x, int y) {
    return &rgb[(size_t(y) * 600 + size_t(x)) * 3];
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(GalleryFit, TheCentredSquareIsKept) {
    // Wide and tall photos whose centred square is blue and whose margins are red.
    const Bytes wide = png(1200, 800, [](int x, int, uint8_t* p) {
        const bool margin = x < 200 || x >= 1000;
        p[0] = margin ? 255 : 0, p[1] = 0, p[2] = margin ? 0 : 255;
    });
    const Bytes tall = png(300, 500, [](int, int y, uint8_t* p) {
        const bool margin = y < 100 || y >= 400;
        p[0] = margin ? 255 : 0, p[1] = 0, p[2] = margin ? 0 : 255;
    });
    for (const Bytes* photo : {&wide, &tall}) {
        const Bytes rgb = fitted(*photo);
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 600; x += 7) {
                ASSERT_EQ(at(rgb, x, y)[0], 0) << x << "," << y;
                ASSERT_EQ(at(rgb, x, y)[2], 255) << x << "," << y;
            }
    }
}

TEST(GalleryFit, ShrinkingAveragesTheCoveredArea) {
    // One-pixel black and white stripes at three pixels per output pixel:
    // each output pixel covers one or two white stripes, never a nearest pick.
    const Bytes rgb =
        fitted(png(1800, 1800, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = x % 2 ? 255 : 0; }));
    for (int y = 0; y < 600; y += 13)
        for (int x = 0; x < 600; ++x) {
            // Output x covers source columns 3x..3x+2: two white ones when x is odd.
            ASSERT_NEAR(at(rgb, x, y)[0], x % 2 ? 170 : 85, 1) << x << "," << y;
        }
}

TEST(GalleryFit, GrowingInterpolatesAndAPhotoOf600IsKeptAsItIs) {
    // 300 x 300, left half black, right half white: a soft edge, no blocks.
    const Bytes grown =
        fitted(png(300, 300, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = x < 150 ? 0 : 255; }));
    EXPECT_EQ(at(grown, 0, 10)[0], 0);
    EXPECT_EQ(at(grown, 599, 10)[0], 255);
    EXPECT_GT(at(grown, 299, 10)[0], 0);
    EXPECT_LT(at(grown, 299, 10)[0], 255);
    for (int x = 1; x < 600; ++x) ASSERT_GE(at(grown, x, 10)[0], at(grown, x - 1, 10)[0]) << x;

    // A lossless WebP of 600 x 600 comes back pixel for pixel.
    const Pixel noise = [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 31 + y * 17), p[1] = uint8_t(x ^ y), p[2] = uint8_t(x * y);
    };
    Bytes rgb(600 * 600 * 3);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            uint8_t p[4];
            noise(x, y, p);
            std::copy_n(p, 3, &rgb[(size_t(y) * 600 + size_t(x)) * 3]);
        }
    uint8_t* webp = nullptr;
    const size_t size = WebPEncodeLosslessRGB(rgb.data(), 600, 600, 600 * 3, &webp);
    ASSERT_GT(size, 0u);
    const Bytes file(webp, webp + size);
    WebPFree(webp);
    EXPECT_EQ(fitted(file), rgb);
}

TEST(GalleryFit, JpegPhotosAreDecodedAndTransparencyLiesOnWhite) {
    // A 1600 x 1200 JPEG: red left of x = 800, blue right of it.
    const Bytes rgb = fitted(jpeg(1600, 1200, [](int x, int, uint8_t* p) {
        p[0] = x < 800 ? 230 : 10, p[1] = 20, p[2] = x < 800 ? 10 : 230;
    }));
    for (int y = 0; y < 600; y += 50) {
        EXPECT_NEAR(at(rgb, 100, y)[0], 230, 8);
        EXPECT_NEAR(at(rgb, 100, y)[2], 10, 8);
        EXPECT_NEAR(at(rgb, 500, y)[0], 10, 8);
        EXPECT_NEAR(at(rgb, 500, y)[2], 230, 8);
    }
    const Bytes clear = fitted(png(
        600, 600, [](int x, int, uint8_t* p) { p[0] = 0, p[1] = 0, p[2] = 0, p[3] = x < 300 ? 0 : 255; }));
    EXPECT_EQ(at(clear, 10, 10)[0], 255);
    EXPECT_EQ(at(clear, 590, 10)[0], 0);
}

TEST(GalleryFit, CmykAndYcckJpegsAreConvertedToRgb) {
    for (const J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
        // Left half red, right half dark teal.
        const Bytes rgb = fitted(jpeg(800, 800,
                                      [](int x, int, uint8_t* p) {
                                          if (x < 400) {
                                              p[0] = 230, p[1] = 20, p[2] = 30;
                                          } else {
                                              p[0] = 10, p[1] = 90, p[2] = 100;
                                          }
                                      },
                                      {false, stored}));
        const uint8_t* left = at(rgb, 150, 300);
        const uint8_t* right = at(rgb, 450, 300);
        EXPECT_NEAR(left[0], 230, 6);
        EXPECT_NEAR(left[1], 20, 6);
        EXPECT_NEAR(left[2], 30, 6);
        EXPECT_NEAR(right[0], 10, 6);
        EXPECT_NEAR(right[1], 90, 6);
        EXPECT_NEAR(right[2], 100, 6);
    }
}

// A 641-byte progressive JPEG that declares 32000 x 32000 once took the
// process to 3.8 GB: the declared size is refused before decoding.
TEST(GalleryFit, AJpegDeclaringMoreThanAPhotoCanBeIsRefusedUndecoded) {
    Bytes bomb = jpeg(16, 16, [](int, int, uint8_t* p) { p[0] = 9; }, {true, JCS_YCbCr});
    size_t sof = 0;
    for (size_t i = 2; i + 9 < bomb.size() && !sof; ++i)
        if (bomb[i] == 0xFF && bomb[i + 1] == 0xC2) sof = i;
    ASSERT_NE(sof, 0u);
    for (size_t at : {sof + 5, sof + 7}) {  // height, then width: 32000 each
        bomb[at] = 0x7D;
        bomb[at + 1] = 0x00;
    }
    Bytes out;
    std::string error;
    EXPECT_FALSE(host::fitPhoto(bomb, out, error));
    EXPECT_NE(error.find("32000x32000"), std::string::npos) << error;
}

// A phone's 50-megapixel photo still imports, progressive ones included
// (their decoder keeps every coefficient of the picture).
TEST(GalleryFit, AFiftyMegapixelProgressiveJpegIsImported) {
    const Bytes file = jpeg(8660, 5774, [](int x, int, uint8_t* p) { p[0] = x < 4330 ? 200 : 20; }, {true});
    const Bytes rgb = fitted(file);
    EXPECT_NEAR(at(rgb, 100, 300)[0], 200, 6);
    EXPECT_NEAR(at(rgb, 500, 300)[0], 20, 6);
}

TEST(GalleryFit, WhatIsNotAPhotoIsRefused) {
    Bytes truncated =
        jpeg(800, 800, [](int x, int y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0; });
    truncated.resize(truncated.size() / 3);
    Bytes badPng = png(600, 600, [](int, int, uint8_t* p) { p[0] = 1; });
    badPng.resize(60);
    const Bytes text = {'h', 'e', 'l', 'l', 'o'}, nothing;
    for (const Bytes* file : std::vector<const Bytes*>{&text, &badPng, &nothing}) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(host::fitPhoto(*file, out, error));
        EXPECT_FALSE(error.empty());
    }
    // The reason names every format a photo may have.
    Bytes out;
    std::string error;
    host::fitPhoto(text, out, error);
    EXPECT_EQ(error, "not a PNG, JPEG or WebP image");
    // A truncated JPEG decodes what it has (libjpeg fills the rest) or fails; it never crashes.
    host::fitPhoto(truncated, out, error);
}

namespace {

// The game launched with the test host; the gallery's answers arrive from the host thread.
class GalleryHostThreads : public ::testing::Test {
protected:
    void settle(host::Host& h) {
        h.thread().waitIdle();
        app.step(1);
    }
    std::string photo(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.path() + name;
        writeFile(path, bytes);
        return path;
    }
    testsupport::TempDir dir;
    testsupport::AppHarness app;
};

}  // namespace

TEST_F(GalleryHostThreads, TheNextGalleryCallGetsTheFittedPhotoOnce) {
    app.host().answerNextGallery(photo("cat.png", png(900, 700, [](int, int, uint8_t* p) { p[0] = 7; })));
    doGalleryCall(7);
    settle(app.host());
    EXPECT_EQ(ex_cImgproc.load(), 0);
    EXPECT_EQ(ex_cImportIdx, 7);
    eng::Image tmp;
    ASSERT_TRUE(tmp.initWithImageFile(app.writablePath("importimg_tmp_07.png"))) << tmp.error();
    EXPECT_EQ(tmp.getWidth(), 600);
    EXPECT_EQ(tmp.getHeight(), 600);

    // The photo was for one call only: the test host answers the next one with nothing.
    ex_cImgproc.store(-1);
    doGalleryCall(8);
    settle(app.host());
    EXPECT_EQ(ex_cImgproc.load(), -1);
    EXPECT_EQ(app.host().callCount("doGalleryCall"), 2u);
}

TEST_F(GalleryHostThreads, AFileThatIsNotAPhotoCancelsTheGallery) {
    app.host().answerNextGallery(photo("notes.txt", {'n', 'o', 't', 'e'}));
    doGalleryCall(2);
    settle(app.host());
    EXPECT_EQ(ex_cImgproc.load(), 100);
    std::ifstream tmp(app.writablePath("importimg_tmp_02.png"));
    EXPECT_FALSE(tmp.good());
}

TEST_F(GalleryHostThreads, TheDesktopWindowTakesADroppedPhotoOrEscape) {
    app.host().uninstall();
    host::DesktopHost::Options options;
    options.answerDelay = 0.01;
    host::DesktopHost desktop(options);
    desktop.setGalleryWindow(true);
    // Whether a label drawn over the game starts with `text`.
    auto shown = [](const std::string& text) {
        eng::Node* overlay = eng::Director::getInstance()->getNotificationNode();
        std::function<bool(eng::Node*)> find = [&](eng::Node* n) {
            if (auto* label = dynamic_cast<eng::Label*>(n); label && label->getString().find(text) == 0)
                return true;
            for (eng::Node* child : n->getChildren())
                if (find(child)) return true;
            return false;
        };
        return overlay && find(overlay);
    };
    auto prompt = [&] { return shown("Drop a photo"); };

    // Escape while the gallery is open cancels it; afterwards the key is the game's again.
    EXPECT_FALSE(desktop.backPressed());
    doGalleryCall(5);
    EXPECT_TRUE(desktop.isGalleryOpen());
    EXPECT_TRUE(prompt());
    EXPECT_TRUE(desktop.backPressed());
    settle(desktop);
    EXPECT_EQ(ex_cImgproc.load(), 100);
    EXPECT_FALSE(prompt());
    EXPECT_FALSE(desktop.backPressed());

    // A dropped photo answers for the slot asked for; a drop with no gallery open is ignored.
    const std::string path = photo("dog.jpg", jpeg(640, 480, [](int, int, uint8_t* p) { p[0] = 200; }));
    EXPECT_FALSE(desktop.photoDropped(path));
    ex_cImgproc.store(-1);
    doGalleryCall(11);
    // A file that is no photo is refused with its reason; the gallery stays open for another.
    EXPECT_TRUE(desktop.photoDropped(photo("notes.txt", {'n', 'o', 't', 'e'})));
    EXPECT_TRUE(desktop.isGalleryOpen());
    EXPECT_TRUE(prompt());
    EXPECT_TRUE(shown("Not a photo (not a PNG, JPEG or WebP image)"));
    settle(desktop);
    EXPECT_EQ(ex_cImgproc.load(), -1);
    EXPECT_TRUE(desktop.photoDropped(path));
    EXPECT_FALSE(desktop.isGalleryOpen());
    settle(desktop);
    EXPECT_EQ(ex_cImgproc.load(), 0);
    EXPECT_EQ(ex_cImportIdx, 11);
    eng::Image tmp;
    ASSERT_TRUE(tmp.initWithImageFile(app.writablePath("importimg_tmp_11.png"))) << tmp.error();
    EXPECT_EQ(tmp.getWidth(), 600);
}

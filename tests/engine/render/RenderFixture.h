// Shared fixture of the rendering tests: a headless GL platform with a fresh
// writable directory (also the only search path) and a running scene, plus
// helpers to make textures and read frame pixels in design coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

namespace rendertest {

using namespace eng;

struct Rgba {
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Pixel (x, y) of an image, y from the top.
inline Rgba pixel(const Image& image, int x, int y) {
    uint8_t p[4];
    image.pixelAt(x, y, p);
    return Rgba{p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance = 1) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want << " +-" << tolerance;
}

// A texture of w x h pixels filled by `fill(x, y)` (y from the top) with RGBA.
template <class Fill>
Texture2D* makeTexture(int w, int h, Fill fill) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = fill(x, y);
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = uint8_t(c.a);
        }
    return Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, w, h);
}

inline Texture2D* solidTexture(int w, int h, Rgba c) {
    return makeTexture(w, h, [c](int, int) { return c; });
}

// Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};
inline Texture2D* quadrantTexture(int w, int h) {
    return makeTexture(w, h, [w, h](int x, int y) {
        bool right = x >= w / 2, bottom = y >= h / 2;
        return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
    });
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_unique<HeadlessPlatform>();
        ASSERT_TRUE(platform->hasGL()) << "no GL ES 2 context on EGL surfaceless";
        platform->setUp({dir.path()}, dir.path());
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { platform.reset(); }

    // Draws one frame and returns it.
    Image frame() {
        platform->step(1);
        return platform->screenshot();
    }
    // The frame's pixel covering design point (x, y), y up.
    static Rgba at(const Image& frame, float x, float y) { return pixel(frame, int(x), 1279 - int(y)); }

    testsupport::TempDir dir;
    std::unique_ptr<HeadlessPlatform> platform;
    Scene* scene = nullptr;
};

}  // namespace rendertest

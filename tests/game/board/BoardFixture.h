// Shared fixture of the board tests: a headless engine with the content
// pack, a fresh writable directory, small test pictures written into it,
// a real GameLayer opened on one of them, and a record of host calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/event/Event.h"
#include "engine/host/StaticCall.h"
#include "engine/image/Image.h"
#include "engine/io/SaveWriter.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/board/GameLayer.h"
#include "host/test/TestHost.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

namespace boardtest {

using eng::Color3B;
using eng::Vec2;

// A picture as the tests describe it; cells row by row from the top, 32 blank.
struct TestPicture {
    int N = 10;
    std::vector<Color3B> palette;
    std::vector<uint8_t> cells;

    int K() const { return int(palette.size()); }
    uint8_t& at(int r, int c) { return cells[size_t(r) * N + c]; }

    // The picture file's bytes with exact counts.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out{uint8_t(N), uint8_t(N), uint8_t(K())};
        for (const Color3B& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
        std::vector<int> counts(K(), 0);
        for (uint8_t v : cells)
            if (v != 32) ++counts[v];
        for (int n : counts) out.insert(out.end(), {uint8_t(n & 0xff), uint8_t((n >> 8) & 0xff)});
        out.insert(out.end(), cells.begin(), cells.end());
        return out;
    }

    // The picture image: 8 pixels per cell, blank cells transparent.
    eng::Image image() const {
        const int side = 8 * N;
        std::vector<uint8_t> px(size_t(side) * side * 4, 0);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const uint8_t v = cells[size_t(y / 8) * N + x / 8];
                if (v == 32) continue;
                uint8_t* p = &px[(size_t(y) * side + x) * 4];
                p[0] = palette[v].r;
                p[1] = palette[v].g;
                p[2] = palette[v].b;
                p[3] = 255;
            }
        }
        return eng::Image(side, side, 4, std::move(px));
    }
};

// N x N with colours assigned by `colourOf(r, c)` (32 for blank).
inline TestPicture makePicture(int N, std::vector<Color3B> palette,
                               const std::function<int(int, int)>& colourOf) {
    TestPicture p;
    p.N = N;
    p.palette = std::move(palette);
    p.cells.resize(size_t(N) * N);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) p.at(r, c) = uint8_t(colourOf(r, c));
    return p;
}

inline std::vector<Color3B> testPalette(int K) {
    std::vector<Color3B> out;
    for (int i = 0; i < K; ++i)
        out.emplace_back(uint8_t(20 + 7 * i), uint8_t(200 - 5 * i), uint8_t(60 + 6 * i));
    return out;
}

// Cell states of an unplayed picture.
// The largest difference of two bytes at the same place; 255 when the sizes differ.
inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

inline std::vector<uint8_t> freshStates(const TestPicture& p) {
    std::vector<uint8_t> s;
    for (uint8_t v : p.cells) s.push_back(v == 32 ? 32 : 33);
    return s;
}

// A progress file for `p` with the given states, status and palette (the picture's by default).
inline std::vector<uint8_t> progressBytes(const TestPicture& p, const std::vector<uint8_t>& states,
                                          uint8_t status = 0, const std::vector<Color3B>* palette = nullptr) {
    std::vector<uint8_t> out{uint8_t(p.N), status, uint8_t(p.K())};
    for (const Color3B& c : palette ? *palette : p.palette) out.insert(out.end(), {c.r, c.g, c.b});
    out.insert(out.end(), states.begin(), states.end());
    return out;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    eng::SaveWriter::getInstance()->flush();  // what is on disk once the queued saves are written
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class BoardTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    eng::HeadlessPlatform platform;
    host::TestHost host;  // records every host call
    GameLayer* layer = nullptr;

    void SetUp() override {
        ex_resetGlobals();
        startEngine();
        ASSERT_TRUE(platform.hasGL());
    }

    // A fresh engine on the content pack, with the common atlas loaded as the app's launch does.
    void startEngine() {
        platform.setUp({testsupport::contentDir()}, tmp.path());
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");
    }
    // Ends the running board and starts the engine again (the files stay).
    void restart() {
        eng::Director::destroyInstance();
        startEngine();
    }

    void TearDown() override {
        eng::shutDownEngine();
        ex_resetGlobals();
    }

    int hostCallCount(const std::string& method) const { return int(host.callCount(method)); }

    std::string base(const std::string& name) const { return tmp.path() + name; }
    std::string progressPath(const std::string& name) const { return tmp.path() + name + "_1.tmp"; }

    // Writes "<name>.dat" and "<name>.png" into the writable directory.
    void writePicture(const std::string& name, const TestPicture& picture) {
        writeFile(base(name) + ".dat", picture.bytes());
        ASSERT_TRUE(picture.image().saveToPNG(base(name) + ".png", true));
    }

    // Opens the board on an imported-style picture (type 6: "<base>.png").
    GameLayer* open(const std::string& name) {
        snprintf(ex_szGamefile, sizeof ex_szGamefile, "%s", base(name).c_str());
        ex_cGameType = 6;
        eng::Scene* scene = GameLayer::createScene();
        eng::Director::getInstance()->runWithScene(scene);
        layer = scene->getChildrenCount() ? static_cast<GameLayer*>(scene->getChildren()[0]) : nullptr;
        return layer;
    }

    // Steps frames until loading has ended; returns the frames it took.
    int finishLoading() {
        int frames = 0;
        while (layer->m_bLoading && frames < 1000) {
            platform.step();
            ++frames;
        }
        platform.step();  // one more frame, drawn with the preview
        return frames;
    }

    // Steps frames until the board's postponed work (highlights, uploads) is done.
    void settle() {
        for (int i = 0; i < 600 && layer->hasBackgroundWork(); ++i) platform.step();
        ASSERT_FALSE(layer->hasBackgroundWork());
    }

    GameLayer* openLoaded(const std::string& name, const TestPicture& picture) {
        writePicture(name, picture);
        open(name);
        if (layer) finishLoading();
        return layer;
    }

    // The screen point at the centre of cell (r, c) for the board's current place and scale.
    Vec2 cellPoint(int r, int c, float fx = 0.5f, float fy = 0.5f) const {
        const float s = layer->m_pBoardNode->getScale();
        const Vec2 p = layer->m_pBoardNode->getPosition();
        const float half = s * 76 * layer->gridSide() / 2;
        return Vec2(p.x - half + (c + fx) * 76 * s, p.y + half - (r + fy) * 76 * s);
    }

    // Two fingers on a diagonal around `centre`, `from` points apart, both
    // moved in one event to `to` points apart, then lifted. The diagonal keeps
    // spans up to 980 points inside the touch band and the screen.
    void pinch(float from, float to, Vec2 centre = Vec2(360, 693)) {
        auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
        const Vec2 dir(0.6f, 0.8f);
        dispatcher->dispatchTouches(eng::TouchPhase::Began,
                                    {{0, centre - dir * (from / 2)}, {1, centre + dir * (from / 2)}});
        platform.step();
        dispatcher->dispatchTouches(eng::TouchPhase::Moved,
                                    {{0, centre - dir * (to / 2)}, {1, centre + dir * (to / 2)}});
        platform.step();
        dispatcher->dispatchTouches(eng::TouchPhase::Ended,
                                    {{0, centre - dir * (to / 2)}, {1, centre + dir * (to / 2)}});
        platform.step();
    }

    eng::MenuItem* gameItem(int tag) const {
        return static_cast<eng::MenuItem*>(layer->m_pGameMenu->getChildByTag(tag));
    }
    // Taps a game button where it is on screen (through the menu's own listener).
    void tapGameButton(int tag) {
        const eng::Rect box = gameItem(tag)->getBoundingBox();
        platform.tap(Vec2(box.getMidX(), box.getMidY()));
        platform.step();
    }
    eng::ui::Button* colourButton(int colour) const {
        return static_cast<eng::ui::Button*>(layer->m_pPageView->getPage(colour / 10)->getChildByTag(colour));
    }
    void tapColourButton(int colour) {
        eng::ui::Button* b = colourButton(colour);
        const eng::Size s = b->getContentSize();
        platform.tap(b->convertToWorldSpace(Vec2(s.width / 2, s.height / 2)));
        platform.step();
    }

    uint8_t state(int r, int c) const { return layer->cellState(r * layer->gridSide() + c); }

    // RGB of pixel (x, y) inside cell (r, c)'s 76 x 76 block of its tile's pixels.
    Color3B tilePixel(int r, int c, int x = 38, int y = 38) const {
        const std::vector<uint8_t> block = tileBlockRGB(r, c);
        const uint8_t* p = &block[(size_t(y) * 76 + x) * 3];
        return Color3B(p[0], p[1], p[2]);
    }
    // The cell's whole RGB block, for comparing with an image buffer.
    std::vector<uint8_t> tileBlockRGB(int r, int c) const {
        const int D = layer->tilesPerRow();
        const board::PixelBuffer tile = layer->tilePixels(c / 5 + (r / 5) * D);
        std::vector<uint8_t> out;
        if (tile.empty()) return out;
        for (int y = 0; y < 76; ++y)
            for (int x = 0; x < 76; ++x) {
                const uint8_t* p = &tile[((size_t(76 * (r % 5) + y) * 380) + 76 * (c % 5) + x) * 4];
                out.insert(out.end(), {p[0], p[1], p[2]});
            }
        return out;
    }
    static std::vector<uint8_t> rgbOf(const std::vector<uint8_t>& rgba) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        return out;
    }

    static Color3B pixel(const eng::Image& image, float x, float yUp) {
        uint8_t p[4];
        image.pixelAt(int(x), image.getHeight() - 1 - int(yUp), p);
        return Color3B(p[0], p[1], p[2]);
    }
};

inline bool near(const Color3B& a, const Color3B& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace boardtest

namespace eng {
inline std::ostream& operator<<(std::ostream& os, const Color3B& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
}  // namespace eng

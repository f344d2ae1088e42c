// Rendering figures on the headless backend (llvmpipe): a board frame of
// 400 tile sprites with their own 380 x 380 textures, the same frame planned
// without GL, node captures of a tile and of a cell, texture uploads and a
// cell-sized partial update.
// Every timed step ends with glFinish so the GL work is inside the figure.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/DrawPlan.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/headless/Headless.h"

namespace {

using namespace eng;

// The headless platform, or null (the benchmark skipped) without GL.
std::unique_ptr<HeadlessPlatform> startPlatform(benchmark::State& state) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->setUp({"/tmp"}, "/tmp/quillora-bench/");
    if (platform->hasGL()) return platform;
    state.SkipWithError("no GL");
    return nullptr;
}

std::vector<uint8_t> pixels(int w, int h, uint8_t seed) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = uint8_t(i / 4 + seed);
        px[i + 1] = uint8_t(i / 1024 + seed * 3);
        px[i + 2] = seed;
        px[i + 3] = 255;
    }
    return px;
}

// One frame drawn and finished: a frame equal to the last is otherwise skipped.
void drawFrame(HeadlessPlatform& platform) {
    Director::getInstance()->setNeedsRedraw();
    platform.step(1);
    glFinish();
}

// The largest board: 20 x 20 tiles of 380 points, each with its own texture.
// range(0): 0 = the whole board scaled into the width (every tile drawn small),
//           1 = the board at scale 1 around the screen's centre (a few tiles cover it).
void BM_BoardFrame400Tiles(benchmark::State& state) {
    auto platform = startPlatform(state);
    if (!platform) return;
    Scene* scene = Scene::create();
    Node* board = Sprite::createWithColor(Color3B(235, 235, 235), Size(7600, 7600));
    for (int t = 0; t < 400; ++t) {
        std::vector<uint8_t> px = pixels(380, 380, uint8_t(t));
        Texture2D* texture =
            Texture2D::createWithData(px.data(), px.size(), Texture2D::PixelFormat::RGBA8888, 380, 380);
        Sprite* tile = Sprite::createWithTexture(texture);
        tile->setAnchorPoint(Vec2(0, 0));
        tile->setPosition(float(t % 20) * 380, float(19 - t / 20) * 380);
        board->addChild(tile, 0, t);
    }
    board->setPosition(360, 693);
    board->setScale(state.range(0) == 0 ? 720.0f / 7600 : 1.0f);
    scene->addChild(board);
    Director::getInstance()->runWithScene(scene);
    platform->step(2);
    glFinish();
    for (auto _ : state) drawFrame(*platform);
    state.counters["draw_calls"] = platform->renderer()->getDrawCalls();
    state.counters["quads"] = platform->renderer()->getQuadCount();
}
BENCHMARK(BM_BoardFrame400Tiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a draw call costs beside the pixels: the screen covered by a grid of
// range(0) x range(0) opaque quads, all of one texture (one draw call) or
// each of its own (one draw call each); the pixels shaded are the same.
void BM_DrawCalls(benchmark::State& state) {
    auto platform = startPlatform(state);
    if (!platform) return;
    const int side = int(state.range(0));
    const bool own = state.range(1) != 0;
    std::vector<uint8_t> px = pixels(128, 128, 7);
    RefPtr<Texture2D> shared =
        Texture2D::createWithData(px.data(), px.size(), Texture2D::PixelFormat::RGBA8888, 128, 128);
    Scene* scene = Scene::create();
    for (int q = 0; q < side * side; ++q) {
        Texture2D* texture =
            own ? Texture2D::createWithData(px.data(), px.size(), Texture2D::PixelFormat::RGBA8888, 128, 128)
                : shared.get();
        Sprite* quad = Sprite::createWithTexture(texture);
        quad->setAnchorPoint(Vec2(0, 0));
        quad->setScale(720.0f / side / 128, 1280.0f / side / 128);
        quad->setPosition(float(q % side) * 720 / side, float(q / side) * 1280 / side);
        scene->addChild(quad);
    }
    Director::getInstance()->runWithScene(scene);
    platform->step(2);
    glFinish();
    for (auto _ : state) drawFrame(*platform);
    state.counters["draw_calls"] = platform->renderer()->getDrawCalls();
    state.counters["fill"] = platform->renderer()->getFillPixels() / (720.0 * 1280.0);
}
BENCHMARK(BM_DrawCalls)->Args({8, 0})->Args({8, 1})->Unit(benchmark::kMillisecond);

// Planning a board frame, without GL (what the renderer does on the CPU
// before it sends a frame): a light background, 20 x 20 tiles of their own
// textures, an opaque bar at the top and the palette's bar at the bottom with
// 24 buttons that alternate two sheets. Every frame of a pinch plans anew.
// range(0): 0 = the whole board scaled into the width, 1 = the board at
// scale 1 around the screen's centre (most tiles outside the screen).
void BM_DrawPlanBoardFrame(benchmark::State& state) {
    std::vector<RefPtr<Texture2D>> textures;  // no GL: size and opacity only
    for (int t = 0; t < 402; ++t) {
        std::vector<uint8_t> px = pixels(32, 32, uint8_t(t));
        textures.emplace_back(
            Texture2D::createWithData(px.data(), px.size(), Texture2D::PixelFormat::RGBA8888, 32, 32));
    }
    FrameList frame;
    const auto add = [&](float x, float y, float w, float h, Texture2D* texture, bool opaque) {
        frame.vertices.push_back(Vertex{x, y, 255, 255, 255, 255, 0, 1});
        frame.vertices.push_back(Vertex{x + w, y, 255, 255, 255, 255, 1, 1});
        frame.vertices.push_back(Vertex{x, y + h, 255, 255, 255, 255, 0, 0});
        frame.vertices.push_back(Vertex{x + w, y + h, 255, 255, 255, 255, 1, 0});
        QuadState quad;
        quad.texture = texture;
        quad.serial = texture->getSerial();
        quad.opaque = opaque;
        quad.keepsTexelAlpha = true;
        frame.quads.push_back(quad);
    };
    add(0, 0, 720, 1280, textures[400].get(), true);
    const float tile = state.range(0) == 0 ? 36 : 380;
    const float left = 360 - 10 * tile, bottom = 693 - 10 * tile;
    for (int t = 0; t < 400; ++t)
        add(left + float(t % 20) * tile, bottom + float(19 - t / 20) * tile, tile, tile,
            textures[size_t(t)].get(), true);
    add(0, 1180, 720, 100, textures[400].get(), true);
    add(0, 0, 720, 206, textures[400].get(), true);
    for (int b = 0; b < 24; ++b)
        add(float(b % 12) * 60, float(b / 12) * 100 + 3, 56, 96, textures[size_t(400 + b % 2)].get(), false);
    const TargetSize screen = TargetSize::of(720, 1280, 720, 1280);
    DrawPlan plan;
    for (auto _ : state) {
        plan.build(frame, screen, true);
        benchmark::DoNotOptimize(plan.batches().data());
    }
    state.counters["batches"] = double(plan.batches().size());
    state.counters["quads"] = plan.quadCount();
}
BENCHMARK(BM_DrawPlanBoardFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Capture of a tile built as the board builds it (a plain square with 25
// cell sprites), and of one 76 x 76 cell sprite.
void BM_Capture(benchmark::State& state) {
    auto platform = startPlatform(state);
    if (!platform) return;
    const int side = int(state.range(0));
    std::vector<uint8_t> px = pixels(76, 76, 9);
    RefPtr<Texture2D> cellTexture =
        Texture2D::createWithData(px.data(), px.size(), Texture2D::PixelFormat::RGBA8888, 76, 76);
    RefPtr<Node> node;
    if (side == 380) {
        node = Sprite::createWithColor(Color3B(235, 235, 235), Size(380, 380));
        for (int i = 0; i < 25; ++i) {
            Sprite* cell = Sprite::createWithTexture(cellTexture.get());
            cell->setAnchorPoint(Vec2(0, 0));
            cell->setPosition(float(i % 5) * 76, 304 - float(i / 5) * 76);
            node->addChild(cell);
        }
    } else {
        node = Sprite::createWithTexture(cellTexture.get());
        static_cast<Sprite*>(node.get())->setColor(Color3B(166, 166, 166));
    }
    for (auto _ : state) {
        Image image = captureNode(node.get());
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_Capture)->Arg(380)->Arg(76)->Unit(benchmark::kMicrosecond);

// A texture made from RGBA bytes (as a redrawn tile or the preview is), then released.
void BM_TextureUpload(benchmark::State& state) {
    auto platform = startPlatform(state);
    if (!platform) return;
    const int side = int(state.range(0));
    std::vector<uint8_t> px = pixels(side, side, 3);
    for (auto _ : state) {
        RefPtr<Texture2D> texture =
            Texture2D::createWithData(px.data(), px.size(), Texture2D::PixelFormat::RGBA8888, side, side);
        glFinish();
        AutoreleasePool::instance().drain();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_TextureUpload)->Arg(380)->Arg(800)->Unit(benchmark::kMicrosecond);

// One painted cell written into a tile's texture in place.
void BM_UpdateSubData76(benchmark::State& state) {
    auto platform = startPlatform(state);
    if (!platform) return;
    std::vector<uint8_t> tile = pixels(380, 380, 1), cell = pixels(76, 76, 2);
    RefPtr<Texture2D> texture =
        Texture2D::createWithData(tile.data(), tile.size(), Texture2D::PixelFormat::RGBA8888, 380, 380);
    int i = 0;
    for (auto _ : state) {
        texture->updateSubData((i % 5) * 76, (i / 5 % 5) * 76, 76, 76, cell.data());
        glFinish();
        ++i;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cell.size()));
}
BENCHMARK(BM_UpdateSubData76)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

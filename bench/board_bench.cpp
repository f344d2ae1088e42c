// Colouring-board benchmarks, headless on llvmpipe, for N = 50, 75, 100 and
// K = 30: loading frames (two tiles each), a tap that paints one cell,
// switching the highlight between two colours that cover the picture, a
// colour change of a fully painted colour (spray-sized), a pinch step, the
// tile streamer's plan of one draw, and the peak resident memory of an open board. Every timed step includes
// the frame that draws its result.
//
// --before in the arguments measures the straightforward policy for
// comparison: a new texture of the whole tile or preview for every change,
// and every tile drawn even when off screen.
#include <GLES2/gl2.h>  // glFinish: a frame counts until llvmpipe has drawn it
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "engine/event/Event.h"
#include "engine/image/Image.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "platform/headless/Headless.h"

namespace {

using benchpics::kColours;

struct Bench {
    std::string dir;
    std::unique_ptr<eng::HeadlessPlatform> platform;
    GameLayer* layer = nullptr;
};

Bench& bench() {
    static Bench b;
    return b;
}

// Writes "<name>.dat" and "<name>.png" in the bench's folder.
void writePicture(const std::string& name, int N, const std::function<int(int, int)>& colourOf) {
    benchpics::writeBenchPicture(bench().dir + name, N, colourOf);
}

// A picture of 30 colours in irregular bands with a blank corner.
int mixed(int N, int r, int c) {
    if (r < N / 10 && c < N / 10) return 32;
    return benchpics::fullGridColour(r, c);
}

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    bench().dir = (std::filesystem::temp_directory_path() / "quillora-board-bench/").string();
    std::filesystem::remove_all(bench().dir);
    std::filesystem::create_directories(bench().dir);
    bench().platform = std::make_unique<eng::HeadlessPlatform>();
    bench().platform->setUp({benchpics::benchContentDir()}, bench().dir);
    for (int N : {50, 75, 100}) {
        writePicture("mixed" + std::to_string(N), N, [N](int r, int c) { return mixed(N, r, c); });
        writePicture("two" + std::to_string(N), N, [](int r, int c) { return (r + c) % 2; });
    }
}

// One frame of 1/60 s, drawn to the end: llvmpipe rasterizes lazily, and
// without the finish a frame's drawing would be paid by a later read-back.
void frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
        bench().platform->step();
        glFinish();
    }
}

// Opens the board; returns the time of each loading frame in milliseconds.
std::vector<double> openBoard(const std::string& name) {
    setUpOnce();
    eng::Director::destroyInstance();
    bench().platform->setUp({benchpics::benchContentDir()}, bench().dir);
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");  // as the launch does
    ex_resetGlobals();
    snprintf(ex_szGamefile, sizeof ex_szGamefile, "%s%s", bench().dir.c_str(), name.c_str());
    ex_cGameType = 6;
    eng::Scene* scene = GameLayer::createScene();
    eng::Director::getInstance()->runWithScene(scene);
    bench().layer = static_cast<GameLayer*>(scene->getChildren()[0]);
    std::vector<double> frames;
    while (bench().layer->m_bLoading) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (std::getenv("BOARD_BENCH_TRACE"))
            fprintf(stderr, "loading frame %zu: %.2f ms\n", frames.size(), frames.back());
    }
    frame();
    return frames;
}

void zoomToHalf() {
    GameLayer* layer = bench().layer;
    layer->cb_gamebtn_touched(layer->m_pGameMenu->getChildByTag(6));
    frame(2);
}

eng::Vec2 cellPoint(int r, int c) {
    GameLayer* layer = bench().layer;
    const float s = layer->m_pBoardNode->getScale();
    const eng::Vec2 p = layer->m_pBoardNode->getPosition();
    const float half = s * 76 * layer->gridSide() / 2;
    return eng::Vec2(p.x - half + (c + 0.5f) * 76 * s, p.y + half - (r + 0.5f) * 76 * s);
}

void BM_LoadingFrames(benchmark::State& state) {
    const int N = int(state.range(0));
    std::vector<double> all;
    for (auto _ : state) {
        std::vector<double> frames = openBoard("mixed" + std::to_string(N));
        all.insert(all.end(), frames.begin(), frames.end());
    }
    std::sort(all.begin(), all.end());
    state.counters["worst_ms"] = all.back();
    state.counters["median_ms"] = all[all.size() / 2];
    state.counters["frames"] = double(all.size()) / double(state.iterations());
}

// A tap on one cell at half scale (cells 38 points wide): alternately two
// wrong colours, so every tap paints.
void BM_TapOneCell(benchmark::State& state) {
    const int N = int(state.range(0));
    openBoard("mixed" + std::to_string(N));
    zoomToHalf();
    GameLayer* layer = bench().layer;
    const int r = N / 2, c = N / 2;
    const int v = layer->pictureCell(r * N + c);
    const eng::Vec2 at = cellPoint(r, c);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();  // selecting is its own benchmark
        layer->setBtnColor(char((v + 1 + (i++ & 1)) % kColours));
        do frame();
        while (layer->hasBackgroundWork());
        state.ResumeTiming();
        bench().platform->touchDown(0, at);
        bench().platform->touchUp(0, at);
        frame();
    }
}

// The highlight moves between colours 0 and 1, which cover the whole picture.
void BM_SetBtnColorWholePicture(benchmark::State& state) {
    const int N = int(state.range(0));
    openBoard("two" + std::to_string(N));
    if (state.range(1)) zoomToHalf();
    GameLayer* layer = bench().layer;
    int i = 0;
    for (auto _ : state) {
        layer->setBtnColor(char(i++ & 1));
        frame();
    }
    // One more switch from a settled board: the frames until every tile has
    // caught up in the background, and the slowest of them.
    while (layer->hasBackgroundWork()) frame();
    layer->setBtnColor(char(i & 1));
    int frames = 0;
    double worst = 0;
    while (layer->hasBackgroundWork() && frames < 1000) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (std::getenv("BOARD_BENCH_TRACE")) fprintf(stderr, "settle frame %d: %.2f ms\n", frames, ms);
        worst = std::max(worst, ms);
        ++frames;
    }
    state.counters["settle_frames"] = frames;
    state.counters["settle_worst_ms"] = worst;
    state.SetLabel(state.range(1) ? "half scale" : "smallest scale");
}

// A colour with about N^2/30 painted cells, right and wrong, gets a new
// colour: every such cell, its tiles and the preview are redrawn.
void BM_ColourChangeSpraySized(benchmark::State& state) {
    const int N = int(state.range(0));
    openBoard("mixed" + std::to_string(N));
    GameLayer* layer = bench().layer;
    int painted = 0;
    for (int i = 0; i < N * N; ++i) {
        const int v = layer->pictureCell(i);
        if (v == 5 || (v == 6 && i % 4 == 0)) {
            layer->cellState(i) = 5;
            ++painted;
        }
    }
    layer->setBtnColor(5);
    zoomToHalf();
    int i = 0;
    for (auto _ : state) {
        layer->colorBtnColorChange(eng::Color3B(uint8_t(10 + (i & 1)), 200, uint8_t(i & 0x7f)));
        ++i;
        frame();
    }
    state.counters["cells"] = painted;
}

// Writing the progress file of an N = 100 board (atomic replace with fsync),
// part of a colour change and of finishing.
void BM_ProgressFileWrite(benchmark::State& state) {
    openBoard("mixed100");
    for (auto _ : state) bench().layer->quillora_file_write();
}

// Pinch steps in the cross-fade, alternating between board scales 0.25 and
// 0.45 (every tile drawn at opacity below 128, over the preview).
void BM_PinchStep(benchmark::State& state) {
    const int N = int(state.range(0));
    openBoard("mixed" + std::to_string(N));
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    const eng::Vec2 home(360, 693), dir(0.6f, 0.8f);
    const float start = 100;  // finger distance at the smallest scale
    dispatcher->dispatchTouches(eng::TouchPhase::Began,
                                {{0, home - dir * (start / 2)}, {1, home + dir * (start / 2)}});
    frame();
    const float minScale = bench().layer->m_fMinScale;
    int i = 0;
    for (auto _ : state) {
        const float target = (i++ & 1) ? 0.45f : 0.25f;
        const float half = start * target / minScale / 2;
        dispatcher->dispatchTouches(eng::TouchPhase::Moved, {{0, home - dir * half}, {1, home + dir * half}});
        frame();
    }
    dispatcher->dispatchTouches(eng::TouchPhase::Ended, {{0, home}, {1, home}});
}

// One whole tile composed on the CPU from the cached cell images and
// uploaded into a texture (glTexSubImage2D of 380 x 380 RGBA).
void BM_TileUpload(benchmark::State& state) {
    openBoard("mixed50");
    GameLayer* layer = bench().layer;
    eng::RefPtr<eng::Texture2D> texture;
    for (auto _ : state) {
        const board::PixelBuffer pixels = layer->tilePixels(60);
        if (!texture)
            texture = eng::Texture2D::createWithData(pixels.data(), pixels.size(),
                                                     eng::Texture2D::PixelFormat::RGBA8888, 380, 380);
        else
            texture->updateSubData(0, 0, 380, 380, pixels.data());
    }
}

// One tile composed with its 25 unpainted cells in the other highlight (the highlight's pixel work).
void BM_TileHighlightWrite(benchmark::State& state) {
    openBoard("two50");
    GameLayer* layer = bench().layer;
    int i = 0;
    for (auto _ : state) {
        layer->setBtnColor(char(i++ & 1));
        benchmark::DoNotOptimize(layer->tilePixels(60));
    }
}

// The streamer's plan of one draw for an N = 100 board (400 tiles) at half
// scale, mid-board, as a zoom to half scale leaves it: the tiles near the
// screen hold level-0 textures, the others none. What planning adds to each
// frame of a pan, before any tile is composed.
void BM_TilePlan(benchmark::State& state) {
    constexpr int N = 100, D = N / board::kCellsPerTile;
    board::TileView view;
    view.board = board::BoardView{0.5f, eng::Vec2(360, 693), N};
    view.screen = eng::Rect(0, 0, 720, 1280);
    std::vector<board::TileState> tiles(size_t(D) * D);
    board::PageLayout pages(D * D);
    for (int t = 0; t < D * D; ++t) {
        tiles[size_t(t)].exists = true;
        if (board::tileInView(view, t, 1)) pages.place(t, 0);
    }
    const board::StreamBudget budget{size_t(24) << 20, 24 * board::tileBytes(0), 2};
    uint32_t draw = 0;
    for (auto _ : state) benchmark::DoNotOptimize(board::planTiles(view, tiles, pages, budget, ++draw));
    state.counters["pages"] = double(pages.pages().size());
}

void BM_IdleFrame(benchmark::State& state) {
    openBoard("mixed" + std::to_string(int(state.range(0))));
    if (state.range(1)) zoomToHalf();
    for (auto _ : state) frame();
    state.SetLabel(state.range(1) ? "half scale" : "smallest scale");
}

// Peak resident memory of the process after an N = 100 board has loaded
// and been zoomed and panned over.
void BM_PeakRSSOpenBoard100(benchmark::State& state) {
    for (auto _ : state) {
        openBoard("mixed100");
        zoomToHalf();
        bench().layer->cb_gamebtn_touched(bench().layer->m_pGameMenu->getChildByTag(5));
        frame(2);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_LoadingFrames)->Arg(50)->Arg(75)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapOneCell)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetBtnColorWholePicture)
    ->Args({50, 0})
    ->Args({75, 0})
    ->Args({100, 0})
    ->Args({50, 1})
    ->Args({75, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourChangeSpraySized)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinchStep)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileUpload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileHighlightWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TilePlan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakRSSOpenBoard100)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--before") == 0) {
            board::PixelSprite::setWholeUploads(true);
            GameLayer::setTileCulling(false);
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Patterned-image figures: composing the 8N x 8N image of a finished picture
// on the CPU (range: N = 50, 75, 100), and the whole thumbnail of the title
// screen and import slots (stamp capture, tinting, composition, upload) on the
// headless backend with the build's content pack; and the export of a
// finished picture's replay as an animated WebP (N = 50, 100).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/import/PaintReplay.h"
#include "game/import/PatternedImage.h"
#include "platform/headless/Headless.h"

namespace {

// A finished picture of N x N cells over 16 colours, with a few blank cells.
std::vector<unsigned char> progressData(int n) {
    const int k = 16;
    std::vector<unsigned char> data(3 + 3 * k + size_t(n) * n);
    data[0] = static_cast<unsigned char>(n);
    data[1] = 0x20 | 7;
    data[2] = k;
    for (int i = 0; i < 3 * k; ++i) data[3 + i] = static_cast<unsigned char>(i * 37);
    for (int c = 0; c < n * n; ++c)
        data[3 + 3 * k + c] = static_cast<unsigned char>(c % 19 < k ? c % 19 : 32);
    return data;
}

// The content pack next to the benchmark's build directory (build/bench/.. /content).
std::string contentDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("content") : (exe.parent_path().parent_path() / "content").string();
}

void BM_DrawPatternedImage(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<unsigned char> progress = progressData(n);
    ShapeStamp shape;
    for (size_t i = 0; i < shape.size(); ++i) shape[i] = (i % 4 == 3) ? uint8_t((i * 7) & 0xFF) : 255;
    std::vector<ShapeStamp> stamps;
    std::vector<unsigned char> image(size_t(n) * n * 256);
    for (auto _ : state) {
        ex_tintShapeStamps(progress.data(), shape, stamps);
        ex_drawPatternedImage(progress.data(), stamps, image.data());
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_DrawPatternedImage)->Arg(50)->Arg(75)->Arg(100);

// The export of a finished picture's replay as an animated WebP (what the
// player waits for after touching export), for a paint order that jumps
// about the picture: each frame changes cells all over it, the encoder's
// worst case.
void BM_EncodeReplay(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<unsigned char> progress = progressData(n);
    ShapeStamp shape;
    for (size_t i = 0; i < shape.size(); ++i) shape[i] = (i % 4 == 3) ? uint8_t((i * 7) & 0xFF) : 255;
    std::vector<ShapeStamp> stamps;
    ex_tintShapeStamps(progress.data(), shape, stamps);
    std::vector<uint16_t> order;
    for (int c = 0; c < n * n; ++c)
        if (progress[3 + 3 * 16 + c] < 16) order.push_back(uint16_t(c));
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> webp = ex_encodeReplay(progress.data(), order, stamps);
        bytes = webp.size();
        benchmark::DoNotOptimize(webp.data());
    }
    state.counters["file_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_EncodeReplay)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PatternedThumbnail(benchmark::State& state) {
    eng::HeadlessPlatform platform;
    if (!platform.hasGL()) {
        state.SkipWithError("no GL");
        return;
    }
    platform.setUp({contentDir()}, "/tmp/quillora-bench/");
    if (!eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist")) {
        state.SkipWithError("no content pack");
        return;
    }
    const std::vector<unsigned char> progress = progressData(int(state.range(0)));
    for (auto _ : state) {
        eng::Sprite* sprite = ex_getPatternedThumImg(progress.data());
        benchmark::DoNotOptimize(sprite);
        glFinish();
        platform.step(1);  // drains the autorelease pool
    }
    eng::Director::destroyInstance();
}
BENCHMARK(BM_PatternedThumbnail)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Content-reading figures: one 380 x 380 PNG read (and decoded) through
// FileUtils from a plain file and from a zip archive as large as the build's
// content pack (the pack's archive with the image added, stored as images are).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 380;
const char* const kName = "img/bench_380.png";

// A folder with the image, and an archive with the pack's entries plus the image.
struct Sources {
    std::string root, folder, archive;
    bool ok = false;
    ~Sources() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

Sources& sources() {
    static Sources s = [] {
        Sources made;
        const fs::path root =
            fs::temp_directory_path() / ("quillora-content-bench-" + std::to_string(::getpid()));
        made.root = root.string();
        made.folder = (root / "folder").string();
        made.archive = (root / "content.zip").string();
        fs::create_directories(root / "folder" / "img");
        // Smooth colours with some noise, so that the PNG is of an ordinary size.
        std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
        uint32_t seed = 12345;
        for (size_t i = 0; i < px.size(); i += 4) {
            seed = seed * 1664525u + 1013904223u;
            const int x = int(i / 4) % kSide, y = int(i / 4) / kSide;
            px[i] = uint8_t(x * 255 / kSide);
            px[i + 1] = uint8_t(y * 255 / kSide);
            px[i + 2] = uint8_t(seed >> 28);
            px[i + 3] = 255;
        }
        const std::string png = made.folder + "/" + kName;
        if (!eng::Image(kSide, kSide, 4, std::move(px)).saveToPNG(png, true)) return made;
        std::error_code ec;
        fs::copy_file(QUILLORA_CONTENT_ZIP, made.archive, ec);
        int code = 0;
        zip_t* zip = zip_open(made.archive.c_str(), ec ? ZIP_CREATE : 0, &code);
        if (!zip) return made;
        zip_source_t* src = zip_source_file(zip, png.c_str(), 0, 0);
        const zip_int64_t index = src ? zip_file_add(zip, kName, src, ZIP_FL_OVERWRITE) : -1;
        if (index >= 0) zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        made.ok = index >= 0 && zip_close(zip) == 0;
        return made;
    }();
    return s;
}

void useSource(benchmark::State& state, bool archive) {
    Sources& s = sources();
    if (!s.ok) state.SkipWithError("could not prepare the image and the archive");
    eng::FileUtils::destroyInstance();
    eng::FileUtils::getInstance()->setSearchPaths({archive ? s.archive : s.folder});
}

void BM_ReadImageBytes(benchmark::State& state) {
    const bool archive = state.range(0) == 1;
    useSource(state, archive);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> data = eng::FileUtils::getInstance()->getDataFromFile(kName);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetLabel(archive ? "archive" : "file");
    state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_ReadImageBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadAndDecodeImage(benchmark::State& state) {
    const bool archive = state.range(0) == 1;
    useSource(state, archive);
    for (auto _ : state) {
        eng::Image image;
        if (!image.initWithImageFile(kName)) state.SkipWithError("the image did not decode");
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetLabel(archive ? "archive" : "file");
}
BENCHMARK(BM_ReadAndDecodeImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

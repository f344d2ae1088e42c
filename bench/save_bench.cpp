// The save writer under the load a flood of host callbacks makes: eight
// threads each saving the item file a thousand times (8,000 purchases), then
// the wait of a pause or an end for what they queued; and the same wait while
// the flood still goes on. Each iteration starts from an idle writer and a
// fresh folder, as a pause meets it; the figure is the whole moment, from the
// first write to the wait's return.
//
//     build/bench/save_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/SaveWriter.h"

namespace {

constexpr int kThreads = 8;

std::string freshDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillora-save-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl + "/";
}

std::vector<uint8_t> itemBytes(int gold) {
    std::vector<uint8_t> out(8, 0);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(uint32_t(gold) >> (8 * i));
    return out;
}

// 8 x 1000 saves of the item file, then the pause's wait for them.
void BM_EightThousandItemSavesThenThePause(benchmark::State& state) {
    for (auto _ : state) {
        const std::string dir = freshDir();
        eng::SaveWriter writer;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 1000; ++i)
                    writer.write(dir + "quilloraitem.dat", itemBytes(t * 1000 + i));
            });
        for (std::thread& th : threads) th.join();
        benchmark::DoNotOptimize(writer.flush());
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EightThousandItemSavesThenThePause)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pause's wait while eight threads keep saving the item file.
void BM_ThePauseDuringAFlood(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = freshDir();
        eng::SaveWriter writer;
        std::atomic<bool> flooding{true};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; flooding.load(); ++i)
                    writer.write(dir + "quilloraitem.dat", itemBytes(t + i));
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the flood is under way
        state.ResumeTiming();
        benchmark::DoNotOptimize(writer.flush());
        state.PauseTiming();
        flooding.store(false);
        for (std::thread& th : threads) th.join();
        writer.flush();  // what the flood queued last, before its folder goes
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThePauseDuringAFlood)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

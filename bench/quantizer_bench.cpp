// Quantizer benchmark: the full six-operation call on 600x600 photos and on
// the import's 8x8-block mosaics of them (Google Benchmark), and, before that, two quality tables against
// pngquant --speed 1 (run as a separate program):
// - the whole image: the photos at 16 and 32 colours, mean CIEDE2000 and RGB PSNR of the mapped result
//   against its source, and time;
// - the cells: the import's 75 x 75 cells at 16 colours (the mosaic quantized and mapped, one pixel kept per
//   8 x 8 block) against pngquant --nofs on the same mosaic: mean CIEDE2000 of the cells against the
//   photo's samples, and isolated cells (cells none of whose four neighbours has their colour).
// The cell table marks each photo's half (bench/PhotoSet.h) and ends with each half's wins and worst
// margins; its times are the median and the slowest of nine calls on the mosaic, the first of them the
// photo's first. Photos and pngquant come from bench/setup-quantizer.sh; without them only the synthetic
// timing runs. `--no-table` skips the comparison; `--cells` prints the cell table alone and exits;
// `--tuning` leaves the held-out half out (what a change of the palette search is tuned on).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ColourMetrics.h"
#include "bench/PhotoSet.h"
#include "engine/quantize/Quantizer.h"

namespace {

using benchsupport::Photo;

struct Result {
    std::vector<uint8_t> rgb;
    double seconds = 0;       // median of the runs
    double worstSeconds = 0;  // slowest run
};

// The six-operation call, timed over several runs (the first one cold for this photo).
Result runOurs(const Photo& p, int colours, float dither) {
    Result out;
    std::vector<uint8_t> indices(size_t(p.width) * p.height);
    uint8_t palette[32 * 3];
    constexpr int kRuns = 9;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        eng::Quantizer* q = eng::quantizer_create();
        eng::quantizer_feed(q, p.rgb.data(), p.width, p.height);
        eng::quantizer_quantize(q, colours);
        eng::quantizer_get_palette(q, palette);
        eng::quantizer_map(q, p.rgb.data(), p.width, p.height, indices.data(), dither);
        eng::quantizer_destroy(q);
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    out.seconds = times[times.size() / 2];
    out.worstSeconds = times.back();
    out.rgb.resize(indices.size() * 3);
    for (size_t i = 0; i < indices.size(); ++i) std::memcpy(&out.rgb[3 * i], &palette[3 * indices[i]], 3);
    return out;
}

// Hands the picture to the external program through PNG files in dir and reads the result back.
// Returns false, with out untouched, when writing, the command or reading fails, or when the size
// differs. The seconds take in the shell, the process start and the program's own PNG work, unlike
// those of runOurs.
bool runPngquant(const Photo& p, int colours, bool dither, const std::string& dir, Result& out) {
    const std::string src = dir + "/" + p.name + ".png";
    const std::string dst = dir + "/" + p.name + "-q.png";
    if (!benchsupport::writePng(src, p)) return false;
    // The output name depends on the picture alone, so runs with other colour counts or dithering
    // write the same file; --force lets them replace it. The quotes keep a space in a path from
    // splitting the argument.
    const std::string cmd = "pngquant --speed 1 --force " + std::string(dither ? "" : "--nofs ") +
                            "--output '" + dst + "' " + std::to_string(colours) + " '" + src +
                            "' 2>/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    Photo q;
    // The status is tested first because the output of an earlier run may still lie at dst and
    // would read without error. The size must match because callers compare over the source's
    // pixel count.
    if (rc != 0 || !benchsupport::readPng(dst, q) || q.width != p.width || q.height != p.height) return false;
    out.rgb = std::move(q.rgb);
    out.seconds = std::chrono::duration<double>(t1 - t0).count();
    return true;
}

Photo mosaicOf(const Photo& p);
void printWholeImageTable(const std::vector<Photo>& photos, const std::string& dir);

// The 75 x 75 cells of a mapped 600 x 600 mosaic: the top-left pixel of each block.
constexpr int kBlock = 8;

// Only the width and height come from p, so rgb must be a picture of the same size. Cells are
// stored row by row: 600 x 600 pixels give 75 * 75 = 5625 cells, or 16875 bytes.
std::vector<uint8_t> cellsOf(const Photo& p, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> cells;
    for (int y = 0; y < p.height; y += kBlock)
        for (int x = 0; x < p.width; x += kBlock) {
            const uint8_t* px = &rgb[(size_t(y) * p.width + x) * 3];
            cells.insert(cells.end(), px, px + 3);
        }
    return cells;
}

// Cells that form a region of their own: no 4-neighbour has the same colour.
int isolatedCells(const std::vector<uint8_t>& cells, int side) {
    // Compares the colour bytes, so two palette entries of equal colour count as the same.
    auto same = [&](int a, int b) {
        return std::memcmp(&cells[3 * size_t(a)], &cells[3 * size_t(b)], 3) == 0;
    };
    int isolated = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            // The bounds tests come before the comparisons, so a border cell neither reads outside
            // the grid nor wraps into the next row. A missing neighbour counts as different: a
            // corner cell is alone when its two neighbours both differ from it.
            const bool alone = !(x > 0 && same(i, i - 1)) && !(x + 1 < side && same(i, i + 1)) &&
                               !(y > 0 && same(i, i - side)) && !(y + 1 < side && same(i, i + side));
            isolated += alone;
        }
    return isolated;
}

// One photo's row of the cell table.
struct CellRow {
    std::string name, kind;
    bool heldOut = false;
    double ours = 0, theirs = 0;  // mean CIEDE2000 of the cells
    int oursIsolated = 0, theirsIsolated = 0;
    double ms = 0, worstMs = 0;
    bool wins() const { return ours < theirs && oursIsolated <= theirsIsolated * 1.05; }
};

void printHalfSummary(const std::vector<CellRow>& rows, bool heldOut) {
    int count = 0, wins = 0;
    const CellRow *worstDe = nullptr, *worstIsolated = nullptr, *slowest = nullptr;
    for (const CellRow& r : rows) {
        if (r.heldOut != heldOut) continue;
        ++count;
        wins += r.wins();
        if (!worstDe || r.ours - r.theirs > worstDe->ours - worstDe->theirs) worstDe = &r;
        const auto ratio = [](const CellRow& c) {
            return double(c.oursIsolated) / std::max(1, c.theirsIsolated);
        };
        if (!worstIsolated || ratio(r) > ratio(*worstIsolated)) worstIsolated = &r;
        if (!slowest || r.worstMs > slowest->worstMs) slowest = &r;
    }
    if (count == 0) return;
    std::printf(
        "\n%s half: %d of %d photos win (lower dE2000, at most 5%% more isolated cells); worst dE2000 margin "
        "%+.3f (%s), worst isolated ratio %.3f (%s), slowest call %.2f ms (%s)\n",
        heldOut ? "held-out" : "tuning", wins, count, worstDe->ours - worstDe->theirs, worstDe->name.c_str(),
        double(worstIsolated->oursIsolated) / std::max(1, worstIsolated->theirsIsolated),
        worstIsolated->name.c_str(), slowest->worstMs, slowest->name.c_str());
}

void printCellTable(const std::vector<Photo>& photos, const std::string& dir) {
    std::printf(
        "\n| image (75 x 75 cells, 16 colours) | kind | half | ours dE2000 | pngquant --nofs dE2000 | margin "
        "| "
        "ours isolated | pngquant isolated | isolated ratio | ours ms (median) | ours ms (worst) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<CellRow> rows;
    for (const Photo& p : photos) {
        if (p.width % kBlock || p.height % kBlock) continue;
        const Photo mosaic = mosaicOf(p);
        const int side = p.width / kBlock;
        const std::vector<uint8_t> source = cellsOf(p, p.rgb);
        const Result run = runOurs(mosaic, 16, 1.0f);
        const std::vector<uint8_t> ours = cellsOf(p, run.rgb);
        Result pq;
        if (!runPngquant(mosaic, 16, false, dir, pq)) continue;
        const std::vector<uint8_t> theirs = cellsOf(p, pq.rgb);
        CellRow r;
        r.name = p.name;
        r.kind = p.kind;
        r.heldOut = p.heldOut;
        r.ours = benchsupport::compareImages(source.data(), ours.data(), source.size() / 3).meanDeltaE2000;
        r.theirs =
            benchsupport::compareImages(source.data(), theirs.data(), source.size() / 3).meanDeltaE2000;
        r.oursIsolated = isolatedCells(ours, side);
        r.theirsIsolated = isolatedCells(theirs, side);
        r.ms = run.seconds * 1000;
        r.worstMs = run.worstSeconds * 1000;
        std::printf("| %s | %s | %s | %.3f | %.3f | %+.3f | %d | %d | %.3f | %.2f | %.2f |%s\n",
                    r.name.c_str(), r.kind.c_str(), r.heldOut ? "held-out" : "tuning", r.ours, r.theirs,
                    r.ours - r.theirs, r.oursIsolated, r.theirsIsolated,
                    double(r.oursIsolated) / std::max(1, r.theirsIsolated), r.ms, r.worstMs,
                    r.wins() ? "" : " loses");
        std::fflush(stdout);
        rows.push_back(r);
    }
    printHalfSummary(rows, false);
    printHalfSummary(rows, true);
}

void printTables(const std::vector<Photo>& photos, bool wholeImage) {
    if (std::system("command -v pngquant >/dev/null 2>&1") != 0) {
        std::printf("pngquant not installed (bench/setup-quantizer.sh): no comparison table\n");
        return;
    }
    char dirTemplate[] = "/tmp/quantizer-bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return;
    if (wholeImage) printWholeImageTable(photos, dir);
    printCellTable(photos, dir);
    std::string cleanup = "rm -rf '" + std::string(dir) + "'";
    (void)std::system(cleanup.c_str());
}

void printWholeImageTable(const std::vector<Photo>& photos, const std::string& dir) {
    std::printf(
        "| image | colours | ours dE2000 | ours PSNR | ours ms | ours nodither dE2000 | PSNR | pngquant "
        "dE2000 "
        "| pngquant PSNR | pngquant ms | pngquant --nofs dE2000 | PSNR |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Photo& p : photos) {
        for (int colours : {16, 32}) {
            const Result ours = runOurs(p, colours, 1.0f);
            const Result plain = runOurs(p, colours, 0.0f);
            Result pq, pqPlain;
            const bool havePq =
                runPngquant(p, colours, true, dir, pq) && runPngquant(p, colours, false, dir, pqPlain);
            const size_t n = size_t(p.width) * p.height;
            const auto eo = benchsupport::compareImages(p.rgb.data(), ours.rgb.data(), n);
            const auto ep = benchsupport::compareImages(p.rgb.data(), plain.rgb.data(), n);
            std::printf("| %s | %d | %.3f | %.2f | %.2f | %.3f | %.2f |", p.name.c_str(), colours,
                        eo.meanDeltaE2000, eo.psnr, ours.seconds * 1000, ep.meanDeltaE2000, ep.psnr);
            if (havePq) {
                const auto eq = benchsupport::compareImages(p.rgb.data(), pq.rgb.data(), n);
                const auto eqp = benchsupport::compareImages(p.rgb.data(), pqPlain.rgb.data(), n);
                std::printf(" %.3f | %.2f | %.0f | %.3f | %.2f |\n", eq.meanDeltaE2000, eq.psnr,
                            pq.seconds * 1000, eqp.meanDeltaE2000, eqp.psnr);
            } else {
                std::printf(" - | - | - | - | - |\n");
            }
            std::fflush(stdout);
        }
    }
}

// Creation and release are inside the timed loop, while the index buffer is allocated once outside
// it. Dithering is left at the map call's default. As in runOurs, colours must not exceed 32.
void fullCall(benchmark::State& state, const Photo& photo, int colours) {
    std::vector<uint8_t> indices(size_t(photo.width) * photo.height);
    uint8_t palette[32 * 3];
    for (auto _ : state) {
        eng::Quantizer* q = eng::quantizer_create();
        eng::quantizer_feed(q, photo.rgb.data(), photo.width, photo.height);
        eng::quantizer_quantize(q, colours);
        eng::quantizer_get_palette(q, palette);
        eng::quantizer_map(q, photo.rgb.data(), photo.width, photo.height, indices.data());
        eng::quantizer_destroy(q);
        benchmark::DoNotOptimize(indices.data());
    }
    // Items are pixels, so the reported rate is pixels per second; a 600 x 600 picture adds 360000
    // per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(indices.size()));
}

// The import's input: the top-left pixel of every 8 x 8 block spread over its block.
Photo mosaicOf(const Photo& p) {
    Photo m = p;
    m.name = p.name + "-mosaic";
    // Clearing the low three bits gives the block's first row or column: x = 13 reads from x = 8.
    // The 7 must stay in step with kBlock, or cellsOf would no longer take one pixel per mosaic
    // block.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::memcpy(&m.rgb[(size_t(y) * p.width + x) * 3],
                        &p.rgb[(size_t(y & ~7) * p.width + (x & ~7)) * 3], 3);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    bool table = true, wholeImage = true, timings = true, tuningOnly = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-table") == 0) {
            table = false;
        } else if (std::strcmp(argv[i], "--cells") == 0) {
            wholeImage = false;
            timings = false;
        } else if (std::strcmp(argv[i], "--tuning") == 0) {
            tuningOnly = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    static std::vector<Photo> photos = benchsupport::loadPhotos();
    if (tuningOnly)
        photos.erase(std::remove_if(photos.begin(), photos.end(), [](const Photo& p) { return p.heldOut; }),
                     photos.end());
    if (table && !photos.empty()) printTables(photos, wholeImage);
    if (!timings) return 0;
    static Photo synthetic = benchsupport::syntheticPhoto(600);
    static std::vector<Photo> mosaics;
    for (const Photo& p : photos) mosaics.push_back(mosaicOf(p));
    for (const Photo& m : mosaics)
        benchmark::RegisterBenchmark(("ImportMosaic600/" + m.name + "/16").c_str(), fullCall, std::cref(m),
                                     16)
            ->Unit(benchmark::kMillisecond);
    for (int colours : {16, 32}) {
        benchmark::RegisterBenchmark(("FullCall600/synthetic/" + std::to_string(colours)).c_str(), fullCall,
                                     std::cref(synthetic), colours)
            ->Unit(benchmark::kMillisecond);
        for (const Photo& p : photos)
            benchmark::RegisterBenchmark(("FullCall600/" + p.name + "/" + std::to_string(colours)).c_str(),
                                         fullCall, std::cref(p), colours)
                ->Unit(benchmark::kMillisecond);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

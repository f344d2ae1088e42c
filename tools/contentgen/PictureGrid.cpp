// Picture file, picture image, thumbnail and default progress of a grid.
#include "tools/contentgen/PictureGrid.h"

#include <algorithm>
#include <cmath>

namespace contentgen {

// Turns a grid of palette indices into the bytes and images of one picture. writePictureFiles
// drives the encoding: it packs the cells, renders them, shrinks that render to the thumbnail and
// adds a progress file where the spec asks for one. A cell value must be kBlank or an index below
// the palette size, because the counting and drawing code indexes by it with no range check.
std::vector<int> colourCounts(const Grid& g) {
    std::vector<int> n(g.palette.size(), 0);
    for (uint8_t v : g.cells)
        if (v != kBlank) ++n[v];
    return n;
}

// Sorts indices, not colours, so that rank can then serve as the old-to-new map for the cells.
// Counts {2, 9, 5} give order {1, 2, 0} and rank {2, 0, 1}: cells of old colour 0 become 2.
void orderByUse(Grid& g) {
    const std::vector<int> n = colourCounts(g);
    std::vector<int> order(g.palette.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return n[size_t(a)] > n[size_t(b)]; });
    std::vector<uint8_t> rank(order.size());
    std::vector<Rgb> palette;
    for (size_t r = 0; r < order.size(); ++r) {
        rank[size_t(order[r])] = uint8_t(r);
        palette.push_back(g.palette[size_t(order[r])]);
    }
    for (uint8_t& v : g.cells)
        if (v != kBlank) v = rank[v];
    g.palette = palette;
}

// Layout: the side twice, the colour count k, three bytes per colour, a 16-bit count per colour
// with the low byte first, then the cells. A full 100-cell grid counts at most 10000 cells, which
// two bytes hold.
std::vector<uint8_t> pictureFile(const Grid& g) {
    const size_t k = g.palette.size();
    std::vector<uint8_t> out;
    out.push_back(uint8_t(g.n));
    out.push_back(uint8_t(g.n));
    out.push_back(uint8_t(k));
    for (const auto& c : g.palette) out.insert(out.end(), c.begin(), c.end());
    for (int count : colourCounts(g)) {
        out.push_back(uint8_t(count & 0xFF));
        out.push_back(uint8_t((count >> 8) & 0xFF));
    }
    out.insert(out.end(), g.cells.begin(), g.cells.end());
    return out;
}

Pixels pictureImage(const Grid& g) {
    const int side = g.n * kPixelsPerCell;
    Pixels p{side, side, std::vector<uint8_t>(size_t(side) * side * 4, 0)};
    for (int r = 0; r < g.n; ++r)
        for (int c = 0; c < g.n; ++c) {
            const uint8_t v = g.cells[size_t(r) * g.n + c];
            // Blank cells keep the zero fill, so they come out fully transparent.
            if (v == kBlank) continue;
            for (int y = 0; y < kPixelsPerCell; ++y)
                for (int x = 0; x < kPixelsPerCell; ++x) {
                    uint8_t* px =
                        &p.rgba[(size_t(r * kPixelsPerCell + y) * side + c * kPixelsPerCell + x) * 4];
                    std::copy(g.palette[v].begin(), g.palette[v].end(), px);
                    px[3] = 255;
                }
        }
    return p;
}

// Area average down to 200 x 200, in premultiplied colour.
Pixels thumbnail(const Pixels& image) {
    constexpr int kSide = 200;
    Pixels t{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4, 0)};
    // One step serves both axes, so the image must be square; sides of 400, 600 and 800 give
    // blocks of 2, 3 and 4 pixels.
    const double step = double(image.width) / kSide;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int sx0 = int(x * step), sx1 = int((x + 1) * step), sy0 = int(y * step),
                      sy1 = int((y + 1) * step);
            double sum[4] = {0, 0, 0, 0};
            int n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* px = &image.rgba[(size_t(sy) * image.width + sx) * 4];
                    const double a = px[3] / 255.0;
                    for (int k = 0; k < 3; ++k) sum[k] += px[k] * a;
                    sum[3] += a;
                    ++n;
                }
            uint8_t* out = &t.rgba[(size_t(y) * kSide + x) * 4];
            if (sum[3] <= 0) continue;
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(std::lround(std::min(255.0, sum[k] / sum[3])));
            // Alpha is averaged over the whole block but colour only over its visible part: two
            // opaque pixels of four keep their full colour at alpha 128.
            out[3] = uint8_t(std::lround(255.0 * sum[3] / n));
        }
    return t;
}

std::vector<uint8_t> defaultProgress(const Grid& g, int index) {
    constexpr uint8_t kUnpainted = 33;
    std::vector<uint8_t> out;
    out.push_back(uint8_t(g.n));
    out.push_back(0);
    out.push_back(uint8_t(g.palette.size()));
    for (const auto& c : g.palette) out.insert(out.end(), c.begin(), c.end());
    const size_t cellsAt = out.size();
    // Offset in `out` of the last painted cell; 0 means none, since cells start only at cellsAt,
    // behind the header.
    size_t lastPainted = 0;
    bool anyOpen = false;
    for (size_t i = 0; i < g.cells.size(); ++i) {
        const uint8_t v = g.cells[i];
        const int row = int(i) / g.n;
        bool painted = false;
        // Index 0 paints palette entry 0, which is the most used colour only if the grid went
        // through orderByUse. At 50 cells the upper third is rows 0 to 15.
        if (v != kBlank) painted = index == 0 ? v == 0 : row < g.n / 3;
        if (painted) lastPainted = out.size();
        if (v != kBlank && !painted) anyOpen = true;
        out.push_back(v == kBlank ? kBlank : (painted ? v : kUnpainted));
    }
    // A picture of one colour (or all in its upper third) would come out fully
    // painted without the finished bit, leaving the board nothing to finish.
    if (!anyOpen && lastPainted >= cellsAt) out[lastPainted] = kUnpainted;
    return out;
}

bool writePictureFiles(const PictureSpec& spec, const Grid& g, const std::string& outDir, Pixels& thumb) {
    const std::vector<uint8_t> file = pictureFile(g);
    const Pixels image = pictureImage(g);
    thumb = thumbnail(image);
    // The chain stops at the first failed write, but thumb is already filled by then.
    bool ok = writeFile(outDir + "/" + spec.base + ".dat", file.data(), file.size()) &&
              writeWebpLossless(outDir + "/" + spec.base + ".webp", image) &&
              writeWebpLossless(outDir + "/" + spec.thumb, thumb);
    if (spec.hasDefaultProgress()) {
        const std::vector<uint8_t> progress = defaultProgress(g, spec.index);
        ok = ok && writeFile(outDir + "/default/" + spec.name() + "_1.tmp", progress.data(), progress.size());
    }
    return ok;
}

}  // namespace contentgen

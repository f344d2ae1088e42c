// Emoji to paint-by-number pictures.
#include "tools/contentgen/Pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "engine/quantize/Quantizer.h"
#include "tools/contentgen/EmojiCatalogue.h"

namespace contentgen {

namespace {

constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr uint8_t kBlank = 32;
constexpr int kPixelsPerCell = 8;

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// The glyph bitmaps, premultiplied BGRA as FreeType gives them (the memory
// layout of cairo's ARGB32), loaded once on one thread.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

std::map<unsigned, Bitmap>& bitmaps() {
    static std::map<unsigned, Bitmap> cache;
    return cache;
}

std::string format(const char* f, int a, int b, int c, int d = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// Distinct colours (5 bits a channel) each covering at least 0.3% of the
// glyph's opaque pixels.
int colourComplexity(const Bitmap& bm) {
    std::map<uint32_t, int> counts;
    int opaque = 0;
    for (size_t i = 0; i + 3 < bm.bgra.size(); i += 4) {
        const int a = bm.bgra[i + 3];
        if (a < 128) continue;
        ++opaque;
        // Premultiplied BGRA: undo the alpha before binning.
        auto level = [&](int v) { return uint32_t(std::min(255, v * 255 / a) >> 3); };
        ++counts[(level(bm.bgra[i + 2]) << 10) | (level(bm.bgra[i + 1]) << 5) | level(bm.bgra[i])];
    }
    int n = 0;
    for (const auto& kv : counts)
        if (kv.second * 1000 >= opaque * 3) ++n;
    return n;
}

int cellsFor(int imageSize) {
    return imageSize / kPixelsPerCell;
}

int maxColoursFor(int n) {
    return n <= 50 ? 16 : (n <= 75 ? 24 : 32);
}

struct Grid {
    int n = 0;
    std::vector<uint8_t> cells;  // palette index or kBlank, row by row from the top
    std::vector<std::array<uint8_t, 3>> palette;
};

// Draws the emoji over the picture image's area, centred with a margin of
// blank cells, and averages each cell's 8 x 8 pixels.
bool sampleCells(const Bitmap& bm, int n, std::vector<std::array<uint8_t, 4>>& out) {
    int x0 = bm.width, y0 = bm.height, x1 = -1, y1 = -1;
    for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x)
            if (bm.bgra[(size_t(y) * bm.width + x) * 4 + 3] > 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return false;
    const int side = n * kPixelsPerCell;
    const int margin = int(std::lround(n * 0.05));
    const double extent = std::max(x1 - x0 + 1, y1 - y0 + 1);
    const double scale = double((n - 2 * margin) * kPixelsPerCell) / extent;

    cairo_surface_t* src = cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(bm.bgra.data()), CAIRO_FORMAT_ARGB32, bm.width, bm.height, bm.width * 4);
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    cairo_translate(cr, side / 2.0, side / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -(x0 + x1 + 1) / 2.0, -(y0 + y1 + 1) / 2.0);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_surface_destroy(src);
    cairo_surface_flush(canvas.surface());

    const uint8_t* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    out.assign(size_t(n) * n, {0, 0, 0, 0});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            uint32_t sum[4] = {0, 0, 0, 0};  // premultiplied r, g, b and alpha
            for (int y = 0; y < kPixelsPerCell; ++y) {
                const uint32_t* row =
                    reinterpret_cast<const uint32_t*>(data + size_t(r * kPixelsPerCell + y) * stride) +
                    c * kPixelsPerCell;
                for (int x = 0; x < kPixelsPerCell; ++x) {
                    sum[0] += (row[x] >> 16) & 0xFF;
                    sum[1] += (row[x] >> 8) & 0xFF;
                    sum[2] += row[x] & 0xFF;
                    sum[3] += row[x] >> 24;
                }
            }
            auto& cell = out[size_t(r) * n + c];
            cell[3] = uint8_t(sum[3] / 64);
            if (sum[3] == 0) continue;
            for (int k = 0; k < 3; ++k)
                cell[size_t(k)] = uint8_t(std::min<uint32_t>(255, (sum[k] * 255 + sum[3] / 2) / sum[3]));
        }
    return true;
}

int dist2(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += (int(a[size_t(k)]) - b[size_t(k)]) * (int(a[size_t(k)]) - b[size_t(k)]);
    return d;
}

// Folds colour `from` into colour `into` and drops it from the palette.
void mergeColour(Grid& g, int from, int into) {
    for (uint8_t& v : g.cells) {
        if (v == kBlank) continue;
        if (v == from) v = uint8_t(into);
        if (v > from) --v;
    }
    g.palette.erase(g.palette.begin() + from);
}

std::vector<int> counts(const Grid& g) {
    std::vector<int> n(g.palette.size(), 0);
    for (uint8_t v : g.cells)
        if (v != kBlank) ++n[v];
    return n;
}

// Colours that players could not tell apart, or that only a speck of cells
// carry, are folded into their nearest neighbour.
void tidyPalette(Grid& g) {
    constexpr int kMinCells = 3;
    constexpr int kMinDistance2 = 20 * 20;
    for (;;) {
        const std::vector<int> n = counts(g);
        if (g.palette.size() <= 1) break;
        int victim = -1, target = -1;
        // Unused or speck colours first, the smallest first.
        int smallest = kMinCells;
        for (size_t i = 0; i < n.size(); ++i)
            if (n[i] < smallest) {
                smallest = n[i];
                victim = int(i);
            }
        if (victim >= 0) {
            int best = INT32_MAX;
            for (size_t j = 0; j < g.palette.size(); ++j)
                if (int(j) != victim && dist2(g.palette[size_t(victim)], g.palette[j]) < best) {
                    best = dist2(g.palette[size_t(victim)], g.palette[j]);
                    target = int(j);
                }
        } else {
            int best = kMinDistance2;
            for (size_t i = 0; i < g.palette.size(); ++i)
                for (size_t j = i + 1; j < g.palette.size(); ++j)
                    if (dist2(g.palette[i], g.palette[j]) < best) {
                        best = dist2(g.palette[i], g.palette[j]);
                        victim = n[i] < n[j] ? int(i) : int(j);
                        target = n[i] < n[j] ? int(j) : int(i);
                    }
        }
        if (victim < 0) break;
        mergeColour(g, victim, target);
    }
    // The most used colour first.
    const std::vector<int> n = counts(g);
    std::vector<int> order(g.palette.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return n[size_t(a)] > n[size_t(b)]; });
    std::vector<uint8_t> rank(order.size());
    std::vector<std::array<uint8_t, 3>> palette;
    for (size_t r = 0; r < order.size(); ++r) {
        rank[size_t(order[r])] = uint8_t(r);
        palette.push_back(g.palette[size_t(order[r])]);
    }
    for (uint8_t& v : g.cells)
        if (v != kBlank) v = rank[v];
    g.palette = palette;
}

bool buildGrid(const Bitmap& bm, int n, Grid& g) {
    std::vector<std::array<uint8_t, 4>> sampled;
    if (!sampleCells(bm, n, sampled)) return false;
    std::vector<uint8_t> rgb;
    for (const auto& c : sampled)
        if (c[3] >= 128) rgb.insert(rgb.end(), {c[0], c[1], c[2]});
    if (rgb.empty()) return false;
    const int count = int(rgb.size() / 3);

    eng::Quantizer* q = eng::quantizer_create();
    eng::quantizer_feed(q, rgb.data(), count, 1);
    const int k = eng::quantizer_quantize(q, maxColoursFor(n));
    std::vector<uint8_t> palette(size_t(k) * 3);
    eng::quantizer_get_palette(q, palette.data());
    std::vector<uint8_t> indices(static_cast<size_t>(count));
    eng::quantizer_map(q, rgb.data(), count, 1, indices.data(), 0.0f);  // cells are not dithered
    eng::quantizer_destroy(q);

    g.n = n;
    g.palette.clear();
    for (int i = 0; i < k; ++i)
        g.palette.push_back({palette[size_t(3 * i)], palette[size_t(3 * i + 1)], palette[size_t(3 * i + 2)]});
    g.cells.assign(size_t(n) * n, kBlank);
    size_t next = 0;
    for (size_t i = 0; i < sampled.size(); ++i)
        if (sampled[i][3] >= 128) g.cells[i] = indices[next++];
    tidyPalette(g);
    return true;
}

std::vector<uint8_t> pictureFile(const Grid& g) {
    const size_t k = g.palette.size();
    std::vector<uint8_t> out;
    out.push_back(uint8_t(g.n));
    out.push_back(uint8_t(g.n));
    out.push_back(uint8_t(k));
    for (const auto& c : g.palette) out.insert(out.end(), c.begin(), c.end());
    for (int count : counts(g)) {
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
            out[3] = uint8_t(std::lround(255.0 * sum[3] / n));
        }
    return t;
}

// A partly painted progress file: index 0 has its main colour painted, index
// 1 the cells of its upper third.
std::vector<uint8_t> defaultProgress(const Grid& g, int index) {
    std::vector<uint8_t> out;
    out.push_back(uint8_t(g.n));
    out.push_back(0);
    out.push_back(uint8_t(g.palette.size()));
    for (const auto& c : g.palette) out.insert(out.end(), c.begin(), c.end());
    for (size_t i = 0; i < g.cells.size(); ++i) {
        const uint8_t v = g.cells[i];
        const int row = int(i) / g.n;
        bool painted = false;
        if (v != kBlank) painted = index == 0 ? v == 0 : row < g.n / 3;
        out.push_back(v == kBlank ? kBlank : (painted ? v : uint8_t(33)));
    }
    return out;
}

PictureResult makePicture(const PictureSpec& spec, const std::string& outDir) {
    PictureResult result;
    result.spec = spec;
    const auto it = bitmaps().find(spec.codepoint);
    Grid g;
    if (it == bitmaps().end() || !buildGrid(it->second, cellsFor(spec.imageSize), g)) {
        result.error = "no artwork for " + spec.base;
        return result;
    }
    const std::vector<uint8_t> file = pictureFile(g);
    const Pixels image = pictureImage(g);
    result.thumbnail = thumbnail(image);
    bool ok = writeFile(outDir + "/" + spec.base + ".dat", file.data(), file.size()) &&
              writeWebpLossless(outDir + "/" + spec.base + ".webp", image) &&
              writeWebpLossless(outDir + "/" + spec.thumb, result.thumbnail);
    if (spec.index <= 1) {
        const std::string name = spec.base.substr(spec.base.find_last_of('/') + 1);
        const std::vector<uint8_t> progress = defaultProgress(g, spec.index);
        ok = ok && writeFile(outDir + "/default/" + name + "_1.tmp", progress.data(), progress.size());
    }
    if (!ok) result.error = "cannot write " + spec.base;
    result.cells = g.n;
    result.colours = int(g.palette.size());
    return result;
}

}  // namespace

std::vector<PictureSpec> pictureSpecs(std::string& error) {
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, kEmojiFont, 0, &ft.face) ||
        ft.face->num_fixed_sizes < 1 || FT_Select_Size(ft.face, 0)) {
        error = std::string("cannot open ") + kEmojiFont;
        return {};
    }
    std::vector<PictureSpec> specs;
    for (int c = 0; c < kCategories; ++c) {
        std::vector<unsigned> chosen;
        for (unsigned cp : emojiCandidates(c)) {
            if (chosen.size() == size_t(kPicturesPerCategory)) break;
            const FT_UInt glyph = FT_Get_Char_Index(ft.face, cp);
            if (glyph == 0 || FT_Load_Glyph(ft.face, glyph, FT_LOAD_COLOR)) continue;
            const FT_Bitmap& b = ft.face->glyph->bitmap;
            if (b.pixel_mode != FT_PIXEL_MODE_BGRA) continue;
            Bitmap bm{int(b.width), int(b.rows), std::vector<uint8_t>(size_t(b.width) * b.rows * 4)};
            for (unsigned y = 0; y < b.rows; ++y)
                std::memcpy(&bm.bgra[size_t(y) * b.width * 4], b.buffer + ptrdiff_t(y) * b.pitch,
                            size_t(b.width) * 4);
            bitmaps()[cp] = std::move(bm);
            chosen.push_back(cp);
        }
        if (chosen.size() < size_t(kPicturesPerCategory)) {
            error = "the emoji font lacks glyphs for category " + std::to_string(c + 1);
            return {};
        }
        // Simpler artwork gets the smaller grids: order by the number of
        // colours that cover a visible part of the glyph (stable, so equally
        // simple glyphs keep the catalogue's order).
        std::stable_sort(chosen.begin(), chosen.end(), [](unsigned a, unsigned b) {
            return colourComplexity(bitmaps()[a]) < colourComplexity(bitmaps()[b]);
        });
        const SizeGroups groups = sizeGroups(c);
        int index = 0;
        for (int gIdx = 0; gIdx < 3; ++gIdx) {
            const int size = 400 + 200 * gIdx;
            for (int number = 1; number <= groups.count[gIdx]; ++number, ++index) {
                PictureSpec s;
                s.category = c;
                s.index = index;
                s.imageSize = size;
                s.number = number;
                s.codepoint = chosen[size_t(index)];
                s.base = format("img/%d/%d_%d_%.3d", c + 1, c + 1, size, number);
                s.thumb = format("thum/%d/%d_%.3d.webp", c + 1, size, number);
                specs.push_back(s);
            }
        }
    }
    return specs;
}

std::vector<PictureResult> makePictures(const std::vector<PictureSpec>& specs, const std::string& outDir,
                                        int threads) {
    std::vector<PictureResult> results(specs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < specs.size(); i = next++) results[i] = makePicture(specs[i], outDir);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(1, threads); ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return results;
}

}  // namespace contentgen

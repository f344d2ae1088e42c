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

// Picks an emoji for each catalogue entry and turns it into a finished picture. pictureSpecs must
// run first: it loads the glyphs into the shared bitmap cache and assigns codepoints by artwork
// complexity. makePictures then spreads the specs over threads that only look the cache up, which
// is why no lock guards it. For an emoji, control goes from sampling the glyph into cells, through
// the quantizer, to tidying the palette; a studio grid skips all of that and goes straight to
// writing.
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Frees the face before the library that owns it. The null checks let an early return after a
// failed open clean up just what was created.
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
    // Rows are packed with no padding, so a row is exactly width * 4 bytes; the sampling code
    // relies on this as its stride.
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

std::map<unsigned, Bitmap>& bitmaps() {
    static std::map<unsigned, Bitmap> cache;
    return cache;
}

// Distinct colours (5 bits a channel) each covering at least 0.3% of the
// glyph's opaque pixels.
int colourComplexity(const Bitmap& bm) {
    // Keyed by a 15-bit colour, five bits each for red, green and blue, so near-identical shades
    // share a bin.
    std::map<uint32_t, int> counts;
    int opaque = 0;
    for (size_t i = 0; i + 3 < bm.bgra.size(); i += 4) {
        const int a = bm.bgra[i + 3];
        // Skipping faint edge pixels also keeps the division by alpha below away from zero.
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

// The limit must not pass 32: palette indices then stay at 31 or below and cannot collide with
// kBlank.
int maxColoursFor(int n) {
    return n <= 50 ? 16 : (n <= 75 ? 24 : 32);
}

// Draws the emoji over the picture image's area, centred with a margin of
// blank cells, and averages each cell's 8 x 8 pixels.
bool sampleCells(const Bitmap& bm, int n, std::vector<std::array<uint8_t, 4>>& out) {
    // Bounding box of the visible pixels, started inside out so that the first hit sets all four
    // edges. x1 still at -1 means the glyph is fully transparent.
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
    // The margin is per side: 50 cells give 3, leaving 44 cells or 352 pixels. A glyph whose
    // longer side is 128 is then scaled by 2.75.
    const int margin = int(std::lround(n * 0.05));
    const double extent = std::max(x1 - x0 + 1, y1 - y0 + 1);
    const double scale = double((n - 2 * margin) * kPixelsPerCell) / extent;

    // The surface borrows the bitmap's memory instead of copying it, so bm must stay alive until
    // painting is done. The const_cast only satisfies cairo's signature; the surface is used as a
    // source and not drawn on.
    cairo_surface_t* src = cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(bm.bgra.data()), CAIRO_FORMAT_ARGB32, bm.width, bm.height, bm.width * 4);
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    // Cairo applies these to the glyph in reverse order: its box centre moves to the origin, is
    // scaled there, then lands mid-canvas. The + 1 is needed because x1 and y1 are inclusive, so a
    // box from 0 to 127 has its centre at 64.
    cairo_translate(cr, side / 2.0, side / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -(x0 + x1 + 1) / 2.0, -(y0 + y1 + 1) / 2.0);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_surface_destroy(src);
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(canvas.surface());

    const uint8_t* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    out.assign(size_t(n) * n, {0, 0, 0, 0});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            uint32_t sum[4] = {0, 0, 0, 0};  // premultiplied r, g, b and alpha
            for (int y = 0; y < kPixelsPerCell; ++y) {
                // The stride is in bytes, so the row is located before the cast to 32-bit pixels,
                // whose top byte is alpha.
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
            // Dividing by the alpha sum undoes the premultiplication, and adding half the divisor
            // rounds. A colour sum of 6400 over an alpha sum of 12800 gives 128.
            for (int k = 0; k < 3; ++k)
                cell[size_t(k)] = uint8_t(std::min<uint32_t>(255, (sum[k] * 255 + sum[3] / 2) / sum[3]));
        }
    return true;
}

// Squared distance in RGB; limits compared with it must be squared too.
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
        // This also runs on cells just set to `into`, on purpose: erasing `from` shifts the later
        // entries down by one. Folding 1 into 3 sends old 1 to 3 and then to 2, where old 3 ends
        // up as well. `from` and `into` must differ.
        if (v > from) --v;
    }
    g.palette.erase(g.palette.begin() + from);
}

// Colours that players could not tell apart, or that only a speck of cells
// carry, are folded into their nearest neighbour.
void tidyPalette(Grid& g) {
    constexpr int kMinCells = 3;
    constexpr int kMinDistance2 = 20 * 20;
    // Each pass removes one colour and then recounts, since a merge changes both counts and
    // indices. The loop ends when nothing qualifies or one colour is left.
    for (;;) {
        const std::vector<int> n = colourCounts(g);
        if (g.palette.size() <= 1) break;
        int victim = -1, target = -1;
        // Unused or speck colours first, the smallest first.
        int smallest = kMinCells;
        // With the limit at 3, colours of 0, 1 or 2 cells qualify; on a tie the lower index goes
        // first.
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
            // Reached only when no speck is left. The closest pair under the limit is merged, the
            // less used colour into the other; with equal counts the later one goes. A distance of
            // exactly 20 keeps both.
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
    // Merging has changed the counts, so the order by use is settled only here.
    orderByUse(g);
}

bool buildGrid(const Bitmap& bm, int n, Grid& g) {
    std::vector<std::array<uint8_t, 4>> sampled;
    if (!sampleCells(bm, n, sampled)) return false;
    std::vector<uint8_t> rgb;
    // Only cells at least half covered are handed to the quantizer, so blank areas do not cost
    // palette entries.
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
    // `indices` holds entries for covered cells only. The alpha test must match the one that
    // filled rgb, or colours would slide onto the wrong cells.
    size_t next = 0;
    for (size_t i = 0; i < sampled.size(); ++i)
        if (sampled[i][3] >= 128) g.cells[i] = indices[next++];
    tidyPalette(g);
    return true;
}

// A studio's picture when the folder has one of this name, else the emoji.
PictureResult makePicture(const PictureSpec& spec, const StudioGrids& studio, const std::string& outDir) {
    PictureResult result;
    result.spec = spec;
    Grid g;
    const auto fromStudio = studio.find(spec.base);
    if (fromStudio != studio.end()) {
        // A studio grid is used as it stands, without palette tidying or reordering.
        g = fromStudio->second;
        result.studio = true;
    } else {
        const auto it = bitmaps().find(spec.codepoint);
        if (it == bitmaps().end() || !buildGrid(it->second, spec.cells(), g)) {
            result.error = "no artwork for " + spec.base;
            return result;
        }
    }
    // Even when writing fails, the thumbnail, size and colour count are filled; callers have to
    // look at `error`.
    if (!writePictureFiles(spec, g, outDir, result.thumbnail)) result.error = "cannot write " + spec.base;
    result.cells = g.n;
    result.colours = int(g.palette.size());
    return result;
}

}  // namespace

std::vector<PictureSpec> pictureSpecs(std::string& error) {
    FreeTypeFace ft;
    // FreeType calls return nonzero on failure, and the chain stops at the first one. The glyphs
    // are bitmaps of fixed sizes, so a size is selected from the font's list and not scaled to.
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, kEmojiFont, 0, &ft.face) ||
        ft.face->num_fixed_sizes < 1 || FT_Select_Size(ft.face, 0)) {
        error = std::string("cannot open ") + kEmojiFont;
        return {};
    }
    std::vector<PictureSpec> specs = catalogue();
    for (int c = 0; c < kCategories; ++c) {
        std::vector<unsigned> chosen;
        // Candidates are tried in order until the category is full; one with no glyph, a failed
        // load or no colour bitmap is passed over and the next takes its place.
        for (unsigned cp : emojiCandidates(c)) {
            if (chosen.size() == size_t(kPicturesPerCategory)) break;
            const FT_UInt glyph = FT_Get_Char_Index(ft.face, cp);
            if (glyph == 0 || FT_Load_Glyph(ft.face, glyph, FT_LOAD_COLOR)) continue;
            const FT_Bitmap& b = ft.face->glyph->bitmap;
            if (b.pixel_mode != FT_PIXEL_MODE_BGRA) continue;
            Bitmap bm{int(b.width), int(b.rows), std::vector<uint8_t>(size_t(b.width) * b.rows * 4)};
            // The face reuses its glyph slot on the next load, so the pixels are copied out now.
            // Going row by row drops any padding, as pitch may differ from width * 4.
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
        // Index order runs from the smallest size group to the largest, so the simplest glyph
        // lands on index 0.
        for (PictureSpec& s : specs)
            if (s.category == c) s.codepoint = chosen[size_t(s.index)];
    }
    return specs;
}

std::vector<PictureResult> makePictures(const std::vector<PictureSpec>& specs, const StudioGrids& studio,
                                        const std::string& outDir, int threads) {
    // Sized up front so that threads write to separate slots without moving the vector, and
    // results keep the order of specs.
    std::vector<PictureResult> results(specs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to one thread; a thread stops once it draws a number
        // past the end.
        for (size_t i = next++; i < specs.size(); i = next++)
            results[i] = makePicture(specs[i], studio, outDir);
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: 4 threads means 3 in the pool, and 0 or
    // less means the caller alone.
    for (int t = 1; t < std::max(1, threads); ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return results;
}

}  // namespace contentgen

// The colour quantizer: palette limits and exactness, nearest mapping in the
// perceptual metric, a palette that lowers the perceptual error, and ordered
// dithering that does not shift colours and leaves every 8x8 block's top-left
// pixel at its nearest colour.
#include "engine/quantize/Quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "bench/ColourMetrics.h"
#include "engine/quantize/PerceptualSpace.h"
#include "engine/quantize/QuantizerState.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

struct QuantizerDeleter {
    void operator()(eng::Quantizer* q) const { eng::quantizer_destroy(q); }
};
using QuantizerPtr = std::unique_ptr<eng::Quantizer, QuantizerDeleter>;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint8_t* at(int x, int y) { return &rgb[(size_t(y) * width + x) * 3]; }
};

Image flat(int w, int h, Rgb c) {
    Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (size_t i = 0; i < size_t(w) * h; ++i) std::copy(c.begin(), c.end(), &img.rgb[3 * i]);
    return img;
}

// Random colours everywhere in the cube.
Image randomImage(int w, int h, unsigned seed) {
    Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    std::mt19937 rng(seed);
    for (auto& v : img.rgb) v = uint8_t(rng());
    return img;
}

// A smooth photo-like picture: gradients, a soft disc, some noise.
Image photoLike(int w, int h, unsigned seed) {
    Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / w, fy = float(y) / h;
            const float disc = std::exp(-((fx - 0.6f) * (fx - 0.6f) + (fy - 0.4f) * (fy - 0.4f)) * 12.0f);
            const float v[3] = {40 + 180 * fx + 30 * disc, 60 + 120 * fy + 60 * disc, 200 - 150 * fx * fy};
            for (int c = 0; c < 3; ++c)
                img.at(x, y)[c] = uint8_t(std::clamp(std::lround(v[c] + noise(rng)), 0L, 255L));
        }
    return img;
}

struct Result {
    std::vector<Rgb> palette;
    std::vector<uint8_t> indices;
};

Result quantize(const Image& img, int maxColours, float dither = 1.0f) {
    QuantizerPtr q(eng::quantizer_create());
    eng::quantizer_feed(q.get(), img.rgb.data(), img.width, img.height);
    const int n = eng::quantizer_quantize(q.get(), maxColours);
    Result r;
    r.palette.resize(size_t(n));
    eng::quantizer_get_palette(q.get(), r.palette.empty() ? nullptr : r.palette[0].data());
    r.indices.assign(size_t(img.width) * img.height, 0xEE);
    eng::quantizer_map(q.get(), img.rgb.data(), img.width, img.height, r.indices.data(), dither);
    return r;
}

int dist2(const uint8_t* a, const Rgb& b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (int(a[c]) - b[size_t(c)]) * (int(a[c]) - b[size_t(c)]);
    return d;
}

// Nearness as the quantizer measures it.
int64_t metric(const uint8_t* a, const Rgb& b) {
    return eng::quant::metricLength(int(a[0]) - b[0], int(a[1]) - b[1], int(a[2]) - b[2]);
}

bool isNearest(const uint8_t* px, const std::vector<Rgb>& palette, uint8_t index) {
    int64_t best = INT64_MAX;
    for (const Rgb& c : palette) best = std::min(best, metric(px, c));
    return metric(px, palette[index]) == best;
}

// Nearness as the quantizer measures it for the top-left pixel of an 8x8
// block: in its perceptual space.
bool isPerceptuallyNearest(const uint8_t* px, const std::vector<Rgb>& palette, uint8_t index) {
    const auto& space = eng::quant::perceptualSpace();
    const auto v = space.fromRgb(px[0], px[1], px[2]);
    const auto distance = [&](const Rgb& c) {
        const auto w = space.fromRgb(c[0], c[1], c[2]);
        return (v[0] - w[0]) * (v[0] - w[0]) + (v[1] - w[1]) * (v[1] - w[1]) + (v[2] - w[2]) * (v[2] - w[2]);
    };
    float best = 1e30f;
    for (const Rgb& c : palette) best = std::min(best, distance(c));
    return distance(palette[index]) == best;
}

float perceptualDistance(const uint8_t* px, const Rgb& c) {
    const auto& space = eng::quant::perceptualSpace();
    const auto v = space.fromRgb(px[0], px[1], px[2]), w = space.fromRgb(c[0], c[1], c[2]);
    return std::sqrt((v[0] - w[0]) * (v[0] - w[0]) + (v[1] - w[1]) * (v[1] - w[1]) +
                     (v[2] - w[2]) * (v[2] - w[2]));
}

// A block's top-left pixel at (x, y) that has the colour of a neighbouring
// block's and is at most a fifth farther from it than from its nearest.
bool takesANeighboursNearlyAsNearColour(const Image& img, const Result& r, int x, int y) {
    const size_t at = size_t(y) * img.width + x;
    const uint8_t* px = &img.rgb[3 * at];
    float nearest = 1e30f;
    for (const Rgb& c : r.palette) nearest = std::min(nearest, perceptualDistance(px, c));
    bool neighbours = false;
    for (const auto& [dx, dy] : {std::pair{-8, 0}, {8, 0}, {0, -8}, {0, 8}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < img.width && ny < img.height)
            neighbours |= r.indices[size_t(ny) * img.width + nx] == r.indices[at];
    }
    return neighbours && perceptualDistance(px, r.palette[r.indices[at]]) <= 1.2f * nearest * 1.0001f;
}

// 1 when `colour` is nearer `b` than `a` in CIEDE2000, else 0.
double nearerInDeltaE(const Rgb& colour, const Rgb& a, const Rgb& b) {
    return benchsupport::deltaE2000(colour.data(), b.data()) <
                   benchsupport::deltaE2000(colour.data(), a.data())
               ? 1.0
               : 0.0;
}

double meanDeltaE(const Image& img, const Result& r) {
    std::vector<uint8_t> mapped;
    for (uint8_t i : r.indices) mapped.insert(mapped.end(), r.palette[i].begin(), r.palette[i].end());
    return benchsupport::compareImages(img.rgb.data(), mapped.data(), r.indices.size()).meanDeltaE2000;
}

double psnr(const Image& img, const Result& r) {
    double sum = 0;
    for (size_t i = 0; i < r.indices.size(); ++i) sum += dist2(&img.rgb[3 * i], r.palette[r.indices[i]]);
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(r.indices.size() * 3)));
}

TEST(Quantizer, PaletteStaysWithinTheLimitWithoutDuplicatesAndIndicesStayBelowIt) {
    const Image img = photoLike(123, 77, 1);
    for (int maxColours : {1, 2, 5, 16, 32, 40}) {
        SCOPED_TRACE(maxColours);
        const Result r = quantize(img, maxColours);
        ASSERT_GE(r.palette.size(), 1u);
        EXPECT_LE(r.palette.size(), size_t(std::min(maxColours, 32)));
        EXPECT_EQ(std::set<Rgb>(r.palette.begin(), r.palette.end()).size(), r.palette.size());
        for (uint8_t i : r.indices) ASSERT_LT(i, r.palette.size());
    }
}

TEST(Quantizer, EveryPaletteColourIsUsedByTheImageItWasMadeFrom) {
    const Image img = photoLike(200, 150, 2);
    const Result r = quantize(img, 32, 0.0f);
    std::vector<int> used(r.palette.size(), 0);
    for (uint8_t i : r.indices) ++used[i];
    for (size_t c = 0; c < used.size(); ++c) EXPECT_GT(used[c], 0) << "colour " << c;
}

TEST(Quantizer, AnImageWithFewColoursKeepsThemExactlyMostFrequentFirst) {
    Image img = flat(40, 30, {10, 20, 30});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) std::copy_n(std::array<uint8_t, 3>{200, 100, 0}.data(), 3, img.at(x, y));
    for (int x = 0; x < 40; ++x) std::copy_n(std::array<uint8_t, 3>{11, 20, 30}.data(), 3, img.at(x, 29));
    const Result r = quantize(img, 16);
    ASSERT_EQ(r.palette.size(), 3u);
    EXPECT_EQ(r.palette[0], (Rgb{10, 20, 30}));
    EXPECT_EQ(r.palette[1], (Rgb{200, 100, 0}));
    EXPECT_EQ(r.palette[2], (Rgb{11, 20, 30}));
    for (size_t i = 0; i < r.indices.size(); ++i)
        ASSERT_EQ(r.palette[r.indices[i]], (Rgb{img.rgb[3 * i], img.rgb[3 * i + 1], img.rgb[3 * i + 2]}));
}

TEST(Quantizer, WithoutDitheringEveryPixelMapsToItsNearestColour) {
    // Random colours, against palettes of several sizes; nearest in the
    // perceptual space, as the blocks' top-left pixels are when dithering.
    const Image img = randomImage(256, 256, 7);
    for (int maxColours : {2, 7, 16, 32}) {
        SCOPED_TRACE(maxColours);
        const Result r = quantize(img, maxColours, 0.0f);
        for (size_t i = 0; i < r.indices.size(); ++i)
            ASSERT_TRUE(isPerceptuallyNearest(&img.rgb[3 * i], r.palette, r.indices[i])) << "pixel " << i;
    }
}

TEST(Quantizer, NothingFedGivesNoColoursAndMapsToZero) {
    QuantizerPtr q(eng::quantizer_create());
    EXPECT_EQ(eng::quantizer_quantize(q.get(), 16), 0);
    const Image img = flat(4, 4, {1, 2, 3});
    std::vector<uint8_t> out(16, 9);
    eng::quantizer_map(q.get(), img.rgb.data(), 4, 4, out.data());
    for (uint8_t v : out) EXPECT_EQ(v, 0);
}

TEST(Quantizer, SeveralFeedsCountLikeOneAndTheResultIsRepeatable) {
    const Image img = photoLike(64, 64, 3);
    const Result whole = quantize(img, 16);
    QuantizerPtr q(eng::quantizer_create());
    eng::quantizer_feed(q.get(), img.rgb.data(), 64, 32);
    eng::quantizer_feed(q.get(), img.rgb.data() + 64 * 32 * 3, 64, 32);
    ASSERT_EQ(eng::quantizer_quantize(q.get(), 16), int(whole.palette.size()));
    std::vector<Rgb> palette(whole.palette.size());
    eng::quantizer_get_palette(q.get(), palette[0].data());
    EXPECT_EQ(palette, whole.palette);
    const Result again = quantize(img, 16);
    EXPECT_EQ(again.palette, whole.palette);
    EXPECT_EQ(again.indices, whole.indices);
}

TEST(Quantizer, SmoothPicturesAreReproducedClosely) {
    // Guards the palette search: the figures it reaches on this picture
    // (3.73 and 5.16), less a margin. The search and the nearest mapping
    // minimise the perceptual error: a search for the least squared RGB
    // error (the same cuts and k-means) reached a mean CIEDE2000 of 4.41 at
    // 32 colours and 5.92 at 16 here, and search and mapping by the quadratic
    // metric alone 3.89 and 5.50. In RGB terms the picture stays close too
    // (28.1 and 25.7 dB: following what the eye sees gives up some of the
    // RGB error, 29.4 and 26.9 dB by the metric alone); a uniform palette of
    // 27 colours stays below 20 dB here.
    const Image img = photoLike(300, 300, 4);
    const Result r32 = quantize(img, 32, 0.0f), r16 = quantize(img, 16, 0.0f);
    EXPECT_LT(meanDeltaE(img, r32), 3.85);
    EXPECT_LT(meanDeltaE(img, r16), 5.3);
    EXPECT_GT(psnr(img, r32), 27.5);
    EXPECT_GT(psnr(img, r16), 25.0);
}

TEST(Quantizer, ColoursThatShareOneHistogramBinStillGetColoursOfTheirOwn) {
    // A soft gradient whose 512 colours all fall in one bin of the coarse
    // histogram (8 levels a channel), as in a smooth sky or a grey photo:
    // the palette search works on the exact colours, so the gradient keeps
    // its steps instead of becoming one flat colour.
    Image img{64, 64, std::vector<uint8_t>(64 * 64 * 3)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int i = y * 64 + x;
            img.at(x, y)[0] = uint8_t(176 + (i & 7));
            img.at(x, y)[1] = uint8_t(96 + ((i >> 3) & 7));
            img.at(x, y)[2] = uint8_t(48 + ((i >> 6) & 7));
        }
    const Result r = quantize(img, 16, 0.0f);
    EXPECT_EQ(r.palette.size(), 16u);
    EXPECT_LT(meanDeltaE(img, r), 0.8);
}

// Dithering ----------------------------------------------------------------

// A palette of known colours: fed as few-colour images they are kept exactly.
QuantizerPtr withPalette(const std::vector<Rgb>& colours) {
    Image img{int(colours.size()), 1, {}};
    for (const Rgb& c : colours) img.rgb.insert(img.rgb.end(), c.begin(), c.end());
    QuantizerPtr q(eng::quantizer_create());
    eng::quantizer_feed(q.get(), img.rgb.data(), img.width, 1);
    EXPECT_EQ(eng::quantizer_quantize(q.get(), 32), int(colours.size()));
    return q;
}

std::vector<uint8_t> mapFlat(eng::Quantizer* q, Rgb colour, int side, float dither = 1.0f) {
    const Image img = flat(side, side, colour);
    std::vector<uint8_t> out(size_t(side) * side);
    eng::quantizer_map(q, img.rgb.data(), side, side, out.data(), dither);
    return out;
}

TEST(QuantizerDither, AFlatAreaOfAPaletteColourOrCloseToItStaysThatColour) {
    const std::vector<Rgb> palette = {
        {100, 100, 100}, {110, 100, 100}, {0, 0, 0}, {255, 255, 255}, {100, 160, 40}};
    QuantizerPtr q = withPalette(palette);
    struct Case {
        Rgb colour;
        uint8_t expected;
    };
    const Case cases[] = {
        {{100, 100, 100}, 0}, {{110, 100, 100}, 1}, {{0, 0, 0}, 2},       {{255, 255, 255}, 3},
        {{100, 160, 40}, 4},  {{101, 100, 100}, 0}, {{108, 100, 100}, 1}, {{4, 3, 5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.colour[0]) << "," << int(c.colour[1]) << "," << int(c.colour[2]));
        for (uint8_t i : mapFlat(q.get(), c.colour, 40)) ASSERT_EQ(i, c.expected);
    }
}

// Share of colour 1 in the mapped area, over all pixels and over the
// top-left pixels of the 8x8 blocks (the pixels the import keeps).
struct Shares {
    double all, grid;
};

Shares sharesOf(const std::vector<uint8_t>& indices, int side) {
    int all = 0, grid = 0, gridCount = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = indices[size_t(y) * side + x] == 1;
            all += v;
            if (x % 8 == 0 && y % 8 == 0) {
                grid += v;
                ++gridCount;
            }
        }
    return {double(all) / (side * side), double(grid) / gridCount};
}

TEST(QuantizerDither, ColoursBetweenTwoEntriesMixByPositionWhileBlockCornersTakeTheNearer) {
    QuantizerPtr q = withPalette({{40, 80, 120}, {120, 160, 200}});
    // The midpoint is mixed half and half and the mix follows the colour's
    // position; the blocks' top-left pixels are never mixed: a flat area
    // gives cells of one colour, the entry nearer in CIEDE2000.
    const int side = 600;
    double previous = -1;
    for (int step = 0; step <= 8; ++step) {
        const uint8_t v = uint8_t(40 + 10 * step);
        const Shares s = sharesOf(mapFlat(q.get(), {v, uint8_t(v + 40), uint8_t(v + 80)}, side), side);
        SCOPED_TRACE(step);
        EXPECT_GE(s.all, previous);
        previous = s.all;
        if (step == 4) {
            EXPECT_NEAR(s.all, 0.5, 0.02);
        }
        EXPECT_EQ(s.grid,
                  nearerInDeltaE({v, uint8_t(v + 40), uint8_t(v + 80)}, {40, 80, 120}, {120, 160, 200}));
        if (step == 0 || step == 8) {
            EXPECT_EQ(s.all, step == 8 ? 1.0 : 0.0);
        }
        if (step == 3 || step == 5) {
            EXPECT_GT(s.all, 0.05);
            EXPECT_LT(s.all, 0.95);
        }
    }
    // Either side of where CIEDE2000 has two greys equally far (level 56 or
    // so between black and 100, not the level midpoint 50) the corners take
    // the nearer one.
    QuantizerPtr grey = withPalette({{0, 0, 0}, {100, 100, 100}});
    for (uint8_t v : {50, 54, 59, 62}) {
        SCOPED_TRACE(int(v));
        EXPECT_EQ(sharesOf(mapFlat(grey.get(), {v, v, v}, 64), 64).grid,
                  nearerInDeltaE({v, v, v}, {0, 0, 0}, {100, 100, 100}));
    }
}

TEST(QuantizerDither, EveryBlocksTopLeftPixelGetsItsNearestColourAndTheRestIsDithered) {
    // Random colours, a quantized palette, full dithering: the pixels on the
    // 8-pixel grid are decided by (perceptual) nearness alone, or take a
    // neighbouring block's nearly as near colour; the others are dithered.
    const Image img = randomImage(160, 120, 11);
    for (int maxColours : {2, 5, 16, 32}) {
        SCOPED_TRACE(maxColours);
        const Result r = quantize(img, maxColours, 1.0f);
        int notNearest = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const size_t i = size_t(y) * img.width + x;
                if (x % 8 == 0 && y % 8 == 0)
                    ASSERT_TRUE(isPerceptuallyNearest(&img.rgb[3 * i], r.palette, r.indices[i]) ||
                                takesANeighboursNearlyAsNearColour(img, r, x, y))
                        << x << "," << y;
                else
                    notNearest += !isNearest(&img.rgb[3 * i], r.palette, r.indices[i]);
            }
        // A palette of two far colours leaves the fewest pixels between them
        // (some 4% here); without dithering none would move.
        EXPECT_GT(notNearest, img.width * img.height / 30);
    }
}

TEST(QuantizerDither, ABlockAloneInItsColourTakesItsNeighboursWhenThatIsNearlyAsNear) {
    // A flat mosaic of grey 100 blocks with one block of another grey, the
    // palette the two greys 100 and 140: the odd block keeps the colour
    // nearest to it unless it would stand alone in it while its neighbours'
    // colour is at most a fifth farther. Two odd blocks side by side keep it.
    QuantizerPtr q = withPalette({{100, 100, 100}, {140, 140, 140}});
    struct Case {
        uint8_t grey;
        bool pair;
        uint8_t expected;
    };
    const Case cases[] = {
        {100, false, 0},  // the area's own colour
        {121, false, 0},  // nearer 140, but 100 is nearly as near: joins its neighbours
        {124, false, 1},  // clearly nearer 140: a lone cell it is
        {121, true, 1},   // two blocks nearer 140 are not alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.grey) << (c.pair ? " pair" : ""));
        Image img = flat(64, 64, {100, 100, 100});
        for (int bx : c.pair ? std::vector<int>{3, 4} : std::vector<int>{3})
            for (int y = 24; y < 32; ++y)
                for (int x = bx * 8; x < bx * 8 + 8; ++x) std::fill_n(img.at(x, y), 3, c.grey);
        const Rgb odd{c.grey, c.grey, c.grey};
        const float toArea = perceptualDistance(odd.data(), {100, 100, 100}),
                    toOther = perceptualDistance(odd.data(), {140, 140, 140});
        // The cases stand where they say: 121 nearer 140 by less than a fifth, 124 by more.
        if (c.grey == 121) {
            ASSERT_TRUE(toOther < toArea && toArea < 1.2f * toOther);
        } else if (c.grey == 124) {
            ASSERT_GT(toArea, 1.2f * toOther);
        }
        std::vector<uint8_t> out(64 * 64);
        eng::quantizer_map(q.get(), img.rgb.data(), 64, 64, out.data());
        EXPECT_EQ(out[24 * 64 + 24], c.expected);
    }
}

TEST(QuantizerDither, AMosaicOfEightPixelBlocksKeepsItsMeanColourOverTheWholeImage) {
    // The import's path: 75 x 75 blocks, one colour each (a gradient between
    // palette colours). The whole image keeps the mean colour by dithering;
    // each block's top-left pixel is its (perceptually) nearest palette colour.
    const std::vector<Rgb> colours = {
        {0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
    QuantizerPtr q = withPalette(colours);
    Image img{600, 600, std::vector<uint8_t>(600 * 600 * 3)};
    double sourceSum = 0;
    for (int by = 0; by < 75; ++by)
        for (int bx = 0; bx < 75; ++bx) {
            const uint8_t v = uint8_t((bx * 75 + by) * 255 / (75 * 75 - 1));
            sourceSum += 64.0 * v;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) std::fill_n(img.at(bx * 8 + x, by * 8 + y), 3, v);
        }
    std::vector<uint8_t> out(600 * 600);
    eng::quantizer_map(q.get(), img.rgb.data(), 600, 600, out.data());
    double mappedSum = 0;
    for (uint8_t idx : out) mappedSum += colours[idx][0];
    EXPECT_NEAR(mappedSum / out.size(), sourceSum / out.size(), 1.0);
    for (int by = 0; by < 75; ++by)
        for (int bx = 0; bx < 75; ++bx)
            ASSERT_TRUE(
                isPerceptuallyNearest(img.at(bx * 8, by * 8), colours, out[size_t(by * 8) * 600 + bx * 8]))
                << bx << "," << by;
}

TEST(QuantizerDither, StrengthZeroIsTheNearestColourAndMoreStrengthMixesMore) {
    QuantizerPtr q = withPalette({{0, 0, 0}, {100, 100, 100}});
    const Rgb colour{30, 30, 30};
    EXPECT_EQ(sharesOf(mapFlat(q.get(), colour, 64, 0.0f), 64).all, 0.0);
    EXPECT_EQ(sharesOf(mapFlat(q.get(), colour, 64, 1.0f / 128), 64).all, 0.0);
    const double normal = sharesOf(mapFlat(q.get(), colour, 64, 1.0f), 64).all;
    const double strong = sharesOf(mapFlat(q.get(), colour, 64, 2.0f), 64).all;
    EXPECT_GT(strong, normal);
    EXPECT_LE(strong, 0.30 + 0.02);
}

}  // namespace

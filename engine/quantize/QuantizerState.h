// Internal state of the colour quantizer, shared by its three source files:
// Quantizer.cpp (the public operations and the histogram), PaletteSearch.cpp
// (the palette) and DitherMap.cpp (nearest-colour lookup and ordered dithering).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace eng {
namespace quant {

// The histogram keeps 5 bits per channel; every bin also sums its exact
// colours, so bin centroids are exact and the palette is not limited to the
// 32-level grid.
constexpr int kHistBits = 5;
constexpr int kHistSide = 1 << kHistBits;
constexpr int kHistBins = kHistSide * kHistSide * kHistSide;

inline int histIndex(uint8_t r, uint8_t g, uint8_t b) {
    return ((r >> 3) << (2 * kHistBits)) | ((g >> 3) << kHistBits) | (b >> 3);
}

// Per histogram bin while feeding: 32-bit sums of the channels (safe for
// kFlushPixels pixels) and of r² + g² + b², the spread inside the bin.
struct Bin {
    uint32_t n = 0;
    uint32_t r = 0, g = 0, b = 0;
    uint64_t sq = 0;
};
constexpr uint64_t kFlushPixels = 0xFFFFFFFFull / 255;

// A non-empty bin with its totals, as the palette search takes it.
struct BinTotal {
    int index = 0;  // histIndex of the bin
    uint64_t n = 0;
    uint64_t r = 0, g = 0, b = 0;
    uint64_t sq = 0;
};

// The dithering measures colour differences in a perceptual metric (the
// palette search and the nearest colours use PerceptualSpace.h, which
// follows CIEDE2000 more closely but costs more per colour): a quadratic form
// on the RGB bytes, d'Qd, fitted by least squares to CIEDE2000 over the
// colours of natural photographs and differences of some 8 levels
// (bench/fit_metric.py). Per level, it weighs green against blue most and
// an equal change of all three channels least (about six times less). It
// is the squared distance of a linear colour space (MetricSpace below): a
// norm, so the triangle inequality holds, and means taken in RGB are means
// in that space. In 1/256 units, integral so that its decisions are exact.
constexpr int kMetric[3][3] = {{101, -50, 16}, {-50, 256, -130}, {16, -130, 132}};
constexpr float kMetricScale = 1.0f / 256.0f;

// The metric's squared length of a difference, in 1/256 units (fits 32 bits
// for differences up to 2 * 255 per channel).
inline int64_t metricLength(int64_t dr, int64_t dg, int64_t db) {
    return kMetric[0][0] * dr * dr + kMetric[1][1] * dg * dg + kMetric[2][2] * db * db +
           2 * (kMetric[0][1] * dr * dg + kMetric[0][2] * dr * db + kMetric[1][2] * dg * db);
}

// The metric as the squared Euclidean distance of a linear colour space:
// space = u rgb, u upper triangular with u'u the metric (its Cholesky
// factor). The lookup bounds boxes there.
struct MetricSpace {
    double u[3][3] = {};
    MetricSpace() {
        double q[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q[i][j] = kMetric[i][j] * double(kMetricScale);
        u[0][0] = std::sqrt(q[0][0]);
        u[0][1] = q[0][1] / u[0][0];
        u[0][2] = q[0][2] / u[0][0];
        u[1][1] = std::sqrt(q[1][1] - u[0][1] * u[0][1]);
        u[1][2] = (q[1][2] - u[0][1] * u[0][2]) / u[1][1];
        u[2][2] = std::sqrt(q[2][2] - u[0][2] * u[0][2] - u[1][2] * u[1][2]);
    }
    std::array<float, 3> toSpace(double r, double g, double b) const {
        return {float(u[0][0] * r + u[0][1] * g + u[0][2] * b), float(u[1][1] * g + u[1][2] * b),
                float(u[2][2] * b)};
    }
    std::array<double, 3> toRgb(const std::array<float, 3>& v) const {
        const double b = v[2] / u[2][2];
        const double g = (v[1] - u[1][2] * b) / u[1][1];
        return {(v[0] - u[0][1] * g - u[0][2] * b) / u[0][0], g, b};
    }
};

inline const MetricSpace& metricSpace() {
    static const MetricSpace space;
    return space;
}

struct Rgb {
    uint8_t r, g, b;
};

struct PaletteEntry {
    Rgb colour;
    uint64_t weight;  // pixels of the colours (or bin centroids) nearest to this colour
};

// One distinct colour of the image and its pixels.
struct ColourCount {
    uint32_t rgb;  // 0xRRGGBB
    uint64_t n;
};

// Builds at most maxColors colours (1..32) from a non-empty histogram: variance
// cuts (Wu) for a start, then weighted k-means over the image's distinct
// colours (`distinct`, when it has them all) or else the bin centroids, in a
// perceptual space, ending on the least summed distance. The result has no
// duplicates and no colour without pixels, heaviest first.
std::vector<PaletteEntry> searchPalette(const std::vector<BinTotal>& bins,
                                        const std::vector<ColourCount>& distinct, int maxColors);

// The distinct colours of an image while there are at most kDistinctLimit
// of them (a 600 x 600 mosaic of 8 x 8 blocks has at most 5625): an open
// addressing table, one probe for most runs of pixels.
class DistinctColours {
public:
    static constexpr size_t kDistinctLimit = 8192;
    void add(uint32_t rgb, uint64_t n);
    bool overflowed() const { return m_overflow; }
    std::vector<ColourCount> list() const;

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour
    static constexpr size_t kSlots = 2 * kDistinctLimit;
    std::vector<uint32_t> m_keys = std::vector<uint32_t>(kSlots, kEmpty);
    std::vector<uint64_t> m_counts = std::vector<uint64_t>(kSlots, 0);
    size_t m_size = 0;
    bool m_overflow = false;
};

// Nearest-colour lookup and ordered dithering (DitherMap.cpp). Each cell of
// the colour cube that pixels fall into learns once which colours can be
// nearest inside it; most cells have one or two, and a pixel then needs one
// dot product to find its nearest colour and its share of the dithering
// partner.
class ColourMapper {
public:
    void setPalette(const std::vector<Rgb>& palette);
    void map(const uint8_t* rgb, int width, int height, uint8_t* indices, float dither);

private:
    uint32_t boxEntry(const int lo[3], int size, const uint8_t* from, int count);
    int candidates(const int lo[3], int size, const uint8_t* from, int count, int rank, uint8_t* out) const;
    uint32_t parentList(int r, int g, int b);
    uint32_t cellEntry(int r, int g, int b);
    uint32_t subCellEntry(uint32_t split, int r, int g, int b);
    // Nearest colour among a cell's candidate list, and its partner.
    void nearestOf(uint32_t entry, int r, int g, int b, int& nearest, int& partner) const;
    // The colour nearest in the perceptual space (PerceptualSpace.h): what a
    // block's top-left pixel gets.
    uint8_t perceptualNearest(int r, int g, int b) const;
    // The colours of the blocks' top-left pixels, block by block: the
    // nearest, or a neighbouring block's where the nearest would stand alone.
    std::vector<uint8_t> blockCorners(const uint8_t* rgb, int width, int height) const;

    std::vector<std::array<int, 3>> m_colours;
    std::vector<int64_t> m_pairLength;  // metric length of b - a per ordered pair, K x K
    // Per ordered pair (a, b): |x - a|² - |x - b|² = 2 x.side + offset, linear in x.
    struct Side {
        int64_t r, g, b, offset;
    };
    std::vector<Side> m_sides;
    std::vector<uint32_t> m_parents;                 // per histogram cell (8 levels a side): candidate list
    std::vector<uint32_t> m_cells;                   // per lookup cell (4 levels a side): pair, list or split
    std::vector<uint32_t> m_subCells;                // eight per split cell (2 levels a side): pair or list
    std::vector<uint32_t> m_subLists;                // per split cell, the list its eighths are made from
    std::vector<uint8_t> m_pool;                     // candidate lists
    std::vector<uint8_t> m_all;                      // 0 .. K-1
    float m_soa[3][32] = {};                         // the palette in the metric's space by channel
    std::vector<std::array<float, 3>> m_perceptual;  // the palette in the perceptual space
};

}  // namespace quant

struct Quantizer {
    std::vector<quant::Bin> bins = std::vector<quant::Bin>(quant::kHistBins);
    uint64_t binPixels = 0;                // pixels counted in `bins`
    std::vector<quant::BinTotal> flushed;  // all bins, once `bins` had to be emptied
    uint64_t pixels = 0;
    // The distinct colours fed (with their counts) while there are few of them:
    // such an image keeps its exact colours.
    std::vector<std::pair<uint32_t, uint64_t>> exact;
    bool exactOverflow = false;
    // All distinct colours, while there are not too many: the palette search
    // then works on exact colours rather than bin centroids.
    quant::DistinctColours distinct;
    std::vector<quant::Rgb> palette;
    // Filled lazily by quantizer_map; one quantizer is used by one thread at a time.
    mutable quant::ColourMapper mapper;
};

}  // namespace eng

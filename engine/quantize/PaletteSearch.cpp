// Palette search: variance cuts of the colour cube (Xiaolin Wu's method) give a
// good start quickly; weighted k-means over the image's distinct colours (or,
// for an image with too many, the histogram's bin centroids) then moves each
// colour to the mean of the pixels nearest to it. The k-means runs in a
// colour space whose straight distances follow CIEDE2000 (dark, grey and
// vivid colours alike), so the colours are spread where the eye tells them
// apart; the pixels that take their nearest colour (DitherMap.cpp) are mapped
// in the same space.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "engine/quantize/PerceptualSpace.h"
#include "engine/quantize/QuantizerState.h"

namespace eng {
namespace quant {

namespace {

// Cumulative moments over a 33³ grid (index 0 is the empty plane).
constexpr int kSide = kHistSide + 1;
constexpr int kMoments = kSide * kSide * kSide;

inline int at(int r, int g, int b) {
    return (r * kSide + g) * kSide + b;
}

struct Moments {
    std::vector<double> w, r, g, b, sq;
    Moments() : w(kMoments), r(kMoments), g(kMoments), b(kMoments), sq(kMoments) {}
};

struct Box {
    int r0, r1, g0, g1, b0, b1;  // half-open from below: (r0, r1]
};

enum Axis { kRed, kGreen, kBlue };

void buildMoments(const std::vector<BinTotal>& bins, Moments& m) {
    for (const BinTotal& bin : bins) {
        const int r = bin.index >> (2 * kHistBits), g = (bin.index >> kHistBits) & (kHistSide - 1),
                  b = bin.index & (kHistSide - 1);
        const int i = at(r + 1, g + 1, b + 1);
        const double n = double(bin.n);
        m.w[i] = n;
        m.r[i] = double(bin.r);
        m.g[i] = double(bin.g);
        m.b[i] = double(bin.b);
        m.sq[i] = double(bin.sq);
    }
    // Prefix sums along each axis in turn.
    for (std::vector<double>* v : {&m.w, &m.r, &m.g, &m.b, &m.sq}) {
        std::vector<double>& a = *v;
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 2; b < kSide; ++b) a[at(r, g, b)] += a[at(r, g, b - 1)];
        for (int r = 1; r < kSide; ++r)
            for (int g = 2; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) a[at(r, g, b)] += a[at(r, g - 1, b)];
        for (int r = 2; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) a[at(r, g, b)] += a[at(r - 1, g, b)];
    }
}

double volume(const Box& c, const std::vector<double>& m) {
    return m[at(c.r1, c.g1, c.b1)] - m[at(c.r1, c.g1, c.b0)] - m[at(c.r1, c.g0, c.b1)] +
           m[at(c.r1, c.g0, c.b0)] - m[at(c.r0, c.g1, c.b1)] + m[at(c.r0, c.g1, c.b0)] +
           m[at(c.r0, c.g0, c.b1)] - m[at(c.r0, c.g0, c.b0)];
}

// The part of volume() that does not depend on the cut position along `axis`.
double bottom(const Box& c, Axis axis, const std::vector<double>& m) {
    switch (axis) {
        case kRed:
            return -m[at(c.r0, c.g1, c.b1)] + m[at(c.r0, c.g1, c.b0)] + m[at(c.r0, c.g0, c.b1)] -
                   m[at(c.r0, c.g0, c.b0)];
        case kGreen:
            return -m[at(c.r1, c.g0, c.b1)] + m[at(c.r1, c.g0, c.b0)] + m[at(c.r0, c.g0, c.b1)] -
                   m[at(c.r0, c.g0, c.b0)];
        default:
            return -m[at(c.r1, c.g1, c.b0)] + m[at(c.r1, c.g0, c.b0)] + m[at(c.r0, c.g1, c.b0)] -
                   m[at(c.r0, c.g0, c.b0)];
    }
}

// The part of volume() that depends on the cut position `pos` along `axis`.
double top(const Box& c, Axis axis, int pos, const std::vector<double>& m) {
    switch (axis) {
        case kRed:
            return m[at(pos, c.g1, c.b1)] - m[at(pos, c.g1, c.b0)] - m[at(pos, c.g0, c.b1)] +
                   m[at(pos, c.g0, c.b0)];
        case kGreen:
            return m[at(c.r1, pos, c.b1)] - m[at(c.r1, pos, c.b0)] - m[at(c.r0, pos, c.b1)] +
                   m[at(c.r0, pos, c.b0)];
        default:
            return m[at(c.r1, c.g1, pos)] - m[at(c.r1, c.g0, pos)] - m[at(c.r0, c.g1, pos)] +
                   m[at(c.r0, c.g0, pos)];
    }
}

double variance(const Box& c, const Moments& m) {
    const double w = volume(c, m.w);
    if (w <= 0) return 0;
    const double r = volume(c, m.r), g = volume(c, m.g), b = volume(c, m.b);
    return volume(c, m.sq) - (r * r + g * g + b * b) / w;
}

struct Sums {
    double w, r, g, b;
};

// Best cut along one axis: the position that maximises the between-part sum
// of squares (equivalently, minimises the variance left). -1 when none.
double maximize(const Box& c, Axis axis, int first, int last, int& cut, const Sums& whole, const Moments& m) {
    const Sums base{bottom(c, axis, m.w), bottom(c, axis, m.r), bottom(c, axis, m.g), bottom(c, axis, m.b)};
    double best = -1;
    cut = -1;
    for (int i = first; i < last; ++i) {
        const Sums half{base.w + top(c, axis, i, m.w), base.r + top(c, axis, i, m.r),
                        base.g + top(c, axis, i, m.g), base.b + top(c, axis, i, m.b)};
        if (half.w <= 0) continue;
        const Sums rest{whole.w - half.w, whole.r - half.r, whole.g - half.g, whole.b - half.b};
        if (rest.w <= 0) continue;
        const double score = (half.r * half.r + half.g * half.g + half.b * half.b) / half.w +
                             (rest.r * rest.r + rest.g * rest.g + rest.b * rest.b) / rest.w;
        if (score > best) {
            best = score;
            cut = i;
        }
    }
    return best;
}

bool cutBox(Box& a, Box& b, const Moments& m) {
    const Sums whole{volume(a, m.w), volume(a, m.r), volume(a, m.g), volume(a, m.b)};
    int cutR, cutG, cutB;
    const double maxR = maximize(a, kRed, a.r0 + 1, a.r1, cutR, whole, m);
    const double maxG = maximize(a, kGreen, a.g0 + 1, a.g1, cutG, whole, m);
    const double maxB = maximize(a, kBlue, a.b0 + 1, a.b1, cutB, whole, m);
    Axis axis;
    if (maxR >= maxG && maxR >= maxB) {
        if (cutR < 0) return false;
        axis = kRed;
    } else if (maxG >= maxR && maxG >= maxB) {
        axis = kGreen;
    } else {
        axis = kBlue;
    }
    b = a;
    switch (axis) {
        case kRed:
            b.r0 = a.r1 = cutR;
            break;
        case kGreen:
            b.g0 = a.g1 = cutG;
            break;
        case kBlue:
            b.b0 = a.b1 = cutB;
            break;
    }
    return true;
}

// A distinct colour (or bin centroid) in the perceptual space, where
// distances are plain Euclidean ones, and its pixel count.
struct Point {
    float x, y, z;
    float w;
};

inline float euclid2(float r0, float g0, float b0, float r1, float g1, float b1) {
    const float dr = r0 - r1, dg = g0 - g1, db = b0 - b1;
    return dr * dr + dg * dg + db * db;
}

// Weighted k-means (Lloyd) over the points, in the perceptual space.
// Each round assigns every point to its nearest centre and moves the centres
// to their means; a centre that loses all its points takes the point worst
// served by its centre. A point closer to its centre than half the distance
// from that centre to any other keeps its centre without a search.
//
// Plain means minimise the squared error; the error that shows is the mean
// distance itself, which squares let a few far outliers dominate. The last
// rounds therefore weight each point by the inverse of its distance (one
// step of iteratively reweighted least squares per round, toward the point
// of least summed distance).
void refine(const std::vector<Point>& points, std::vector<std::array<float, 3>>& centres) {
    const size_t k = centres.size();
    std::vector<uint8_t> owner(points.size(), 0);
    std::vector<double> sr(k), sg(k), sb(k), sw(k);
    std::vector<float> keepRadius(k);  // squared
    constexpr int kMeanRounds = 8, kMedianRounds = 4;
    // Distances below this count as this, so that exact hits do not take all the weight.
    constexpr float kNearDistance = 1.0f;
    int round = 0;
    bool settled = false;
    while (round < kMeanRounds + kMedianRounds) {
        if (settled && round < kMeanRounds) round = kMeanRounds;
        const bool median = round >= kMeanRounds;
        for (size_t c = 0; c < k; ++c) {
            float nearestOther = 1e30f;
            for (size_t o = 0; o < k; ++o)
                if (o != c)
                    nearestOther =
                        std::min(nearestOther, euclid2(centres[c][0], centres[c][1], centres[c][2],
                                                       centres[o][0], centres[o][1], centres[o][2]));
            keepRadius[c] = round == 0 ? -1.0f : 0.25f * nearestOther;
        }
        std::fill(sr.begin(), sr.end(), 0.0);
        std::fill(sg.begin(), sg.end(), 0.0);
        std::fill(sb.begin(), sb.end(), 0.0);
        std::fill(sw.begin(), sw.end(), 0.0);
        size_t changed = 0;
        size_t worst = 0;
        float worstCost = -1;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            size_t best = owner[i];
            float bestD = euclid2(p.x, p.y, p.z, centres[best][0], centres[best][1], centres[best][2]);
            if (bestD > keepRadius[best]) {
                for (size_t c = 0; c < k; ++c) {
                    const float d = euclid2(p.x, p.y, p.z, centres[c][0], centres[c][1], centres[c][2]);
                    if (d < bestD) {
                        bestD = d;
                        best = c;
                    }
                }
            }
            if (owner[i] != best) {
                owner[i] = uint8_t(best);
                ++changed;
            }
            const double w = median ? p.w / std::max(std::sqrt(bestD), kNearDistance) : p.w;
            sr[best] += double(p.x) * w;
            sg[best] += double(p.y) * w;
            sb[best] += double(p.z) * w;
            sw[best] += w;
            if (bestD * p.w > worstCost) {
                worstCost = bestD * p.w;
                worst = i;
            }
        }
        for (size_t c = 0; c < k; ++c) {
            if (sw[c] > 0) {
                centres[c] = {float(sr[c] / sw[c]), float(sg[c] / sw[c]), float(sb[c] / sw[c])};
            } else {
                centres[c] = {points[worst].x, points[worst].y, points[worst].z};
                ++changed;
            }
        }
        settled = changed == 0 && round > 0;
        ++round;
    }
}

// The last rounds move each colour toward the point of least summed
// distance to its points, as k-means' own last rounds do, with a smaller
// floor under the distances; a round need not lower the sum, so the colour
// set with the least sum is kept.
void settle(const std::vector<Point>& points, std::vector<std::array<float, 3>>& centres) {
    const size_t k = centres.size();
    constexpr int kRounds = 12;
    constexpr float kNearDistance = 0.5f;
    std::vector<std::array<float, 3>> best = centres;
    double bestCost = 1e300;
    std::vector<double> sx(k), sy(k), sz(k), sw(k);
    for (int round = 0; round <= kRounds; ++round) {
        std::fill(sx.begin(), sx.end(), 0.0);
        std::fill(sy.begin(), sy.end(), 0.0);
        std::fill(sz.begin(), sz.end(), 0.0);
        std::fill(sw.begin(), sw.end(), 0.0);
        double cost = 0;
        for (const Point& p : points) {
            size_t owner = 0;
            float nearest = 1e30f;
            for (size_t c = 0; c < k; ++c) {
                const float d = euclid2(p.x, p.y, p.z, centres[c][0], centres[c][1], centres[c][2]);
                if (d < nearest) {
                    nearest = d;
                    owner = c;
                }
            }
            const float d = std::sqrt(nearest);
            cost += double(p.w) * d;
            const double w = p.w / std::max(d, kNearDistance);
            sx[owner] += double(p.x) * w;
            sy[owner] += double(p.y) * w;
            sz[owner] += double(p.z) * w;
            sw[owner] += w;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = centres;
        }
        if (round == kRounds) break;
        for (size_t c = 0; c < k; ++c)
            if (sw[c] > 0) centres[c] = {float(sx[c] / sw[c]), float(sy[c] / sw[c]), float(sz[c] / sw[c])};
    }
    centres = best;
}

uint8_t toByte(float v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

std::vector<PaletteEntry> searchPalette(const std::vector<BinTotal>& bins,
                                        const std::vector<ColourCount>& distinct, int maxColors) {
    Moments m;
    buildMoments(bins, m);

    std::vector<Box> boxes(static_cast<size_t>(maxColors));
    std::vector<double> spread(static_cast<size_t>(maxColors), 0.0);
    boxes[0] = {0, kHistSide, 0, kHistSide, 0, kHistSide};
    int made = 1;
    int next = 0;
    while (made < maxColors) {
        if (cutBox(boxes[size_t(next)], boxes[size_t(made)], m)) {
            const auto bins1 = [](const Box& c) { return (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0); };
            spread[size_t(next)] = bins1(boxes[size_t(next)]) > 1 ? variance(boxes[size_t(next)], m) : 0.0;
            spread[size_t(made)] = bins1(boxes[size_t(made)]) > 1 ? variance(boxes[size_t(made)], m) : 0.0;
            ++made;
        } else {
            spread[size_t(next)] = 0.0;
        }
        next = int(std::max_element(spread.begin(), spread.begin() + made) - spread.begin());
        if (spread[size_t(next)] <= 0.0) break;
    }

    std::vector<std::array<float, 3>> centres;
    for (int i = 0; i < made; ++i) {
        const Box& c = boxes[size_t(i)];
        const double w = volume(c, m.w);
        if (w <= 0) continue;
        centres.push_back(
            perceptualSpace().fromRgb(volume(c, m.r) / w, volume(c, m.g) / w, volume(c, m.b) / w));
    }

    // The k-means points: the exact colours where the image has few enough,
    // else the bin centroids (a bin spans 8 levels a channel, too coarse for
    // the smooth gradients of a sky or a grey photo).
    std::vector<Point> points;
    std::vector<uint64_t> pixels;  // exact, where a Point's float weight is not
    const auto addPoint = [&](double r, double g, double b, uint64_t n) {
        pixels.push_back(n);
        const auto v = perceptualSpace().fromRgb(r, g, b);
        points.push_back({v[0], v[1], v[2], float(n)});
    };
    if (!distinct.empty()) {
        for (const ColourCount& c : distinct)
            addPoint(double(c.rgb >> 16), double((c.rgb >> 8) & 0xFF), double(c.rgb & 0xFF), c.n);
    } else {
        for (const BinTotal& bin : bins) {
            const double n = double(bin.n);
            addPoint(double(bin.r) / n, double(bin.g) / n, double(bin.b) / n, bin.n);
        }
    }
    // The cuts stop at single bins; where the exact colours allow more
    // colours than boxes were made, the colour worst served starts the next.
    while (centres.size() < size_t(maxColors)) {
        size_t worst = 0;
        float worstCost = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            float nearest = 1e30f;
            for (const auto& c : centres)
                nearest = std::min(nearest, euclid2(p.x, p.y, p.z, c[0], c[1], c[2]));
            if (nearest * p.w > worstCost) {
                worstCost = nearest * p.w;
                worst = i;
            }
        }
        if (worstCost <= 0) break;
        centres.push_back({points[worst].x, points[worst].y, points[worst].z});
    }
    if (centres.size() > 1) {
        refine(points, centres);
        settle(points, centres);
    }

    // Round, then merge colours that became equal and drop those without pixels.
    std::vector<Rgb> rounded;
    for (const auto& c : centres) {
        const auto rgb = perceptualSpace().toRgb(c);
        rounded.push_back({toByte(float(rgb[0])), toByte(float(rgb[1])), toByte(float(rgb[2]))});
    }
    std::sort(rounded.begin(), rounded.end(),
              [](const Rgb& a, const Rgb& b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); });
    rounded.erase(
        std::unique(rounded.begin(), rounded.end(),
                    [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }),
        rounded.end());
    std::vector<std::array<float, 3>> placed;
    for (const Rgb& c : rounded) placed.push_back(perceptualSpace().fromRgb(c.r, c.g, c.b));
    std::vector<uint64_t> weight(rounded.size(), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t c = 0; c < placed.size(); ++c) {
            const float d = euclid2(p.x, p.y, p.z, placed[c][0], placed[c][1], placed[c][2]);
            if (d < bestD) {
                bestD = d;
                best = c;
            }
        }
        weight[best] += pixels[i];
    }
    std::vector<PaletteEntry> out;
    for (size_t c = 0; c < rounded.size(); ++c)
        if (weight[c] > 0) out.push_back({rounded[c], weight[c]});
    std::stable_sort(out.begin(), out.end(),
                     [](const PaletteEntry& a, const PaletteEntry& b) { return a.weight > b.weight; });
    return out;
}

}  // namespace quant
}  // namespace eng

// CIEDE2000 after Sharma, Wu and Dalal (2005), with sRGB converted to CIELAB
// under D65; PSNR over the RGB channels.
#include "bench/ColourMetrics.h"

#include <array>
#include <cmath>
#include <vector>

namespace benchsupport {

namespace {

// Measures how far a colour-reduced image lies from its source. Each pixel pair adds its squared
// channel differences for PSNR and, where the colours differ, a perceptual distance reached by
// undoing the sRGB curve, converting to Lab and applying CIEDE2000. Lab values are kept for the
// length of one comparison; the single-pair function takes the same path without that cache.
constexpr double kPi = 3.14159265358979323846;

struct Lab {
    double L, a, b;
};

double linear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labF(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

Lab toLab(const uint8_t c[3]) {
    const double r = linear(c[0]), g = linear(c[1]), b = linear(c[2]);
    // Dividing by the white point brings x and z to about 1 for white, as y already is, so greys
    // end up with a and b near 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labF(x), fy = labF(y), fz = labF(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double deltaE(const Lab& p, const Lab& q) {
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cBar = (c1 + c2) / 2.0;
    const double cBar7 = std::pow(cBar, 7.0);
    // g is 0.5 for greys and falls towards 0 as chroma grows. It stretches the a axis, so chroma
    // and hue below must use a1 and a2, not the raw a.
    const double g = 0.5 * (1.0 - std::sqrt(cBar7 / (cBar7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = std::atan2(b, a) * 180.0 / kPi;
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the short way round the hue circle: from 350 to 10 the difference is -340, which
        // becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(dh * kPi / 360.0);
    const double lBar = (p.L + q.L) / 2.0, cBarP = (c1p + c2p) / 2.0;
    // If either colour is grey its hue is 0, so the plain sum is already the other colour's hue
    // and must not be halved.
    double hBar = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hBar = (h1 + h2) / 2.0;
        else
            hBar = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2.0 : (h1 + h2 - 360) / 2.0;
    }
    const double t = 1 - 0.17 * std::cos((hBar - 30) * kPi / 180) + 0.24 * std::cos(2 * hBar * kPi / 180) +
                     0.32 * std::cos((3 * hBar + 6) * kPi / 180) -
                     0.20 * std::cos((4 * hBar - 63) * kPi / 180);
    const double dTheta = 30 * std::exp(-((hBar - 275) / 25) * ((hBar - 275) / 25));
    const double cBarP7 = std::pow(cBarP, 7.0);
    const double rc = 2 * std::sqrt(cBarP7 / (cBarP7 + std::pow(25.0, 7.0)));
    const double sl = 1 + 0.015 * (lBar - 50) * (lBar - 50) / std::sqrt(20 + (lBar - 50) * (lBar - 50));
    const double sc = 1 + 0.045 * cBarP;
    const double sh = 1 + 0.015 * cBarP * t;
    const double rt = -std::sin(2 * dTheta * kPi / 180) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

}  // namespace

double deltaE2000(const uint8_t a[3], const uint8_t b[3]) {
    return deltaE(toLab(a), toLab(b));
}

ImageError compareImages(const uint8_t* source, const uint8_t* result, size_t pixels) {
    // Lab of each distinct colour once: photos repeat colours a lot.
    std::vector<std::array<float, 3>> labCache(1u << 24);
    std::vector<uint8_t> known(1u << 24, 0);
    auto lab = [&](const uint8_t* c) {
        const uint32_t key = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
        if (!known[key]) {
            const Lab v = toLab(c);
            labCache[key] = {float(v.L), float(v.a), float(v.b)};
            known[key] = 1;
        }
        const auto& v = labCache[key];
        return Lab{v[0], v[1], v[2]};
    };
    double sumDe = 0, sumSq = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* s = source + 3 * i;
        const uint8_t* r = result + 3 * i;
        for (int c = 0; c < 3; ++c) {
            const double d = double(s[c]) - double(r[c]);
            sumSq += d * d;
        }
        // Equal colours have distance 0, so they skip the lookup but still count in the mean.
        if (s[0] != r[0] || s[1] != r[1] || s[2] != r[2]) sumDe += deltaE(lab(s), lab(r));
    }
    ImageError e;
    e.meanDeltaE2000 = pixels ? sumDe / double(pixels) : 0;
    const double mse = pixels ? sumSq / double(pixels * 3) : 0;
    // Identical or empty images have no error to divide by and report 99 dB; an mse of 1 gives
    // about 48.13 dB.
    e.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    return e;
}

}  // namespace benchsupport
